#pragma once
// The checks an account set must pass after anything happened to it - a kill in the middle of
// a commit, a failed write, several workstations at once:
//  - the program's own opener (store::openAccountSet) accepts it: a journal left by a crashed
//    writer is rolled back, never taken for damage;
//  - PRAGMA integrity_check answers "ok";
//  - every document is whole: each header of every kind has its lines and each line its
//    header, the header's totals equal the sums of its lines, and a void header has void
//    lines only (and the other way round);
//  - current stock and the partners' unsettled and prepaid amounts equal what the documents
//    imply (period/rebuild.h);
//  - the ledger of every period from the first to the current one equals what the documents
//    imply, and no later period has ledger rows (period::checkLedgers). A closed period's
//    rows stay what its documents imply, and the current period's opening is checked
//    against the closing of the stored rows of the one before - what month-end closing
//    writes - so a closing that was cut off half way, or wrote other figures, shows here.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace harness {

struct AccountSetReport {
    QString openError;      // the opener's message; not empty: the file was called damaged
    QStringList violations; // one readable line per broken rule
    int currentPeriod = 0;  // the lowest period not closed (0: all closed or unreadable)

    bool damaged() const { return !openError.isEmpty(); }
    bool clean() const { return openError.isEmpty() && violations.isEmpty(); }
};

// Opens `path` with the program's opener under a connection of its own, runs every check and
// closes the connection again.
AccountSetReport checkAccountSet(const QString& path);
// The same, then `more` on the same connection (a database error it throws is a violation).
AccountSetReport
checkAccountSet(const QString& path,
                const std::function<void(const QSqlDatabase&, AccountSetReport*)>& more);

// The same checks on an open connection.
QStringList checkConnection(const QSqlDatabase& db);

// Headers without lines, lines without headers, totals that differ from their lines, and
// void flags that differ between a header and its lines, for every document table pair of
// the kind descriptors (documents/kinds.h).
QStringList checkDocumentsWhole(const QSqlDatabase& db);

} // namespace harness
