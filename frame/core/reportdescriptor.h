#pragma once
// What one list or report window is: a descriptor read by the one report window
// (frame/ui/reportwindow.h) and its model (frame/core/reportmodel.h).
//
// A report's statement is assembled from its parts by the condition builder:
//
//     body   = base query, the condition lines [, second part, the condition lines again]
//     text   = body, then the tail (GROUP BY / HAVING), then " order by " + order
//
// The conditions' values are bound to the placeholders of the body, never written into it.
// A report with a key (a unique output column, the document number of a list) is read by
// key: one query collects the keys in order, the grid then fetches the rows of the keys it
// shows a page at a time. A report without a key holds all its rows (summaries, whose rows
// are one per product).

#include "frame/core/gridcolumn.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

namespace frame {

// What kind of value a condition on a column takes.
enum class ValueKind { Text, Date, Number };

// A column of the base query that conditions may test.
struct ConditionColumn {
    QString name;
    ValueKind kind = ValueKind::Text;
};

// Which condition builder " 查询 " opens.
enum class BuilderKind {
    None,   // no builder (the report builds its own query)
    List,   // the lists' builder: " where ", Enter confirms
    Report, // the reports' builder: "where  "
};

// The chart of a report window, beside its grid (how a report asks for one, what it shows and
// how it prints: frame/ui/chartpane.h).
enum class ChartKind { None, Bar, Line };
enum class ChartGrouping {
    Value, // a bar or point per distinct value of the category field
    Month, // per month (yyyy-mm) of the category field, a date
};

struct ChartValue {
    QString field; // summed per category
    QString title; // the series' name in the legend
};

struct ChartSpec {
    ChartKind kind = ChartKind::None;
    QString title;
    QString category; // the field whose values (or months) are the categories
    ChartGrouping grouping = ChartGrouping::Value;
    QVector<ChartValue> values;
    // Replaces the report's base query for the chart: the same derived table and conditions
    // with other output columns, so the chart can total rows the report groups otherwise
    // (the lines' dates of a summary by product). Empty: the chart totals the report's rows.
    QString baseQuery;
    // The unit of the values ("元"), shown in the value axis' title after the values' name.
    QString unit;
    // Bars: the values of a category stacked into one bar (the parts of a whole) instead of
    // standing side by side.
    bool stacked = false;

    bool isEmpty() const { return kind == ChartKind::None || values.isEmpty(); }
    // The value axis' title: the name of the one series (none for several), then the unit
    // in brackets: "库存金额（元）".
    QString valueAxisTitle() const;
};

struct ReportDescriptor {
    QString windowClass;  // objectName of the window, e.g. "TFrmRP_B"
    QString title;        // banner title (Label3)
    QString caption;      // window caption; the title when empty
    QString printTitle;   // the printed pages' title
    QString exportTitle;  // first line of the CSV file
    QString functionCode; // right checked by 联查 (lists)
    QString moduleName;   // netkey row read by 联查 (lists)

    BuilderKind builder = BuilderKind::None;
    QString family;     // sel_type of the builder's rows
    QString baseQuery;  // first part
    QString secondPart; // UNION half; empty for most
    QString tail;       // after the conditions: GROUP BY, HAVING
    QString order;      // output columns the rows are ordered by ("rq"); empty: none
    QString key;        // unique output column; empty: the rows are held whole
    QVector<GridColumn> columns;
    QVector<ConditionColumn> conditionColumns; // what every part of the base query offers

    QString documentWindowClass; // the window 联查 opens; empty: no 联查

    bool footer = false; // the grid has a footer row
    bool queryButton = true;
    bool exportButton = true;
    // Background of the selected row as 0xRRGGBB (its text is white): black in the lists,
    // dark green (0, 128, 64) in most reports.
    quint32 selection = 0x000000;
    // The builder writes the login date, compared with " =", into this condition row
    // (1-based, in row order) before it shows; 0: nothing is prefilled.
    int loginDateRow = 0;
    ChartSpec chart; // none unless its kind is set

    QString windowCaption() const { return caption.isEmpty() ? title : caption; }
    bool opensDocuments() const { return !documentWindowClass.isEmpty(); }
    int columnOf(const QString& field) const;
};

// A statement as the builder assembled it.
struct ReportStatement {
    QString body;        // base query and condition lines (see above)
    QVariantList values; // bound to the placeholders of body, in order
    QString tail;
    QString order;

    bool isEmpty() const { return body.isEmpty(); }
    // The whole statement: body, tail and order, each on its own line.
    QString text() const;
};

} // namespace frame
