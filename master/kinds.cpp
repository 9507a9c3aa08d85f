/*
 * Builds the descriptors for the five master kinds and the five pickers. Each descriptor is
 * created once, on first call, as a function-local static, and every caller shares that object by
 * reference. The helper factories fill the FieldSpec defaults, so each kind only lists its
 * columns, captions, grid, fields and usage sources. Suppliers and customers come from one builder
 * that switches on a flag.
 */
#include "master/kinds.h"

namespace master {
namespace {

// Turns a UTF-8 literal into a QString. Every caption and column name here goes through it, so the
// Chinese literals are read as UTF-8.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A plain text field with an invalid newValue, so a new record leaves it empty, and decimals -1.
// It is required only when asked.
FieldSpec text(const char* column, const char* label, bool required = false) {
    return FieldSpec{s(column), s(label), FieldKind::Text, required, QVariant(), -1};
}

// A text that identifies its record when given (a barcode): unique among the non-empty ones.
FieldSpec uniqueText(const char* column, const char* label) {
    FieldSpec f = text(column, label);
    f.unique = true;
    return f;
}

// Category fields are always required, so every record of a kind with categories must name one.
FieldSpec category(const char* column, const char* label) {
    return FieldSpec{s(column), s(label), FieldKind::Category, true, QVariant(), -1};
}

// newValue is the field's value on a new record. The prices below start at 0 with two decimals
// shown. The stock limits start at -1 with as few decimals as needed, which the product's edit
// hint reads as "no control".
FieldSpec number(const char* column, const char* label, double newValue, int decimals) {
    return FieldSpec{s(column), s(label), FieldKind::Number, false, QVariant(newValue), decimals};
}

// Suppliers and customers: one table layout, the customer table keeps the supplier names.
MasterKind partnerKind(bool supplier) {
    // Both kinds share the column names GYSID and GYSM and the edit sheet class. Only the tables,
    // captions, browser class and usage sources switch on `supplier`.
    MasterKind k;
    k.id = supplier ? s("supplier") : s("customer");
    k.recordTable = supplier ? s("GonYinShang") : s("KeHu");
    k.codeColumn = s("GYSID");
    k.nameColumn = s("GYSM");
    k.codeLabel = s("编码");
    k.categoryTable = supplier ? s("gyslei") : s("khLei");
    k.categoryColumn = s("TYPE");
    k.treeTitle = supplier ? s("供应商分类") : s("客户分类");
    k.treePanelTitle = supplier ? s("供应商分类树") : s("客户分类树");
    k.categoryButton = supplier ? s(" 供应商分类 ") : s(" 客户分类 ");
    k.browserClass = supplier ? s("TFgysdaB") : s("TFkhdaB");
    k.browserCaption = supplier ? s("供应商档案") : s("客户信息");
    k.newButton = s("  新增  ");
    k.editClass = s("Tfgysda_ed");
    k.editCaption = s("基础档案编辑");
    k.importable = true;
    // The category grid column is always the joined name b.SPLM. importFields in masterimport.cpp
    // matches that exact text to give the category field this title as a file heading.
    k.grid = {frame::textColumn(s("a.GYSID"), s("编号"), 90),
              frame::textColumn(s("b.SPLM"), s("所属分类"), 110),
              frame::textColumn(s("a.GYSM"), supplier ? s("供应商名称") : s("客户名称"), 200),
              frame::textColumn(s("a.PHONE"), s("电话号码"), 120),
              frame::textColumn(s("a.ADDRESS"), s("通讯地址"), 0)};
    // The order of fields here is the column order of the import INSERT and of its bound values.
    // categoryField() returns the first Category field in it.
    k.fields = {text("GYSID", "编码", true), category("TYPE", "所属分类"),
                text("GYSM", "名称", true), text("PHONE", "电话号码"), text("ADDRESS", "通讯地址")};
    // The partner column of inbound and outbound headers names a supplier on purchases (LX 1
    // of rukudH) and purchase returns (LX 3 of CuKudH), a customer on sales (LX 1 of CuKudH)
    // and sales returns (LX 4 of rukudH), and either on the other kinds (LX 2).
    if (supplier)
        k.usage = {{s("rukudH"), s("GYSID"), s("LX <> 4")},
                   {s("CuKudH"), s("GYSID"), s("LX <> 1")},
                   {s("YuRuKuH"), s("GYSID")},
                   {s("FuKuanDH"), s("GYSID")}};
    else
        k.usage = {{s("CuKudH"), s("GYSID"), s("LX <> 3")},
                   {s("rukudH"), s("GYSID"), s("LX <> 1")},
                   {s("YuCuKuH"), s("GYSID")},
                   {s("ShouKuanDh"), s("GYSID")}};
    k.usageRefusal =
        supplier ? s("注意:当前供应商不存在或已做业务!") : s("注意:当前客户不存在或已做业务!");
    return k;
}

MasterKind makeProduct() {
    MasterKind k;
    k.id = s("product");
    k.recordTable = s("ShangPin");
    k.codeColumn = s("SpID");
    k.nameColumn = s("SPM");
    k.codeLabel = s("商品编码");
    k.categoryTable = s("Splei");
    k.categoryColumn = s("SPLID");
    k.treeTitle = s("商品分类");
    k.treePanelTitle = s("商品分类树");
    k.categoryButton = s(" 商品分类 ");
    k.browserClass = s("TFrmspdaB");
    k.browserCaption = s("商品信息");
    k.newButton = s("新增");
    k.describe = true;
    k.editClass = s("Tfrmspda_ed");
    k.editCaption = s("商品档案编辑");
    k.carryCategoryOnNew = true;
    k.importable = true;
    k.editHint = s("提示:最高最低库存为-1表示不进行控制");
    k.grid = {frame::textColumn(s("a.SpID"), s("商品编号"), 100),
              frame::textColumn(s("a.SPM"), s("商品名称"), 220),
              frame::textColumn(s("b.SPLM"), s("所属分类"), 120),
              frame::textColumn(s("a.JLDW"), s("计量单位"), 70),
              frame::textColumn(s("a.TXM"), s("条码"), 0)};
    // TXM is the only field marked unique. The memo is the only Memo field, and products are the
    // only kind with describe set.
    k.fields = {text("SpID", "商品编码", true),
                category("SPLID", "商品分类"),
                text("SPM", "商品名称", true),
                text("JLDW", "计量单位", true),
                uniqueText("TXM", "条码"),
                number("JG", "采购价格", 0, 2),
                number("XSJG", "销售价格", 0, 2),
                number("GKC", "最高库存", -1, -1),
                number("DKC", "最低库存", -1, -1),
                FieldSpec{s("memo"), s("商品介绍"), FieldKind::Memo, false, QVariant(), -1}};
    // None of these sources has a condition, so any row of these line, stock and ledger tables
    // that names the product blocks its deletion.
    k.usage = {{s("rukud"), s("SPID")},   {s("CuKuD"), s("SPID")},   {s("YuRuKud"), s("SPID")},
               {s("YuCuKuD"), s("SPID")}, {s("ZuanKuD"), s("SPID")}, {s("PanDianD"), s("SPID")},
               {s("KuCun"), s("spid")},   {s("jxc"), s("spid")}};
    k.usageRefusal = s("注意:当前商品不存在或已做业务!");
    return k;
}

MasterKind makeSalesman() {
    MasterKind k;
    k.id = s("salesman");
    k.recordTable = s("YEWUYUAN");
    k.codeColumn = s("ywyiD");
    k.nameColumn = s("ywyM");
    k.codeLabel = s("编码");
    k.categoryTable = s("ywylei");
    k.categoryColumn = s("type");
    k.treeTitle = s("业务员分类");
    k.treePanelTitle = s("业务员分类树");
    k.categoryButton = s(" 业务员分类 ");
    k.browserClass = s("TfywydaB");
    k.browserCaption = s("业务员档案");
    k.newButton = s("  新增  ");
    k.editClass = s("TFywyda_ed");
    k.editCaption = s("业务员档案编辑");
    // Only the salesman kind sets hoverLabels.
    k.hoverLabels = true;
    k.grid = {frame::textColumn(s("a.ywyiD"), s("编号"), 90),
              frame::textColumn(s("b.SPLM"), s("所属分类"), 110),
              frame::textColumn(s("a.ywyM"), s("业务员名称"), 120),
              frame::textColumn(s("a.phone"), s("电话号码"), 130),
              frame::textColumn(s("a.address"), s("通讯地址"), 0)};
    k.fields = {text("ywyiD", "编码", true), category("type", "所属分类"),
                text("ywyM", "名称", true), text("phone", "电话号码"), text("address", "通讯地址")};
    // Payment and receipt headers name the salesman in SKYID rather than YWYID, so they are listed
    // by that column.
    k.usage = {{s("rukudH"), s("YWYID")},   {s("CuKudH"), s("YWYID")},
               {s("YuRuKuH"), s("YWYID")},  {s("YuCuKuH"), s("YWYID")},
               {s("ZuanKudH"), s("YWYID")}, {s("PanDianH"), s("YWYID")},
               {s("FuKuanDH"), s("SKYID")}, {s("ShouKuanDh"), s("SKYID")}};
    k.usageRefusal = s("注意:当前业务员不存在或已做业务!");
    return k;
}

MasterKind makeWarehouse() {
    MasterKind k;
    k.id = s("warehouse");
    // No categoryTable is set, so hasCategories() is false, the browser shows a flat list, and
    // categoryField() returns nullptr.
    k.recordTable = s("CHANGKU");
    k.codeColumn = s("CKID");
    k.nameColumn = s("CKMC");
    k.codeLabel = s("仓库编号");
    k.browserClass = s("TFckdaB");
    k.browserCaption = s("仓库档案");
    k.newButton = s("  新增  ");
    k.grid = {frame::textColumn(s("a.CKID"), s("编号"), 110),
              frame::textColumn(s("a.CKMC"), s("名称"), 0)};
    // In the usage list that follows, ZuanKudH and ZuanKuD appear twice, under CKID and under
    // CCKID, so either side of a transfer counts as use.
    k.fields = {text("CKID", "仓库编号", true), text("CKMC", "仓库名称")};
    // Headers and lines both: a header names its warehouse even while it has no lines.
    k.usage = {{s("rukudH"), s("CKID")},    {s("rukud"), s("CKID")},    {s("CuKudH"), s("CKID")},
               {s("CuKuD"), s("CKID")},     {s("YuRuKuH"), s("CKID")},  {s("YuRuKud"), s("CKID")},
               {s("YuCuKuH"), s("CKID")},   {s("YuCuKuD"), s("CKID")},  {s("ZuanKudH"), s("CKID")},
               {s("ZuanKudH"), s("CCKID")}, {s("ZuanKuD"), s("CKID")},  {s("ZuanKuD"), s("CCKID")},
               {s("PanDianH"), s("CKID")},  {s("PanDianD"), s("CKID")}, {s("KuCun"), s("ckid")},
               {s("jxc"), s("ckid")}};
    k.usageRefusal = s("注意:当前仓库不存在或已做业务!");
    return k;
}

} // namespace

// Returns the first field whose column equals `column` ignoring case. The pointer refers into this
// descriptor's own vector, which for the five kinds below is a static.
const FieldSpec* MasterKind::field(const QString& column) const {
    for (const FieldSpec& f : fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const FieldSpec* MasterKind::categoryField() const {
    for (const FieldSpec& f : fields)
        if (f.kind == FieldKind::Category)
            return &f;
    return nullptr;
}

// The initialisation of a function-local static runs once even when first calls race (C++11), and
// later calls return the same object.
const MasterKind& productKind() {
    static const MasterKind kind = makeProduct();
    return kind;
}

const MasterKind& supplierKind() {
    static const MasterKind kind = partnerKind(true);
    return kind;
}

const MasterKind& customerKind() {
    static const MasterKind kind = partnerKind(false);
    return kind;
}

const MasterKind& salesmanKind() {
    static const MasterKind kind = makeSalesman();
    return kind;
}

const MasterKind& warehouseKind() {
    static const MasterKind kind = makeWarehouse();
    return kind;
}

// The array is indexed by int(kind), so its entries must stay in PickerKind's declaration order.
// Only the product spec fills the extra barcode column.
const PickerSpec& pickerSpec(PickerKind kind) {
    static const PickerSpec specs[] = {
        {PickerKind::Warehouse, s("Tfrmckl"), s("仓库"), s("CHANGKU"), s("CKID"), s("CKMC"),
         s("编号"), s("名称")},
        {PickerKind::Salesman, s("Tywylf"), s("业务员档案"), s("YEWUYUAN"), s("ywyiD"), s("ywyM"),
         s("编号"), s("名称")},
        {PickerKind::Supplier, s("Tgyslf"), s("供应商档案"), s("GonYinShang"), s("GYSID"),
         s("GYSM"), s("供应商编号"), s("名称")},
        {PickerKind::Product, s("TsplF"), s("商品档案"), s("ShangPin"), s("SpID"), s("SPM"),
         s("商品编码"), s("商品名称"), s("TXM"), s("条码")},
        {PickerKind::Customer, s("Tfkhlf"), s("客户档案"), s("KeHu"), s("GYSID"), s("GYSM"),
         s("编号"), s("名称")},
    };
    return specs[int(kind)];
}

} // namespace master
