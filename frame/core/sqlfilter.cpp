#include "frame/core/sqlfilter.h"

#include "store/schema.h"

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

SqlFilter prefixFilter(const QString& column, const QString& prefix, const QString& alias) {
    if (prefix.isEmpty())
        return {};
    const QString c = alias.isEmpty() ? store::quoteIdent(column)
                                      : alias + QLatin1Char('.') + store::quoteIdent(column);
    // The range on the column lets an index on it find the candidates; the comparison of the
    // leading bytes then keeps those that begin with the prefix. It compares as BLOB: a text's
    // length() and substr() stop at a NUL, its bytes do not.
    const QString begins =
        QStringLiteral("substr(CAST(%1 AS BLOB), 1, length(CAST(? AS BLOB))) = CAST(? AS BLOB)")
            .arg(c);
    const QString upper = prefixSuccessor(prefix);
    SqlFilter filter;
    if (upper.isEmpty()) {
        filter.where = QStringLiteral("(%1 >= ? AND %2)").arg(c, begins);
        filter.values = {prefix, prefix, prefix};
    } else {
        filter.where = QStringLiteral("(%1 >= ? AND %1 < ? AND %2)").arg(c, begins);
        filter.values = {prefix, upper, prefix, prefix};
    }
    return filter;
}

} // namespace frame
