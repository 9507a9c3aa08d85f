/*
 * Builds the band reports printed for documents. documentReport lays out a page header, the party
 * caption line, column headings repeated on each page, one detail row per line, a totals band, a
 * signature line and a page-number footer. The two stocktake forms reuse the same header and table
 * through countReport, each with its own columns and summary. Positions are in millimetres across
 * kWidth. Items are fixed labels, or fields and cells that name a key whose text comes from
 * report.values for the page bands and from each row hash for the detail band. Every number goes
 * through formatFixed2, and the grand amount through formatYuanTotal.
 */
#include "documents/ui/documentreport.h"

#include "frame/core/money.h"

#include <cmath>

namespace documents {

namespace {

// Every item is centred vertically; only the horizontal alignment differs from column to column.
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

// Columns of the line table, in millimetres across the printable width.
const QVector<ReportColumn> kColumns = {
    {QStringLiteral("SPID"), QStringLiteral("商品编号"), 28, kLeft},
    {QStringLiteral("SPM"), QStringLiteral("商品名称"), 62, kLeft},
    {QStringLiteral("SL"), QStringLiteral("数量"), 22, kRight},
    {QStringLiteral("jldw"), QStringLiteral("单位"), 14, kCentre},
    {QStringLiteral("JG"), QStringLiteral("单价"), 24, kRight},
    {QStringLiteral("JE"), QStringLiteral("金额"), 30, kRight},
};
constexpr double kWidth = kPrintWidth;
constexpr double kRowHeight = kPrintRowHeight;
constexpr double kTextSize = kPrintTextSize;

} // namespace

// Splits the width left after `trailingWidth` evenly among the pairs. Each slot gets the caption
// label and a field keyed prefix plus index, and the callers insert the values (the pairs' second
// parts) under those keys. Example: with 180 mm and three pairs, each slot is 60 mm; a 3-character
// caption takes min(30, 3.8*3+1.5) = 12.9 mm, and its field takes 60-12.9-2 = 45.1 mm, leaving 2
// mm before the next slot.
frame::ReportBand captionLine(const QString& name, double height,
                              const QVector<QPair<QString, QString>>& pairs, const QString& prefix,
                              double trailingWidth) {
    frame::ReportBand band;
    band.name = name;
    band.height = height;
    // With no pairs, the band stays empty at its given height, and the division by pairs.size()
    // below is never reached.
    if (pairs.isEmpty())
        return band;
    const double slot = (kWidth - trailingWidth) / pairs.size();
    for (int i = 0; i < pairs.size(); ++i) {
        const double x = i * slot;
        const QString caption = pairs[i].first;
        // The caption takes what it needs at about 3.8 mm per character; the value the rest.
        const double captionWidth = std::min(slot / 2, 3.8 * caption.size() + 1.5);
        const QString key = prefix + QString::number(i);
        band.items << frame::ReportItem::label(QRectF(x, 0, captionWidth, height), caption, kLeft,
                                               kTextSize)
                   << frame::ReportItem::field(
                          QRectF(x + captionWidth, 0, slot - captionWidth - 2, height), key, kLeft,
                          kTextSize);
    }
    return band;
}

QString formatFixed2(double value) {
    // Rounded at the fen as amounts are (2.005 gives "2.01"; nothing gives "-0.00"); the
    // quantities and prices shown beside them take the same two decimals.
    return frame::money::text(value);
}

// Example: a value the money text gives as "0.50" becomes ".50" and prints "￥.50元"; "-0.50"
// becomes "-.50"; 12.3 prints "￥12.30元".
QString formatYuanTotal(double value) {
    QString digits = formatFixed2(value);
    // "#.00" shows no integer digit when the integer part is zero.
    if (digits.startsWith(QLatin1String("0.")))
        digits.remove(0, 1);
    else if (digits.startsWith(QLatin1String("-0.")))
        digits.remove(1, 1);
    return QStringLiteral("￥") + digits + QStringLiteral("元");
}

// The title is centred in the top 11 mm with a double rule under it: two 56 mm lines centred on
// the page at 11.5 and 12.3 mm. The date follows, then at 20 mm the company caption and name
// (ending at 122 mm), "NO:" right-aligned in 124–136 mm, and the number from 137 mm. The three
// field keys get their values right here.
void addPageHeader(frame::BandReport& report, const QString& title, const QDate& date,
                   const QString& companyCaption, const QString& company, const QString& number) {
    frame::ReportBand header;
    header.name = QStringLiteral("pageHeader");
    header.height = 27;
    constexpr double captionWidth = 19; // "单位名称:", "付款单位:", "收款单位:"
    header.items << frame::ReportItem::label(QRectF(0, 0, kWidth, 11), title, kCentre, 18, true)
                 << frame::ReportItem::line(kWidth / 2 - 28, 11.5, 56)
                 << frame::ReportItem::line(kWidth / 2 - 28, 12.3, 56)
                 << frame::ReportItem::field(QRectF(0, 13, kWidth, 6), QStringLiteral("RQ"),
                                             kCentre, kTextSize)
                 << frame::ReportItem::label(QRectF(0, 20, captionWidth, 6), companyCaption, kLeft,
                                             kTextSize)
                 << frame::ReportItem::field(QRectF(captionWidth, 20, 122 - captionWidth, 6),
                                             QStringLiteral("GSQC"), kLeft, kTextSize)
                 << frame::ReportItem::label(QRectF(124, 20, 12, 6), QStringLiteral("NO:"), kRight,
                                             kTextSize)
                 << frame::ReportItem::field(QRectF(137, 20, 43, 6), QStringLiteral("RKDID"), kLeft,
                                             kTextSize, true);
    // An invalid date leaves the RQ field blank instead of printing a broken date.
    report.values.insert(QStringLiteral("RQ"),
                         date.isValid() ? date.toString(QStringLiteral("yyyy'年'MM'月'dd'日'"))
                                        : QString());
    report.values.insert(QStringLiteral("GSQC"), company);
    report.values.insert(QStringLiteral("RKDID"), number);
    report.header << header;
}

// The keys inserted here, prefix plus index, must match the ones captionLine gave its fields,
// which is why both are built from the same `prefix`.
void addCaptionLine(frame::BandReport& report, const QString& name,
                    const QVector<QPair<QString, QString>>& pairs, const QString& prefix) {
    report.header << captionLine(name, 8, pairs, prefix, 0);
    for (int i = 0; i < pairs.size(); ++i)
        report.values.insert(prefix + QString::number(i), pairs[i].second);
}

// Each column's heading and detail cell share the same x and width, so the headings line up over
// the rows. x adds up the widths, so the columns sit flush against each other. The headings band
// is 1 mm taller and its items start at y=1, leaving a gap above them. report.detail is replaced,
// not appended, so a report holds one table.
void addTable(frame::BandReport& report, const QVector<ReportColumn>& columns) {
    // The column headings, ruled like the rows below them, again on every page.
    frame::ReportBand headings;
    headings.name = QStringLiteral("headings");
    headings.height = kRowHeight + 1;
    headings.everyPage = true;
    frame::ReportBand detail;
    detail.name = QStringLiteral("detail");
    detail.height = kRowHeight;
    double x = 0;
    for (const ReportColumn& column : columns) {
        frame::ReportItem heading = frame::ReportItem::label(
            QRectF(x, 1, column.width, kRowHeight), column.heading, kCentre, kTextSize, true);
        heading.frame = true;
        headings.items << heading;
        detail.items << frame::ReportItem::cell(QRectF(x, 0, column.width, kRowHeight), column.key,
                                                column.align, kTextSize);
        x += column.width;
    }
    report.header << headings;
    report.detail = detail;
}

// 30 mm at the right is kept for the mark. The band is built 6 mm high, then made 10 mm high with
// every item moved down 2 mm, so the signatures sit below a gap. The "sign%1" keys match the
// "sign" prefix that captionLine used.
void addSignature(frame::BandReport& report, const QVector<QPair<QString, QString>>& pairs) {
    // Who made it, its status, the salesman, and the mark.
    constexpr double kMarkWidth = 30;
    frame::ReportBand signature =
        captionLine(QStringLiteral("signatureLine"), 6, pairs, QStringLiteral("sign"), kMarkWidth);
    signature.height = 10;
    for (frame::ReportItem& item : signature.items)
        item.rect.translate(0, 2);
    signature.items << frame::ReportItem::label(QRectF(kWidth - kMarkWidth, 2, kMarkWidth, 6),
                                                QStringLiteral("[Quillmark]"), kRight, 9);
    for (int i = 0; i < pairs.size(); ++i)
        report.values.insert(QStringLiteral("sign%1").arg(i), pairs[i].second);
    report.summary << signature;
}

void addPageFooter(frame::BandReport& report) {
    report.pageFooter.name = QStringLiteral("pageFooter");
    report.pageFooter.height = 6;
    report.pageFooter.items << frame::ReportItem::label(
        QRectF(0, 0, kWidth, 6), QStringLiteral("第 {PAGE} 页  共 {PAGES} 页"), kCentre, 8);
}

// Header bands are appended in the order they print: page header, party line, then the column
// headings, which addTable adds last so they sit right above the rows.
frame::BandReport documentReport(const PrintedDocument& document) {
    frame::BandReport report;
    report.title = document.title + QLatin1Char(' ') + document.number;
    addPageHeader(report, document.title, document.date, QStringLiteral("单位名称:"),
                  document.company, document.number);
    // Child of the page header: partner, warehouse, memo; then the column headings.
    addCaptionLine(report, QStringLiteral("partyLine"), document.partyLine,
                   QStringLiteral("party"));
    addTable(report, kColumns);
    for (const PrintedLine& line : document.lines) {
        QHash<QString, QString> row;
        row.insert(QStringLiteral("SPID"), line.spid);
        row.insert(QStringLiteral("SPM"), line.spm);
        row.insert(QStringLiteral("SL"), formatFixed2(line.sl));
        row.insert(QStringLiteral("jldw"), line.unit);
        row.insert(QStringLiteral("JG"), formatFixed2(line.jg));
        // Each line's amount carries "元"; only the grand total gets the "￥" prefix, through
        // formatYuanTotal.
        row.insert(QStringLiteral("JE"), formatFixed2(line.je) + QStringLiteral("元"));
        report.rows << row;
    }

    // Summary: totals under their columns.
    frame::ReportBand summary;
    summary.name = QStringLiteral("summary");
    summary.height = kRowHeight;
    // With kColumns, nameEnd = 28+62 = 90, slEnd = 112 and jgEnd = 112+14+24 = 150. So "合  计："
    // spans 0–90 mm, totalSL sits under 数量 at 90–112, a blank cell covers 单位 and 单价 at 112–150,
    // and totalJE runs from 150 mm to the right edge.
    const double nameEnd = kColumns[0].width + kColumns[1].width;
    const double slEnd = nameEnd + kColumns[2].width;
    const double jgEnd = slEnd + kColumns[3].width + kColumns[4].width;
    frame::ReportItem total = frame::ReportItem::label(
        QRectF(0, 0, nameEnd, kRowHeight), QStringLiteral("合  计："), kCentre, kTextSize, true);
    total.frame = true;
    summary.items << total
                  << frame::ReportItem::cell(QRectF(nameEnd, 0, kColumns[2].width, kRowHeight),
                                             QStringLiteral("totalSL"), kRight, kTextSize)
                  << frame::ReportItem::cell(QRectF(slEnd, 0, jgEnd - slEnd, kRowHeight), QString(),
                                             kRight, kTextSize)
                  << frame::ReportItem::cell(QRectF(jgEnd, 0, kWidth - jgEnd, kRowHeight),
                                             QStringLiteral("totalJE"), kRight, kTextSize);
    // The totals come from the document's totalSL and totalJE, not from adding up the printed
    // lines.
    report.values.insert(QStringLiteral("totalSL"), formatFixed2(document.totalSL));
    report.values.insert(QStringLiteral("totalJE"), formatYuanTotal(document.totalJE));
    report.summary << summary;
    // Appended after the totals band, so the signatures print below the totals.
    addSignature(report, document.signatureLine);
    addPageFooter(report);
    return report;
}

namespace {

// The frame of a stocktake's form: page header, party line, the table of `columns`.
frame::BandReport countReport(const PrintedDocument& document, const QString& title,
                              const QVector<ReportColumn>& columns) {
    // Gives only the header, party line and table; each caller adds its own rows, summary,
    // signatures and footer.
    frame::BandReport report;
    report.title = title + QLatin1Char(' ') + document.number;
    addPageHeader(report, title, document.date, QStringLiteral("单位名称:"), document.company,
                  document.number);
    addCaptionLine(report, QStringLiteral("partyLine"), document.partyLine,
                   QStringLiteral("party"));
    addTable(report, columns);
    return report;
}

} // namespace

// The widths add up to 180 mm: 30+72+16+28+34.
frame::BandReport countSheetReport(const PrintedDocument& document,
                                   const QVector<PrintedCountLine>& lines) {
    const QVector<ReportColumn> columns = {
        {QStringLiteral("SPID"), QStringLiteral("商品编号"), 30, kLeft},
        {QStringLiteral("SPM"), QStringLiteral("商品名称"), 72, kLeft},
        {QStringLiteral("jldw"), QStringLiteral("单位"), 16, kCentre},
        {QStringLiteral("ZMSL"), QStringLiteral("帐面数量"), 28, kRight},
        {QStringLiteral("SPSL"), QStringLiteral("实盘数量"), 34, kRight},
    };
    frame::BandReport report = countReport(document, QStringLiteral("盘点表"), columns);
    for (const PrintedCountLine& line : lines) {
        QHash<QString, QString> row;
        row.insert(QStringLiteral("SPID"), line.spid);
        row.insert(QStringLiteral("SPM"), line.spm);
        row.insert(QStringLiteral("jldw"), line.unit);
        row.insert(QStringLiteral("ZMSL"), formatFixed2(line.book));
        // Written in by hand while counting.
        row.insert(QStringLiteral("SPSL"), QString());
        report.rows << row;
    }
    frame::ReportBand count;
    count.name = QStringLiteral("summary");
    count.height = kRowHeight;
    frame::ReportItem total = frame::ReportItem::label(
        QRectF(0, 0, kWidth, kRowHeight), QStringLiteral("共 %1 种商品").arg(lines.size()), kLeft,
        kTextSize);
    count.items << total;
    report.summary << count;
    // QVector::value(2) gives an empty pair when the document has fewer than three signature
    // pairs, so the salesman's line then stays blank instead of reading past the end.
    addSignature(report, {{QStringLiteral("盘点人："), QString()},
                          {QStringLiteral("复核人："), QString()},
                          {QStringLiteral("业务员："), document.signatureLine.value(2).second}});
    addPageFooter(report);
    return report;
}

// The widths add up to 180 mm. Lines whose difference is exactly 0 are left out, and the totals
// add up only the lines that are printed.
frame::BandReport countDifferencesReport(const PrintedDocument& document,
                                         const QVector<PrintedCountLine>& lines) {
    const QVector<ReportColumn> columns = {
        {QStringLiteral("SPID"), QStringLiteral("商品编号"), 24, kLeft},
        {QStringLiteral("SPM"), QStringLiteral("商品名称"), 40, kLeft},
        {QStringLiteral("jldw"), QStringLiteral("单位"), 12, kCentre},
        {QStringLiteral("ZMSL"), QStringLiteral("帐面数量"), 20, kRight},
        {QStringLiteral("SPSL"), QStringLiteral("实盘数量"), 20, kRight},
        {QStringLiteral("SL"), QStringLiteral("盘盈亏"), 20, kRight},
        {QStringLiteral("JG"), QStringLiteral("成本价"), 18, kRight},
        {QStringLiteral("JE"), QStringLiteral("金额"), 26, kRight},
    };
    frame::BandReport report = countReport(document, QStringLiteral("盘点差异表"), columns);
    double sl = 0, je = 0;
    for (const PrintedCountLine& line : lines) {
        if (line.difference == 0)
            continue;
        QHash<QString, QString> row;
        row.insert(QStringLiteral("SPID"), line.spid);
        row.insert(QStringLiteral("SPM"), line.spm);
        row.insert(QStringLiteral("jldw"), line.unit);
        row.insert(QStringLiteral("ZMSL"), formatFixed2(line.book));
        row.insert(QStringLiteral("SPSL"), formatFixed2(line.counted));
        row.insert(QStringLiteral("SL"), formatFixed2(line.difference));
        row.insert(QStringLiteral("JG"), formatFixed2(line.cost));
        row.insert(QStringLiteral("JE"), formatFixed2(line.amount) + QStringLiteral("元"));
        report.rows << row;
        sl += line.difference;
        je += line.amount;
    }
    frame::ReportBand summary;
    summary.name = QStringLiteral("summary");
    summary.height = kRowHeight;
    // This counts on 盘盈亏 being the sixth column. slStart = 24+40+12+20+20 = 116, slEnd = 136 and
    // jeStart = 154, so totalSL sits under 盘盈亏, a blank cell covers 成本价, and totalJE runs from 154
    // mm to the edge.
    double slStart = 0;
    for (int i = 0; i < 5; ++i)
        slStart += columns[i].width;
    const double slEnd = slStart + columns[5].width;
    const double jeStart = slEnd + columns[6].width;
    frame::ReportItem total = frame::ReportItem::label(
        QRectF(0, 0, slStart, kRowHeight), QStringLiteral("合  计："), kCentre, kTextSize, true);
    total.frame = true;
    summary.items << total
                  << frame::ReportItem::cell(QRectF(slStart, 0, columns[5].width, kRowHeight),
                                             QStringLiteral("totalSL"), kRight, kTextSize)
                  << frame::ReportItem::cell(QRectF(slEnd, 0, columns[6].width, kRowHeight),
                                             QString(), kRight, kTextSize)
                  << frame::ReportItem::cell(QRectF(jeStart, 0, kWidth - jeStart, kRowHeight),
                                             QStringLiteral("totalJE"), kRight, kTextSize);
    report.values.insert(QStringLiteral("totalSL"), formatFixed2(sl));
    report.values.insert(QStringLiteral("totalJE"), formatYuanTotal(je));
    report.summary << summary;
    addSignature(report, document.signatureLine);
    addPageFooter(report);
    return report;
}

} // namespace documents
