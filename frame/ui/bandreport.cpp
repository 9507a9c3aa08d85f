/*
 * Lays a BandReport out over pages and paints them. paginate() walks the rows once, filling each
 * page's room between its header bands and the footer with detail rows, and places the summary and
 * the appendix. paintPage() then replays one ReportPage, stacking the same bands downward in
 * millimetres and pinning the footer to the bottom. BandPainter converts millimetres to device
 * units from the device's logical DPI and draws each item kind, while itemText() resolves fields
 * and page placeholders. printReport() runs paginate once over the printer's area and paints every
 * page in turn.
 */
#include "frame/ui/bandreport.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace frame {

namespace {

// The font of printed reports: a CJK face whose glyphs are Chinese shapes and whose text
// survives extraction from a PDF.
QFont reportFont(double pointSize, bool bold) {
    QFont font;
    // The families are tried in order, falling back to the next one when a face is not installed.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

double headerHeight(const BandReport& report, bool firstPage) {
    double height = 0;
    // On later pages only everyPage bands count, matching what paintPage draws there.
    for (int i = 0; i < report.header.size(); ++i)
        if (firstPage || report.header[i].everyPage)
            height += report.header[i].height;
    return height;
}

double summaryHeight(const BandReport& report) {
    double height = 0;
    for (const ReportBand& band : report.summary)
        height += band.height;
    return height;
}

class BandPainter {
public:
    BandPainter(QPainter& painter, int page, int pageCount)
        : m_painter(painter), m_page(page), m_pageCount(pageCount) {
        const QPaintDevice* device = painter.device();
        // There are 25.4 mm to an inch, so at 600 dpi a millimetre is about 23.6 dots.
        m_dotsPerMmX = device->logicalDpiX() / 25.4;
        m_dotsPerMmY = device->logicalDpiY() / 25.4;
    }

    void paint(const ReportBand& band, double top, const QHash<QString, QString>& values) {
        for (const ReportItem& item : band.items)
            paintItem(item, top, values);
    }

private:
    QRectF toDevice(const QRectF& mm) const {
        return QRectF(mm.x() * m_dotsPerMmX, mm.y() * m_dotsPerMmY, mm.width() * m_dotsPerMmX,
                      mm.height() * m_dotsPerMmY);
    }

    void paintItem(const ReportItem& item, double top, const QHash<QString, QString>& values) {
        // Item rectangles are relative to their band, so the band's top in millimetres is added
        // before conversion.
        const QRectF rect = toDevice(item.rect.translated(0, top));
        QPen pen(item.color);
        // The pen stays 0.2 mm wide at any resolution.
        pen.setWidthF(0.2 * m_dotsPerMmX);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        if (item.kind == ReportItem::Line) {
            // A line item has zero height; only the top edge of its rectangle is drawn.
            m_painter.drawLine(rect.topLeft(), rect.topRight());
            return;
        }
        if (item.kind == ReportItem::Paint) {
            if (item.paint) {
                // save() and restore() keep the callback's pen, brush and clip from affecting
                // later items.
                m_painter.save();
                m_painter.setClipRect(rect);
                item.paint(m_painter, rect);
                m_painter.restore();
            }
            return;
        }
        if (item.frame)
            m_painter.drawRect(rect);
        // Pages are numbered from 1 in the text, while m_page is the 0-based index.
        const QString text = itemText(item, values, m_page + 1, m_pageCount);
        if (text.isEmpty())
            return;
        const QFont font = reportFont(item.pointSize, item.bold);
        m_painter.setFont(font);
        // A little air inside ruled cells; the text never runs past its rectangle.
        const double pad = item.frame ? 1.0 * m_dotsPerMmX : 0;
        const QRectF inner = rect.adjusted(pad, 0, -pad, 0);
        const QFontMetricsF metrics(font, m_painter.device());
        // Text too long for the padded width is cut with an ellipsis; the clip below also cuts
        // anything taller than the rectangle.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, inner.width());
        m_painter.save();
        m_painter.setClipRect(rect);
        m_painter.drawText(inner, int(item.align) | Qt::TextSingleLine, shown);
        m_painter.restore();
    }

    QPainter& m_painter;
    int m_page;
    int m_pageCount;
    double m_dotsPerMmX = 1;
    double m_dotsPerMmY = 1;
};

} // namespace

ReportItem ReportItem::label(const QRectF& rect, const QString& text, Qt::Alignment align,
                             double pointSize, bool bold) {
    ReportItem item;
    item.kind = Label;
    item.rect = rect;
    item.text = text;
    item.align = align;
    item.pointSize = pointSize;
    item.bold = bold;
    return item;
}

ReportItem ReportItem::field(const QRectF& rect, const QString& key, Qt::Alignment align,
                             double pointSize, bool bold) {
    // The key goes into text, and only the kind differs from a label.
    ReportItem item = label(rect, key, align, pointSize, bold);
    item.kind = Field;
    return item;
}

ReportItem ReportItem::cell(const QRectF& rect, const QString& key, Qt::Alignment align,
                            double pointSize) {
    ReportItem item = field(rect, key, align, pointSize);
    // A cell is a field with a ruled box, which also gives its text padding when painted.
    item.frame = true;
    return item;
}

ReportItem ReportItem::line(double x, double y, double width) {
    ReportItem item;
    item.kind = Line;
    // The rectangle has zero height; paintItem draws only its top edge.
    item.rect = QRectF(x, y, width, 0);
    return item;
}

ReportItem ReportItem::painting(const QRectF& rect,
                                std::function<void(QPainter&, const QRectF&)> paint) {
    ReportItem item;
    item.kind = Paint;
    item.rect = rect;
    item.paint = std::move(paint);
    return item;
}

QPageLayout BandReport::pageLayout() const {
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

QString itemText(const ReportItem& item, const QHash<QString, QString>& values, int page,
                 int pageCount) {
    // A field with no value for its key shows nothing, and paintItem then skips the text.
    QString text = item.kind == ReportItem::Field ? values.value(item.text) : item.text;
    // On the second of five pages, "Page {PAGE} of {PAGES}" becomes "Page 2 of 5".
    if (text.contains(QLatin1Char('{'))) {
        text.replace(QLatin1String("{PAGE}"), QString::number(page));
        text.replace(QLatin1String("{PAGES}"), QString::number(pageCount));
    }
    return text;
}

QVector<ReportPage> paginate(const BandReport& report, const QSizeF& area) {
    QVector<ReportPage> pages;
    const double footer = report.pageFooter.height;
    const double rowHeight = report.detail.height;
    const double summary = summaryHeight(report);
    const int rowCount = report.rows.size();

    int row = 0;
    bool summaryPlaced = false;
    while (!summaryPlaced) {
        ReportPage page;
        page.firstRow = row;
        const bool first = pages.isEmpty();
        // With a 273 mm area, a 10 mm footer and 30 mm of first-page headers, 233 mm remain, which
        // holds 29 rows of 8 mm.
        double room = area.height() - footer - headerHeight(report, first);
        // Every page takes at least one row, however small the paper, so the layout ends.
        while (row < rowCount && (room >= rowHeight || page.rowCount == 0)) {
            room -= rowHeight;
            ++page.rowCount;
            ++row;
        }
        // The summary goes on the page of the last row when it fits, else on its own page
        // (which it always takes, so the layout ends).
        if (row == rowCount && (room >= summary || page.rowCount == 0)) {
            // If 1 mm is left for a 20 mm summary, the loop runs again, and the next page takes no
            // rows, so its zero rowCount forces the summary onto it; an empty report also gets its
            // summary on the first page.
            page.summary = true;
            summaryPlaced = true;
        }
        pages << page;
    }
    if (report.appendix.height > 0) {
        ReportPage page;
        // The appendix page carries no rows; paintPage draws only the appendix and the footer on
        // it.
        page.firstRow = rowCount;
        page.appendix = true;
        pages << page;
    }
    return pages;
}

void paintPage(QPainter& painter, const BandReport& report, const QVector<ReportPage>& pages,
               int index) {
    if (index < 0 || index >= pages.size())
        return;
    const ReportPage& page = pages[index];
    BandPainter bands(painter, index, pages.size());
    const QPaintDevice* device = painter.device();
    // The page height in millimetres comes from the device's height and logical DPI; the footer is
    // placed so that its bottom meets it.
    const double areaHeight = device->height() * 25.4 / device->logicalDpiY();

    if (page.appendix) {
        bands.paint(report.appendix, 0, report.values);
        if (report.pageFooter.height > 0)
            bands.paint(report.pageFooter, areaHeight - report.pageFooter.height, report.values);
        return;
    }
    double top = 0;
    for (const ReportBand& band : report.header) {
        // The same rule as headerHeight: the first page draws every header band, later pages only
        // the everyPage ones.
        if (index == 0 || band.everyPage) {
            bands.paint(band, top, report.values);
            top += band.height;
        }
    }
    for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
        // Detail fields read their values from their own row rather than from report.values.
        bands.paint(report.detail, top, report.rows[r]);
        top += report.detail.height;
    }
    if (page.summary) {
        for (const ReportBand& band : report.summary) {
            bands.paint(band, top, report.values);
            top += band.height;
        }
    }
    if (report.pageFooter.height > 0)
        bands.paint(report.pageFooter, areaHeight - report.pageFooter.height, report.values);
}

int printReport(const BandReport& report, QPrinter* printer) {
    // The printer's current printable area in millimetres decides how many rows fit on each page.
    const QSizeF area = printer->pageLayout().paintRect(QPageLayout::Millimeter).size();
    const QVector<ReportPage> pages = paginate(report, area);
    if (!report.title.isEmpty())
        printer->setDocName(report.title);
    QPainter painter;
    // When the printer cannot start, nothing is painted and 0 is returned.
    if (!painter.begin(printer))
        return 0;
    for (int i = 0; i < pages.size(); ++i) {
        // newPage() only goes between pages, since the first page is already open once begin()
        // succeeds.
        if (i > 0)
            printer->newPage();
        paintPage(painter, report, pages, i);
    }
    painter.end();
    return pages.size();
}

} // namespace frame
