/*
 * Builds the navigation table once from a run of add() calls and answers lookups on it. add()
 * appends a row and returns a reference to it, so a call can set promptTitle, action or popup
 * after the positional arguments. routes() keeps the table in a function-local static, so the
 * Route pointers that findRoute and routesOnPage return stay valid for the program's life.
 * routesOnPage gives one entry per caption on a page, and lockingWindowClasses collects the rows
 * that take a module lock. isDocumentWindowName matches window object names against those classes.
 */
#include "shell/routes.h"

namespace shell {
namespace {

QVector<Route> makeRoutes() {
    QVector<Route> r;
    // Builds one row; C++17 has no designated initialisers, so the table reads as calls.
    auto add = [&r](const char* id, const char* function, QVector<DesktopCaption> captions,
                    bool enabled, const char* right, const char* lock, const char* windowClass,
                    bool modal = false) -> Route& {
        // Arguments are positional: id, function, captions, enabled check, right code, lock kind,
        // window class, then modal, which defaults to false.
        Route route;
        route.id = QString::fromLatin1(id);
        route.function = QString::fromLatin1(function);
        route.captions = std::move(captions);
        route.enabledCheck = enabled;
        route.rightCode = QString::fromLatin1(right);
        route.lockKind = QString::fromLatin1(lock);
        route.windowClass = QString::fromLatin1(windowClass);
        route.modal = modal;
        r << route;
        // The reference points into r and is only good until the next add(), which may reallocate
        // the vector. Every caller uses it at once.
        return r.last();
    };
    // One caption on one page.
    auto cap = [](const char* text, int page) {
        return DesktopCaption{QString::fromUtf8(text), page};
    };
    // The same text on several pages. caps("付款单", {0, 6}) yields two captions, so the payment row
    // shows on the purchase page 0 and the funds page 6.
    auto caps = [](const char* text, std::initializer_list<int> pages) {
        QVector<DesktopCaption> out;
        for (int page : pages)
            out << DesktopCaption{QString::fromUtf8(text), page};
        return out;
    };

    // Documents and vouchers: enabled check, right, module lock.
    add("purchaseOrder", "purchase order", {cap("采购预定", 0)}, true, "101", "cgyd", "TFcgyd");
    // Document rows pass true for the enabled check and name a lock kind, so each of them appears
    // in lockingWindowClasses.
    add("purchaseInbound", "purchase inbound", {cap("采购入库", 0)}, true, "102", "cgrk",
        "TFrmcgrk");
    add("salesOrder", "sales order", {cap("销售预定", 1)}, true, "103", "xsyd", "TFxsyd");
    add("salesOutbound", "sales outbound", {cap("销售出库", 1)}, true, "104", "xsck", "Tfxsck");
    add("purchaseReturn", "purchase return", {cap("采购退货", 0)}, true, "110", "cgth", "TFcgth");
    add("salesReturn", "sales return", {cap("销售退货", 1)}, true, "111", "xsth", "TFxsth");
    add("transfer", "warehouse transfer", {cap("调拔单", 2)}, true, "105", "zk", "TFzk");
    add("otherInbound", "other inbound", {cap("其它入库", 2)}, true, "106", "qtrk", "TFqtrk");
    add("otherOutbound", "other outbound", {cap("其它出库", 2)}, true, "107", "qtck", "TFqtck");
    add("stocktake", "stocktake", {cap("盘点单", 2)}, true, "112", "pd", "TFpd");
    add("payment", "payment voucher", caps("付款单", {0, 6}), true, "108", "fkd", "TFrmfkd");
    add("receipt", "receipt voucher", caps("收款单", {1, 6}), true, "109", "skd", "TFskd");
    // The settlements reuse the voucher rights 108 and 109 and take no module lock, because their
    // lock kind is empty.
    add("purchaseSettlement", "purchase settlement", {cap("采购结算", 6)}, true, "108", "",
        "TFcgjs");
    // The title is set on the reference add() returns, replacing the default kQuillmarkTitle.
    add("salesSettlement", "sales settlement", {cap("销售结算", 6)}, true, "109", "", "TFxsjs")
        .promptTitle = kOrvantaTitle;

    // Reports: right only.
    add("purchaseOrderSummary", "purchase order summary", caps("采购预定汇总表", {0, 7}), false,
        "201", "", "TFcgydhz_rp");
    // Report rows skip the enabled check and the lock, leaving only the right.
    add("purchaseInboundSummary", "purchase inbound summary", caps("采购入库汇总表", {0, 7}), false,
        "202", "", "TFcghzb_rp");
    add("salesSummaryByProduct", "sales summary by product", caps("销售汇总表(商品)", {1, 7}),
        false, "203", "", "TFxshzRP");
    add("salesOrderSummary", "sales order summary", caps("销售预定汇总表", {1, 7}), false, "204",
        "", "TFxsydhzrp");
    add("transferSummary", "transfer summary", caps("商品调拔汇总表", {2, 7}), false, "205", "",
        "TFdbdhz_RP");
    add("otherInboundSummary", "other inbound summary", caps("其它入库汇总表", {2, 7}), false,
        "206", "", "TFqtrkhz_rp");
    add("otherOutboundSummary", "other outbound summary", caps("其它出库汇总表", {2, 7}), false,
        "207", "", "TFqtckhz_rp");
    add("purchaseReconciliation", "purchase payable reconciliation",
        caps("采购付款对帐表", {0, 6, 7}), false, "208", "", "TFcgfkdzr_rp");
    add("salesReconciliation", "sales receivable reconciliation", caps("销售应收对帐表", {1, 6, 7}),
        false, "209", "", "TFxsskdz_rp");
    // The text differs by page, 商品库存 on pages 0–2 and 商品库存分析表 on page 7, so each caption is
    // written with cap() rather than caps().
    add("stockReport", "stock report",
        {cap("商品库存", 0), cap("商品库存", 1), cap("商品库存", 2), cap("商品库存分析表", 7)},
        false, "210", "", "TFkc_rp");
    add("stockAlarm", "stock alarm report", caps("商品库存报警表", {2, 7}), false, "211", "",
        "TFkcbj_rp");
    add("salesSummaryBySalesman", "sales summary by salesman", caps("销售汇总表(业务员)", {1, 7}),
        false, "212", "", "TFxsckhz_ywy_rp");
    // The return summaries reuse the document rights 110 and 111, not codes of their own in the
    // 2xx range.
    add("purchaseReturnSummary", "purchase return summary", caps("采购退货汇总表", {0, 7}), false,
        "110", "", "TFcgthhz_rp");
    add("salesReturnSummary", "sales return summary", caps("销售退货汇总表", {1, 7}), false, "111",
        "", "TFxsthhz_rp");
    add("stockFlowTable", "purchase-sale-transfer-stock table", caps("商品购销调存表", {2, 6, 7}),
        false, "213", "", "TFgxdc_rp");
    add("supplierStatement", "supplier statement", caps("供应商对帐单", {6, 7}), false, "214", "",
        "TFgysdzd_rp");
    add("customerStatement", "customer statement", caps("客户对帐单", {6, 7}), false, "215", "",
        "TFkhdzd_rp");
    add("aging", "aging of payables and receivables", caps("帐龄分析", {6, 7}), false, "216", "",
        "TFzlfx_rp");

    // System functions.
    add("monthEndClosing", "month-end closing", {cap("月末结转", 4)}, true, "301", "", "TFymjz",
        true)
        .promptTitle = kOrvantaTitle;
    // The trailing true opens the window modally.
    add("companyInfo", "company information", {cap("公司信息", 4)}, false, "302", "", "TFgsxxed",
        true);
    add("openingStock", "opening stock", {cap("期初结存", 4)}, false, "303", "", "TFqckc");
    add("usersAndRights", "users and rights", {cap("用户权限", 4)}, false, "304", "", "TFuseright");
    add("backupRestore", "backup and restore", {cap("备份恢复", 4)}, false, "305", "", "TbakF",
        true);
    // An empty window class: this row runs an action instead of opening a window.
    add("clearLoginLocks", "clear login locks", {cap("清除用户登录锁定", 4)}, false, "306", "", "")
        .action = RouteAction::ClearLoginLocks;
    add("clearModuleLocks", "clear module locks", {cap("清除功能模块锁定", 4)}, false, "307", "",
        "")
        .action = RouteAction::ClearModuleLocks;
    add("rebuildStock", "rebuild current stock", {cap("整理现存量", 4)}, false, "308", "",
        "TFzlxc_sys", true);
    add("rebuildBalances", "rebuild unsettled and prepaid amounts", {cap("整理未结预收预付款", 4)},
        false, "309", "", "Tfzlwjysyf_sys", true);
    // The consistency check that follows lists all three rebuild codes, and Route::rightCodes
    // splits them so that any one grants.
    add("rebuildLedger", "rebuild the period ledger", {cap("整理购销调存表", 4)}, false, "310", "",
        "TFzlspgxdc_sys", true);
    // Reads what the three rebuilds would write: open to whoever may run one of them.
    add("consistencyCheck", "consistency check of stock, balances and ledger",
        {cap("数据一致性检查", 4)}, false, "308,309,310", "", "TFzljc_sys");
    // A new account set for the next year; the window itself refuses before period 12.
    add("yearEndRollover", "year-end rollover into a new account set", {cap("年终结转", 4)}, true,
        "301", "", "TFnzjz_sys", true);
    // The audit log opens modeless, with right 311 only.
    add("auditLog", "audit log", {cap("操作日志", 4)}, false, "311", "", "TFczrz_rp");

    // Master records.
    add("products", "products", {cap("商品档案", 3)}, false, "401", "", "TFrmspdaB", true);
    // Every master-record window opens modally.
    add("customers", "customers", {cap("客户档案", 3)}, false, "402", "", "TFkhdaB", true);
    add("suppliers", "suppliers", {cap("供应商", 3)}, false, "403", "", "TFgysdaB", true);
    add("warehouses", "warehouses", {cap("仓库档案", 3)}, false, "404", "", "TFckdaB", true);
    add("salesmen", "salesmen", {cap("业务员档案", 3)}, false, "405", "", "TfywydaB", true);

    // Document queries: a pop-up menu of list windows.
    auto popup = [&](const char* id, const char* function, int page, const char* right,
                     QVector<PopupItem> items) {
        // Every query row shows the same caption, 单据查询, on its own page (0, 1, 2 or 6) and opens
        // no window itself. Its items name the list windows offered in the pop-up.
        Route& route = add(id, function, {cap("单据查询", page)}, false, right, "", "");
        route.action = RouteAction::Popup;
        route.popup = std::move(items);
    };
    auto item = [](const char* caption, const char* windowClass) {
        return PopupItem{QString::fromUtf8(caption), QString::fromLatin1(windowClass)};
    };
    popup("purchaseQuery", "purchase document query", 0, "502",
          {item("采购订单", "TFcgyd_list"), item("采购入库", "TFrmRP_B"),
           item("采购退货", "TFcgth_list")});
    popup("salesQuery", "sales document query", 1, "503",
          {item("销售订单", "TFxsyd_list"), item("销售出库", "TFxsck_list"),
           item("销售退货", "TFxsth_list")});
    popup("stockQuery", "stock document query", 2, "504",
          {item("调拔单", "TFzk_list"), item("其它入库单", "TFqtrk_list"),
           item("其它出库单", "TFqtck_list"), item("盘点单", "TFpd_list")});
    popup("fundsQuery", "funds document query", 6, "505",
          {item("收款单", "TFskd_list"), item("付款单", "TFfkd_list")});

    // Welcome page: no checks.
    add("relogin", "re-login", {cap("重新登录", 5)}, false, "", "", "").action =
        RouteAction::Relogin;
    // The wizard carries both an action and a window class; the action decides whether that window
    // opens.
    add("enablingWizard", "enabling wizard", {cap("账套启用向导", 5)}, false, "", "", "TFztqyxd",
        true)
        .action = RouteAction::EnablingWizard;
    // The welcome-page rows have no right code, so no check applies.
    add("messageBoard", "message board", {cap("公告板", 5)}, false, "", "", "TFmess");
    add("passwordChange", "password change", {cap("修改口令", 5)}, false, "", "", "TFchangpassword",
        true);
    return r;
}

} // namespace

// List order is desktop order, not page order: welcome (page 5) comes first, and reports (page 7)
// comes before masters (page 3).
const QVector<SectionCaption>& sectionCaptions() {
    static const QVector<SectionCaption> captions{
        {QStringLiteral("欢迎使用  "), PageWelcome}, {QStringLiteral("采购管理  "), PagePurchase},
        {QStringLiteral("销售管理  "), PageSales},   {QStringLiteral("库存管理  "), PageStock},
        {QStringLiteral("资金管理  "), PageFunds},   {QStringLiteral("报表中心"), PageReports},
        {QStringLiteral("基础档案"), PageMasters},   {QStringLiteral("系统管理  "), PageSystem},
    };
    return captions;
}

const QVector<Route>& routes() {
    // Built once on first use, so the table and pointers into it live as long as the program.
    static const QVector<Route> table = makeRoutes();
    return table;
}

// Linear search in table order; the first row with that id wins. An unknown id gives nullptr.
const Route* findRoute(const QString& id) {
    for (const Route& route : routes())
        if (route.id == id)
            return &route;
    return nullptr;
}

// Results follow table order. Page 6 gives payment, receipt, both settlements, the two
// reconciliations, the stock flow table, both statements, aging, then fundsQuery. A row gets one
// entry for each of its captions on that page.
QVector<QPair<const Route*, QString>> routesOnPage(int page) {
    QVector<QPair<const Route*, QString>> out;
    for (const Route& route : routes())
        for (const DesktopCaption& caption : route.captions)
            if (caption.page == page)
                out.append({&route, caption.text});
    return out;
}

// Only the twelve document and voucher rows carry a lock kind, so twelve classes come back in
// table order.
QStringList lockingWindowClasses() {
    QStringList classes;
    for (const Route& route : routes())
        if (!route.lockKind.isEmpty())
            classes << route.windowClass;
    return classes;
}

// An empty name is refused before the loop. The class list is rebuilt on every call.
bool isDocumentWindowName(const QString& objectName) {
    if (objectName.isEmpty())
        return false;
    for (const QString& cls : lockingWindowClasses()) {
        // Two forms match. TFcgyd matches itself, and fcgyd matches through mid(1).toLower().
        // Tfxsck gives fxsck. The comparison is case-sensitive.
        if (objectName == cls || objectName == cls.mid(1).toLower())
            return true;
    }
    return false;
}

} // namespace shell
