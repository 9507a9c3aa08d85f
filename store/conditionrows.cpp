#include "store/conditionrows.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QString>
#include <QVariant>
#include <algorithm>
#include <vector>

// The condition builder turns one filled row into
//     "(" + sql_name + sql_op + fieldb + ? + opend + fielde + ")"
// and binds the typed value, as text, to the one placeholder. The rows below are shaped so
// that this text is valid SQL for every column of a family combined with every comparison:
//
// - Text and date columns need no quoting: the bound text compares as text, and dates are
//   stored as 'yyyy-MM-dd', so a typed 'yyyy-MM-dd' orders correctly.
// - Number columns put "0+" before the value (and nothing after it), so the bound text is
//   turned into a number and compared numerically even where the column comes out of a
//   derived table or a UNION and carries no type affinity ('9' < 10). Only the value side
//   may be converted: the column name stands first and cannot be wrapped. Nothing after the
//   value is needed, so the quoting never interleaves with the text of a comparison.
// - The comparisons leave nothing open between sql_op and opend except around the value,
//   so fieldb + ? stays one operand of whatever the comparison wraps around it.
// - "Contains" escapes the LIKE wildcards of the value in SQL (the builder binds the value
//   exactly as typed), so a typed % or _ is searched for literally instead of matching any
//   text.
//
// The rows are data of the template: the program never writes them.

