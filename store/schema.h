#pragma once
// The tables of an account set, described as data. The template tool turns this description
// into the file; the master and document code reads column widths from it.

#include <QString>
#include <QStringList>
#include <QVector>

namespace store {

// Marker in the SQLite header (PRAGMA application_id) that says "this is an account set".
constexpr qint32 kApplicationId = 0x4B565A53; // "KVZS"
// Layout version of the account-set file (PRAGMA user_version). Raise it when the schema
// changes and teach openAccountSet to upgrade older files.
//  1: the first layout.
//  2: rukudH and CuKudH carry ZKID, the number of the transfer that wrote the document
//     (indexed); format-1 files get the column, filled from the memo "调拔单 " + number.
//  3: the table ZTXX (one row: the restore mark and a server's count of commits, see
//     store/restoremark.h) and the table jxckq of the ledger postings made into another
//     period than the one of the document's date (period/rebuild.h); older files get ZTXX
//     with a mark never changed by a restore and jxckq empty, since what they hold was
//     posted in the period of its date as far as can be known.
//  4: the condition builder offers the strict comparisons 大于 and 小于 (sel_OP) and the
//     lists' partner, warehouse and memo columns (sel_field of list_cgrk); older account sets
//     get the rows (store::upgradeTo4, the one step of this format: later changes of format
//     4 are added there).
//  5: purchase and sales returns and stocktakes: rukudH and CuKudH carry YDID (the original
//     document of a return) and PDID (the stocktake that wrote the document), both indexed;
//     the tables PanDianH and PanDianD; the rights "111" and "112"; the module locks cgth,
//     xsth and pd; the CODE captions of the returns and of 盘盈入库 and 盘亏出库 (21, 22).
//  6: rukudH and CuKudH carry JSRQ, the date a document was settled, with indexes of the
//     unsettled documents (the statements and the aging); the rights "214" to "216"; the
//     audit log's table CZRZ with its right "311" and condition-builder rows; ShangPin carries
//     TXM, the barcode, unique where not empty; rukud and CuKuD carry GYSID, their document's
//     partner, indexed for the last price. Older account sets get it through
//     store::upgradeTo6, the one step of this format.
//     Barcodes: ShangPin.TXM (条码), unique among the products that have one (a partial
//     unique index); the lines of rukud and CuKuD carry their document's partner GYSID
//     (filled from the headers on upgrade), indexed by (SPID, GYSID, LX, RKDID, HID) for the
//     last price of a product with a partner.
constexpr int kFormatVersion = 6;

enum class ColumnType { Text, Memo, Byte, Int16, Int32, Auto, Double, Bool, Date, DateTime };

struct Column {
    QString name;
    ColumnType type;
    int width = 0;        // characters, for Text
    QString defaultValue; // SQL literal, empty for none
    bool notNull = false;
    // The format that added the column to an existing table (the upgrade to that format adds
    // it with ALTER TABLE); 1 for the columns a table was created with.
    int sinceFormat = 1;
};

struct Index {
    QStringList columns;
    bool unique = false;
    // The format that added the index to an existing table (see Column::sinceFormat).
    int sinceFormat = 1;
    // A partial index: only the rows whose first column is not empty text (NULL or '') are
    // indexed, so a unique index of an optional column allows any number of empty values.
    // Queries that should use it repeat the condition (nonEmptyCondition()).
    bool skipsEmpty = false;
};

struct Table {
    QString name;
    QVector<Column> columns;
    QStringList primaryKey; // empty: no declared key
    QVector<Index> indexes;
    // The format that added the table: an account set of an older format lacks it until the
    // upgrade to that format creates it.
    int sinceFormat = 1;

    const Column* column(const QString& name) const; // case-insensitive
};

// Every table of the account set, in creation order.
const QVector<Table>& schemaTables();
// The table of that name (case-insensitive), or nullptr.
const Table* schemaTable(const QString& name);
// The declared width of a text column, or 0 when the column is unknown or not text.
int columnWidth(const QString& table, const QString& column);
// True when the table of that name has the column (both case-insensitive).
bool hasColumn(const QString& table, const QString& column);

// The function-right columns of Useright, in numeric order: "101".."110", "201".."213",
// "301".."310", "401".."410", "501".."510" and the rights later formats added (their columns
// carry Column::sinceFormat; read them by name, an upgraded account set has them last).
const QStringList& rightCodes();

class Dialect;

// CREATE TABLE and CREATE INDEX statements for one table, in the SQL of `dialect`'s engine
// (names and column types through Dialect::schemaName and Dialect::columnType).
QStringList createStatements(const Table& table, const Dialect& dialect);
// The definition of one column as CREATE TABLE and ALTER TABLE ADD COLUMN take it.
QString columnDefinition(const Column& column, const Dialect& dialect);
// The CREATE INDEX statement of one index of `table`.
QString createIndexStatement(const Table& table, const Index& index, const Dialect& dialect);
// The condition of a partial index over the rows where `column` is not empty ("TXM <> ''");
// a query that should use such an index repeats it, so that both engines see the index covers
// the query.
QString nonEmptyCondition(const QString& column, const Dialect& dialect);
// The CREATE statements of every table of the account set, in creation order.
QStringList schemaStatements(const Dialect& dialect);
// The same for SQLite, the engine of the account-set file.
QStringList createStatements(const Table& table);
QString columnDefinition(const Column& column);
QString createIndexStatement(const Table& table, const Index& index);

// Quotes an identifier for SQL ("101", "END", "right" need it).
QString quoteIdent(const QString& name);

} // namespace store
