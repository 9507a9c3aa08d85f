#pragma once
// Document numbers: the kind's prefix and a counter of `digits` digits (cgrk100000,
// cgrk100001, ...), for sales outbound followed by the maker's USERID.
//
// The next number is the counter of the kind's highest number (in text order, within the
// kind's LX and prefix) plus one, or the kind's first counter when the kind has none. It is
// read with one indexed query.
//
// The number shown at 新增 is only a proposal: two workstations may propose the same one.
// The save decides: inside its transaction (which holds the account set's write lock) it
// keeps the proposed number when it is still free and otherwise takes the next free one
// (see posting.h), and the header table's unique key on the number catches whatever slips
// through, so two documents never share a number.

#include "documents/kinds.h"

#include <QSqlDatabase>
#include <QString>

namespace documents {

// Refused when a kind's counter would pass its last value (cgrk999999).
inline const QString kNumbersExhausted = QStringLiteral("单据编号已用完，不能再增加单据!");

// The counter of `number` (the digits after the prefix), or -1 when they are not a number.
long long numberCounter(const KindDescriptor& kind, const QString& number);

// The number of `counter`: prefix + counter (+ userId when the kind appends it).
QString formatNumber(const KindDescriptor& kind, long long counter, const QString& userId);

// The next counter of the kind: the highest existing counter + 1, or firstCounter. Returns
// -1 when the counter space is used up. Throws store::DbError.
long long nextCounter(const QSqlDatabase& db, const KindDescriptor& kind);

// The next number of the kind for the user `userId`, or an empty string when the counter
// space is used up. Throws store::DbError.
QString nextNumber(const QSqlDatabase& db, const KindDescriptor& kind, const QString& userId);

// True when some row of the kind's header table (of any LX) already has this number.
bool numberTaken(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number);

// The number a new record of `kind` is written under: `proposed` while it is free, else the
// kind's next free number; empty when the kind's counter space is used up. Called inside the
// save's transaction, which holds the write lock: the number stays free until the commit.
// Throws store::DbError.
QString freeNumber(const QSqlDatabase& db, const KindDescriptor& kind, const QString& proposed,
                   const QString& userId);

} // namespace documents
