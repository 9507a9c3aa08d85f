#pragma once
// What a grid shows in one column: the one column description of the record grids (the
// paged model, frame/core/pagedmodel.h) and of the list and report windows (the report
// descriptor, frame/core/reportdescriptor.h), with the text and alignment of its cells.

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

namespace frame {

// How a cell shows its value.
enum class CellKind {
    Text,   // as stored
    Date,   // yyyy-MM-dd
    Number, // a number as stored, without a fixed number of decimals
    Fixed2, // "0.00" (quantities), rounded half away from zero on the decimal as Money is
    Fixed4, // "0.0000" (prices)
    Money,  // "0.00", rounded to the fen as amounts are (frame/core/money.h)
};

// What the footer row shows under a column.
enum class FooterKind { None, Caption, Sum, Average };

struct GridColumn {
    // Where the value comes from: an output column of a report's statement, or an SQL
    // expression over the tables of a paged model's query.
    QString field;
    QString title;
    CellKind kind = CellKind::Text;
    int width = 0; // pixels; 0: fit title and contents
    FooterKind footer = FooterKind::None;
    QString footerCaption; // FooterKind::Caption, e.g. "合计:"
    bool hidden = false;   // hidden until shown with 栏目
    // A column computed from the other values of its row (empty `field`); only for reports
    // read whole. Receives the row's values by field name.
    std::function<QVariant(const QHash<QString, QVariant>& row)> compute;
};

// A column of text as stored (the record grids' columns).
GridColumn textColumn(const QString& field, const QString& title, int width = 0);

// The text a cell of `kind` shows for `value` (empty for null).
QString cellText(CellKind kind, const QVariant& value);
// Whether cells of `kind` align to the right.
bool alignsRight(CellKind kind);

} // namespace frame
