/*
 * Builds the audit log's report descriptor once and hands every caller the same instance. The
 * query wraps the log table in a subselect that adds rq, the first ten characters of sj.
 * Conditions can therefore compare whole days while the grid shows the full time. Rows are ordered
 * and keyed by id.
 */
#include "reports/auditlog.h"

#include "reports/descriptorparts.h"

namespace reports {
namespace {

// rq, the day of the time, is what the builder's date row compares.
const char* const kAuditLogQuery =
    "select id,sj,userm,host,dz,dxlx,dxid,nr,bz from (select a.id,a.sj,substr(a.sj,1,10) as rq,"
    "a.userid,a.userm,a.host,a.dz,a.dxlx,a.dxid,a.nr,a.bz from czrz a) myview ";

frame::ReportDescriptor makeAuditLog() {
    using frame::CellKind;
    frame::ReportDescriptor d;
    d.windowClass = kAuditLog;
    d.title = QStringLiteral("操作日志");
    d.printTitle = d.title;
    d.exportTitle = d.title;
    d.functionCode = QStringLiteral("311");
    d.builder = frame::BuilderKind::List;
    d.family = QStringLiteral("list_czrz");
    d.baseQuery = QString::fromLatin1(kAuditLogQuery);
    // Ordering by id gives the entries in the order their ids were assigned, and the same id
    // identifies the current row.
    d.order = QStringLiteral("id");
    d.key = QStringLiteral("id");
    d.columns = {reportColumn("sj", "时间", CellKind::Text, 140),
                 reportColumn("userm", "用户", CellKind::Text, 80),
                 reportColumn("host", "工作站", CellKind::Text, 110),
                 reportColumn("dz", "操作", CellKind::Text, 70),
                 reportColumn("dxlx", "对象类型", CellKind::Text, 90),
                 reportColumn("dxid", "对象编号", CellKind::Text, 130),
                 reportColumn("nr", "修改内容", CellKind::Text, 420),
                 reportColumn("bz", "说明", CellKind::Text, 160)};
    // These are the seven columns the condition builder accepts; the second list is empty.
    d.conditionColumns = conditionColumns({"sj", "userm", "host", "dz", "dxlx", "dxid", "nr"}, {});
    // 联查 names the document window per row (reports/ui/listwindow.h, AuditLogWindow).
    d.documentWindowClass = QStringLiteral("*");
    return d;
}

} // namespace

// A function-local static, so the descriptor is built on the first call only and then shared.
const frame::ReportDescriptor& auditLogDescriptor() {
    static const frame::ReportDescriptor d = makeAuditLog();
    return d;
}

} // namespace reports
