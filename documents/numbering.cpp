/*
 * Turns a kind's prefix and fixed-width counter into document numbers and back, and finds the
 * numbers new records are written under. numberCounter checks and reads the counter part of a
 * number, and formatNumber builds a number from a counter. nextCounter reads the highest stored
 * number of the kind with one range query on the number column and adds one to its counter.
 * freeNumber keeps a proposed number that is not stored yet. Otherwise it walks the counters from
 * nextCounter, asking numberTaken for each, until it finds a free number or runs out of counters.
 */
#include "documents/numbering.h"

#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

namespace documents {
namespace {

// The largest counter that fits in the kind's digits, 10^digits - 1: with 6 digits, 999999.
long long lastCounterValue(const KindDescriptor& kind) {
    long long last = 1;
    for (int i = 0; i < kind.digits; ++i)
        last *= 10;
    return last - 1;
}

// The smallest text greater than every text that starts with `prefix` ("cgrk" -> "cgrl"), so
// that "number >= prefix AND number < end" selects the prefix's numbers on the index.
QString prefixEnd(const QString& prefix) {
    QString end = prefix;
    // Raises the last character by one code point, so the prefix must not be empty.
    end[end.size() - 1] = QChar(end.at(end.size() - 1).unicode() + 1);
    return end;
}

} // namespace

long long numberCounter(const KindDescriptor& kind, const QString& number) {
    if (!number.startsWith(kind.prefix))
        return -1;
    // Takes at most `digits` characters, so a user id appended after the counter is ignored:
    // "cgrk100001" followed by a user id, with 6 digits, gives "100001".
    const QString digits = number.mid(kind.prefix.size(), kind.digits);
    if (digits.size() != kind.digits)
        return -1;
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
    return digits.toLongLong();
}

QString formatNumber(const KindDescriptor& kind, long long counter, const QString& userId) {
    QString number = kind.prefix + QString::number(counter).rightJustified(kind.digits, '0');
    if (kind.appendUserId)
        number += userId;
    return number;
}

long long nextCounter(const QSqlDatabase& db, const KindDescriptor& kind) {
    QVariantList values;
    QString where;
    // A kind with LX 0 filters on the prefix range alone.
    if (kind.lx != 0) {
        where = QStringLiteral("LX=? AND ");
        values << kind.lx;
    }
    const QString column = store::Dialect::portableName(kind.numberColumn);
    where += column + QStringLiteral(">=? AND ") + column + QStringLiteral("<?");
    values << kind.prefix << prefixEnd(kind.prefix);
    const QString last =
        store::scalar(db,
                      QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3")
                          .arg(column, store::Dialect::portableName(kind.headerTable), where),
                      values)
            .toString();
    long long next = kind.firstCounter;
    // An empty MAX means no stored number in the range; an unreadable one is ignored as well, and
    // both start at firstCounter.
    if (!last.isEmpty()) {
        const long long counter = numberCounter(kind, last);
        if (counter >= 0)
            next = std::max<long long>(counter + 1, kind.firstCounter);
    }
    // With 6 digits and highest counter 999999, next is 1000000, which exceeds 999999, so -1 is
    // returned.
    return next > lastCounterValue(kind) ? -1 : next;
}

QString nextNumber(const QSqlDatabase& db, const KindDescriptor& kind, const QString& userId) {
    const long long counter = nextCounter(db, kind);
    return counter < 0 ? QString() : formatNumber(kind, counter, userId);
}

bool numberTaken(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number) {
    return store::scalar(db,
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2=?")
                             .arg(store::Dialect::portableName(kind.headerTable),
                                  store::Dialect::portableName(kind.numberColumn)),
                         {number})
        .isValid();
}

QString freeNumber(const QSqlDatabase& db, const KindDescriptor& kind, const QString& proposed,
                   const QString& userId) {
    if (!proposed.isEmpty() && !numberTaken(db, kind, proposed))
        return proposed;
    for (long long counter = nextCounter(db, kind); counter >= 0; ++counter) {
        const QString number = formatNumber(kind, counter, userId);
        // rightJustified pads but never cuts, so counter 1000000 with 6 digits formats as seven
        // digits; numberCounter then reads "100000", which differs from the counter and ends the
        // search.
        if (numberCounter(kind, number) != counter)
            return {}; // past the last counter
        if (!numberTaken(db, kind, number))
            return number;
    }
    return {};
}

} // namespace documents
