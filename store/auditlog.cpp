/*
 * Records changes to an account set in an audit log. readRecordImage reads a record's header row
 * and its numbered lines as name and text pairs. diffImages compares two such images of one record
 * into AuditChange items, and formatChanges turns them into one readable text. writeAudit inserts
 * that text into CZRZ, together with the actor, the action and the object. Password columns
 * (password, 口令) are left out of the images, the diff and the stored changes alike.
 */
#include "store/auditlog.h"

#include "store/dialect.h"
#include "store/logincontext.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QSysInfo>

namespace store {
namespace {

const QString kPasswordColumn = QStringLiteral("password");

// Compared without case, so PASSWORD or Password is caught however an engine spells the column.
bool isSecret(const QString& field) {
    return field.compare(kPasswordColumn, Qt::CaseInsensitive) == 0 ||
           field.compare(QStringLiteral("口令"), Qt::CaseInsensitive) == 0;
}

// Values as text, the same on both engines: numbers without trailing zeros, dates in ISO.
QString valueText(const QVariant& value) {
    // A null value becomes a null string, which compares equal to an empty one in diffFields and
    // is skipped by lineSummary.
    if (value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // d == 0 also matches a negative zero, so it is written like 0. 'g' with 15 digits drops
        // trailing zeros, so 12.50 read as a double gives "12.5" on both engines.
        return QString::number(d == 0 ? 0.0 : d, 'g', 15);
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(kAuditTimeFormat);
    default:
        break;
    }
    return value.toString();
}

// The schema's spelling of a column of `table` (PostgreSQL hands names back in lower case).
QString columnName(const QString& table, const QString& given) {
    const Table* t = schemaTable(table);
    const Column* c = t ? t->column(given) : nullptr;
    // Falls back to the name as given when the table or the column is not in the schema.
    return c ? c->name : given;
}

bool ignoredColumn(const RecordSpec& spec, const QString& column) {
    if (isSecret(column))
        return true;
    for (const QString& i : spec.ignored)
        if (i.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The columns of a query's rows the image keeps, worked out once per query: a document's
// lines are read row by row with the same columns.
struct KeptColumns {
    QVector<int> indexes;
    QStringList names;

    // skip is matched without case, like spec.ignored. readRecordImage passes the key and
    // line-number columns here, so each line keeps only its own data.
    KeptColumns(const QSqlRecord& record, const QString& table, const RecordSpec& spec,
                const QStringList& skip) {
        for (int i = 0; i < record.count(); ++i) {
            const QString name = columnName(table, record.fieldName(i));
            bool skipped = ignoredColumn(spec, name);
            for (const QString& s : skip)
                skipped = skipped || s.compare(name, Qt::CaseInsensitive) == 0;
            if (!skipped) {
                indexes << i;
                names << name;
            }
        }
    }

    // Pairs the kept names with the values of q's current row. q must have the columns of the
    // record this object was built from, since only the indexes are stored.
    QVector<QPair<QString, QString>> row(const QSqlQuery& q) const {
        QVector<QPair<QString, QString>> out;
        out.reserve(indexes.size());
        for (int i = 0; i < indexes.size(); ++i)
            out.append({names.at(i), valueText(q.value(indexes.at(i)))});
        return out;
    }
};

// Empty fields are left out: a line with quantity 3 and an empty memo reads 数量=3 only. This
// describes a whole line that was added or removed.
QString lineSummary(const QVector<QPair<QString, QString>>& line) {
    QStringList parts;
    for (const auto& field : line)
        if (!field.second.isEmpty())
            parts << auditFieldCaption(field.first) + QLatin1Char('=') + field.second;
    return parts.join(QStringLiteral("，"));
}

// Fields are matched by name without case. A field found only in after counts as empty before. A
// field found only in before is recorded as cleared, unless it was already empty. Null and empty
// compare equal here, so a move between them is never a change.
void diffFields(int lineNumber, const QVector<QPair<QString, QString>>& before,
                const QVector<QPair<QString, QString>>& after, QVector<AuditChange>& out) {
    QHash<QString, QString> old;
    for (const auto& field : before)
        old.insert(field.first.toLower(), field.second);
    QSet<QString> seen;
    for (const auto& field : after) {
        if (isSecret(field.first))
            continue;
        const QString was = old.value(field.first.toLower());
        seen.insert(field.first.toLower());
        if (was != field.second)
            out.append({lineNumber, field.first, was, field.second});
    }
    for (const auto& field : before)
        if (!seen.contains(field.first.toLower()) && !field.second.isEmpty() &&
            !isSecret(field.first))
            out.append({lineNumber, field.first, field.second, QString()});
}

} // namespace

AuditActor actorOf(const LoginContext& ctx) {
    // The host is this workstation's name, read at the moment of the call.
    return {ctx.state.userId, ctx.state.userName, QSysInfo::machineHostName()};
}

void writeAudit(const QSqlDatabase& db, const AuditActor& actor, const AuditEntry& entry) {
    // Changes on a secret field are dropped here too, whatever code built the entry.
    QVector<AuditChange> changes;
    for (const AuditChange& c : entry.changes)
        if (!isSecret(c.field))
            changes << c;
    // Every write transaction holds the account set's write turn (the dialect's begin), so
    // the next number is free until the commit.
    const int id = scalar(db, QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM CZRZ")).toInt();
    // Empty texts are stored empty, not null, so that conditions on them compare as text.
    const auto text = [](const QString& given) {
        return given.isNull() ? QStringLiteral("") : given;
    };
    // NR holds the formatChanges text of the kept changes. SJ is the local clock's time in
    // kAuditTimeFormat, the same format valueText uses for date-times.
    exec(db,
         QStringLiteral("INSERT INTO CZRZ (ID, SJ, USERID, USERM, HOST, DZ, DXLX, DXID, NR, BZ) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {id, QDateTime::currentDateTime().toString(kAuditTimeFormat), text(actor.userId),
          text(actor.userName), text(actor.host), text(entry.action), text(entry.objectKind),
          text(entry.objectId), text(formatChanges(changes)), text(entry.note)});
}

void writeAudit(const LoginContext& ctx, const AuditEntry& entry) {
    writeAudit(ctx.db(), actorOf(ctx), entry);
}

void writeAuditAlone(const LoginContext& ctx, const AuditEntry& entry) {
    // Opens and commits its own unit of work around the single insert, so the entry is committed
    // on its own.
    UnitOfWork work(ctx.db());
    writeAudit(ctx, entry);
    work.commit();
}

AuditActor actorOf(const QSqlDatabase& db) {
    // A connection with no LoginContext registered under its name gets an empty user id and name,
    // and only the host.
    if (const LoginContext* ctx = LoginContext::ofConnection(db.connectionName()))
        return actorOf(*ctx);
    return {QString(), QString(), QSysInfo::machineHostName()};
}

void writeAudit(const QSqlDatabase& db, const AuditEntry& entry) {
    writeAudit(db, actorOf(db), entry);
}

// With an empty keyColumn the table is read as one record: its first row, with key unused. When no
// row is found, the image comes back with exists false and no header or lines. Lines are read only
// once a header was found.
RecordImage readRecordImage(const QSqlDatabase& db, const RecordSpec& spec, const QString& key) {
    RecordImage image;
    QSqlQuery h =
        spec.keyColumn.isEmpty()
            ? exec(
                  db,
                  QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(Dialect::portableName(spec.table)))
            : exec(db,
                   QStringLiteral("SELECT * FROM %1 WHERE %2=?")
                       .arg(Dialect::portableName(spec.table), spec.keyColumn),
                   {key});
    if (!h.next())
        return image;
    image.exists = true;
    image.header = KeptColumns(h.record(), spec.table, spec, {}).row(h);
    if (spec.lineTable.isEmpty())
        return image;
    QSqlQuery l =
        exec(db,
             QStringLiteral("SELECT * FROM %1 WHERE %2=? ORDER BY %3")
                 .arg(Dialect::portableName(spec.lineTable), spec.keyColumn, spec.lineNumberColumn),
             {key});
    // PostgreSQL reports the line-number column in lower case, so that spelling is tried first,
    // then the spec's own.
    const int lineColumn = l.record().indexOf(spec.lineNumberColumn.toLower()) >= 0
                               ? l.record().indexOf(spec.lineNumberColumn.toLower())
                               : l.record().indexOf(spec.lineNumberColumn);
    // The key is the same on every line, and the line number is already the map key, so both are
    // skipped along with spec.ignoredInLines.
    const KeptColumns kept(l.record(), spec.lineTable, spec,
                           QStringList{spec.keyColumn, spec.lineNumberColumn} +
                               spec.ignoredInLines);
    while (l.next())
        image.lines.insert(l.value(lineColumn).toInt(), kept.row(l));
    return image;
}

QVector<AuditChange> diffImages(const RecordImage& before, const RecordImage& after) {
    QVector<AuditChange> out;
    diffFields(0, before.header, after.header, out);
    for (auto it = after.lines.cbegin(); it != after.lines.cend(); ++it) {
        const auto old = before.lines.constFind(it.key());
        if (old == before.lines.cend())
            out.append({it.key(), QString(), QString(), lineSummary(it.value())});
        else
            diffFields(it.key(), old.value(), it.value(), out);
    }
    for (auto it = before.lines.cbegin(); it != before.lines.cend(); ++it)
        if (!after.lines.contains(it.key()))
            out.append({it.key(), QString(), lineSummary(it.value()), QString()});
    return out;
}

QString auditFieldCaption(const QString& column) {
    static const QHash<QString, QString> captions{
        {QStringLiteral("rkdid"), QStringLiteral("单据号")},
        {QStringLiteral("fkdid"), QStringLiteral("单据号")},
        {QStringLiteral("rq"), QStringLiteral("日期")},
        {QStringLiteral("kjqj"), QStringLiteral("会计期间")},
        {QStringLiteral("ckid"), QStringLiteral("仓库")},
        {QStringLiteral("cckid"), QStringLiteral("出库仓库")},
        {QStringLiteral("gysid"), QStringLiteral("往来单位")},
        {QStringLiteral("ywyid"), QStringLiteral("业务员")},
        {QStringLiteral("skyid"), QStringLiteral("业务员")},
        {QStringLiteral("zdrid"), QStringLiteral("制单人")},
        {QStringLiteral("zdyid"), QStringLiteral("制单人")},
        {QStringLiteral("shrid"), QStringLiteral("审核人")},
        {QStringLiteral("zt"), QStringLiteral("状态")},
        {QStringLiteral("sfjs"), QStringLiteral("结算")},
        {QStringLiteral("sfjz"), QStringLiteral("过帐")},
        {QStringLiteral("memo"), QStringLiteral("备注")},
        {QStringLiteral("bz"), QStringLiteral("摘要")},
        {QStringLiteral("totalsl"), QStringLiteral("合计数量")},
        {QStringLiteral("totalje"), QStringLiteral("合计金额")},
        {QStringLiteral("spid"), QStringLiteral("商品")},
        {QStringLiteral("sl"), QStringLiteral("数量")},
        {QStringLiteral("jg"), QStringLiteral("单价")},
        {QStringLiteral("je"), QStringLiteral("金额")},
        {QStringLiteral("fkxm"), QStringLiteral("项目")},
        {QStringLiteral("zmsl"), QStringLiteral("帐面数量")},
        {QStringLiteral("spsl"), QStringLiteral("实盘数量")},
        {QStringLiteral("splid"), QStringLiteral("类别")},
        {QStringLiteral("splm"), QStringLiteral("类别名称")},
        {QStringLiteral("spm"), QStringLiteral("名称")},
        {QStringLiteral("zjm"), QStringLiteral("助记码")},
        {QStringLiteral("jldw"), QStringLiteral("计量单位")},
        {QStringLiteral("xsjg"), QStringLiteral("销售价格")},
        {QStringLiteral("gkc"), QStringLiteral("最高库存")},
        {QStringLiteral("dkc"), QStringLiteral("最低库存")},
        {QStringLiteral("gysm"), QStringLiteral("名称")},
        {QStringLiteral("ckmc"), QStringLiteral("名称")},
        {QStringLiteral("ywym"), QStringLiteral("姓名")},
        {QStringLiteral("phone"), QStringLiteral("电话")},
        {QStringLiteral("address"), QStringLiteral("地址")},
        {QStringLiteral("type"), QStringLiteral("类型")},
        {QStringLiteral("userm"), QStringLiteral("用户名")},
        {QStringLiteral("dl"), QStringLiteral("登录")},
        {QStringLiteral("gsjc"), QStringLiteral("公司简称")},
        {QStringLiteral("gsqc"), QStringLiteral("公司全称")},
        {QStringLiteral("fax"), QStringLiteral("传真")},
        {QStringLiteral("email"), QStringLiteral("电子邮件")},
        {QStringLiteral("yzbm"), QStringLiteral("邮政编码")},
        {QStringLiteral("year"), QStringLiteral("年度")},
        {QStringLiteral("qy"), QStringLiteral("启用")},
        {QStringLiteral("vjsje"), QStringLiteral("未结金额")},
        {QStringLiteral("zskje"), QStringLiteral("预收付金额")},
    };
    // Keys are lower case, so a column matches whatever case the engine or the schema gives it.
    const QString lower = column.toLower();
    const auto found = captions.constFind(lower);
    if (found != captions.cend())
        return found.value();
    bool numeric = false;
    lower.toInt(&numeric);
    // A column name that is a whole number is shown as a right, e.g. 214 gives 权限214. Any other
    // unknown name is shown as given.
    return numeric ? QStringLiteral("权限") + column : column;
}

QString formatChanges(const QVector<AuditChange>& changes) {
    QStringList parts;
    for (const AuditChange& c : changes) {
        const QString line = QStringLiteral("第%1行").arg(c.line);
        // A change on a numbered line with no field is a whole line. Which side is empty tells an
        // added line from a removed one.
        if (c.line > 0 && c.field.isEmpty()) {
            parts << (c.before.isEmpty()
                          ? QStringLiteral("增加") + line + QStringLiteral("：") + c.after
                          : QStringLiteral("删除") + line + QStringLiteral("：") + c.before);
            continue;
        }
        parts << (c.line > 0 ? line + QLatin1Char(' ') : QString()) + auditFieldCaption(c.field) +
                     QStringLiteral("：") + c.before + QStringLiteral(" → ") + c.after;
    }
    return parts.join(QStringLiteral("；"));
}

} // namespace store
