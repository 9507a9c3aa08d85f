#pragma once
// Category trees of the master records (products, suppliers, customers, salesmen).
//
// A category has a hierarchical code (the parent's code followed by an own part, at most 6
// characters) and a level JB. The tree is built from the category rows read in code order:
// every row becomes the last child of the most recent row of the level above it, so a row is
// placed by its level and the code order alone (not by its code's prefix).

#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace master {

// Deepest level a category tree supports; a deeper JB is treated as this level.
constexpr int kMaxCategoryLevel = 10;
// Width of the category code column (SPLID) of every category table.
constexpr int kCategoryCodeWidth = 6;

struct CategoryRow {
    QString code;  // SPLID
    QString name;  // SPLM
    int level = 0; // JB
};

struct CategoryNode {
    QString code;  // empty for the root
    QString name;  // the tree title for the root
    int depth = 0; // 0 for the root, 1 for a top-level category, ...
    int parent = -1;
    QVector<int> children;
};

class CategoryTree {
public:
    CategoryTree();
    explicit CategoryTree(const QString& title);

    // The root is node 0.
    const QVector<CategoryNode>& nodes() const { return m_nodes; }
    const CategoryNode& node(int index) const { return m_nodes.at(index); }
    int size() const { return int(m_nodes.size()); }
    QString title() const { return m_nodes.at(0).name; }

    // The node whose code is `code`, or -1. The empty code names the root.
    int find(const QString& code) const;
    // Caption shown for a node: code + " " + name; the title for the root.
    QString caption(int index) const;
    // Adds a node as the last child of `parent` and returns its index.
    int add(int parent, const QString& code, const QString& name);
    // Changes the name of a node.
    void rename(int index, const QString& name);
    // Removes a node that has no children. Indexes of the nodes after it shift down by one.
    void remove(int index);

private:
    QVector<CategoryNode> m_nodes;
};

// Builds the tree from rows in code order. A row lands under the most recent row of level
// JB - 1; when no row of that level came before it, under the most recent row of the nearest
// level above that has one (the root at the latest). JB below 1 counts as 1, above
// kMaxCategoryLevel as kMaxCategoryLevel.
CategoryTree buildCategoryTree(const QString& title, const QVector<CategoryRow>& rows);

// Reads every row of a category table (Splei, gyslei, khLei, ywylei) in code order.
// Throws store::DbError.
QVector<CategoryRow> readCategoryRows(const QSqlDatabase& db, const QString& table);

// Caption of a category node: code, one blank, name ("0101 饮料").
QString nodeCaption(const QString& code, const QString& name);
// The code part of a caption: everything before the first blank (the whole text when there
// is none).
QString nodeCode(const QString& caption);

} // namespace master
