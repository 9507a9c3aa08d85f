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

} // namespace documents
