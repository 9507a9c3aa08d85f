#pragma once
// The printed payment or receipt voucher as a banded report, filled from a plain description
// of the voucher (so it can be printed and tested without a window or a database):
//
//   page header      title "付款单"/"收款单"; date; "付款单位:"/"收款单位:" company; "NO:" number
//   child            "收款单位(人);"/"付款单位(人):" party; "摘要:" summary
//   second child     column headings "行号", "付款项目"/"收款项目", "金额" (on every page)
//   detail           one ruled row per line: line number, item, amount as "#0.00元"
//   summary          the voucher's footer text - "合计: " and the total in capitals - in place
//                    of the total caption, and the total as "#0.00元"
//   child of summary "业务员：", "制单人：", "单据状态：" and "[Quillmark]"
//   page footer      page n of m

#include "frame/ui/bandreport.h"
#include "funds/voucher.h"

namespace funds {

struct PrintedVoucher {
    QString title; // "付款单"
    QDate date;
    QString number;
    QString companyCaption; // "付款单位:"
    QString company;
    QString partyCaption; // "收款单位(人);"
    QString party;
    QString memo;      // 摘要
    QString itemTitle; // "付款项目"
    QVector<VoucherLine> lines;
    QString totalCaption; // the footer text: "合计: 壹仟贰佰叁拾肆元伍角整"
    double total = 0;
    QString salesman, maker, status;
};

frame::BandReport voucherReport(const PrintedVoucher& voucher);

} // namespace funds