namespace store {

namespace {

enum class Kind { Text, Date, Number };

struct Field {
    const char* sql;
    Kind kind;
    const char* caption;
    // The account-set format that added the row (store/schema.h): an upgrade to that format
    // adds it to an older account set.
    int sinceFormat = 1;
};

struct Family {
    const char* type;
    std::vector<Field> fields;
    // Row number that starts as the date row (the sales summary by product writes the
    // login date into its second row); 0 for none.
    int dateRow;
    // The format that added the family: the upgrade to it adds its columns and blank rows.
    int sinceFormat = 1;
};

// Blank condition rows per family: enough for a date range and a few more conditions.
constexpr int kRowsPerFamily = 8;

// Logic word written into every blank row, so that filled rows join with AND unless the
// user picks another word; an empty word between two used rows would break the query.
const char* const kAndWord = " and ";

struct Comparison {
    int order;
    const char* caption;
    const char* before;
    const char* after;
    int sinceFormat = 1; // as Field::sinceFormat
};

// " =" is also the text the sales summary writes into its date row.
const Comparison kComparisons[] = {
    {1, "等于", " =", ""},
    {2, "不等于", " <>", ""},
    {3, "大于等于", " >=", ""},
    {4, "小于等于", " <=", ""},
    {5, "包含", " like '%'||replace(replace(replace(",
     ",'\\','\\\\'),'%','\\%'),'_','\\_')||'%' escape '\\'"},
    // Strict comparisons, added with format 4; an older account set offers them once
    // upgraded. Numbered after the others, so the keys of older rows stay as they were.
    {6, "大于", " >", "", 4},
    {7, "小于", " <", "", 4},
};

struct LogicWord {
    const char* caption;
    const char* sql;
};

const LogicWord kLogicWords[] = {{"并且", " and "}, {"或者", " or "}};

// Columns offered per family: only those that every base query of the family provides.
const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        // The nine document lists. The first six columns are common to all nine. The partner,
        // the warehouses and the memo (format 4) only some lists have: transfers have no
        // partner and two warehouses, vouchers no warehouse, only transfers and other inbound
        // and outbound a memo; each list offers only the columns of its own query (the
        // builder leaves the others out, reports/conditionbuilder.h).
        {"list_cgrk",
         {{"rkdid", Kind::Text, "单据号"},
          {"rq", Kind::Date, "日期"},
          {"mean", Kind::Text, "状态"},
          {"ywym", Kind::Text, "业务员"},
          {"zdrm", Kind::Text, "制单人"},
          {"totalje", Kind::Number, "金额"},
          {"gysm", Kind::Text, "客户/供应商", 4},
          {"ckmc", Kind::Text, "仓库", 4},
          {"cckmc", Kind::Text, "出库仓库", 4},
          {"rckmc", Kind::Text, "入库仓库", 4},
          {"memo", Kind::Text, "备注", 4}},
         0},
        // Purchase inbound and purchase order summaries (same inner select).
        {"rep_cghz",
         {{"rq", Kind::Date, "日期"},
          {"rkdid", Kind::Text, "单据号"},
          {"gysid", Kind::Text, "供应商"},
          {"gysm", Kind::Text, "供应商名称"},
          {"ckid", Kind::Text, "仓库"},
          {"ywyid", Kind::Text, "业务员"},
          {"ywym", Kind::Text, "业务员姓名"},
          {"spid", Kind::Text, "商品编码"},
          {"spm", Kind::Text, "商品名称"},
          {"zjm", Kind::Text, "助记码"},
          {"jldw", Kind::Text, "单位"},
          {"sl", Kind::Number, "数量"},
          {"jg", Kind::Number, "单价"},
          {"je", Kind::Number, "金额"}},
         0},
        // Sales summaries by product and by salesman, and the sales order summary; the
        // customer is khid, its name gysm.
        {"rep_xshz",
         {{"rq", Kind::Date, "日期"},
          {"rkdid", Kind::Text, "单据号"},
          {"khid", Kind::Text, "客户"},
          {"gysm", Kind::Text, "客户名称"},
          {"ckid", Kind::Text, "仓库"},
          {"ywyid", Kind::Text, "业务员"},
          {"ywym", Kind::Text, "业务员姓名"},
          {"spid", Kind::Text, "商品编码"},
          {"spm", Kind::Text, "商品名称"},
          {"zjm", Kind::Text, "助记码"},
          {"jldw", Kind::Text, "单位"},
          {"sl", Kind::Number, "数量"},
          {"jg", Kind::Number, "单价"},
          {"je", Kind::Number, "金额"}},
         2},
        // Transfer summary: no partner; the line's two warehouses.
        {"rep_zk",
         {{"rq", Kind::Date, "日期"},
          {"rkdid", Kind::Text, "单据号"},
          {"cckid", Kind::Text, "出库仓库"},
          {"rckid", Kind::Text, "入库仓库"},
          {"ywyid", Kind::Text, "业务员"},
          {"ywym", Kind::Text, "业务员姓名"},
          {"spid", Kind::Text, "商品编码"},
          {"spm", Kind::Text, "商品名称"},
          {"zjm", Kind::Text, "助记码"},
          {"jldw", Kind::Text, "单位"},
          {"sl", Kind::Number, "数量"},
          {"jg", Kind::Number, "单价"},
          {"je", Kind::Number, "金额"}},
         0},
        // Other inbound and other outbound summaries. Their gysid is always empty, so it is
        // not offered.
        {"rep_qtrk",
         {{"rq", Kind::Date, "日期"},
          {"rkdid", Kind::Text, "单据号"},
          {"ckid", Kind::Text, "仓库"},
          {"ywyid", Kind::Text, "业务员"},
          {"ywym", Kind::Text, "业务员姓名"},
          {"spid", Kind::Text, "商品编码"},
          {"spm", Kind::Text, "商品名称"},
          {"zjm", Kind::Text, "助记码"},
          {"jldw", Kind::Text, "单位"},
          {"sl", Kind::Number, "数量"},
          {"jg", Kind::Number, "单价"},
          {"je", Kind::Number, "金额"}},
         0},
        // Purchase reconciliation: columns that both purchase inbound headers and payment
        // vouchers have.
        {"rep_cgdz",
         {{"rq", Kind::Date, "日期"},
          {"gysid", Kind::Text, "供应商"},
          {"totalje", Kind::Number, "金额"},
          {"memo", Kind::Text, "备注"}},
         0},
        // Sales reconciliation: both halves offer only date, customer, amount and their own
        // number column.
        {"rep_xsdz",
         {{"rq", Kind::Date, "日期"},
          {"khid", Kind::Text, "客户"},
          {"totalje", Kind::Number, "金额"}},
         0},
        // Stock report: conditions filter the per-warehouse stock rows before totalling.
        {"rep_kc",
         {{"ckid", Kind::Text, "仓库"},
          {"spid", Kind::Text, "商品编码"},
          {"spm", Kind::Text, "商品名称"},
          {"splm", Kind::Text, "商品分类"},
          {"jldw", Kind::Text, "单位"},
          {"kcs", Kind::Number, "库存数量"}},
         0},
        // The audit log: rq is the day of the time sj.
        {"list_czrz",
         {{"rq", Kind::Date, "日期"},
          {"sj", Kind::Text, "时间"},
          {"userm", Kind::Text, "用户"},
          {"host", Kind::Text, "工作站"},
          {"dz", Kind::Text, "操作"},
          {"dxlx", Kind::Text, "对象类型"},
          {"dxid", Kind::Text, "对象编号"},
          {"nr", Kind::Text, "修改内容"}},
         0,
         6},
    };
    return all;
}

// Text put before and after the value for a column of this kind.
QString quoteBefore(Kind kind) {
    return kind == Kind::Number ? QStringLiteral("0+") : QStringLiteral("");
}
QString quoteAfter(Kind) {
    return QStringLiteral("");
}

const Field* findField(const Family& family, const char* sql) {
    for (const Field& f : family.fields)
        if (qstrcmp(f.sql, sql) == 0)
            return &f;
    return nullptr;
}

} // namespace

