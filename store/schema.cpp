#include "store/schema.h"

#include "store/dialect.h"

#include <algorithm>

namespace store {
namespace {

Column text(const QString& name, int width) {
    return {name, ColumnType::Text, width, {}, false};
}
Column memo(const QString& name) {
    return {name, ColumnType::Memo, 0, {}, false};
}
Column byte(const QString& name, const QString& def = {}) {
    return {name, ColumnType::Byte, 0, def, false};
}
Column int16(const QString& name, const QString& def = {}) {
    return {name, ColumnType::Int16, 0, def, false};
}
Column int32(const QString& name) {
    return {name, ColumnType::Int32, 0, {}, false};
}
Column dbl(const QString& name) {
    return {name, ColumnType::Double, 0, {}, false};
}
// Amounts that postings add to with "x = x + ?": they must never be null.
Column sum(const QString& name) {
    return {name, ColumnType::Double, 0, QStringLiteral("0"), true};
}
Column flag(const QString& name) {
    return {name, ColumnType::Bool, 0, QStringLiteral("0"), true};
}
Column date(const QString& name) {
    return {name, ColumnType::Date, 0, {}, false};
}
Column dateTime(const QString& name) {
    return {name, ColumnType::DateTime, 0, {}, false};
}
Column notNull(Column c) {
    c.notNull = true;
    return c;
}

Index idx(QStringList columns) {
    return {std::move(columns), false};
}

// Rights added by a later format: their Useright columns are added by the upgrade to that
// format. One line a right, e.g. {111, 5}.
struct LaterRight {
    int code;
    int sinceFormat;
};
const QVector<LaterRight>& laterRights() {
    static const QVector<LaterRight> rights{
        {111, 5}, // 销售退货 (110, 采购退货, is within the first group)
        {112, 5}, // 盘点单
        {214, 6}, // 供应商对帐单
        {215, 6}, // 客户对帐单
        {216, 6}, // 帐龄分析
        {311, 6}, // 操作日志
    };
    return rights;
}

int rightSinceFormat(const QString& code) {
    for (const LaterRight& right : laterRights())
        if (QString::number(right.code) == code)
            return right.sinceFormat;
    return 1;
}

QStringList makeRightCodes() {
    QList<int> numbers;
    const struct {
        int first, last;
    } groups[] = {{101, 110}, {201, 213}, {301, 310}, {401, 410}, {501, 510}};
    for (const auto& g : groups)
        for (int code = g.first; code <= g.last; ++code)
            numbers << code;
    for (const LaterRight& right : laterRights())
        numbers << right.code;
    std::sort(numbers.begin(), numbers.end());
    QStringList codes;
    for (int code : numbers)
        codes << QString::number(code);
    return codes;
}

Table categoryTable(const QString& name) {
    return {name,
            {notNull(text(QStringLiteral("SPLID"), 6)), text(QStringLiteral("SPLM"), 30),
             byte(QStringLiteral("JB")), flag(QStringLiteral("END"))},
            {QStringLiteral("SPLID")},
            {}};
}

Table partnerTable(const QString& name) {
    return {name,
            {notNull(text(QStringLiteral("GYSID"), 10)), text(QStringLiteral("GYSM"), 30),
             text(QStringLiteral("PHONE"), 15), text(QStringLiteral("ADDRESS"), 40),
             text(QStringLiteral("TYPE"), 20), sum(QStringLiteral("VJSJE")),
             sum(QStringLiteral("ZSKJE"))},
            {QStringLiteral("GYSID")},
            {idx({QStringLiteral("TYPE")})}};
}

// Header tables of stock documents and orders. The number comes first: the order chooser
// takes the first column of "select * from yurukuh" as the order number.
Table headerTable(const QString& name, int numberWidth, bool stockDocument, bool transfer,
                  bool otherKind) {
    Table t{name, {}, {QStringLiteral("RKDID")}, {}};
    t.columns << notNull(text(QStringLiteral("RKDID"), numberWidth)) << int16(QStringLiteral("LX"))
              << date(QStringLiteral("RQ")) << int16(QStringLiteral("KJQJ"))
              << text(QStringLiteral("CKID"), 10);
    if (transfer)
        t.columns << text(QStringLiteral("CCKID"), 10);
    t.columns << text(QStringLiteral("GYSID"), 10) << text(QStringLiteral("YWYID"), 10)
              << text(QStringLiteral("ZDRID"), 10) << text(QStringLiteral("SHRID"), 10)
              << int16(QStringLiteral("ZT"), QStringLiteral("0"))
              << int16(QStringLiteral("SFJS"), QStringLiteral("0"));
    if (stockDocument)
        t.columns << byte(QStringLiteral("SFJz"), QStringLiteral("0"));
    if (otherKind)
        t.columns << byte(QStringLiteral("QTRKcode"));
    t.columns << text(QStringLiteral("MEMO"), 30) << sum(QStringLiteral("totalSL"))
              << sum(QStringLiteral("totalJE"));
    if (stockDocument)
        t.columns << flag(QStringLiteral("flag"));
    // A document a transfer wrote names the transfer's number; the column comes last because
    // files of format 1 get it by ALTER TABLE ADD COLUMN, which appends.
    if (otherKind)
        t.columns << text(QStringLiteral("ZKID"), 10);
    // Format 5 added, after ZKID: the stocktake that wrote a document (盘盈入库, 盘亏出库), and
    // the document a return's goods came with (a purchase return the purchase inbound, a
    // sales return the sales outbound; empty for a return without one).
    if (otherKind) {
        for (Column link : {text(QStringLiteral("PDID"), 10), text(QStringLiteral("YDID"), 20)}) {
            link.sinceFormat = 5;
            t.columns << link;
        }
        // Format 6: the date a document or return was settled (empty for one settled before).
        Column settledOn = date(QStringLiteral("JSRQ"));
        settledOn.sinceFormat = 6;
        t.columns << settledOn;
    }
    t.indexes << idx({QStringLiteral("LX"), QStringLiteral("RKDID")})
              << idx({QStringLiteral("GYSID")}) << idx({QStringLiteral("RQ")})
              << idx({QStringLiteral("KJQJ")}) << idx({QStringLiteral("YWYID")})
              << idx({QStringLiteral("ZDRID")}) << idx({QStringLiteral("CKID")});
    if (transfer)
        t.indexes << idx({QStringLiteral("CCKID")});
    if (otherKind) {
        t.indexes << idx({QStringLiteral("ZKID")});
        Index stocktake = idx({QStringLiteral("PDID")});
        stocktake.sinceFormat = 5;
        t.indexes << stocktake;
        // The returns of one original, summed when a return is saved.
        Index returns = idx({QStringLiteral("YDID")});
        returns.sinceFormat = 5;
        t.indexes << returns;
        // The unsettled documents of a kind (aging, the overview), and those settled after a
        // date.
        for (Index settling :
             {idx({QStringLiteral("SFJS"), QStringLiteral("LX")}), idx({QStringLiteral("JSRQ")})}) {
            settling.sinceFormat = 6;
            t.indexes << settling;
        }
    }
    return t;
}

Table lineTable(const QString& name, int numberWidth, bool transfer) {
    Table t{name, {}, {QStringLiteral("RKDID"), QStringLiteral("HID")}, {}};
    t.columns << notNull(text(QStringLiteral("RKDID"), numberWidth))
              << notNull(int32(QStringLiteral("HID"))) << text(QStringLiteral("SPID"), 15)
              << text(QStringLiteral("CKID"), 10);
    if (transfer)
        t.columns << text(QStringLiteral("CCKID"), 10);
    t.columns << sum(QStringLiteral("SL")) << sum(QStringLiteral("JG")) << sum(QStringLiteral("JE"))
              << int16(QStringLiteral("LX")) << int16(QStringLiteral("KJQJ"))
              << int16(QStringLiteral("ZT"), QStringLiteral("0")) << int32(QStringLiteral("TSL"));
    t.indexes << idx({QStringLiteral("SPID")})
              << idx({QStringLiteral("CKID"), QStringLiteral("SPID")});
    if (transfer)
        t.indexes << idx({QStringLiteral("CCKID")});
    // Format 6: the lines of purchases and sales keep their document's partner (GYSID of the
    // header), so that a product's last price with a partner is one short walk of an index,
    // newest first, whatever the years of documents behind it (documents::lastPrice).
    if (name == QLatin1String("rukud") || name == QLatin1String("CuKuD")) {
        Column partner = text(QStringLiteral("GYSID"), 10);
        partner.sinceFormat = 6;
        t.columns << partner;
        Index lastPrice =
            idx({QStringLiteral("SPID"), QStringLiteral("GYSID"), QStringLiteral("LX"),
                 QStringLiteral("RKDID"), QStringLiteral("HID")});
        lastPrice.sinceFormat = 6;
        t.indexes << lastPrice;
    }
    return t;
}

Table voucherHeader(const QString& name) {
    return {name,
            {notNull(text(QStringLiteral("FKDID"), 10)), text(QStringLiteral("GYSID"), 10),
             date(QStringLiteral("RQ")), text(QStringLiteral("SKYID"), 10),
             text(QStringLiteral("ZDYID"), 10), byte(QStringLiteral("ZT"), QStringLiteral("0")),
             byte(QStringLiteral("sfjs"), QStringLiteral("0")), text(QStringLiteral("BZ"), 255),
             text(QStringLiteral("MEMO"), 30), sum(QStringLiteral("totalSL")),
             sum(QStringLiteral("totalJE"))},
            {QStringLiteral("FKDID")},
            {idx({QStringLiteral("GYSID")}), idx({QStringLiteral("RQ")}),
             idx({QStringLiteral("SKYID")}), idx({QStringLiteral("ZDYID")})}};
}

Table voucherLines(const QString& name) {
    return {name,
            {notNull(text(QStringLiteral("FKDID"), 10)), notNull(int32(QStringLiteral("HID"))),
             text(QStringLiteral("FKXM"), 50), sum(QStringLiteral("JE"))},
            {QStringLiteral("FKDID"), QStringLiteral("HID")},
            {}};
}

QVector<Table> makeSchema() {
    QVector<Table> tables;

    tables << Table{QStringLiteral("GSXX"),
                    {text(QStringLiteral("GSJC"), 50), text(QStringLiteral("GSQC"), 50),
                     text(QStringLiteral("PHONE"), 50), text(QStringLiteral("FAX"), 50),
                     text(QStringLiteral("ADDRESS"), 50), text(QStringLiteral("EMAIL"), 50),
                     text(QStringLiteral("YZBM"), 50), text(QStringLiteral("year"), 4),
                     flag(QStringLiteral("qy"))},
                    {},
                    {}};
    tables << Table{QStringLiteral("KJQJ"),
                    {notNull(byte(QStringLiteral("QJ"))), date(QStringLiteral("QSRQ")),
                     date(QStringLiteral("JSRQ")),
                     int16(QStringLiteral("JZ"), QStringLiteral("0"))},
                    {QStringLiteral("QJ")},
                    {}};

    Table users{QStringLiteral("Useright"),
                {notNull(text(QStringLiteral("USERID"), 10)), text(QStringLiteral("USERM"), 10),
                 text(QStringLiteral("TYPE"), 10),
                 // Holds a salted hash (see password.h), hence wider than the 10 typed characters.
                 text(QStringLiteral("PASSWORD"), 120), flag(QStringLiteral("dl")),
                 byte(QStringLiteral("flag"))},
                {QStringLiteral("USERID")},
                {idx({QStringLiteral("USERM")})}};
    for (const QString& code : rightCodes()) {
        users.columns << flag(code);
        users.columns.last().sinceFormat = rightSinceFormat(code);
    }
    tables << users;

    tables << Table{QStringLiteral("netkey"),
                    {notNull(text(QStringLiteral("djmc"), 10)), flag(QStringLiteral("sy")),
                     text(QStringLiteral("sm"), 30)},
                    {QStringLiteral("djmc")},
                    {}};
    tables << Table{QStringLiteral("mess"),
                    {text(QStringLiteral("mesid"), 50), memo(QStringLiteral("mesmemo")),
                     dateTime(QStringLiteral("mestime")), text(QStringLiteral("userm"), 20)},
                    {},
                    {}};
    tables << Table{QStringLiteral("CODE"),
                    {notNull(int16(QStringLiteral("code"))), text(QStringLiteral("mean"), 50)},
                    {QStringLiteral("code")},
                    {}};

    for (const char* name : {"Splei", "gyslei", "khLei", "ywylei"})
        tables << categoryTable(QString::fromLatin1(name));

    tables << Table{
        QStringLiteral("ShangPin"),
        {notNull(text(QStringLiteral("SpID"), 15)), text(QStringLiteral("SPLID"), 6),
         text(QStringLiteral("ZJM"), 6), text(QStringLiteral("SPM"), 40),
         text(QStringLiteral("JLDW"), 8), sum(QStringLiteral("JG")), sum(QStringLiteral("XSJG")),
         Column{QStringLiteral("GKC"), ColumnType::Double, 0, QStringLiteral("-1"), false},
         Column{QStringLiteral("DKC"), ColumnType::Double, 0, QStringLiteral("-1"), false},
         text(QStringLiteral("OTHER1"), 50), text(QStringLiteral("OTHER2"), 50),
         memo(QStringLiteral("memo"))},
        {QStringLiteral("SpID")},
        {idx({QStringLiteral("SPLID")}), idx({QStringLiteral("ZJM")})}};
    {
        // Format 6: the barcode (条码), unique where a product has one.
        Table& products = tables.last();
        Column barcode = text(QStringLiteral("TXM"), 30);
        barcode.sinceFormat = 6;
        products.columns << barcode;
        Index byBarcode = idx({QStringLiteral("TXM")});
        byBarcode.unique = true;
        byBarcode.skipsEmpty = true;
        byBarcode.sinceFormat = 6;
        products.indexes << byBarcode;
    }
    tables << partnerTable(QStringLiteral("GonYinShang")) << partnerTable(QStringLiteral("KeHu"));
    tables << Table{QStringLiteral("CHANGKU"),
                    {notNull(text(QStringLiteral("CKID"), 10)), text(QStringLiteral("CKMC"), 30),
                     byte(QStringLiteral("flag"))},
                    {QStringLiteral("CKID")},
                    {}};
    tables << Table{QStringLiteral("YEWUYUAN"),
                    {notNull(text(QStringLiteral("ywyiD"), 10)), text(QStringLiteral("ywyM"), 10),
                     text(QStringLiteral("type"), 10), text(QStringLiteral("phone"), 20),
                     text(QStringLiteral("address"), 50)},
                    {QStringLiteral("ywyiD")},
                    {idx({QStringLiteral("type")})}};

    // A sales outbound number is "xsck" + 6 digits + the maker's USERID (up to 10
    // characters), so its number columns are 20 wide.
    tables << headerTable(QStringLiteral("YuRuKuH"), 10, false, false, false)
           << headerTable(QStringLiteral("rukudH"), 10, true, false, true)
           << headerTable(QStringLiteral("YuCuKuH"), 10, false, false, false)
           << headerTable(QStringLiteral("CuKudH"), 20, true, false, true)
           << headerTable(QStringLiteral("ZuanKudH"), 10, true, true, false);
    tables << lineTable(QStringLiteral("YuRuKud"), 10, false)
           << lineTable(QStringLiteral("rukud"), 10, false)
           << lineTable(QStringLiteral("YuCuKuD"), 10, false)
           << lineTable(QStringLiteral("CuKuD"), 20, false)
           << lineTable(QStringLiteral("ZuanKuD"), 10, true);
    // Stocktakes: the header as a stock document's, with the product category the lines were
    // generated for (SPLID, empty: the whole warehouse); a line holds the book quantity ZMSL,
    // the counted quantity SPSL and their difference SL = SPSL - ZMSL, valued at JG (the
    // weighted cost) in JE. SFJz = 1 once the stocktake is posted.
    Table stocktake = headerTable(QStringLiteral("PanDianH"), 10, true, false, false);
    stocktake.columns << text(QStringLiteral("SPLID"), 6);
    stocktake.sinceFormat = 5;
    Table stocktakeLines = lineTable(QStringLiteral("PanDianD"), 10, false);
    stocktakeLines.columns << sum(QStringLiteral("ZMSL")) << sum(QStringLiteral("SPSL"));
    stocktakeLines.sinceFormat = 5;
    tables << stocktake << stocktakeLines;
    tables << voucherHeader(QStringLiteral("FuKuanDH"))
           << voucherHeader(QStringLiteral("ShouKuanDh")) << voucherLines(QStringLiteral("FuKuanD"))
           << voucherLines(QStringLiteral("ShouKuanD"));

    tables << Table{QStringLiteral("KuCun"),
                    {notNull(text(QStringLiteral("ckid"), 10)),
                     notNull(text(QStringLiteral("spid"), 15)), sum(QStringLiteral("kcs"))},
                    {QStringLiteral("ckid"), QStringLiteral("spid")},
                    {idx({QStringLiteral("spid")})}};

    Table jxc{QStringLiteral("jxc"),
              {notNull(int16(QStringLiteral("kjqj"))), notNull(text(QStringLiteral("ckid"), 10)),
               notNull(text(QStringLiteral("spid"), 15))},
              {QStringLiteral("kjqj"), QStringLiteral("ckid"), QStringLiteral("spid")},
              {idx({QStringLiteral("spid")})}};
    for (const char* c :
         {"qcsl", "qcje", "rksl", "rkje", "xssl", "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"})
        jxc.columns << sum(QString::fromLatin1(c));
    tables << jxc;

    // The ledger postings made into another period than the one of the document's date, one
    // row per document, action and warehouse and product (period/rebuild.h): the movements
    // posted into period kjqj for the document rkdid, dated in period djqj (0: in none).
    Table shifted{QStringLiteral("jxckq"),
                  {text(QStringLiteral("rkdid"), 20), notNull(int16(QStringLiteral("kjqj"))),
                   notNull(int16(QStringLiteral("djqj"))),
                   notNull(text(QStringLiteral("ckid"), 10)),
                   notNull(text(QStringLiteral("spid"), 15))},
                  {},
                  {idx({QStringLiteral("kjqj")}), idx({QStringLiteral("djqj")})},
                  3};
    for (const char* c : {"rksl", "rkje", "xssl", "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"})
        shifted.columns << sum(QString::fromLatin1(c));
    tables << shifted;

    tables << Table{QStringLiteral("sel_mysql"),
                    {notNull(text(QStringLiteral("sel_type"), 20)),
                     notNull(int32(QStringLiteral("sql_bm"))), text(QStringLiteral("sql_name"), 16),
                     text(QStringLiteral("fieldb"), 5), text(QStringLiteral("fielde"), 5),
                     text(QStringLiteral("sql_op"), 50), text(QStringLiteral("opend"), 50),
                     text(QStringLiteral("myvalue"), 50), text(QStringLiteral("myvaluemean"), 50),
                     text(QStringLiteral("sql_log"), 6), text(QStringLiteral("sql_sort"), 20)},
                    {QStringLiteral("sel_type"), QStringLiteral("sql_bm")},
                    {}};
    tables << Table{QStringLiteral("sel_field"),
                    {notNull(text(QStringLiteral("sel_type"), 20)),
                     notNull(text(QStringLiteral("field_sql"), 20)),
                     text(QStringLiteral("field_b"), 10), text(QStringLiteral("field_e"), 10),
                     text(QStringLiteral("field_name"), 20)},
                    {QStringLiteral("sel_type"), QStringLiteral("field_sql")},
                    {}};
    tables << Table{QStringLiteral("sel_OP"),
                    {notNull(int32(QStringLiteral("hh"))), text(QStringLiteral("op"), 10),
                     text(QStringLiteral("opmean"), 50), text(QStringLiteral("opmeanbegin"), 10),
                     text(QStringLiteral("opmeanend"), 50)},
                    {QStringLiteral("hh")},
                    {}};
    tables << Table{QStringLiteral("sel_log"),
                    {notNull(text(QStringLiteral("log"), 10)), text(QStringLiteral("logmean"), 10)},
                    {QStringLiteral("log")},
                    {}};

    Table tmpJxc{QStringLiteral("tmp_jxc"),
                 {text(QStringLiteral("SPID"), 15), text(QStringLiteral("spm"), 30)},
                 {},
                 {}};
    for (const char* c :
         {"QCSL", "QCJE", "RKSL", "RKJE", "XSSL", "XSJE", "QTRKSL", "QTRKJE", "QTCKSL", "QTCKJE"})
        tmpJxc.columns << dbl(QString::fromLatin1(c));
    tables << tmpJxc;

    // Carried for compatibility with older account sets; nothing reads or writes them.
    tables << Table{QStringLiteral("JGCL"),
                    {text(QStringLiteral("SPID"), 15), dbl(QStringLiteral("JJJG")),
                     dbl(QStringLiteral("HJG")), dbl(QStringLiteral("LJG")),
                     dbl(QStringLiteral("RKJG"))},
                    {},
                    {}};
    tables << Table{QStringLiteral("ZIJIN"),
                    {Column{QStringLiteral("id"), ColumnType::Auto, 0, {}, false},
                     text(QStringLiteral("DJID"), 50), int16(QStringLiteral("djlx")),
                     dbl(QStringLiteral("INJE")), dbl(QStringLiteral("OUTJE")),
                     text(QStringLiteral("OBJECT"), 10), int16(QStringLiteral("INOUTLX")),
                     date(QStringLiteral("RQ"))},
                    {},
                    {}};
    tables << Table{QStringLiteral("djxl"),
                    {text(QStringLiteral("cgrk"), 10), text(QStringLiteral("fkd"), 10),
                     text(QStringLiteral("skd"), 10)},
                    {},
                    {}};
    tables << Table{QStringLiteral("BM"),
                    {text(QStringLiteral("BMID"), 10), text(QStringLiteral("BMMC"), 30)},
                    {},
                    {}};
    tables << Table{QStringLiteral("right"),
                    {text(QStringLiteral("QXID"), 10), text(QStringLiteral("QXMC"), 30)},
                    {},
                    {}};
    tables << Table{QStringLiteral("QuanXianM"),
                    {text(QStringLiteral("QXID"), 10), text(QStringLiteral("QXMC"), 30)},
                    {},
                    {}};
    // The account set's own bookkeeping, one row: the restore mark (hfbj), which every
    // restore and every replacement of the whole content gives a new value, so that a
    // workstation that opened the account set before can tell; and on a server the number of
    // write transactions committed (tjcs), so that a restore can tell whether anybody has
    // written since the backup it was asked to keep.
    tables << Table{QStringLiteral("ZTXX"),
                    {text(QStringLiteral("hfbj"), 40), int32(QStringLiteral("tjcs"))},
                    {},
                    {},
                    3};
    // The audit log (store/auditlog.h): one row an action, numbered in order (ID), stamped
    // with the time as text (SJ, yyyy-mm-dd hh:mm:ss), the user, the workstation, the action,
    // the object's kind and number or code, the changes (NR) and a remark.
    Table audit{QStringLiteral("CZRZ"),
                {notNull(int32(QStringLiteral("ID"))), text(QStringLiteral("SJ"), 19),
                 text(QStringLiteral("USERID"), 10), text(QStringLiteral("USERM"), 10),
                 text(QStringLiteral("HOST"), 64), text(QStringLiteral("DZ"), 10),
                 text(QStringLiteral("DXLX"), 20), text(QStringLiteral("DXID"), 40),
                 memo(QStringLiteral("NR")), text(QStringLiteral("BZ"), 255)},
                {QStringLiteral("ID")},
                {idx({QStringLiteral("SJ")}), idx({QStringLiteral("DXLX"), QStringLiteral("DXID")}),
                 idx({QStringLiteral("USERM")})},
                6};
    tables << audit;
    return tables;
}

} // namespace

const Column* Table::column(const QString& name) const {
    for (const Column& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QStringList& rightCodes() {
    static const QStringList codes = makeRightCodes();
    return codes;
}

const QVector<Table>& schemaTables() {
    static const QVector<Table> tables = makeSchema();
    return tables;
}

const Table* schemaTable(const QString& name) {
    for (const Table& t : schemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

int columnWidth(const QString& table, const QString& column) {
    const Table* t = schemaTable(table);
    const Column* c = t ? t->column(column) : nullptr;
    return c && c->type == ColumnType::Text ? c->width : 0;
}

bool hasColumn(const QString& table, const QString& column) {
    const Table* t = schemaTable(table);
    return t && t->column(column);
}

QString quoteIdent(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString columnDefinition(const Column& c, const Dialect& dialect) {
    QString def = dialect.schemaName(c.name) + QLatin1Char(' ');
    if (c.type == ColumnType::Auto)
        def += dialect.autoKeyColumnType();
    else
        def += dialect.columnType(c.type, c.width);
    if (c.notNull)
        def += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        def += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return def;
}

QString createIndexStatement(const Table& table, const Index& index, const Dialect& dialect) {
    QStringList cols;
    for (const QString& c : index.columns)
        cols << dialect.schemaName(c);
    const QString name = QStringLiteral("ix_") + table.name + QLatin1Char('_') +
                         index.columns.join(QLatin1Char('_'));
    QString statement = QStringLiteral("CREATE ") +
                        (index.unique ? QStringLiteral("UNIQUE ") : QString()) +
                        QStringLiteral("INDEX ") + dialect.schemaName(name) +
                        QStringLiteral(" ON ") + dialect.schemaName(table.name) +
                        QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (index.skipsEmpty)
        statement += QStringLiteral(" WHERE ") + nonEmptyCondition(index.columns.first(), dialect);
    return statement;
}

QString nonEmptyCondition(const QString& column, const Dialect& dialect) {
    return dialect.schemaName(column) + QStringLiteral(" <> ''");
}

QStringList createStatements(const Table& table, const Dialect& dialect) {
    QStringList defs;
    for (const Column& c : table.columns)
        defs << columnDefinition(c, dialect);
    if (!table.primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString& k : table.primaryKey)
            keys << dialect.schemaName(k);
        defs << QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) +
                    QLatin1Char(')');
    }
    QStringList statements;
    statements << QStringLiteral("CREATE TABLE ") + dialect.schemaName(table.name) +
                      QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (const Index& index : table.indexes)
        statements << createIndexStatement(table, index, dialect);
    return statements;
}

QStringList schemaStatements(const Dialect& dialect) {
    QStringList statements;
    for (const Table& table : schemaTables())
        statements << createStatements(table, dialect);
    return statements;
}

namespace {
const Dialect& sqliteDialect() {
    return Dialect::forDriver(QStringLiteral("QSQLITE"));
}
} // namespace

QString columnDefinition(const Column& c) {
    return columnDefinition(c, sqliteDialect());
}

QString createIndexStatement(const Table& table, const Index& index) {
    return createIndexStatement(table, index, sqliteDialect());
}

QStringList createStatements(const Table& table) {
    return createStatements(table, sqliteDialect());
}

} // namespace store
