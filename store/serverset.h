#pragma once
// Account sets in a database on a PostgreSQL server, for a shop whose several PCs keep one
// set of books (an account-set file on a network share is no place for that: file locking
// over network filesystems is unreliable). The tables are those of an account-set file,
// created from the one schema description; beside them the table kvzformat holds what the
// header of a file holds: the program's mark and the format version.
//
// A server account set moves to and from files through the account-set file format: a
// backup copies one consistent state of it into a new account-set file (and compresses
// that as any backup), and a restore writes the rows of an account-set file into it.

#include "store/backup.h"
#include "store/location.h"

#include <QSqlDatabase>
#include <QString>

namespace store {

// What stands between the user and a server account set, as the server dialog's 确定 finds
// it, so that the dialog can say it in Chinese and put the cursor in the box at fault.
enum class ServerProblem {
    None,
    NotReached,      // nothing answers at the server's address and port
    Unavailable,     // the server answers but takes no connection now (starting, full)
    PasswordRefused, // the user name or the password was refused, or no password given
    NotAllowed,      // the server's access rules keep this user from this database
    DatabaseMissing, // the server has no database of that name
    SchemaMissing,   // the database has no schema of that name
    NoAccountSet,    // the database (schema) holds no account set, or not a whole one
    NoCreateRight,   // no account set, and the user may not create its tables
    Other,           // anything else: the message ends with the server's own text
};

// Opens `connectionName` as a plain connection to the database of `access` (a server
// location) and applies configureServerConnection. On failure the connection is removed,
// *error gets the Chinese message (why: not reached, password refused, database missing,
// not allowed; the server's own text only after a Chinese sentence) and *problem, when
// given, the kind of failure; an invalid QSqlDatabase is returned.
QSqlDatabase connectToServer(const AccountSetAccess& access, const QString& connectionName,
                             QString* error, ServerProblem* problem = nullptr);

// The server dialog's 确定: tries the server account set of `access` as a login would open
// it - connection, schema, content - without writing anything (an older format is left for
// the login to upgrade). ServerProblem::None with an empty message when it can be opened;
// else the problem and its Chinese message. For a database or schema without an account
// set the message says whether this user may build one there with 新建帐套.
ServerProblem checkServerAccountSet(const AccountSetAccess& access, QString* message);

// The settings of every connection to a server account set: a statement waits for another
// workstation's row lock at most eight seconds, as an account-set file's busy timeout, and
// then fails as busy. Throws DbError.
void configureServerConnection(const QSqlDatabase& db);

// What a server database holds.
enum class ServerContent {
    Empty,      // no tables at all
    AccountSet, // an account set of this program, of a format it reads
    Newer,      // an account set of a newer format
    Other,      // tables that are not an account set
};
ServerContent serverContent(const QSqlDatabase& db);

// Opens the server account set of `access` as `connectionName`, checked as a file is: the
// mark, the format and the tables; one of an older format is brought up to kFormatVersion
// in one transaction first, as a file is. On failure the connection is removed, *error gets
// the Chinese message and an invalid QSqlDatabase is returned.
QSqlDatabase openServerAccountSet(const AccountSetAccess& access, const QString& connectionName,
                                  QString* error);

// Creates a new account set in the database of `access`: the tables, the rows of the
// template and the mark, in one transaction. An empty database is taken as it is; one that
// holds an account set only with `replace` (its tables are dropped in the same transaction);
// one that holds other tables never. Returns false with a Chinese message in *error (and
// *holdsAccountSet true when an account set there was not replaced); the database is then as
// it was.
bool createServerAccountSet(const AccountSetAccess& access, bool replace, QString* error,
                            bool* holdsAccountSet = nullptr);

// Copies one consistent state of the server account set of `db` (read in one repeatable-read
// transaction on a connection of its own, so workstations keep writing meanwhile) into the
// account-set file `file`, which must not exist yet or be empty. Returns false with a Chinese
// message in *error; `file` is then removed.
bool copyServerToFile(const QSqlDatabase& db, const QString& file, QString* error,
                      const BackupProgress& progress = {});

// Replaces every row of the server account set of `db` with the rows of the account-set
// file `file` (opened, checked and brought to the current format first), in one transaction
// on a connection of its own: other workstations see the old account set or the new one,
// never a mixture. Refused as busy when other workstations hold its tables beyond the lock
// wait. Returns false with a Chinese message in *error; the account set is then as it was.
// With `sinceCommits` not negative the replacement is refused, under the write turn and
// before anything is written, when the account set's count of commits (ZTXX.tjcs) differs
// from it: somebody has written since the backup that counted it.
bool replaceServerFromFile(const QSqlDatabase& db, const QString& file, QString* error,
                           const BackupProgress& progress = {}, qint64 sinceCommits = -1);

} // namespace store
