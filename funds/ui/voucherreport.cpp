/*
 * Lays out the printed payment or receipt voucher as a banded report, built only from a
 * PrintedVoucher. The bands are added in page order: the page header, the party and memo caption
 * line, a three-column table whose rows are hashes keyed by the column names, a summary band with
 * the total, the signature line and the page footer. Values not in the rows are looked up by cell
 * name in report.values.
 */
#include "funds/ui/voucherreport.h"

#include "documents/ui/documentreport.h"

namespace funds {

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
// Widths are in the units of documents::kPrintWidth; the item column takes what is left.
constexpr double kNumberWidth = 20;
constexpr double kAmountWidth = 45;

// An amount of 1234.5 prints as formatFixed2's two-decimal text followed by 元.
QString amountText(double amount) {
    return documents::formatFixed2(amount) + QStringLiteral("元");
}

} // namespace

frame::BandReport voucherReport(const PrintedVoucher& voucher) {
    using documents::kPrintRowHeight;
    using documents::kPrintTextSize;
    using documents::kPrintWidth;
    frame::BandReport report;
    // The title joins the voucher's title and number with one space.
    report.title = voucher.title + QLatin1Char(' ') + voucher.number;
    documents::addPageHeader(report, voucher.title, voucher.date, voucher.companyCaption,
                             voucher.company, voucher.number);
    documents::addCaptionLine(
        report, QStringLiteral("partyLine"),
        {{voucher.partyCaption, voucher.party}, {QStringLiteral("摘要:"), voucher.memo}},
        QStringLiteral("party"));
    // With a print width of 190, the item column would get 190 − 20 − 45 = 125.
    const double itemWidth = kPrintWidth - kNumberWidth - kAmountWidth;
    documents::addTable(
        report, {{QStringLiteral("HID"), QStringLiteral("行号"), kNumberWidth, Qt::AlignCenter},
                 {QStringLiteral("FKXM"), voucher.itemTitle, itemWidth, kLeft},
                 {QStringLiteral("JE"), QStringLiteral("金额"), kAmountWidth, kRight}});
    // Each row's keys must match the HID, FKXM and JE names given to addTable, or that cell stays
    // empty.
    for (const VoucherLine& line : voucher.lines)
        report.rows << QHash<QString, QString>{{QStringLiteral("HID"), QString::number(line.hid)},
                                               {QStringLiteral("FKXM"), line.fkxm},
                                               {QStringLiteral("JE"), amountText(line.je)}};

    // The total row: the capitals stand where the caption "合  计：" would.
    frame::ReportBand summary;
    summary.name = QStringLiteral("summary");
    summary.height = kPrintRowHeight;
    // The total cell starts where the JE column starts, so the total lines up under the amounts.
    // The caption cell spans the number and item columns together.
    const double amountLeft = kPrintWidth - kAmountWidth;
    summary.items << frame::ReportItem::cell(QRectF(0, 0, amountLeft, kPrintRowHeight),
                                             QStringLiteral("totalCaption"), kLeft, kPrintTextSize)
                  << frame::ReportItem::cell(QRectF(amountLeft, 0, kAmountWidth, kPrintRowHeight),
                                             QStringLiteral("totalJE"), kRight, kPrintTextSize);
    // These keys are the names of the two summary cells above.
    report.values.insert(QStringLiteral("totalCaption"), voucher.totalCaption);
    report.values.insert(QStringLiteral("totalJE"), amountText(voucher.total));
    report.summary << summary;
    documents::addSignature(report, {{QStringLiteral("业务员："), voucher.salesman},
                                     {QStringLiteral("制单人："), voucher.maker},
                                     {QStringLiteral("单据状态："), voucher.status}});
    documents::addPageFooter(report);
    return report;
}

} // namespace funds
