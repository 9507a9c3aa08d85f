/*
 * Keeps a category tree as a flat vector of nodes, with node 0 as the root, and links nodes
 * through parent and child indexes. buildCategoryTree places rows that readCategoryRows returns in
 * code order, using only each row's level. add, rename and remove keep the index links consistent
 * as nodes change. nodeCaption and nodeCode convert between a code plus name and the text shown
 * for a node.
 */
#include "master/categorytree.h"

#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace master {

CategoryTree::CategoryTree() : CategoryTree(QString()) {}

CategoryTree::CategoryTree(const QString& title) {
    CategoryNode root;
    root.name = title;
    m_nodes << root;
}

// Linear search that skips the root, so no stored code can shadow the empty code of node 0.
int CategoryTree::find(const QString& code) const {
    if (code.isEmpty())
        return 0;
    for (int i = 1; i < m_nodes.size(); ++i)
        if (m_nodes.at(i).code == code)
            return i;
    return -1;
}

QString CategoryTree::caption(int index) const {
    const CategoryNode& n = m_nodes.at(index);
    // For example, code "0101" with name "饮料" gives "0101 饮料". The root shows its name alone.
    return index == 0 ? n.name : nodeCaption(n.code, n.name);
}

int CategoryTree::add(int parent, const QString& code, const QString& name) {
    CategoryNode n;
    n.code = code;
    n.name = name;
    n.parent = parent;
    // Depth is taken from the parent, so the parent must already exist. add never changes existing
    // indexes.
    n.depth = m_nodes.at(parent).depth + 1;
    m_nodes << n;
    const int index = int(m_nodes.size()) - 1;
    m_nodes[parent].children << index;
    return index;
}

void CategoryTree::rename(int index, const QString& name) {
    // The root's name, the title, is left unchanged, and so is any negative index.
    if (index > 0)
        m_nodes[index].name = name;
}

void CategoryTree::remove(int index) {
    // The root, out-of-range indexes and nodes with children are ignored.
    if (index <= 0 || index >= m_nodes.size() || !m_nodes.at(index).children.isEmpty())
        return;
    m_nodes[m_nodes.at(index).parent].children.removeAll(index);
    m_nodes.removeAt(index);
    // Every index above the removed one moves down by one. For example, after removing node 2 of
    // nodes 0–4, old node 3 becomes 2 and every parent or child entry that held 3 now holds 2.
    auto shift = [index](int& i) {
        if (i > index)
            --i;
    };
    for (CategoryNode& n : m_nodes) {
        shift(n.parent);
        for (int& c : n.children)
            shift(c);
    }
}

CategoryTree buildCategoryTree(const QString& title, const QVector<CategoryRow>& rows) {
    CategoryTree tree(title);
    // last[k]: the node most recently added at level k; the root is level 0.
    std::array<int, kMaxCategoryLevel + 1> last;
    last.fill(-1);
    last[0] = 0;
    for (const CategoryRow& row : rows) {
        // JB 0 becomes 1 and JB 12 becomes 10, so `level` always indexes `last` in range.
        const int level = std::clamp(row.level, 1, kMaxCategoryLevel);
        int parentLevel = level - 1;
        // Walks up to the nearest level that already has a node. This ends at the latest at level
        // 0, the root. With rows A(JB 1) and then B(JB 3), B goes under A.
        while (last[parentLevel] < 0)
            --parentLevel;
        // Deeper entries of `last` are not reset. With rows A(1), B(2), C(1), D(3), node D goes
        // under B, because B is still the latest level-2 node.
        last[level] = tree.add(last[parentLevel], row.code, row.name);
    }
    return tree;
}

QVector<CategoryRow> readCategoryRows(const QSqlDatabase& db, const QString& table) {
    // The ORDER BY is what buildCategoryTree relies on. The table name is passed through the
    // dialect's portableName before it goes into the SQL.
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT SPLID, SPLM, JB FROM %1 ORDER BY SPLID")
                                      .arg(store::Dialect::portableName(table)));
    QVector<CategoryRow> rows;
    while (q.next())
        rows << CategoryRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()};
    return rows;
}

QString nodeCaption(const QString& code, const QString& name) {
    return code + QLatin1Char(' ') + name;
}

// Inverse of nodeCaption only for codes with no blank. For example, "0101 饮料" gives "0101".
QString nodeCode(const QString& caption) {
    const int blank = caption.indexOf(QLatin1Char(' '));
    return blank < 0 ? caption : caption.left(blank);
}

} // namespace master
