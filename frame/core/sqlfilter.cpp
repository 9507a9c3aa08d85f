#include "frame/core/sqlfilter.h"

#include "store/dialect.h"

namespace frame {
namespace {

// The smallest text greater than every text that begins with `prefix`: the prefix with its
// last character raised by one. Empty when that character has no plain successor (a
// surrogate pair or the last characters of a range), in which case no upper bound is used.
// U+FFFD has none either: U+FFFE and U+FFFF are stored as U+FFFD (store/sql.h), so they are
// no bound above it.
QString prefixSuccessor(const QString& prefix) {
    const char16_t last = prefix.back().unicode();
    if (last < 0xD7FF || (last >= 0xE000 && last < 0xFFFD)) {
        QString upper = prefix;
        upper.back() = QChar(char16_t(last + 1));
        return upper;
    }
    return QString();
}

} // namespace

SqlFilter prefixFilter(const store::Dialect& dialect, const QString& column, const QString& prefix,
                       const QString& alias) {
    if (prefix.isEmpty())
        return {};
    // No row begins with a text the engine cannot hold (a NUL on PostgreSQL); bound, it
    // would break the statement.
    if (!dialect.holdsText(prefix))
        return {QStringLiteral("(1=0)"), {}};
    const QString name = store::Dialect::portableName(column);
    const QString c = alias.isEmpty() ? name : alias + QLatin1Char('.') + name;
    // The range on the column lets an index on it find the candidates; the literal
    // comparison of the leading characters then keeps those that begin with the prefix.
    const QString ordered = dialect.codeOrder(c);
    const QString upper = prefixSuccessor(prefix);
    SqlFilter filter;
    if (upper.isEmpty()) {
        filter.values = {prefix};
        filter.where = QStringLiteral("(%1 >= ? AND ").arg(ordered);
    } else {
        filter.values = {prefix, upper};
        filter.where = QStringLiteral("(%1 >= ? AND %1 < ? AND ").arg(ordered);
    }
    filter.where += dialect.beginsWith(c, prefix, filter.values) + QLatin1Char(')');
    return filter;
}

} // namespace frame
