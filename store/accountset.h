#pragma once
// Creating, checking and opening account-set files.

#include <QSqlDatabase>
#include <QString>

namespace store {

// Looks at a file at rest (no workstation has it open) without opening it through the
// database layer, so that nothing is ever written to a file that is not an account set.
// Returns an empty string when the file looks like an account set this program can open,
// otherwise the Chinese message to show.
QString checkAccountSetFile(const QString& path);

// Opens the account set `path` as the connection `connectionName`. The parts of the header
// that never change are checked first; then SQLite opens the file, rolling back a journal
// left by a writer that crashed in a commit, and the length and the tables are checked
// while a read transaction holds the file at rest (another workstation's commit in the
// meantime is waited for, never taken for damage). On any failure the connection is
// removed, `*error` gets the Chinese message and an invalid QSqlDatabase is returned.
// A journal left by a crashed writer that cannot be rolled back because the file, its
// journal or their folder or medium is read-only is reported as that, with what to do,
// never as damage: the two files are whole and open once they can be written.
// A file of an older format (user_version below kFormatVersion) is upgraded in one write
// transaction before it is handed out; a file of a newer format is refused unwritten.
QSqlDatabase openAccountSet(const QString& path, const QString& connectionName, QString* error);

// Applies the connection settings every account-set connection uses (rollback journal,
// full sync, busy timeout). Writes nothing to the file.
void configureConnection(const QSqlDatabase& db);

// Lays out a new, empty account-set file before its first table: 4096-byte pages and the
// rollback journal.
void prepareNewFile(const QSqlDatabase& db);

// Bulk loading of a file that nothing else uses yet (the demo generator fills a temporary
// file): on, no journal, no waiting for the disk and a large cache; off, the journal and
// the full sync of configureConnection again.
void setBulkLoading(const QSqlDatabase& db, bool on);

// Creates every table and index in the empty database `db` and stamps the format marker.
void createSchema(const QSqlDatabase& db);

// The tables the file must hold to be opened; missing ones make it "damaged". A table that
// a later format than the file's added is not missing: the upgrade creates it.
QString missingTables(const QSqlDatabase& db);

// The step of the format upgrade to 3 (store/schema.h): the table ZTXX with its one row, a
// mark never changed by a restore, and the ledger's postings into another period (the table
// jxckq with its indexes, empty: what an older account set holds was posted in the period of
// its date, as far as can be known). Runs inside the caller's transaction, on a file or on a
// server account set alike. Throws DbError.
void upgradeTo3(const QSqlDatabase& db);

// The step of the format upgrade to 4 (store/schema.h): the tables format 4 adds (those whose
// Table::sinceFormat is 4, none yet) and the rows it adds to existing tables - the condition
// builder's strict comparisons and the lists' new columns. Every change of format 4 is one
// part of this step, so that all of them commit with the new format number or none does.
// Runs inside the caller's transaction, on a file or on a server account set alike. Throws
// DbError.
void upgradeTo4(const QSqlDatabase& db);

// The step of the format upgrade to 5: the tables, the columns of existing tables and their
// indexes whose sinceFormat is 5 (addSchemaOf), then the rows format 5 adds to existing
// tables, one call per addition. Every change of format 5 is a part of this step, so that
// all of them commit with the new format number or none does. Runs inside the caller's
// transaction, on a file or on a server account set alike. Throws DbError.
void upgradeTo5(const QSqlDatabase& db);

// The step of the format upgrade to 6, built as upgradeTo5: addSchemaOf(db, 6), then the rows
// format 6 adds to existing tables, one call per addition. Runs inside the caller's
// transaction. Throws DbError.
void upgradeTo6(const QSqlDatabase& db);

// Creates what the schema says `format` added: its tables (Table::sinceFormat), the columns
// it added to older tables (Column::sinceFormat, ALTER TABLE ... ADD COLUMN with the
// column's default) and their indexes (Index::sinceFormat). Throws DbError.
void addSchemaOf(const QSqlDatabase& db, int format);

// Copies `from` to `to` through a temporary file and a rename, so that `to` is never left
// half written. Returns false with a Chinese message in *error.
bool copyFileAtomically(const QString& from, const QString& to, QString* error);

} // namespace store
