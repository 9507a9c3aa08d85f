#pragma once
// The banded page renderer: one report engine for every printed document and voucher.
//
// A report is data: a page header with its child bands, one detail band repeated per row, a
// summary with its child bands, and an optional page footer. Bands hold items (fixed texts,
// fields looked up by key, ruled cells, lines) placed in millimetres relative to the band's
// top-left corner on the printable area of the page. The renderer lays the bands out over
// pages and paints them with QPainter on any paint device of the printing family (a printer,
// a PDF writer, the print window's preview).
//
// Layout rules:
// - The page header band and its children print on the first page. A band marked
//   `everyPage` prints again at the top of every later page (column headings).
// - Detail bands follow, one per row, as many per page as fit above the page footer.
// - The summary and its children print once, after the last row; when they do not fit on
//   that page they move together to a new page.
// - The page footer prints at the bottom of every page. "{PAGE}" and "{PAGES}" in its texts
//   (and in any text) become the page number and the page count.
// - The appendix, when it has a height, prints alone on a page of its own after the last
//   page (no header bands; the page footer as on every page): a chart after a report's rows.

#include <QColor>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>
#include <functional>

class QPainter;
class QPrinter;

namespace frame {

struct ReportItem {
    enum Kind {
        Label, // `text` as it is
        Field, // the value of key `text` (row values in the detail band, report values elsewhere)
        Line,  // a line along the top edge of `rect`
        Paint, // `paint` draws into `rect` (a chart), in device coordinates
    };
    Kind kind = Label;
    QRectF rect; // millimetres, relative to the band's top-left corner
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double pointSize = 10;
    bool bold = false;
    bool frame = false; // rules a box around `rect` (a cell of a ruled table)
    QColor color = Qt::black;
    std::function<void(QPainter&, const QRectF&)> paint; // Paint

    static ReportItem label(const QRectF& rect, const QString& text,
                            Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
                            double pointSize = 10, bool bold = false);
    static ReportItem field(const QRectF& rect, const QString& key,
                            Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
                            double pointSize = 10, bool bold = false);
    static ReportItem cell(const QRectF& rect, const QString& key,
                           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
                           double pointSize = 10);
    static ReportItem line(double x, double y, double width);
    static ReportItem painting(const QRectF& rect,
                               std::function<void(QPainter&, const QRectF&)> paint);
};

struct ReportBand {
    QString name;
    double height = 0; // millimetres
    QVector<ReportItem> items;
    bool everyPage = false; // page header children: print again on every later page
};

struct BandReport {
    QString title; // the print job's document name
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(15, 12, 15, 12); // millimetres

    QVector<ReportBand> header;  // the page header, then its children in order
    ReportBand detail;           // printed once per row
    QVector<ReportBand> summary; // the summary, then its children in order
    ReportBand pageFooter;       // height 0: none
    ReportBand appendix;         // height 0: none; a page of its own after the last

    QHash<QString, QString> values;        // fields of every band but the detail
    QVector<QHash<QString, QString>> rows; // one per detail band

    QPageLayout pageLayout() const;
};

// Where the rows and the summary fall.
struct ReportPage {
    int firstRow = 0;
    int rowCount = 0;
    bool summary = false;
    bool appendix = false; // the appendix's page: nothing else on it but the page footer
};

// Lays the report out on pages whose printable area is `area` millimetres. There is always
// at least one page.
QVector<ReportPage> paginate(const BandReport& report, const QSizeF& area);

// Paints page `index` (0-based) of `pages` with `painter`, whose origin is the top-left of
// the printable area and whose device gives the resolution.
void paintPage(QPainter& painter, const BandReport& report, const QVector<ReportPage>& pages,
               int index);

// Paints every page on `printer` with its current page layout; returns the page count, or 0
// when the printer could not be started.
int printReport(const BandReport& report, QPrinter* printer);

// The text a field item shows on a page ("{PAGE}"/"{PAGES}" replaced).
QString itemText(const ReportItem& item, const QHash<QString, QString>& values, int page,
                 int pageCount);

} // namespace frame
