#pragma once
// Generator of the demo account set and of large account sets for benchmarks.
//
// The demo is an enabled account set of a small office-supplies trading company: company
// data, categories, products, suppliers, customers, three warehouses, salesmen, a second
// user, the twelve months of the year as periods with the months before the given date
// closed, opening stock, and a year's business up to that date - orders, purchase inbound
// (some taken over from orders), sales outbound, other inbound and outbound, transfers with
// their generated documents, payment and receipt vouchers, settlements and a few voided
// documents. Each document is dated inside the period it is posted in.
//
// The generator keeps current stock, the period ledger and the partners' unsettled and
// prepaid amounts itself, posting every document in memory as the document windows post
// it (save, void, settle, month-end closing) and writing the running totals at the end. It
// never derives them from the documents, so that comparing them with the rebuild formulas
// tests both.
//
// A large account set (Options::documents > 0) has a bigger master set (2,000 products)
// and exactly `documents` business documents with exactly `lines` product lines between
// them, written in one transaction with prepared statements. Business documents are
// purchase and sales orders, purchase inbound, sales outbound, other inbound and outbound
// entered by hand, and transfers; besides them the set holds the opening stock, the two
// documents each transfer generates, and payment and receipt vouchers.
//
// The result depends only on the options: the same seed and date give the same account set
// (except for the random salt of the second user's password hash).

#include <QDate>
#include <QString>
#include <QStringList>

namespace demogen {

struct Options {
    QDate date;          // the business day the account set is made for; today when invalid
    quint64 seed = 2003; // seed of the pseudo-random choices
    int documents = 0;   // 0: the demo; otherwise the number of business documents
    qint64 lines = 0;    // with `documents`: their number of lines in total (at least one each)
};

struct Summary {
    int products = 0;
    int suppliers = 0;
    int customers = 0;
    int warehouses = 0;
    int salesmen = 0;
    int documents = 0;        // business documents (see above)
    qint64 lines = 0;         // their lines
    int openingDocuments = 0; // opening stock
    qint64 openingLines = 0;
    int transfers = 0; // transfers among the business documents
    int vouchers = 0;  // payment and receipt vouchers
    int voided = 0;    // voided documents and vouchers
    int settled = 0;   // settled purchase inbound and sales outbound documents
    int currentPeriod = 0;
    qint64 milliseconds = 0; // time taken to fill the account set
};

// The second user of the demo: some rights withdrawn, a password. Written hashed.
struct DemoUser {
    const char* userId;
    const char* userName;
    const char* type;
    const char* password;
};
extern const DemoUser kDemoUser;
// The function rights the second user does not have: the system management functions.
QStringList demoUserWithdrawnRights();

// Largest accepted Options::documents and Options::lines: every document kind must keep its
// six-digit counter.
constexpr int kMaxDocuments = 1000000;
constexpr qint64 kMaxLines = 20000000;

// An empty string when the options can be generated, otherwise the Chinese message why not.
QString checkOptions(const Options& options);

// Fills `path`, a fresh copy of the account-set template. Throws std::exception (a
// store::DbError for database errors) on failure; the file is then unusable.
Summary fill(const QString& path, const Options& options);

// Copies the template `templatePath` to `outputPath` and fills it. The output appears only
// when the whole run succeeded (it is built in a temporary file beside it and renamed).
// Throws std::exception on failure.
Summary generate(const QString& templatePath, const QString& outputPath, const Options& options);

} // namespace demogen