namespace {

// Writes the comparisons and offered columns that format `format` added (every one when
// `format` is 0), skipping any already there; with `blankRows`, also the logic words and the
// blank condition rows of every family.
void writeRows(const QSqlDatabase& db, int format, bool blankRows) {
    const auto wanted = [format](int since) { return format == 0 || since == format; };
    // An upgrade leaves a row that is already there (the template's rows are written into
    // empty tables).
    const auto present = [&db, format](const QString& sql, const QVariantList& key) {
        return format != 0 && scalar(db, sql, key).toInt() > 0;
    };
    QSqlQuery op = prepare(db, QStringLiteral("INSERT INTO sel_OP (hh, op, opmean, opmeanbegin, "
                                              "opmeanend) VALUES (?, ?, ?, NULL, ?)"));
    for (const Comparison& c : kComparisons) {
        if (!wanted(c.sinceFormat) ||
            present(QStringLiteral("SELECT COUNT(*) FROM sel_OP WHERE hh=?"), {c.order}))
            continue;
        op.addBindValue(c.order);
        op.addBindValue(QString::fromUtf8(c.caption));
        op.addBindValue(QString::fromUtf8(c.before));
        op.addBindValue(QString::fromUtf8(c.after));
        execPrepared(op);
    }

    if (blankRows) {
        QSqlQuery log =
            prepare(db, QStringLiteral("INSERT INTO sel_log (log, logmean) VALUES (?, ?)"));
        for (const LogicWord& w : kLogicWords) {
            log.addBindValue(QString::fromUtf8(w.caption));
            log.addBindValue(QString::fromUtf8(w.sql));
            execPrepared(log);
        }
    }

    // The columns are offered in the order their rows were written: those of a later format
    // come after the others, in the template as in an upgraded account set.
    QSqlQuery field = prepare(db, QStringLiteral("INSERT INTO sel_field (sel_type, field_sql, "
                                                 "field_b, field_e, field_name) "
                                                 "VALUES (?, ?, ?, ?, ?)"));
    // Blank rows keep column, comparison, quoting and value NULL; a prefilled row (the date
    // row) names its column and quoting and leaves comparison and value to the user.
    QSqlQuery row = prepare(db, QStringLiteral("INSERT INTO sel_mysql (sel_type, sql_bm, sql_name, "
                                               "fieldb, fielde, sql_op, opend, myvalue, "
                                               "myvaluemean, sql_log, sql_sort) "
                                               "VALUES (?, ?, ?, ?, ?, NULL, NULL, NULL, NULL, ?, "
                                               "NULL)"));
    const QVariant null{QMetaType::fromType<QString>()};
    for (const Family& family : families()) {
        const QString type = QString::fromLatin1(family.type);
        const bool newFamily = format != 0 && family.sinceFormat == format;
        for (const Field& f : family.fields) {
            const QString sql = QString::fromLatin1(f.sql);
            if (!wanted(std::max(f.sinceFormat, family.sinceFormat)) ||
                present(QStringLiteral("SELECT COUNT(*) FROM sel_field WHERE sel_type=? AND "
                                       "field_sql=?"),
                        {type, sql}))
                continue;
            field.addBindValue(type);
            field.addBindValue(sql);
            field.addBindValue(quoteBefore(f.kind));
            field.addBindValue(quoteAfter(f.kind));
            field.addBindValue(QString::fromUtf8(f.caption));
            execPrepared(field);
        }
        if (!blankRows && !newFamily)
            continue;
        const Field* dateField = family.dateRow > 0 ? findField(family, "rq") : nullptr;
        for (int bm = 1; bm <= kRowsPerFamily; ++bm) {
            const bool isDateRow = dateField && bm == family.dateRow;
            row.addBindValue(type);
            row.addBindValue(bm);
            row.addBindValue(isDateRow ? QVariant(QString::fromLatin1(dateField->sql)) : null);
            row.addBindValue(isDateRow ? QVariant(quoteBefore(dateField->kind)) : null);
            row.addBindValue(isDateRow ? QVariant(quoteAfter(dateField->kind)) : null);
            row.addBindValue(QString::fromLatin1(kAndWord));
            execPrepared(row);
        }
    }
}

} // namespace

void writeConditionBuilderRows(const QSqlDatabase& db) {
    writeRows(db, 0, true);
}

void addConditionBuilderRowsOf(const QSqlDatabase& db, int format) {
    writeRows(db, format, false);
}

QString conditionClause(const Dialect& dialect, const QString& name, const QString& op,
                        const QString& opend, const QString& fieldb, const QString& fielde) {
    QString before = fieldb;
    QString after = fielde;
    if (dialect.engine() != Dialect::Engine::SQLite) {
        if (fieldb == QLatin1String("0+") && fielde.isEmpty()) {
            before = QStringLiteral("CAST(");
            after = QStringLiteral(" AS DOUBLE PRECISION)");
        }
        const Comparison& contains = kComparisons[4];
        if (op == QLatin1String(contains.before) && opend == QLatin1String(contains.after))
            return QLatin1Char('(') +
                   dialect.containsText(name, before + QLatin1Char('?') + after) + QLatin1Char(')');
    }
    return QLatin1Char('(') + name + op + before + QLatin1Char('?') + opend + after +
           QLatin1Char(')');
}

} // namespace store
