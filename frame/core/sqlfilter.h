#pragma once
// A WHERE condition with its bound values, and the literal prefix match used by the pickers,
// browsers and lists.

#include <QString>
#include <QVariantList>

namespace store {
class Dialect;
}

namespace frame {

// A WHERE condition with its bound values.
struct SqlFilter {
    QString where; // empty: no condition
    QVariantList values;

    bool isEmpty() const { return where.isEmpty(); }
};

// Rows whose `column` begins with `prefix`, matched literally (a quote, % or _ in the prefix
// is an ordinary character). An empty prefix gives no condition. The condition also carries a
// range on the column, so that an index on it is used. A prefix the engine's texts cannot hold
// (Dialect::holdsText) gives a condition no row meets. `alias` qualifies the column when the
// query joins several tables.
// `dialect` is the engine's that runs the condition.
SqlFilter prefixFilter(const store::Dialect& dialect, const QString& column, const QString& prefix,
                       const QString& alias = QString());

} // namespace frame
