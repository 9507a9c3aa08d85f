#pragma once
// Importing master records (products, suppliers, customers) from a CSV file that a
// spreadsheet program wrote.
//
// The steps, each its own function so that the window shows what each found:
//   1. detectEncoding / decodeText: UTF-8 (with or without a byte-order mark) or GB18030
//      (which covers GBK); the window shows the guess and lets the user change it.
//   2. parseCsv: rows of fields with the line each starts on (quoted fields may hold commas,
//      quotes and line breaks).
//   3. guessMapping: which file column feeds which field, from the headings the program's own
//      grids and edit sheets use; a file the program exported (title line first) is read alike.
//   4. checkImport: every row is checked before anything is written; a refused row keeps its
//      line number and the reason. Rows whose code the books already hold with the same values
//      are left alone, so importing a file again changes nothing.
//   5. writeImport: the good rows (and the categories the user agreed to create) in one
//      transaction: all of them or, on a failure or a cancel, none.

#include "master/kinds.h"
#include "master/records.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace master {

// --- Reading the file -----------------------------------------------------------------------

enum class TextEncoding { Utf8, Gb18030 };

// UTF-8 when the bytes start with its byte-order mark or are valid UTF-8 throughout; GB18030
// otherwise (the encoding Chinese spreadsheet programs write by default).
TextEncoding detectEncoding(const QByteArray& bytes);
// The text of `bytes` read as `encoding`, without a byte-order mark.
QString decodeText(const QByteArray& bytes, TextEncoding encoding);
// "UTF-8" or "GB18030 (GBK)", as the window lists them.
QString encodingName(TextEncoding encoding);

struct CsvRow {
    int line = 0; // the file line the row starts on, from 1
    QStringList fields;
};

// The rows of a CSV text: fields separated by commas, quoted with double quotes (a doubled
// quote inside stands for one), rows ending in LF or CR LF. Empty lines are left out.
QVector<CsvRow> parseCsv(const QString& text);

// --- Fields and mapping ---------------------------------------------------------------------

// A field the import can fill: one per field of the kind's edit sheet, so a column added
// to the sheet is importable without more. `headings` are the column titles the field is
// recognised by (the sheet's label, the browser grid's title, the column name).
struct ImportField {
    QString column;
    QString label;
    FieldKind kind = FieldKind::Text;
    bool required = false;
    int width = 0; // text width of the column (0: not limited)
    QStringList headings;
};

QVector<ImportField> importFields(const MasterKind& kind);

struct ImportMapping {
    int headingRow = -1;  // index into the rows of the heading row (-1: none, data from row 0)
    QVector<int> columns; // per import field, the file column feeding it (-1: none)
};

// The heading row - the first of the first rows with a cell that names a field - and the
// file column of every field it names. Without one, the file's columns are taken in the
// order of the fields.
ImportMapping guessMapping(const QVector<ImportField>& fields, const QVector<CsvRow>& rows);

// --- Checking -------------------------------------------------------------------------------

struct ImportOptions {
    bool updateExisting = false;   // a code the books hold with other values is updated
    bool createCategories = false; // an unknown category is created instead of refused
};

struct ImportRow {
    int line = 0;
    Record record;
    bool update = false; // the code is in the books: its record is updated
};

struct RefusedRow {
    int line = 0;
    QString code;
    QString reason;
};

struct NewCategory {
    QString code;
    QString name;
    int level = 1;
};

struct CheckedImport {
    QVector<ImportRow> rows;            // to write, in file order
    QVector<RefusedRow> refused;        // in file order
    QVector<NewCategory> newCategories; // to create (createCategories) before the rows
    QStringList unknownCategories;      // named by refused rows (without createCategories)
    int unchanged = 0;                  // rows the books already hold as they are
    int inserts() const;
    int updates() const;
};

// Checks every data row of `rows` (those after the heading row) mapped by `mapping`:
// code and name not empty, the code once in the file, not yet in the books (unless its
// record is the same, or updateExisting), numbers that are numbers and fit, texts within
// their columns, the category a known code or name (or one to create). Reads the books with
// indexed lookups only. Throws store::DbError.
CheckedImport checkImport(const QSqlDatabase& db, const MasterKind& kind,
                          const QVector<CsvRow>& rows, const ImportMapping& mapping,
                          const ImportOptions& options);

// The text file of the refused rows (UTF-8 with a byte-order mark): 行号, 编码, 原因.
QByteArray refusedCsv(const QVector<RefusedRow>& refused);

// --- Writing --------------------------------------------------------------------------------

// Called after each written row with the rows done so far and the total; false cancels.
using ImportProgress = std::function<bool(int done, int total)>;

// The statement that inserts one imported record: the kind's field columns in order, one
// placeholder each.
QString importInsertStatement(const MasterKind& kind);
// The values bound to importInsertStatement for `record`, in field order.
QVariantList importInsertValues(const MasterKind& kind, const Record& record);

// Writes `checked` in one transaction: the new categories, then the rows. Refused (nothing
// written) when a row's code arrived in the books meanwhile; Nothing when `progress`
// cancelled (nothing written); Failed with the database's message on a database failure
// (nothing written). Done: every row written.
frame::Result writeImport(const QSqlDatabase& db, const MasterKind& kind,
                          const CheckedImport& checked, const ImportProgress& progress = {});

} // namespace master
