#pragma once
// The printed form of a stock document as a banded report: the band layout that every
// document kind shares, filled from a plain description of the document (so the layout can
// be printed and tested without a window or a database).
//
//   page header      title; date; "NO:" number; "单位名称:" company
//   child            the party line (for purchase inbound "供应商:", "仓库:", "备注:")
//   second child     column headings (repeated at the top of every later page)
//   detail           one ruled row per line: code, name, quantity, unit, price, amount
//   summary          "合  计：" total quantity, total amount as "￥#.00元"
//   child of summary the signature line (maker, status, salesman) and "[Quillmark]"
//   page footer      page n of m

#include "frame/ui/bandreport.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QVector>
#include <Qt>

namespace documents {

struct PrintedLine {
    QString spid;
    QString spm;
    double sl = 0;
    QString unit;
    double jg = 0;
    double je = 0;
};

struct PrintedDocument {
    QString title; // "采购入库单"
    QDate date;
    QString number;
    QString company;
    // Caption and value pairs of the party line and of the signature line, left to right.
    QVector<QPair<QString, QString>> partyLine;
    QVector<QPair<QString, QString>> signatureLine;
    QVector<PrintedLine> lines;
    double totalSL = 0;
    double totalJE = 0;
};

// "#0.00": two decimals, at least one integer digit ("0.50", "1234.50", "-3.00").
QString formatFixed2(double value);
// "￥#.00元": two decimals without a leading zero integer part ("￥.50元", "￥1234.50元").
QString formatYuanTotal(double value);

frame::BandReport documentReport(const PrintedDocument& document);

// A stocktake's printed forms (same page header, party and signature lines):
//   count sheet  every line in the order given (by category and code): code, name, unit,
//                book quantity and an empty 实盘数量 column to write the count into;
//   differences  the lines whose count differs from the book: code, name, unit, book,
//                counted, 盘盈(+)盘亏(-), cost and amount, with the totals of the
//                differences and of their amounts.
struct PrintedCountLine {
    QString spid;
    QString spm;
    QString unit;
    double book = 0;
    double counted = 0;
    double difference = 0;
    double cost = 0;
    double amount = 0;
};
frame::BandReport countSheetReport(const PrintedDocument& header,
                                   const QVector<PrintedCountLine>& lines);
frame::BandReport countDifferencesReport(const PrintedDocument& header,
                                         const QVector<PrintedCountLine>& lines);

// The building blocks of documentReport, for the other printed forms of the family (the
// vouchers): sizes in millimetres on A4 portrait.
constexpr double kPrintWidth = 180;   // printable width
constexpr double kPrintRowHeight = 7; // a ruled row
constexpr double kPrintTextSize = 10; // points

struct ReportColumn {
    QString key; // the row value printed in the column
    QString heading;
    double width;
    Qt::Alignment align;
};

// The page header: the title in bold, the date, `companyCaption` with the company's name,
// "NO:" with the number (values RQ, GSQC, RKDID).
void addPageHeader(frame::BandReport& report, const QString& title, const QDate& date,
                   const QString& companyCaption, const QString& company, const QString& number);
// A child of the page header: caption/value pairs spread over the width (values prefix0…).
void addCaptionLine(frame::BandReport& report, const QString& name,
                    const QVector<QPair<QString, QString>>& pairs, const QString& prefix);
// The column headings (on every page) and the ruled detail row of `columns`.
void addTable(frame::BandReport& report, const QVector<ReportColumn>& columns);
// A band of caption/value pairs spread over `width` less `trailingWidth` (values prefix0…).
frame::ReportBand captionLine(const QString& name, double height,
                              const QVector<QPair<QString, QString>>& pairs, const QString& prefix,
                              double trailingWidth);
// The child of the summary: the signature pairs and the label "[Quillmark]".
void addSignature(frame::BandReport& report, const QVector<QPair<QString, QString>>& pairs);
// The page footer: page n of m.
void addPageFooter(frame::BandReport& report);

} // namespace documents
