/*
 * Turns what a table view shows into a GridTable, then into a band report for printing, or into a
 * CSV or workbook file. readGrid is the only step that touches the view: it fetches the remaining
 * rows, takes the visible columns in header order, and reads display texts, alignments and any
 * DataGrid footer. gridReport works only on that table. It lays out a page header, a condition
 * band, repeated column headings, one detail band fed row by row through string keys, an optional
 * summary footer and a page footer. GridPrinter and the export functions only chain these two
 * steps with the stored title, the condition and today's date.
 */
#include "frame/ui/gridprinter.h"

#include "frame/core/xlsxexport.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/printwindow.h"

#include <QHeaderView>
#include <QTableView>

namespace frame {

namespace {

// Sizes given in pixels print at 96 pixels to the inch: 0.75 points a pixel.
constexpr double kPointsPerPixel = 0.75;
// Converts screen pixels to millimetres at 96 to the inch: 100 pixels come to about 26.5 mm.
constexpr double kMmPerPixel = 25.4 / 96;
constexpr double kTitleSize = 16 * kPointsPerPixel;
constexpr double kTextSize = 12 * kPointsPerPixel;
// Band heights and margins are in millimetres, the unit in which paintRect is read below.
constexpr double kTitleHeight = 10;
constexpr double kLineHeight = 6;
constexpr double kFooterHeight = 8;
const QMarginsF kMargins(10, 20, 10, 20);
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Detail cells and row values meet through these keys. The third printed column is keyed c2 in
// both, counting printed columns, not model columns.
QString cellKey(int column) {
    return QStringLiteral("c%1").arg(column);
}

QString footerKey(int column) {
    return QStringLiteral("f%1").arg(column);
}

} // namespace

GridTable readGrid(QTableView* grid, const QString& title) {
    GridTable table;
    table.title = title;
    QAbstractItemModel* model = grid->model();
    if (!model)
        return table;
    // Every row prints, not only those fetched so far; a page that cannot be read ends it.
    while (model->canFetchMore(QModelIndex())) {
        // Stop when a fetch adds no rows, so a model that keeps reporting canFetchMore cannot loop
        // forever.
        const int before = model->rowCount();
        model->fetchMore(QModelIndex());
        if (model->rowCount() == before)
            break;
    }

    const QHeaderView* header = grid->horizontalHeader();
    QVector<int> columns;
    // Walking visual positions and mapping them to logical columns keeps the order the user
    // dragged the columns into. Hidden columns are left out of the titles, widths, alignments and
    // every row alike.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || grid->isColumnHidden(column))
            continue;
        columns << column;
        table.titles << model->headerData(column, Qt::Horizontal).toString();
        table.widths << grid->columnWidth(column);
        // Columns align as their cells on screen (the first row tells).
        table.alignments << model->index(0, column).data(Qt::TextAlignmentRole).toInt();
    }
    // Rows are read in model order; each kept row holds exactly one text per printed column.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (grid->isRowHidden(row))
            continue;
        QStringList texts;
        for (int column : columns)
            texts << model->index(row, column).data(Qt::DisplayRole).toString();
        table.rows << texts;
    }
    // Only a DataGrid has a footer. Footer texts and alignments are looked up by logical column,
    // and value() yields an empty string for a column the footer list does not reach.
    if (auto* data = qobject_cast<DataGrid*>(grid); data && data->hasFooter()) {
        const QStringList footer = data->footerTexts();
        table.hasFooter = true;
        const GridStrip* strip = data->footerStrip();
        for (int column : columns) {
            table.footer << footer.value(column);
            table.footerAlignments << int(strip->alignment(column));
        }
    }
    return table;
}

