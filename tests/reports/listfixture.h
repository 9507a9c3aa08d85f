#pragma once
// Fixture of the list tests: a fresh account set (periods of 2026, enabled) with a few
// masters and, for each of the nine lists, three documents of its kind - one of them void -
// dated out of order, and a fourth whose salesman does not exist (never listed). Purchase
// inbound and other inbound share rukudH, sales outbound and other outbound CuKudH: each list
// shows its own kind only.
//
// Masters carry the texts that break a statement built by pasting: a salesman O'Brien, a
// salesman x%_y, a supplier (of the purchase orders) whose name holds a comma and quotes, a
// customer (of the sales outbound documents) whose name holds quotes.

#include "frame/core/reportdescriptor.h"
#include "frame/core/reportmodel.h"
#include "reports/conditionbuilder.h"
#include "tests/support/fixture.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace liststest {

// One list's document kind, as the fixture writes it.
struct Kind {
    QString windowClass;
    QString table;     // header table
    QString lineTable; // empty for vouchers
    int lx = 1;        // 0 for vouchers
    QString prefix;    // number prefix
    QString partner;   // supplier or customer code; empty for transfers
};

// The nine kinds, in the order of reports::listDescriptors().
const QVector<Kind>& kinds();

// Numbers of the fixture's documents of `kind`: a (2026-01-20, 300.00, salesman 张三),
// b (2026-01-05, 100.00, O'Brien, void), c (2026-01-10, 200.00, x%_y) and d, whose salesman
// is missing.
QString numberOf(const Kind& kind, char letter);
// The listed numbers of `kind` in date order: b, c, a.
QStringList listedNumbers(const Kind& kind);

class ListFixture {
public:
    explicit ListFixture(testsupport::Engine engine = testsupport::Engine::SQLite);

    bool isValid() const { return m_set.isValid(); }
    QString errorString() const { return m_set.errorString(); }
    const QString& skipReason() const { return m_set.skipReason(); }
    testsupport::TempAccountSet& set() { return m_set; }
    store::LoginContext& ctx() { return m_set.ctx(); }
    QSqlDatabase db() const { return m_set.db(); }

private:
    testsupport::TempAccountSet m_set;
};

// Fills the login state of `ctx` as system on 2026-01-15.
void login(store::LoginContext& ctx);

// The statement of `descriptor` with the condition rows of `model` (its rows as loaded when
// null); fails the test on a refusal.
frame::ReportStatement statementOf(const frame::ReportDescriptor& descriptor,
                                   const reports::ConditionModel* model = nullptr,
                                   const QSqlDatabase& db = QSqlDatabase());

// Runs `statement` in `model` and waits for the end; false when it failed or timed out.
bool runAndWait(frame::ReportModel& model, const frame::ReportStatement& statement);
// Waits for the background run of `model` to end (after a sort).
bool waitForRun(frame::ReportModel& model);

// The keys of every row of `model`, fetching all of them.
QStringList keysOf(frame::ReportModel& model);
// The display texts of one column of the fetched rows.
QStringList columnTexts(const frame::ReportModel& model, const QString& field);

} // namespace liststest
