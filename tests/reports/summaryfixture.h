#pragma once
// Fixture of the summary and reconciliation tests: a fresh account set (periods of 2026,
// enabled, logged in as system on 2026-01-15) with, for each of the eight summaries, four
// documents of its kind whose lines are priced by the kind's factor f (1 to 8):
//   ok1  2026-01-15, salesman Y1 张三:  P01 3 at f
//   ok2  2026-01-20, salesman Y2 李四:  P01 4 at 2f, P02 5 at 3f
//   void 2026-01-10, status 4:         P01 100 at 9 (never counted)
//   lost 2026-01-12, salesman missing: P01 100 at 9 (never counted)
// so each summary by product reads P01 7.00 at (11f/7) for 11f and P02 5.00 at 3f for 15f.
// Purchase inbound and other inbound share rukudH, sales and other outbound CuKudH.
//
// For the reconciliations: purchase inbound ok1/ok2 are supplier S1's; a supplier O'2 (a
// quote in its code) has a purchase inbound of its own (whose salesman is missing: the
// reconciliation lists it, the summaries do not) and a payment; payment vouchers of S1
// on 2026-01-20 (the day of ok2), a void one and one in February.

#include "tests/support/fixture.h"

#include <QString>
#include <QVector>

namespace summarytest {

struct Kind {
    QString windowClass; // the summary's window
    QString table;
    QString lineTable;
    int lx = 1;
    QString prefix;
    QString partner; // empty: none
    int factor = 1;
};

// The ten summaries' kinds, in the order of reports::reportDescriptors().
const QVector<Kind>& kinds();

class SummaryFixture {
public:
    explicit SummaryFixture(testsupport::Engine engine = testsupport::Engine::SQLite);
    bool isValid() const { return m_set.isValid(); }
    QString errorString() const { return m_set.errorString(); }
    const QString& skipReason() const { return m_set.skipReason(); }
    testsupport::TempAccountSet& set() { return m_set; }
    store::LoginContext& ctx() { return m_set.ctx(); }
    QSqlDatabase db() const { return m_set.db(); }

private:
    testsupport::TempAccountSet m_set;
};

} // namespace summarytest