BandReport gridReport(const GridTable& table, const QString& condition, const QDate& printed) {
    BandReport report;
    report.title = table.title;
    report.margins = kMargins;
    // Total of the screen widths in pixels, the basis of both the orientation choice and the
    // scale.
    double total = 0;
    for (int w : table.widths)
        total += w;
    // Columns too wide for a portrait page turn it to landscape before they shrink.
    if (total * kMmPerPixel > report.pageLayout().paintRect(QPageLayout::Millimeter).width())
        report.orientation = QPageLayout::Landscape;
    // Read again after the orientation may have changed, so that every band spans the width of the
    // page actually used.
    const double width = report.pageLayout().paintRect(QPageLayout::Millimeter).width();

    ReportBand title;
    title.name = QStringLiteral("pageHeader");
    title.height = kTitleHeight;
    title.everyPage = true;
    title.items << ReportItem::label(QRectF(0, 0, width, kTitleHeight - 2), table.title,
                                     Qt::AlignCenter, kTitleSize, true);
    // The condition band is two lines high with its label on the second line, which leaves a blank
    // line under the title. Unlike the title, it is not marked everyPage.
    ReportBand before;
    before.name = QStringLiteral("condition");
    before.height = 2 * kLineHeight;
    before.items << ReportItem::label(QRectF(0, kLineHeight, width, kLineHeight), condition, kLeft,
                                      kTextSize);
    report.header << title << before;

    // Millimetres per screen pixel: the plain 96-dpi factor when the columns fit, else the factor
    // that makes them fill the width exactly. For example, 1200 pixels of columns on a 277 mm wide
    // page give 277 / 1200 ≈ 0.231 mm a pixel instead of 0.265.
    const double scale = total * kMmPerPixel > width ? width / total : kMmPerPixel;

    ReportBand headings;
    headings.name = QStringLiteral("headings");
    headings.height = kLineHeight;
    headings.everyPage = true;
    report.detail.name = QStringLiteral("detail");
    report.detail.height = kLineHeight;
    ReportBand footer;
    footer.name = QStringLiteral("footerRow");
    footer.height = kLineHeight;
    double x = 0;
    // One pass builds the heading, detail cell and footer cell of column c at the same x, so the
    // three rows stay aligned; x then advances by the scaled width.
    for (int c = 0; c < table.titles.size(); ++c) {
        const QRectF cell(x, 0, table.widths.value(c) * scale, kLineHeight);
        ReportItem heading =
            ReportItem::label(cell, table.titles[c], Qt::AlignCenter, kTextSize, true);
        heading.frame = true;
        headings.items << heading;
        const int flags = table.alignments.value(c);
        // Only the horizontal part of the screen alignment is kept, and vertical centring is
        // added. No horizontal flag, as when the grid had no rows, means left.
        const Qt::Alignment align =
            (flags & Qt::AlignHorizontal_Mask ? Qt::Alignment(flags & Qt::AlignHorizontal_Mask)
                                              : Qt::AlignLeft) |
            Qt::AlignVCenter;
        report.detail.items << ReportItem::cell(cell, cellKey(c), align, kTextSize);
        // The footer aligns as on screen: "合计:" centred in its column, sums as their cells.
        const int footerFlags = table.footerAlignments.value(c) & Qt::AlignHorizontal_Mask;
        const Qt::Alignment footerAlign =
            footerFlags ? Qt::Alignment(footerFlags) | Qt::AlignVCenter : align;
        footer.items << ReportItem::cell(cell, footerKey(c), footerAlign, kTextSize);
        // Footer texts do not change from row to row, so they go into the report-wide values
        // rather than into a row.
        report.values.insert(footerKey(c), table.footer.value(c));
        x += cell.width();
    }
    report.header << headings;
    // Each row becomes a map from cellKey to text, which the detail cells read by key.
    for (const QStringList& texts : table.rows) {
        QHash<QString, QString> row;
        for (int c = 0; c < texts.size(); ++c)
            row.insert(cellKey(c), texts[c]);
        report.rows << row;
    }
    if (table.hasFooter)
        report.summary << footer;

    report.pageFooter.name = QStringLiteral("pageFooter");
    report.pageFooter.height = kFooterHeight;
    // The text sits in the bottom 6 mm of the 8 mm footer, under the two lines drawn 0.5 mm and
    // 1.1 mm from its top.
    const double textTop = kFooterHeight - kLineHeight;
    report.pageFooter.items << ReportItem::line(0, 0.5, width) << ReportItem::line(0, 1.1, width)
                            << ReportItem::label(QRectF(0, textTop, width / 2, kLineHeight),
                                                 QStringLiteral("第{PAGE}页 共{PAGES}页"), kLeft,
                                                 kTextSize)
                            << ReportItem::label(
                                   QRectF(width / 2, textTop, width / 2, kLineHeight),
                                   QStringLiteral("打印日期:") +
                                       printed.toString(QStringLiteral("yyyy'年'MM'月'dd'日'")) +
                                       QStringLiteral("[Quillmark]"),
                                   kRight, kTextSize);
    return report;
}

// The date is taken at each call, so a report built after midnight carries the new day.
BandReport GridPrinter::report() const {
    return gridReport(readGrid(m_grid, m_title), m_condition, QDate::currentDate());
}

TFrm_Print_temp* GridPrinter::preview(QWidget* parent) const {
    return TFrm_Print_temp::preview(report(), parent);
}

bool exportGridCsv(QTableView* grid, const QString& title, const QString& path, QString* error) {
    return writeCsvFile(readGrid(grid, title), path, error);
}

bool exportGrid(QTableView* grid, const QString& title, const QString& condition,
                const QString& path, QString* error) {
    // Only the .xlsx suffix, in any letter case, picks the workbook; any other name, with or
    // without an extension, gets CSV.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return writeXlsxFile(readGrid(grid, title), condition, path, error);
    return exportGridCsv(grid, title, path, error);
}

} // namespace frame
