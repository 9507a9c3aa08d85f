/*
 * Holds the fixed rights tree shown in the rights window and checks whether one user holds one
 * function right. rightsTree() builds the tree once through makeRightsTree and hands every caller
 * the same vector. hasRight reads a single column of the user's Useright row, and the right code
 * chooses which column.
 */
#include "shell/rights.h"

#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace shell {
namespace {

QVector<RightGroup> makeRightsTree() {
    // Captions are UTF-8 Chinese text and codes are plain ASCII digits, hence fromUtf8 for one and
    // fromLatin1 for the other.
    auto leaf = [](const char* caption, const char* code) {
        return RightLeaf{QString::fromUtf8(caption), QString::fromLatin1(code)};
    };
    QVector<RightGroup> tree;
    tree << RightGroup{QStringLiteral("单据操作"),
                       {leaf("采购预定单", "101"), leaf("采购入库单", "102"),
                        leaf("销售预定单", "103"), leaf("销售出库单", "104"), leaf("调拔单", "105"),
                        leaf("其它入库单", "106"), leaf("其它出库单", "107"),
                        // 108 guards the payment voucher and the purchase settlement,
                        // 109 the receipt voucher and the sales settlement.
                        leaf("付款单", "108"), leaf("收款单", "109"), leaf("采购退货单", "110"),
                        leaf("销售退货单", "111"), leaf("盘点单", "112")}};
    // Leaf order is display order, not code order: 212 sits between 204 and 205.
    tree << RightGroup{QStringLiteral("查询报表"),
                       {leaf("采购预定汇总表", "201"), leaf("采购入库汇总表", "202"),
                        // 203 guards the sales summary by product, 204 the sales order summary.
                        leaf("销售汇总表(商品)", "203"), leaf("销售预定汇总表", "204"),
                        leaf("销售汇总表(业务员)", "212"), leaf("调拔单汇总表", "205"),
                        leaf("其它入库汇总表", "206"), leaf("其它出库汇总表", "207"),
                        leaf("采购付款对帐表", "208"), leaf("销售收款对帐表", "209"),
                        leaf("商品库存分析表", "210"), leaf("库存报警", "211"),
                        leaf("商品购销调存表", "213"), leaf("供应商对帐单", "214"),
                        leaf("客户对帐单", "215"), leaf("帐龄分析", "216")}};
    tree << RightGroup{QStringLiteral("系统管理"),
                       {leaf("月未结转", "301"), leaf("公司信息", "302"), leaf("期初结存", "303"),
                        leaf("用户权限管理", "304"), leaf("备份恢复", "305"),
                        leaf("清除用户登录锁定", "306"), leaf("清除功能模块锁定", "307"),
                        leaf("整理现存量", "308"), leaf("整理未结预收预付款", "309"),
                        leaf("整理购销调存表", "310"), leaf("操作日志", "311")}};
    tree << RightGroup{QStringLiteral("基础档案"),
                       {leaf("商品档案", "401"), leaf("客户档案", "402"), leaf("供应商档案", "403"),
                        leaf("仓库档案", "404"), leaf("业务员档案", "405")}};
    tree << RightGroup{QStringLiteral("其它"),
                       {leaf("采购管理模块单据查询", "502"), leaf("销售管理模块单据查询", "503"),
                        leaf("库存管理模块单据查询", "504"), leaf("资金管理模块单据查询", "505")}};
    return tree;
}

} // namespace

const QVector<RightGroup>& rightsTree() {
    // A function-local static is built once, on the first call, so the returned reference stays
    // valid for the rest of the program.
    static const QVector<RightGroup> tree = makeRightsTree();
    return tree;
}

bool hasRight(const QSqlDatabase& db, const QString& userId, const QString& code) {
    // The code becomes a column name, so only the known right columns are accepted.
    if (!store::rightCodes().contains(code))
        return false;
    // The code is spliced into the SQL text as a column name, passed through
    // store::Dialect::portableName, because a column cannot be a bound parameter. The user id is
    // bound as a value.
    const QVariant value = store::scalar(db,
                                         QStringLiteral("SELECT %1 FROM Useright WHERE USERID = ?")
                                             .arg(store::Dialect::portableName(code)),
                                         {userId});
    // A null value (no row, or a NULL column) reads as no right. Any nonzero integer grants: 1
    // gives true, 0 gives false.
    return !value.isNull() && value.toInt() != 0;
}

} // namespace shell
