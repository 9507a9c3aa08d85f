#pragma once
// The master lists described as data. The category-tree browser, the edit sheet, the
// warehouse window and the pickers are each one mechanism; what differs between products,
// suppliers, customers, salesmen and warehouses is the descriptor they are given.

#include "frame/core/pagedmodel.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace master {

using frame::GridColumn;

enum class FieldKind {
    Text,     // a text column typed by the user
    Category, // the category code; shown by the category's name
    Number,   // a double column
    Memo,     // a long text edited in its own box below the sheet
};

struct FieldSpec {
    QString column; // column of the record table
    QString label;  // row label of the edit sheet, also used in messages
    FieldKind kind = FieldKind::Text;
    bool required = false;
    QVariant newValue; // value of a new record (invalid: empty)
    int decimals = -1; // Number fields: decimals shown (-1: as few as needed)
    // Text fields: no two records may hold the same value, except an empty one (the
    // product's barcode; the schema backs it with a partial unique index).
    bool unique = false;
};

// A table and column whose rows name a master record; a record named by any of them is in
// use and cannot be deleted.
struct UsageSource {
    QString table;
    QString column;
    // Limits the rows that count, for tables whose column names different masters by document
    // kind (a fixed SQL condition on the table's own columns; empty: every row).
    QString condition = {};
};

struct MasterKind {
    QString id; // "product", "supplier", "customer", "salesman", "warehouse"

    QString recordTable;
    QString codeColumn;
    QString nameColumn;
    QString codeLabel; // names the code in messages ("商品编码")

    // The category tree; empty categoryTable for a flat list (warehouses).
    QString categoryTable;
    QString categoryColumn; // the record's category code column
    QString treeTitle;      // caption of the root node ("商品分类")
    QString treePanelTitle; // caption above the tree ("商品分类树")
    QString categoryButton; // caption of the first tool button (" 商品分类 ")

    // Windows.
    QString browserClass;
    QString browserCaption;
    QString newButton;     // caption of the 新增 tool button
    bool describe = false; // the browser shows the current record's memo under the tree
    QString editClass;
    QString editCaption;
    bool carryCategoryOnNew = false; // 新增 in the edit sheet keeps the category
    bool hoverLabels = false;        // row labels underline when pointed at
    QString editHint;                // hint line under the sheet
    bool importable = false;         // the browser imports records from a file (导入)

    QVector<GridColumn> grid;
    QVector<FieldSpec> fields;

    // Usage check before deletion and its refusal detail line.
    QVector<UsageSource> usage;
    QString usageRefusal;

    bool hasCategories() const { return !categoryTable.isEmpty(); }
    const FieldSpec* field(const QString& column) const; // case-insensitive
    // The field of the category code, or nullptr.
    const FieldSpec* categoryField() const;
};

const MasterKind& productKind();
const MasterKind& supplierKind();
const MasterKind& customerKind();
const MasterKind& salesmanKind();
const MasterKind& warehouseKind();

// The five master pickers.
enum class PickerKind { Warehouse, Salesman, Supplier, Product, Customer };

struct PickerSpec {
    PickerKind kind;
    QString windowClass; // "Tfrmckl"
    QString caption;     // "仓库"
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString codeTitle;
    QString nameTitle;
    // A third column shown after the name (the product's barcode); empty: none.
    QString extraColumn = {};
    QString extraTitle = {};
};

const PickerSpec& pickerSpec(PickerKind kind);

} // namespace master
