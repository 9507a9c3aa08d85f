#include "documents/ui/documentreport.h"

#include "frame/core/money.h"

#include <cmath>

namespace documents {

namespace {

// Columns of the line table, in millimetres across the 180 mm printable width of A4.
struct Column {
    const char* key;
    const char* heading;
    double width;
    Qt::Alignment align;
};
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

const Column kColumns[] = {
    {"SPID", "商品编号", 28, kLeft}, {"SPM", "商品名称", 62, kLeft}, {"SL", "数量", 22, kRight},
    {"jldw", "单位", 14, kCentre},   {"JG", "单价", 24, kRight},     {"JE", "金额", 30, kRight},
};
constexpr double kWidth = 180;
constexpr double kRowHeight = 7;
constexpr double kTextSize = 10;

// A line of caption/value pairs spread evenly over the width.
frame::ReportBand captionLine(const QString& name, double height,
                              const QVector<QPair<QString, QString>>& pairs, const QString& prefix,
                              double trailingWidth) {
    frame::ReportBand band;
    band.name = name;
    band.height = height;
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

} // namespace

QString formatFixed2(double value) {
    // Rounded at the fen as amounts are (2.005 gives "2.01"; nothing gives "-0.00"); the
    // quantities and prices shown beside them take the same two decimals.
    return frame::money::text(value);
}

QString formatYuanTotal(double value) {
    QString digits = formatFixed2(value);
    // "#.00" shows no integer digit when the integer part is zero.
    if (digits.startsWith(QLatin1String("0.")))
        digits.remove(0, 1);
    else if (digits.startsWith(QLatin1String("-0.")))
        digits.remove(1, 1);
    return QStringLiteral("￥") + digits + QStringLiteral("元");
}

frame::BandReport documentReport(const PrintedDocument& document) {
    frame::BandReport report;
    report.title = document.title + QLatin1Char(' ') + document.number;

    // Page header: title, date, number and company.
    frame::ReportBand header;
    header.name = QStringLiteral("pageHeader");
    header.height = 27;
    header.items << frame::ReportItem::label(QRectF(0, 0, kWidth, 11), document.title, kCentre, 18,
                                             true)
                 << frame::ReportItem::line(kWidth / 2 - 28, 11.5, 56)
                 << frame::ReportItem::line(kWidth / 2 - 28, 12.3, 56)
                 << frame::ReportItem::field(QRectF(0, 13, kWidth, 6), QStringLiteral("RQ"),
                                             kCentre, kTextSize)
                 << frame::ReportItem::label(QRectF(0, 20, 19, 6), QStringLiteral("单位名称:"),
                                             kLeft, kTextSize)
                 << frame::ReportItem::field(QRectF(19, 20, 103, 6), QStringLiteral("GSQC"), kLeft,
                                             kTextSize)
                 << frame::ReportItem::label(QRectF(124, 20, 12, 6), QStringLiteral("NO:"), kRight,
                                             kTextSize)
                 << frame::ReportItem::field(QRectF(137, 20, 43, 6), QStringLiteral("RKDID"), kLeft,
                                             kTextSize, true);
    report.values.insert(QStringLiteral("RQ"),
                         document.date.isValid()
                             ? document.date.toString(QStringLiteral("yyyy'年'MM'月'dd'日'"))
                             : QString());
    report.values.insert(QStringLiteral("GSQC"), document.company);
    report.values.insert(QStringLiteral("RKDID"), document.number);
    report.header << header;

    // Child of the page header: partner, warehouse, memo.
    report.header << captionLine(QStringLiteral("partyLine"), 8, document.partyLine,
                                 QStringLiteral("party"), 0);
    for (int i = 0; i < document.partyLine.size(); ++i)
        report.values.insert(QStringLiteral("party%1").arg(i), document.partyLine[i].second);

    // Second child: the column headings, ruled like the rows below them.
    frame::ReportBand headings;
    headings.name = QStringLiteral("headings");
    headings.height = kRowHeight + 1;
    headings.everyPage = true;
    frame::ReportBand detail;
    detail.name = QStringLiteral("detail");
    detail.height = kRowHeight;
    double x = 0;
    for (const Column& column : kColumns) {
        frame::ReportItem heading =
            frame::ReportItem::label(QRectF(x, 1, column.width, kRowHeight),
                                     QString::fromUtf8(column.heading), kCentre, kTextSize, true);
        heading.frame = true;
        headings.items << heading;
        detail.items << frame::ReportItem::cell(QRectF(x, 0, column.width, kRowHeight),
                                                QString::fromLatin1(column.key), column.align,
                                                kTextSize);
        x += column.width;
    }
    report.header << headings;
    report.detail = detail;
    for (const PrintedLine& line : document.lines) {
        QHash<QString, QString> row;
        row.insert(QStringLiteral("SPID"), line.spid);
        row.insert(QStringLiteral("SPM"), line.spm);
        row.insert(QStringLiteral("SL"), formatFixed2(line.sl));
        row.insert(QStringLiteral("jldw"), line.unit);
        row.insert(QStringLiteral("JG"), formatFixed2(line.jg));
        row.insert(QStringLiteral("JE"), formatFixed2(line.je) + QStringLiteral("元"));
        report.rows << row;
    }

    // Summary: totals under their columns.
    frame::ReportBand summary;
    summary.name = QStringLiteral("summary");
    summary.height = kRowHeight;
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
    report.values.insert(QStringLiteral("totalSL"), formatFixed2(document.totalSL));
    report.values.insert(QStringLiteral("totalJE"), formatYuanTotal(document.totalJE));
    report.summary << summary;

    // Child of the summary: who made it, its status, the salesman, and the mark.
    constexpr double kMarkWidth = 30;
    frame::ReportBand signature =
        captionLine(QStringLiteral("signatureLine"), 6, document.signatureLine,
                    QStringLiteral("sign"), kMarkWidth);
    signature.height = 10;
    for (frame::ReportItem& item : signature.items)
        item.rect.translate(0, 2);
    signature.items << frame::ReportItem::label(QRectF(kWidth - kMarkWidth, 2, kMarkWidth, 6),
                                                QStringLiteral("[Quillmark]"), kRight, 9);
    for (int i = 0; i < document.signatureLine.size(); ++i)
        report.values.insert(QStringLiteral("sign%1").arg(i), document.signatureLine[i].second);
    report.summary << signature;

    // Page footer: page n of m.
    report.pageFooter.name = QStringLiteral("pageFooter");
    report.pageFooter.height = 6;
    report.pageFooter.items << frame::ReportItem::label(
        QRectF(0, 0, kWidth, 6), QStringLiteral("第 {PAGE} 页  共 {PAGES} 页"), kCentre, 8);
    return report;
}

} // namespace documents
