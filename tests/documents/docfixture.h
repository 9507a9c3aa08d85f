#pragma once
// Fixture of the document tests: a fresh account set with a few masters, a logged-in
// workstation (user 001 "system", login date 2026-01-15 in period 1 of 2026) and helpers that
// read stock, ledger and balances and drive a document session the way the window does.

#include "documents/session.h"
#include "tests/support/fixture.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

namespace doctest {

struct LineInput {
    QString spid;
    double sl = 0;
    double jg = -1; // < 0: keep the product's price
};

class DocFixture {
public:
    // Products P01..P05 (purchase prices 10, 20, 2.5, 100, 0.1), suppliers S1..S3, customers
    // K1, warehouses W1..W3, salesman Y1, on an account set of `engine`.
    explicit DocFixture(testsupport::Engine engine = testsupport::Engine::SQLite);

    bool isValid() const { return m_set.isValid(); }
    QString errorString() const { return m_set.errorString(); }
    // Why the engine is not there to test, else empty (see REQUIRE_ACCOUNT_SET).
    const QString& skipReason() const { return m_set.skipReason(); }
    testsupport::TempAccountSet& set() { return m_set; }
    store::LoginContext& ctx() { return m_set.ctx(); }
    QSqlDatabase db() const { return m_set.db(); }

    // Another workstation on the same file, logged in as the same user.
    std::unique_ptr<store::LoginContext> workstation();
    // Fills the login state of `ctx` (user 001, the login date and its period).
    void login(store::LoginContext& ctx, const QDate& date = QDate(2026, 1, 15));

    // Moves the current period to `period` (closing the earlier ones) and the login date
    // into it, for every context logged in later and for ctx().
    void moveToPeriod(int period);

    double stock(const QString& ckid, const QString& spid) const;
    bool hasStockRow(const QString& ckid, const QString& spid) const;
    // A ledger column of (period, warehouse, product); 0 without the row.
    double ledger(int period, const QString& ckid, const QString& spid,
                  const QString& column) const;
    int ledgerRows(int period, const QString& ckid, const QString& spid) const;
    double unsettled(const QString& gysid) const;
    double prepaid(const QString& gysid) const;
    int status(const QString& number) const;

    // A payment voucher of `amount` for `gysid` with its prepaid update, as the payment
    // window writes it.
    void pay(const QString& gysid, double amount);
    // A receipt voucher of `amount` from customer `gysid` with its prepaid update, as the
    // receipt window writes it.
    void receive(const QString& gysid, double amount);

    // A purchase order written as raw rows (open, ZT = 0).
    void order(const QString& number, const QString& gysid, const QString& ckid,
               const QVector<LineInput>& lines);

private:
    testsupport::TempAccountSet m_set;
    QDate m_loginDate{2026, 1, 15};
    int m_period = 1;
    int m_vouchers = 0;
    int m_receipts = 0;
};

// Session helpers. Each returns the outcome of the last step; the QtTest macros of the
// caller check them.
// 新增 with header (partner, warehouse, salesman) and lines, then 保存.
frame::Result enterDocument(documents::DocumentSession& s, const QString& gysid,
                            const QString& ckid, const QVector<LineInput>& lines);
frame::Result saveNew(documents::DocumentSession& s, const QString& gysid, const QString& ckid,
                      const QVector<LineInput>& lines);
// Appends lines to the document being edited.
frame::Result addLines(documents::DocumentSession& s, const QVector<LineInput>& lines);
// Sets a cell through the model, as typing does; returns setData's answer.
bool setCell(documents::DocumentSession& s, int row, int column, const QVariant& value);

// Differences between stored stock, balances and the current period's ledger and what the
// documents imply (empty when they agree).
QStringList inconsistencies(const QSqlDatabase& db);

} // namespace doctest
