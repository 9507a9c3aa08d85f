/*
 * Generates a simulated business year in an account set file. Masters come from the catalogue in
 * demo mode, or are derived into larger sets when Options.documents is above zero. Generator::run
 * writes the masters, then plays a sequence of cards in date order. Each card is a planned
 * document posted to in-memory stock, ledger and partner balances while its rows are inserted
 * through statements prepared once. A month-end close runs whenever a card's month passes the
 * current period, and finish writes the accumulated stock, ledger and partner rows. All randomness
 * comes from a splitmix64 generator seeded from Options, so equal options give equal files.
 * generate copies a template to a ".part" file, fill runs the generator inside one transaction,
 * and the file is renamed onto the output only after success.
 */
#include "tools/demo/demogen.h"

#include "frame/core/money.h"
#include "store/accountset.h"
#include "store/password.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tools/demo/catalogue.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <vector>

namespace demogen {

// The clerk account written into Useright by writeCompanyUsersAndPeriods; its password is passed
// through store::hashPassword there, not stored as given.
const DemoUser kDemoUser = {"003", "lisi", "开单员", "1234"};

// Returns the eleven right codes 301 to 311; writeCompanyUsersAndPeriods stores 0 for each of
// these and 1 for every other code that store::rightCodes lists.
QStringList demoUserWithdrawnRights() {
    QStringList codes;
    for (int code = 301; code <= 310; ++code)
        codes << QString::number(code);
    // Nor may the clerk read the audit log.
    codes << QStringLiteral("311");
    return codes;
}

namespace {

namespace cat = catalogue;

// Periods are numbered 1 to 12 and index m_ledger directly, so m_ledger has kPeriods + 1 slots and
// slot 0 is never posted to.
constexpr int kPeriods = 12;
// Sizes of the derived masters used when Options.documents > 0; kLargeWarehouses is read straight
// from cat::kWarehouses, so the catalogue must hold at least that many warehouses.
constexpr int kLargeProducts = 2000;
constexpr int kLargeSuppliers = 40;
constexpr int kLargeCustomers = 200;
constexpr int kLargeWarehouses = 4;
constexpr int kLargeSalesmen = 8;
// checkOptions rejects a line count above documents × kMaxLinesPerDocument, e.g. 10 documents
// allow at most 10000 lines.
constexpr int kMaxLinesPerDocument = 1000;
// User id recorded as maker of every document not attributed to the demo clerk.
const char kSystemUser[] = "001";

// splitmix64: small, fast and the same on every platform, so a seed always gives the same
// account set.
class Random {
public:
    // The seed is the initial state; equal seeds replay identical streams.
    explicit Random(quint64 seed) : m_state(seed) {}
    // One splitmix64 step: advance the state by a fixed increment, then mix it; every other method
    // draws through here, so the number and order of calls decide all later values.
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns 0 to n-1 from next() modulo n, and 0 for n of 1 or less; between(2, 6) is 2 +
    // below(5), giving 2 to 6 inclusive.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True for 25 of the 100 outcomes when p is 25; p of 0 is never true and p of 100 always is.
    bool percent(int p) { return below(100) < p; }
    // Uses the top 53 bits of next() scaled into [0, 1), so factor(0.85, 1.25) lies in [0.85,
    // 1.25).
    double factor(double lo, double hi) {
        return lo + (hi - lo) * double(next() >> 11) / 9007199254740992.0;
    }
    // Fisher–Yates from the back: element i swaps with a position 0..i, each drawn from the shared
    // stream.
    template <class T> void shuffle(QVector<T>& v) {
        for (int i = int(v.size()) - 1; i > 0; --i)
            std::swap(v[i], v[below(i + 1)]);
    }
    // Needs a non-empty vector: for size 0 or 1 below() returns index 0.
    template <class T> const T& pick(const QVector<T>& v) { return v[below(int(v.size()))]; }

private:
    quint64 m_state;
};

// Money rounding for derived prices and totals goes through frame::money::round so it matches the
// rest of the application.
double cents(double v) {
    return frame::money::round(v);
}

// The card kinds; process dispatches each to its document method, with fallbacks when stock is
// lacking.
enum class Kind {
    PurchaseOrder,
    PurchaseInbound,
    SalesOrder,
    SalesOutbound,
    OtherInbound,
    OtherOutbound,
    Transfer,
    Payment,
    Receipt
};

// The document tables: header and line table of each family.
enum Family { Inbound, Outbound, PurchaseOrders, SalesOrders, Transfers, FamilyCount };

// Indexed by Family, so the order of these names must follow the enum.
const char* const kHeaderTables[FamilyCount] = {"rukudH", "CuKudH", "YuRuKuH", "YuCuKuH",
                                                "ZuanKudH"};
const char* const kLineTables[FamilyCount] = {"rukud", "CuKuD", "YuRuKud", "YuCuKuD", "ZuanKuD"};

// The ledger columns: opening and the four movements, quantity then amount.
enum LedgerColumn { Qcsl, Qcje, Rksl, Rkje, Xssl, Xsje, Qtrksl, Qtrkje, Qtcksl, Qtckje };
// Names in LedgerColumn order; postLedger writes quantity at a column and amount at column + 1, so
// each quantity entry must sit just before its amount.
const char* const kLedgerColumns[10] = {"qcsl", "qcje",   "rksl",   "rkje",   "xssl",
                                        "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"};

// One jxc row per warehouse–product pair and period; exists marks pairs that get a row even when
// every value nets to zero, as after a save and void.
struct LedgerRow {
    double v[10] = {};
    bool exists = false;
};

// The generator's copy of a product, in catalogue or derived form; index into m_products is the
// product number used in lines and stock arrays.
struct Product {
    QString id, category, mnemonic, name, unit, spec;
    double price = 0, salePrice = 0, highest = -1, lowest = -1;
    int lot = 1;
};

// An unsettled inbound or outbound document waiting in its party's deque, oldest first, for
// settle().
struct OpenDocument {
    QString number;
    double total;
};

// A supplier or customer with running balances: unsettled grows by each saved document total and
// shrinks on settlement; prepaid grows by voucher money and shrinks as documents are settled from
// it. Both are written by finish once all cards are played.
struct Party {
    QString id, name, phone, address, type;
    double unsettled = 0; // VJSJE
    double prepaid = 0;   // ZSKJE
    std::deque<OpenDocument> open;
};

struct Salesman {
    QString id, name, type, phone;
    bool buyer = false;
};

// product indexes m_products; je is jg × sl as makeLine builds it, without rounding.
struct Line {
    int product = 0;
    double sl = 0, jg = 0, je = 0;
};

// The header fields as written: lx is 3 for opening stock and 2 for other and transfer documents,
// zt is 4 for voided, 1 for settled at once, and is updated to 1 or 3 in the database by
// settlement or take-over.
struct Header {
    QString number;
    int lx = 1;
    QDate date;
    int period = 1;
    int warehouse = 0; // CKID; for a transfer the destination
    int source = -1;   // CCKID of a transfer
    QString partner;   // GYSID, null when the kind has none
    QString salesman;
    QString maker;
    int zt = 0;
    int sfjs = 0;
    int code = 0;     // QTRKcode, 0 = none
    QString transfer; // ZKID: the number of the transfer that wrote the document
    QString memo;
    double totalSL = 0, totalJE = 0;
};

// A written order kept in an open deque until an inbound or outbound card takes it over whole;
// partner, warehouse and salesman are indexes into the masters.
struct Order {
    QString number;
    int partner = 0;
    int warehouse = 0;
    int salesman = 0;
    QVector<Line> lines;
};

// One planned document: lines is how many lines to enter, voided means save and then void it at
// once.
struct Card {
    Kind kind;
    QDate day;
    int lines = 1;
    bool voided = false;
};

// Uniform choice among the literals; an empty literal among them gives an empty memo, so such
// entries make memo-less documents more likely.
QString memoOf(Random& rnd, std::initializer_list<const char*> choices) {
    const int i = rnd.below(int(choices.size()));
    return QString::fromUtf8(*(choices.begin() + i));
}

// Holds masters, stock, ledger and balances in memory for one run and writes every row through
// prepared statements; it is used once through run().
class Generator {
public:
    // The options seed is mixed before seeding; m_large selects derived masters and the card
    // counts given; without a valid date today is used, and its month is the current period.
    Generator(const QSqlDatabase& db, const Options& options)
        : m_db(db), m_options(options), m_rnd(options.seed * 0x2545F4914F6CDD1Dull + 17),
          m_large(options.documents > 0),
          m_date(options.date.isValid() ? options.date : QDate::currentDate()),
          m_current(m_date.month()) {}

    // Builds everything and returns the counts; call once, since masters are appended to, not
    // replaced.
    Summary run();

private:
    // Masters.
    void makeDemoMasters();
    void makeLargeMasters();
    void writeMasters();
    void writeCompanyUsersAndPeriods();

    // The business year.
    QVector<QDate> businessDays() const;
    QVector<Card> demoCards(const QVector<QDate>& days);
    QVector<Card> largeCards(const QVector<QDate>& days);
    void openingStock();
    void process(const Card& card);
    void advanceTo(const QDate& day);
    void closePeriod(int n);

    // Documents.
    void purchaseOrder(const Card& card);
    void salesOrder(const Card& card);
    void writeOrder(const Card& card, const Order& order, Family family, const QString& partner,
                    const QString& maker, const QString& memo, std::deque<Order>& open);
    bool purchaseInbound(const Card& card);
    bool salesOutbound(const Card& card);
    bool otherInbound(const Card& card);
    bool otherOutbound(const Card& card);
    bool transfer(const Card& card);
    void voucher(const Card& card, bool payment, int party = -1, double amount = 0,
                 const QString& settleNumber = {});
    void settle(bool supplier, int party, const QString& only);

    // Choices.
    int purchaseWarehouse();
    int salesWarehouse();
    int buyer();
    int seller();
    QString salesMaker();
    int pickProduct(const QVector<Line>& chosen);
    int pickRestockProduct(int warehouse, const QVector<Line>& chosen);
    // A product with at least one unit in `warehouse`, preferably not yet in `chosen`.
    int pickStocked(int warehouse, const QVector<Line>& chosen);
    int warehouseWithUnits(int preferred, int units, int except = -1);
    double purchasePrice(const Product& p);
    double salePrice(const Product& p);
    // je is the unrounded product, e.g. 3 units at 2.35 give 7.05 up to floating-point error.
    Line makeLine(int product, double sl, double jg) const {
        return Line{product, sl, jg, jg * sl};
    }

    // Postings, in memory, as the document windows make them.
    double stockOf(int w, int p) const { return m_stock[size_t(w * m_productCount + p)]; }
    // Stock is kept in a flat array indexed w × m_productCount + p.
    void postStock(int w, int p, double delta);
    void postLedger(int w, int p, int column, double sl, double je);
    void postDocument(const Header& h, const QVector<Line>& lines, int direction, int column,
                      double sign);

    // Numbers.
    QString nextNumber(const char* prefix, int& counter) {
        // Prefix plus the counter's value, then the counter advances: "cgyd" with 100000 gives
        // "cgyd100000" and leaves 100001.
        return QLatin1String(prefix) + QString::number(counter++);
    }
    QString nextOtherNumber(bool inbound);

    // Writing.
    void prepareStatements();
    void writeHeader(Family f, const Header& h);
    void writeLines(Family f, const Header& h, const QVector<Line>& lines, int firstHid);
    // Business documents number their lines from 1; the documents a transfer generates call
    // writeLines with 0 instead.
    void writeDocument(Family f, const Header& h, const QVector<Line>& lines) {
        writeHeader(f, h);
        writeLines(f, h, lines, 1);
    }
    void finish();

    // Sums the lines unrounded into the header's totals; every document method calls it before
    // posting so balances use the same total.
    static void totals(Header& h, const QVector<Line>& lines) {
        h.totalSL = 0;
        h.totalJE = 0;
        for (const Line& l : lines) {
            h.totalSL += l.sl;
            h.totalJE += l.je;
        }
    }
    // Counts business documents only; opening documents have their own counters in openingStock.
    void countBusiness(const QVector<Line>& lines) {
        ++m_summary.documents;
        m_summary.lines += lines.size();
    }

    QSqlDatabase m_db;
    Options m_options;
    Random m_rnd;
    bool m_large;
    QDate m_date;
    int m_current;
    // Advanced only by advanceTo and finish, after closing the period being left, so postLedger
    // writes to the month being worked in.
    int m_period = 1; // the period the simulated users are working in

    QVector<Product> m_products;
    QVector<Party> m_suppliers;
    QVector<Party> m_customers;
    QVector<QString> m_warehouseIds;
    QVector<QString> m_warehouseNames;
    QVector<Salesman> m_salesmen;
    // Set in run after the masters are built and used as the row stride of every flat array.
    int m_productCount = 0;

    // m_stockRow marks pairs that have ever been posted, so finish writes a KuCun row for them
    // even if the stock has returned to zero.
    std::vector<double> m_stock;
    std::vector<char> m_stockRow;
    std::vector<double> m_units; // per warehouse: sum of the positive stock quantities
    // One array of pairs per period, filled by postLedger and carried forward by closePeriod.
    std::vector<LedgerRow> m_ledger[kPeriods + 1];

    // First in, first out: a document takes over only the front order.
    std::deque<Order> m_openPurchaseOrders;
    std::deque<Order> m_openSalesOrders;

    // Starting values of each numbering; receipts start a digit longer than the others.
    int m_cgyd = 100000, m_cgrk = 100000, m_xsyd = 100000, m_xsck = 100000, m_zk = 100000;
    int m_qcjc = 100000, m_fkd = 100000, m_skd = 1000000;
    int m_lastQtrk = -1, m_lastQtck = -1; // other documents share their numbers with generated ones

    // Prepared once in prepareStatements and rebound per row; they must exist before the first
    // write.
    QSqlQuery m_headerInsert[FamilyCount];
    QSqlQuery m_lineInsert[FamilyCount];
    QSqlQuery m_voucherInsert[2];
    QSqlQuery m_voucherLineInsert[2];
    QSqlQuery m_settleUpdate[2];
    QSqlQuery m_takeOverUpdate[2];

    Summary m_summary;
};

// ---------------------------------------------------------------------------------------
// Masters

void Generator::makeDemoMasters() {
    // Copies each catalogue product as it stands; the demo product set is exactly the catalogue.
    for (std::size_t i = 0; i < cat::kProductCount; ++i) {
        const cat::Product& p = cat::kProducts[i];
        m_products.append({QString::fromUtf8(p.code), QString::fromUtf8(p.category),
                           QString::fromUtf8(p.mnemonic), QString::fromUtf8(p.name),
                           QString::fromUtf8(p.unit), QString::fromUtf8(p.spec), p.price,
                           p.salePrice, p.highest, p.lowest, p.lot});
    }
    // Builds parties with zero balances and no open documents from a catalogue partner list.
    auto parties = [](const cat::Partner* list, std::size_t n) {
        QVector<Party> out;
        for (std::size_t i = 0; i < n; ++i)
            out.append({QString::fromUtf8(list[i].code),
                        QString::fromUtf8(list[i].name),
                        QString::fromUtf8(list[i].phone),
                        QString::fromUtf8(list[i].address),
                        QString::fromUtf8(list[i].category),
                        0,
                        0,
                        {}});
        return out;
    };
    m_suppliers = parties(cat::kSuppliers, cat::kSupplierCount);
    m_customers = parties(cat::kCustomers, cat::kCustomerCount);
    // The demo uses only the first three catalogue warehouses; purchaseWarehouse and
    // salesWarehouse return indexes 0 to 2 to match.
    for (int i = 0; i < 3; ++i) {
        m_warehouseIds.append(QString::fromUtf8(cat::kWarehouses[i].code));
        m_warehouseNames.append(QString::fromUtf8(cat::kWarehouses[i].name));
    }
    for (std::size_t i = 0; i < cat::kSalesmanCount; ++i) {
        const cat::Salesman& s = cat::kSalesmen[i];
        m_salesmen.append({QString::fromUtf8(s.code), QString::fromUtf8(s.name),
                           QString::fromUtf8(s.category), QString::fromUtf8(s.phone), s.buyer});
    }
}

void Generator::makeLargeMasters() {
    // A separate generator so building masters draws nothing from m_rnd; the card stream therefore
    // depends on the seed alone.
    Random rnd(m_options.seed ^ 0x6C62272E07BB0142ull);
    for (int i = 0; i < kLargeProducts; ++i) {
        // Cycles over the catalogue products; variant counts the passes, so with 50 catalogue
        // products index 53 is base 3, variant 2, and its code is the base code plus "002".
        const cat::Product& base = cat::kProducts[std::size_t(i) % cat::kProductCount];
        const int variant = i / int(cat::kProductCount) + 1;
        // Each variant's price is the base price scaled by [0.85, 1.25) and rounded, and its sale
        // price keeps the base ratio: base 10 and 15 with factor 1.1 give 11 and 16.5.
        const double f = rnd.factor(0.85, 1.25);
        const double price = cents(base.price * f);
        m_products.append({QString::fromUtf8(base.code) +
                               QStringLiteral("%1").arg(variant, 3, 10, QLatin1Char('0')),
                           QString::fromUtf8(base.category), QString::fromUtf8(base.mnemonic),
                           QStringLiteral("%1 %2号").arg(QString::fromUtf8(base.name)).arg(variant),
                           QString::fromUtf8(base.unit), QString::fromUtf8(base.spec), price,
                           cents(price * base.salePrice / base.price), base.highest, base.lowest,
                           base.lot});
    }
    // Draws a street and a house number from rnd at each call, so the order of phone and address
    // calls below fixes the values.
    auto address = [&](int city) {
        return QStringLiteral("%1市%2%3号")
            .arg(QString::fromUtf8(cat::kCities[city]),
                 QString::fromUtf8(cat::kStreets[rnd.below(int(cat::kStreetCount))]))
            .arg(rnd.between(1, 999));
    };
    auto phone = [&] { return QStringLiteral("0571-8%1").arg(rnd.between(1000000, 9999999)); };
    // Supplier categories rotate with the index: G001 gets the first code, G002 the second, G004
    // the first again.
    const char* const supplierTypes[] = {"01", "0201", "0202"};
    for (int i = 0; i < kLargeSuppliers; ++i) {
        // Cities cycle with the index; the trade name index also moves by the pass number i /
        // kCityCount, so a city's second supplier gets another name.
        const int city = i % int(cat::kCityCount);
        m_suppliers.append(
            {QStringLiteral("G%1").arg(i + 1, 3, 10, QLatin1Char('0')),
             QString::fromUtf8(cat::kCities[city]) +
                 QString::fromUtf8(
                     cat::kTradeNames[(i / int(cat::kCityCount) + i) % int(cat::kTradeNameCount)]) +
                 QString::fromUtf8(cat::kSupplierKinds[std::size_t(i) % cat::kSupplierKindCount]),
             phone(),
             address(city),
             QString::fromLatin1(supplierTypes[i % 3]),
             0,
             0,
             {}});
    }
    // Customer categories rotate over five codes; in demo mode salesOutbound reads the category
    // prefix to decide payment at the counter.
    const char* const customerTypes[] = {"0101", "0102", "0103", "0201", "0202"};
    for (int i = 0; i < kLargeCustomers; ++i) {
        const int city = i % int(cat::kCityCount);
        m_customers.append(
            {QStringLiteral("K%1").arg(i + 1, 4, 10, QLatin1Char('0')),
             QString::fromUtf8(cat::kCities[city]) +
                 QString::fromUtf8(cat::kTradeNames[(i / int(cat::kCityCount) + 3 * i) %
                                                    int(cat::kTradeNameCount)]) +
                 QString::fromUtf8(cat::kCustomerKinds[std::size_t(i) % cat::kCustomerKindCount]),
             phone(),
             address(city),
             QString::fromLatin1(customerTypes[i % 5]),
             0,
             0,
             {}});
    }
    for (int i = 0; i < kLargeWarehouses; ++i) {
        m_warehouseIds.append(QString::fromUtf8(cat::kWarehouses[i].code));
        m_warehouseNames.append(QString::fromUtf8(cat::kWarehouses[i].name));
    }
    // The first two salesmen are buyers of category 01 and the rest sellers; buyer() and seller()
    // need at least one of each.
    for (int i = 0; i < kLargeSalesmen; ++i)
        m_salesmen.append(
            {QStringLiteral("Y%1").arg(i + 1, 2, 10, QLatin1Char('0')),
             QString::fromUtf8(cat::kSurnames[std::size_t(i) % cat::kSurnameCount]) +
                 QString::fromUtf8(cat::kGivenNames[std::size_t(i * 3) % cat::kGivenNameCount]),
             i < 2 ? QStringLiteral("01") : QStringLiteral("0202"),
             QStringLiteral("1380571%1").arg(i + 1, 4, 10, QLatin1Char('0')), i < 2});
}

// Inserts the four category trees, products, warehouses and salesmen; parties are written later by
// finish, once their balances are known.
void Generator::writeMasters() {
    // One prepared insert per category table, reused for each row of that table.
    auto categories = [&](const char* table, const cat::Category* list, std::size_t n) {
        QSqlQuery q = store::prepare(m_db, QStringLiteral("INSERT INTO %1 (SPLID, SPLM, JB) "
                                                          "VALUES (?, ?, ?)")
                                               .arg(store::quoteIdent(QLatin1String(table))));
        for (std::size_t i = 0; i < n; ++i) {
            q.bindValue(0, QString::fromUtf8(list[i].code));
            q.bindValue(1, QString::fromUtf8(list[i].name));
            q.bindValue(2, list[i].level);
            store::execPrepared(q);
        }
    };
    categories("Splei", cat::kProductCategories, cat::kProductCategoryCount);
    categories("gyslei", cat::kSupplierCategories, cat::kSupplierCategoryCount);
    categories("khLei", cat::kCustomerCategories, cat::kCustomerCategoryCount);
    categories("ywylei", cat::kSalesmanCategories, cat::kSalesmanCategoryCount);

    QSqlQuery product = store::prepare(
        m_db, QStringLiteral("INSERT INTO ShangPin (SpID, SPLID, ZJM, SPM, JLDW, JG, XSJG, GKC, "
                             "DKC, OTHER1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const Product& p : m_products) {
        // The order of values must follow the column list of the insert above.
        const QVariantList values{p.id,    p.category,  p.mnemonic, p.name,   p.unit,
                                  p.price, p.salePrice, p.highest,  p.lowest, p.spec};
        for (int i = 0; i < values.size(); ++i)
            product.bindValue(i, values[i]);
        store::execPrepared(product);
    }

    QSqlQuery warehouse =
        store::prepare(m_db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES (?, ?)"));
    for (int i = 0; i < m_warehouseIds.size(); ++i) {
        warehouse.bindValue(0, m_warehouseIds[i]);
        warehouse.bindValue(1, m_warehouseNames[i]);
        store::execPrepared(warehouse);
    }

    QSqlQuery salesman = store::prepare(
        m_db, QStringLiteral("INSERT INTO YEWUYUAN (ywyiD, ywyM, type, phone, address) "
                             "VALUES (?, ?, ?, ?, ?)"));
    for (const Salesman& s : m_salesmen) {
        salesman.bindValue(0, s.id);
        salesman.bindValue(1, s.name);
        salesman.bindValue(2, s.type);
        salesman.bindValue(3, s.phone);
        // Every salesman is given the company's address.
        salesman.bindValue(4, QString::fromUtf8(cat::kCompany.address));
        store::execPrepared(salesman);
    }
}

// The UPDATE on GSXX has no WHERE, so it writes every row; the template is expected to hold the
// company row.
void Generator::writeCompanyUsersAndPeriods() {
    const cat::Company& c = cat::kCompany;
    store::exec(
        m_db,
        QStringLiteral("UPDATE GSXX SET GSJC=?, GSQC=?, PHONE=?, FAX=?, ADDRESS=?, EMAIL=?, "
                       "YZBM=?, year=?, qy=1"),
        {QString::fromUtf8(c.shortName), QString::fromUtf8(c.fullName), QString::fromUtf8(c.phone),
         QString::fromUtf8(c.fax), QString::fromUtf8(c.address), QString::fromUtf8(c.email),
         QString::fromUtf8(c.postcode), QString::number(m_date.year())});

    // The twelve months of the year; the months before the current one have been closed.
    QSqlQuery period =
        store::prepare(m_db, QStringLiteral("UPDATE KJQJ SET QSRQ=?, JSRQ=?, JZ=? WHERE QJ=?"));
    // Period qj runs from its first to its last day; periods before the current month are marked
    // closed, matching the closing advanceTo and finish perform. A date in May closes periods 1 to
    // 4.
    for (int qj = 1; qj <= kPeriods; ++qj) {
        const QDate first(m_date.year(), qj, 1);
        period.bindValue(0, first.toString(Qt::ISODate));
        period.bindValue(1, QDate(m_date.year(), qj, first.daysInMonth()).toString(Qt::ISODate));
        period.bindValue(2, qj < m_current ? 1 : 0);
        period.bindValue(3, qj);
        store::execPrepared(period);
    }

    // Fixed user columns followed by one column per right code, all inserted in a single row.
    QStringList columns{QStringLiteral("USERID"), QStringLiteral("USERM"),
                        QStringLiteral("TYPE"),   QStringLiteral("PASSWORD"),
                        QStringLiteral("dl"),     QStringLiteral("flag")};
    QVariantList values{QString::fromUtf8(kDemoUser.userId),
                        QString::fromUtf8(kDemoUser.userName),
                        QString::fromUtf8(kDemoUser.type),
                        store::hashPassword(QString::fromUtf8(kDemoUser.password)),
                        0,
                        0};
    const QStringList withdrawn = demoUserWithdrawnRights();
    // Each right code becomes a quoted column with 1, or 0 when the clerk is denied it.
    for (const QString& code : store::rightCodes()) {
        columns << store::quoteIdent(code);
        values << (withdrawn.contains(code) ? 0 : 1);
    }
    store::exec(m_db,
                QStringLiteral("INSERT INTO Useright (%1) VALUES (%2)")
                    .arg(columns.join(QLatin1Char(',')),
                         QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                values);
}

// ---------------------------------------------------------------------------------------
// The business year

QVector<QDate> Generator::businessDays() const {
    // Monday to Saturday from New Year's Day to the given date, and the date itself: there
    // is always business on the day the account set is made for.
    QVector<QDate> days;
    // Sundays are skipped except the given date, so the list is never empty.
    for (QDate d(m_date.year(), 1, 1); d <= m_date; d = d.addDays(1))
        if (d.dayOfWeek() != Qt::Sunday || d == m_date)
            days.append(d);
    return days;
}

// Builds the demo's card sequence from repeated shuffled decks and spreads it over the business
// days.
QVector<Card> Generator::demoCards(const QVector<QDate>& days) {
    // A deck of forty cards is one stretch of business; each deck voids one document, of a
    // kind that changes from deck to deck.
    const struct {
        Kind kind;
        int count;
        int minLines, maxLines;
    } deck[] = {{Kind::PurchaseOrder, 3, 1, 4}, {Kind::PurchaseInbound, 8, 1, 5},
                {Kind::SalesOrder, 3, 1, 4},    {Kind::SalesOutbound, 14, 1, 4},
                {Kind::OtherInbound, 2, 1, 3},  {Kind::OtherOutbound, 2, 1, 3},
                {Kind::Transfer, 1, 1, 4},      {Kind::Payment, 3, 1, 2},
                {Kind::Receipt, 4, 1, 2}};
    const Kind voidKinds[] = {Kind::SalesOutbound, Kind::PurchaseInbound, Kind::Receipt,
                              Kind::OtherOutbound, Kind::SalesOrder,      Kind::PurchaseOrder,
                              Kind::Transfer,      Kind::Payment,         Kind::OtherInbound};
    // At least 80 cards, else 1.25 per business day: 250 days give lround(312.5) = 313 cards.
    const int total = std::max(80, int(std::lround(days.size() * 1.25)));
    QVector<Card> cards;
    // Each deck holds 40 cards of the listed kinds, each with its own random line count, shuffled
    // as a whole.
    for (int d = 0; cards.size() < total; ++d) {
        QVector<Card> hand;
        for (const auto& k : deck)
            for (int i = 0; i < k.count; ++i)
                hand.append({k.kind, {}, m_rnd.between(k.minLines, k.maxLines), false});
        m_rnd.shuffle(hand);
        // Deck d voids the first card of kind d modulo 9, so nine consecutive decks void one
        // document of each kind.
        const Kind v = voidKinds[d % int(sizeof voidKinds / sizeof voidKinds[0])];
        for (Card& c : hand)
            if (c.kind == v) {
                c.voided = true;
                break;
            }
        cards += hand;
    }
    // The last deck is cut off at total, so its void may be lost.
    cards.resize(total);
    for (int i = 0; i < total; ++i)
        cards[i].day = days[int(qint64(i) * days.size() / total)];
    return cards;
}

// Builds the benchmark card sequence: exactly documents business cards holding exactly lines
// lines, plus one voucher after every tenth card.
QVector<Card> Generator::largeCards(const QVector<QDate>& days) {
    const struct {
        Kind kind;
        int count;
    } deck[] = {{Kind::PurchaseOrder, 8},  {Kind::PurchaseInbound, 24}, {Kind::SalesOrder, 8},
                {Kind::SalesOutbound, 44}, {Kind::OtherInbound, 5},     {Kind::OtherOutbound, 5},
                {Kind::Transfer, 2}};
    // checkOptions guarantees lines >= documents, so each card gets at least one line.
    const int n = m_options.documents;
    const qint64 m = m_options.lines;
    QVector<Card> cards;
    cards.reserve(n + n / 10 + 1);
    QVector<Kind> hand;
    int vouchers = 0;
    for (int i = 0; i < n; ++i) {
        if (hand.isEmpty()) {
            // A 96-card deck refilled whenever empty, so kinds keep fixed proportions over the
            // year.
            for (const auto& k : deck)
                for (int j = 0; j < k.count; ++j)
                    hand.append(k.kind);
            m_rnd.shuffle(hand);
        }
        const QDate day = days[int(qint64(i) * days.size() / n)];
        // Lines spread as evenly as possible: exactly m in total.
        const int lines = int((qint64(i) + 1) * m / n - qint64(i) * m / n);
        // About one card in a hundred is voided.
        cards.append({hand.takeLast(), day, lines, m_rnd.percent(1)});
        if ((i + 1) % 10 == 0)
            cards.append({(vouchers++ % 2) ? Kind::Receipt : Kind::Payment, day, 1, false});
    }
    return cards;
}

// Writes opening stock documents for each warehouse and posts them to stock and to period 1's
// opening columns.
void Generator::openingStock() {
    // Entered in the opening-stock window before the account set was enabled, dated New
    // Year's Day: each line raises current stock, and enabling writes the non-void lines
    // into period 1's opening quantity and value.
    const QDate day(m_date.year(), 1, 1);
    // Lines per opening document; a large warehouse with 450 lines gets documents of 200, 200 and
    // 50.
    const int maxLines = m_large ? 200 : 60;
    for (int w = 0; w < m_warehouseIds.size(); ++w) {
        QVector<Line> lines;
        // Percentage of products stocked in each warehouse: all in large mode, 80, 45 and 25 in
        // the demo's three warehouses.
        const int share = m_large ? 100 : (w == 0 ? 80 : (w == 1 ? 45 : 25));
        for (int p = 0; p < m_productCount; ++p)
            if (m_rnd.percent(share)) {
                const Product& product = m_products[p];
                const int lot = product.lot;
                // Opening quantity is a multiple of the product's lot: 2 to 6 lots in large mode,
                // 1 to 3 in the demo.
                const double sl = m_large ? lot * m_rnd.between(2, 6) : lot * m_rnd.between(1, 3);
                lines.append(makeLine(p, sl, product.price));
            }
        for (int first = 0; first < lines.size(); first += maxLines) {
            const QVector<Line> part = lines.mid(first, maxLines);
            Header h;
            h.number = nextNumber("qcjc", m_qcjc);
            h.lx = 3;
            h.date = day;
            h.period = 1;
            h.warehouse = w;
            h.salesman = m_salesmen[buyer()].id;
            h.maker = QLatin1String(kSystemUser);
            h.memo = QStringLiteral("期初库存");
            totals(h, part);
            // Opening lines go straight into period 1's opening columns instead of the receipt
            // columns postLedger would use.
            for (const Line& l : part) {
                postStock(w, l.product, l.sl);
                LedgerRow& row = m_ledger[1][size_t(w * m_productCount + l.product)];
                row.exists = true;
                row.v[Qcsl] += l.sl;
                row.v[Qcje] += l.je;
            }
            writeDocument(Inbound, h, part);
            ++m_summary.openingDocuments;
            m_summary.openingLines += part.size();
        }
    }
}

// Each period is closed once, in order, before the first card of a later month is posted; period
// 12 is never closed.
void Generator::advanceTo(const QDate& day) {
    // Month-end closing of every month that ended before `day`.
    while (m_period < day.month() && m_period < kPeriods) {
        closePeriod(m_period);
        ++m_period;
    }
}

// Example: opening 10 for 50, received 20 for 130, sold 12: inflow 30, qmsl 18, qmje 180 / 30 × 18
// = 108.
void Generator::closePeriod(int n) {
    // Carries each pair's closing quantity, valued at the average cost of the opening and
    // the period's receipts, into the next period's opening; a pair with nothing received
    // or nothing left is not carried. The arithmetic follows the closing statement term by
    // term so that the doubles come out the same.
    std::vector<LedgerRow>& next = m_ledger[n + 1];
    // The next period has had no postings yet, since postLedger writes only m_period, so clearing
    // it loses nothing.
    std::fill(next.begin(), next.end(), LedgerRow{});
    const std::vector<LedgerRow>& rows = m_ledger[n];
    for (size_t i = 0; i < rows.size(); ++i) {
        const LedgerRow& r = rows[i];
        if (!r.exists)
            continue;
        const double* v = r.v;
        const double inflow = v[Qcsl] + v[Rksl] + v[Qtrksl];
        // Nothing received means no average cost, and the pair is dropped.
        if (inflow == 0)
            continue;
        const double qmsl = v[Qcsl] + v[Rksl] + v[Qtrksl] - v[Xssl] - v[Qtcksl];
        const double qmje = (v[Qcje] + v[Rkje] + v[Qtrkje]) / inflow * qmsl;
        if (qmsl == 0)
            continue;
        next[i].exists = true;
        next[i].v[Qcsl] = qmsl;
        next[i].v[Qcje] = qmje;
    }
}

// Closes any finished months first, so the card's document posts into the period of its day.
void Generator::process(const Card& card) {
    advanceTo(card.day);
    switch (card.kind) {
    case Kind::PurchaseOrder:
        purchaseOrder(card);
        break;
    case Kind::SalesOrder:
        salesOrder(card);
        break;
    case Kind::PurchaseInbound:
        purchaseInbound(card);
        break;
    // A card that cannot be filled becomes a purchase inbound of the same card, so the card still
    // yields a document.
    case Kind::SalesOutbound:
        // With nothing in stock anywhere the goods must be bought first.
        if (!salesOutbound(card))
            purchaseInbound(card);
        break;
    case Kind::OtherInbound:
        otherInbound(card);
        break;
    case Kind::OtherOutbound:
        if (!otherOutbound(card))
            otherInbound(card);
        break;
    case Kind::Transfer:
        if (!transfer(card))
            purchaseInbound(card);
        break;
    case Kind::Payment:
        voucher(card, true);
        break;
    case Kind::Receipt:
        voucher(card, false);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Choices

int Generator::purchaseWarehouse() {
    // Demo purchases go to the three warehouses 60, 25 and 15 per cent of the time; large mode
    // picks uniformly.
    if (m_large)
        return m_rnd.below(int(m_warehouseIds.size()));
    const int r = m_rnd.below(100);
    return r < 60 ? 0 : (r < 85 ? 1 : 2);
}

int Generator::salesWarehouse() {
    if (m_large)
        return m_rnd.below(int(m_warehouseIds.size()));
    // Demo sales come from the three warehouses 40, 45 and 15 per cent of the time.
    const int r = m_rnd.below(100);
    return r < 40 ? 0 : (r < 85 ? 1 : 2);
}

// Rebuilds the buyer list at each call and picks one uniformly.
int Generator::buyer() {
    QVector<int> buyers;
    for (int i = 0; i < m_salesmen.size(); ++i)
        if (m_salesmen[i].buyer)
            buyers.append(i);
    return m_rnd.pick(buyers);
}

int Generator::seller() {
    QVector<int> sellers;
    for (int i = 0; i < m_salesmen.size(); ++i)
        if (!m_salesmen[i].buyer)
            sellers.append(i);
    return m_rnd.pick(sellers);
}

// 30 per cent of sales documents and receipts are made by the demo clerk, the rest by the system
// user.
QString Generator::salesMaker() {
    return QString::fromUtf8(m_rnd.percent(30) ? kDemoUser.userId : kSystemUser);
}

// Linear search; documents have few lines except large cards, where it runs for each new line.
bool contains(const QVector<Line>& lines, int product) {
    return std::any_of(lines.begin(), lines.end(),
                       [product](const Line& l) { return l.product == product; });
}

// Redraws up to twelve times to avoid a product already in chosen; after that a repeat is
// accepted.
int Generator::pickProduct(const QVector<Line>& chosen) {
    int p = m_rnd.below(m_productCount);
    for (int tries = 0; tries < 12 && contains(chosen, p); ++tries)
        p = m_rnd.below(m_productCount);
    return p;
}

// Keeps the draw with the lowest stock measured in lots: 20 units with lot 10 (2 lots) loses to 5
// units with lot 10 (0.5 lots).
int Generator::pickRestockProduct(int warehouse, const QVector<Line>& chosen) {
    // The demo's buyers restock what runs low: the lowest stock (against the usual lot) of
    // three candidates.
    int best = pickProduct(chosen);
    if (m_large)
        return best;
    for (int i = 0; i < 2; ++i) {
        const int p = pickProduct(chosen);
        if (contains(chosen, p))
            continue;
        if (stockOf(warehouse, p) / m_products[p].lot <
            stockOf(warehouse, best) / m_products[best].lot)
            best = p;
    }
    return best;
}

// Thirty random tries first; then a scan from a random start, pass 0 avoiding products already
// chosen and pass 1 accepting them.
int Generator::pickStocked(int warehouse, const QVector<Line>& chosen) {
    for (int tries = 0; tries < 30; ++tries) {
        const int p = m_rnd.below(m_productCount);
        if (stockOf(warehouse, p) >= 1 && !contains(chosen, p))
            return p;
    }
    const int start = m_rnd.below(m_productCount);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < m_productCount; ++i) {
            const int p = (start + i) % m_productCount;
            if (stockOf(warehouse, p) >= 1 && (pass == 1 || !contains(chosen, p)))
                return p;
        }
    // The callers chose a warehouse holding at least one unit for every line still to come.
    throw std::logic_error("demogen: no stock left in warehouse " +
                           m_warehouseIds[warehouse].toStdString());
}

// Tries preferred first and then each following warehouse cyclically, skipping except; -1 when
// none holds units.
int Generator::warehouseWithUnits(int preferred, int units, int except) {
    // Every outbound line takes at least one unit, so a warehouse holding at least as many
    // units as the document has lines can always fill it.
    const int count = int(m_warehouseIds.size());
    for (int i = 0; i < count; ++i) {
        const int w = (preferred + i) % count;
        if (w != except && m_units[size_t(w)] >= units)
            return w;
    }
    return -1;
}

// 80 per cent of lines use the list price; the rest vary by up to 5 per cent either way, rounded.
double Generator::purchasePrice(const Product& p) {
    if (m_rnd.percent(80))
        return p.price;
    return cents(p.price * m_rnd.factor(0.95, 1.05));
}

double Generator::salePrice(const Product& p) {
    if (m_rnd.percent(75))
        return p.salePrice;
    // Discounts of 2 to 10 per cent rounded to one decimal: 12.5 × 0.93 = 11.625 becomes 11.6.
    return std::round(p.salePrice * m_rnd.factor(0.9, 0.98) * 10.0) / 10.0;
}

// ---------------------------------------------------------------------------------------
// Postings

void Generator::postStock(int w, int p, double delta) {
    const size_t i = size_t(w * m_productCount + p);
    const double before = m_stock[i];
    m_stock[i] += delta;
    m_stockRow[i] = 1;
    m_units[size_t(w)] += std::max(0.0, m_stock[i]) - std::max(0.0, before);
}

// Posts into the period being worked in; quantity goes to column and amount to column + 1.
void Generator::postLedger(int w, int p, int column, double sl, double je) {
    LedgerRow& row = m_ledger[m_period][size_t(w * m_productCount + p)];
    row.exists = true;
    row.v[column] += sl;
    row.v[column + 1] += je;
}

// Save (sign +1) or void (sign -1) of a one-warehouse stock document: stock in `direction`
// (+1 inbound, -1 outbound) and the ledger columns of the kind, in the current period.
void Generator::postDocument(const Header& h, const QVector<Line>& lines, int direction, int column,
                             double sign) {
    for (const Line& l : lines) {
        postStock(h.warehouse, l.product, sign * direction * l.sl);
        postLedger(h.warehouse, l.product, column, sign * l.sl, sign * l.je);
    }
}

// Starts at 100000 and counts up per kind; otherInbound, otherOutbound and transfer all draw from
// it, so their numbers interleave.
QString Generator::nextOtherNumber(bool inbound) {
    // Other inbound and outbound documents, entered by hand or written by a transfer, share
    // one numbering per kind: the highest number plus one, the first being 100000.
    int& last = inbound ? m_lastQtrk : m_lastQtck;
    last = last < 0 ? 100000 : last + 1;
    return (inbound ? QStringLiteral("qtrk") : QStringLiteral("qtck")) + QString::number(last);
}

// ---------------------------------------------------------------------------------------
// Documents

void Generator::purchaseOrder(const Card& card) {
    Order order;
    order.partner = m_rnd.below(int(m_suppliers.size()));
    order.warehouse = purchaseWarehouse();
    order.salesman = buyer();
    for (int i = 0; i < card.lines; ++i) {
        const int p = pickRestockProduct(order.warehouse, order.lines);
        const Product& product = m_products[p];
        // Quantities are one to three lots at a purchase price that may vary.
        order.lines.append(makeLine(p, product.lot * m_rnd.between(1, 3), purchasePrice(product)));
    }
    order.number = nextNumber("cgyd", m_cgyd);
    const QString memo =
        m_large ? QString() : memoOf(m_rnd, {"", "季度备货", "电话订货", "按合同供货"});
    writeOrder(card, order, PurchaseOrders, m_suppliers[order.partner].id,
               QLatin1String(kSystemUser), memo, m_openPurchaseOrders);
}

// Creates a sales order for a random customer; its lines are not checked against stock, which
// salesOutbound does when taking it over.
void Generator::salesOrder(const Card& card) {
    Order order;
    order.partner = m_rnd.below(int(m_customers.size()));
    order.warehouse = salesWarehouse();
    order.salesman = seller();
    for (int i = 0; i < card.lines; ++i) {
        const int p = pickProduct(order.lines);
        const Product& product = m_products[p];
        order.lines.append(
            makeLine(p, m_rnd.between(1, std::max(1, product.lot / 4)), salePrice(product)));
    }
    order.number = nextNumber("xsyd", m_xsyd);
    const QString maker = salesMaker();
    const QString memo =
        m_large ? QString() : memoOf(m_rnd, {"", "电话订货", "开学备货", "月底前送货"});
    writeOrder(card, order, SalesOrders, m_customers[order.partner].id, maker, memo,
               m_openSalesOrders);
}

// Writes an order's header and lines. An order that is not voided stays open until an
// inbound or outbound document takes it over.
void Generator::writeOrder(const Card& card, const Order& order, Family family,
                           const QString& partner, const QString& maker, const QString& memo,
                           std::deque<Order>& open) {
    // Orders post nothing to stock or ledger; only documents that take them over do.
    Header h;
    h.number = order.number;
    h.date = card.day;
    h.period = m_period;
    h.warehouse = order.warehouse;
    h.partner = partner;
    h.salesman = m_salesmen[order.salesman].id;
    h.maker = maker;
    h.memo = memo;
    totals(h, order.lines);
    if (card.voided) {
        h.zt = 4;
        ++m_summary.voided;
    }
    writeDocument(family, h, order.lines);
    countBusiness(order.lines);
    if (!card.voided)
        open.push_back(order);
}

// Writes a purchase inbound, taking over the oldest open order or entering restock lines, posts
// it, and settles or queues it against the supplier.
bool Generator::purchaseInbound(const Card& card) {
    Header h;
    QVector<Line> lines;
    QString takenOver;
    int supplier = 0;
    // Half of the purchases deliver the oldest open order (the order's lines as they are).
    if (!card.voided && !m_openPurchaseOrders.empty() &&
        m_openPurchaseOrders.front().lines.size() == card.lines && m_rnd.percent(50)) {
        // Copied before pop_front, since a reference into the deque would not survive the pop.
        const Order order = m_openPurchaseOrders.front();
        m_openPurchaseOrders.pop_front();
        takenOver = order.number;
        h.warehouse = order.warehouse;
        supplier = order.partner;
        h.salesman = m_salesmen[order.salesman].id;
        lines = order.lines;
    } else {
        h.warehouse = purchaseWarehouse();
        supplier = m_rnd.below(int(m_suppliers.size()));
        h.salesman = m_salesmen[buyer()].id;
        for (int i = 0; i < card.lines; ++i) {
            const int p = pickRestockProduct(h.warehouse, lines);
            const Product& product = m_products[p];
            lines.append(makeLine(p, product.lot * m_rnd.between(1, 3), purchasePrice(product)));
        }
        h.memo = m_large ? QString() : memoOf(m_rnd, {"", "", "月度补货", "供应商送货上门"});
    }
    Party& party = m_suppliers[supplier];
    h.partner = party.id;
    h.number = nextNumber("cgrk", m_cgrk);
    h.date = card.day;
    h.period = m_period;
    h.maker = QLatin1String(kSystemUser);
    totals(h, lines);

    // Save: stock and ledger up, the supplier is owed the total.
    postDocument(h, lines, +1, Rksl, +1);
    party.unsettled += h.totalJE;
    if (card.voided) {
        postDocument(h, lines, +1, Rksl, -1);
        party.unsettled -= h.totalJE;
        h.zt = 4;
        ++m_summary.voided;
    } else if (!m_large && !frame::money::less(party.prepaid, h.totalJE) && m_rnd.percent(25)) {
        // Settled at once from the document window against money paid in advance.
        party.unsettled -= h.totalJE;
        party.prepaid -= h.totalJE;
        h.zt = 1;
        h.sfjs = 1;
        ++m_summary.settled;
    } else {
        // Queued for settle(), oldest first.
        party.open.push_back({h.number, h.totalJE});
    }
    writeDocument(Inbound, h, lines);
    countBusiness(lines);
    // The taken-over order's header is marked with ZT 3 once the inbound is written.
    if (!takenOver.isEmpty()) {
        m_takeOverUpdate[0].bindValue(0, takenOver);
        store::execPrepared(m_takeOverUpdate[0]);
    }
    return true;
}

// Writes a sales outbound from an open order the warehouse can fill or from lines picked from
// stock; returns false when no warehouse has enough units for the card.
bool Generator::salesOutbound(const Card& card) {
    Header h;
    QVector<Line> lines;
    QString takenOver;
    int customer = 0;
    // Half of the sales deliver the oldest open order when the warehouse can fill it.
    if (!card.voided && !m_openSalesOrders.empty() &&
        m_openSalesOrders.front().lines.size() == card.lines && m_rnd.percent(50)) {
        const Order& order = m_openSalesOrders.front();
        bool fits = true;
        // Sums each product over all the order's lines, since pickProduct may repeat a product;
        // the stock must cover the total.
        for (int i = 0; i < order.lines.size() && fits; ++i) {
            double needed = 0;
            for (const Line& l : order.lines)
                if (l.product == order.lines[i].product)
                    needed += l.sl;
            fits = stockOf(order.warehouse, order.lines[i].product) >= needed;
        }
        if (fits) {
            takenOver = order.number;
            h.warehouse = order.warehouse;
            customer = order.partner;
            h.salesman = m_salesmen[order.salesman].id;
            lines = order.lines;
            m_openSalesOrders.pop_front();
        }
    }
    if (takenOver.isEmpty()) {
        // A warehouse holding at least card.lines units, so each line can take one unit.
        h.warehouse = warehouseWithUnits(salesWarehouse(), card.lines);
        if (h.warehouse < 0)
            return false;
        customer = m_rnd.below(int(m_customers.size()));
        h.salesman = m_salesmen[seller()].id;
        for (int i = 0; i < card.lines; ++i) {
            // Never more than the warehouse holds: each line is taken out as it is entered.
            const int p = pickStocked(h.warehouse, lines);
            const Product& product = m_products[p];
            // One unit up to a quarter lot, but never more than the whole units left: lot 12 with
            // 2.0 in stock gives 1 or 2.
            const double sl = std::min<double>(m_rnd.between(1, std::max(2, product.lot / 4)),
                                               std::floor(stockOf(h.warehouse, p)));
            lines.append(makeLine(p, sl, salePrice(product)));
            // Deducted at once so later picks see the reduced stock; put back below so
            // postDocument posts the document once.
            postStock(h.warehouse, p, -sl);
        }
        for (const Line& l : lines) // taken back; the save below posts the whole document
            postStock(h.warehouse, l.product, l.sl);
        h.memo = m_large ? QString() : memoOf(m_rnd, {"", "", "送货上门", "客户自提"});
    }
    Party& party = m_customers[customer];
    h.partner = party.id;
    h.maker = salesMaker();
    // The maker's id follows the counter: counter 100000 and maker "003" give "xsck100000003".
    h.number = QStringLiteral("xsck") + QString::number(m_xsck++) + h.maker;
    h.date = card.day;
    h.period = m_period;
    totals(h, lines);

    postDocument(h, lines, -1, Xssl, +1);
    party.unsettled += h.totalJE;
    bool paidOnTheSpot = false;
    if (card.voided) {
        postDocument(h, lines, -1, Xssl, -1);
        party.unsettled -= h.totalJE;
        h.zt = 4;
        ++m_summary.voided;
    } else if (!m_large && !frame::money::less(party.prepaid, h.totalJE) && m_rnd.percent(25)) {
        party.unsettled -= h.totalJE;
        party.prepaid -= h.totalJE;
        h.zt = 1;
        h.sfjs = 1;
        ++m_summary.settled;
    } else {
        party.open.push_back({h.number, h.totalJE});
        // Shop and private customers often pay at the counter: a receipt of the document's
        // total, made through the document's receipt link, then settled.
        if (!m_large && party.type.startsWith(QLatin1String("03")))
            paidOnTheSpot = m_rnd.percent(60);
        else if (!m_large && party.type.startsWith(QLatin1String("02")))
            paidOnTheSpot = m_rnd.percent(40);
    }
    writeDocument(Outbound, h, lines);
    countBusiness(lines);
    if (!takenOver.isEmpty()) {
        m_takeOverUpdate[1].bindValue(0, takenOver);
        store::execPrepared(m_takeOverUpdate[1]);
    }
    // Called after the outbound header is written, so the receipt's settle() finds and updates
    // that row.
    if (paidOnTheSpot)
        voucher(card, false, customer, h.totalJE, h.number);
    return true;
}

// Enters receipts at purchase price in small quantities, 1 to lot / 5, with code 11; it cannot
// fail, so it returns true.
bool Generator::otherInbound(const Card& card) {
    Header h;
    QVector<Line> lines;
    h.warehouse = purchaseWarehouse();
    for (int i = 0; i < card.lines; ++i) {
        const int p = pickProduct(lines);
        const Product& product = m_products[p];
        lines.append(makeLine(p, m_rnd.between(1, std::max(1, product.lot / 5)), product.price));
    }
    h.number = nextOtherNumber(true);
    h.lx = 2;
    h.code = 11;
    h.date = card.day;
    h.period = m_period;
    h.salesman = m_salesmen[buyer()].id;
    h.maker = QLatin1String(kSystemUser);
    h.memo = m_large ? QString() : memoOf(m_rnd, {"盘盈", "供应商赠品", "样品退回"});
    totals(h, lines);
    // Other inbounds post to the other-receipt columns, which closePeriod counts as inflow.
    postDocument(h, lines, +1, Qtrksl, +1);
    if (card.voided) {
        postDocument(h, lines, +1, Qtrksl, -1);
        h.zt = 4;
        ++m_summary.voided;
    }
    writeDocument(Inbound, h, lines);
    countBusiness(lines);
    return true;
}

// Gives stock away at purchase price; returns false when no warehouse has enough units, and
// process then enters an other inbound instead.
bool Generator::otherOutbound(const Card& card) {
    Header h;
    QVector<Line> lines;
    h.warehouse = warehouseWithUnits(purchaseWarehouse(), card.lines);
    if (h.warehouse < 0)
        return false;
    for (int i = 0; i < card.lines; ++i) {
        const int p = pickStocked(h.warehouse, lines);
        const Product& product = m_products[p];
        // One unit up to a sixth of a lot, capped at the whole units left.
        const double sl = std::min<double>(m_rnd.between(1, std::max(1, product.lot / 6)),
                                           std::floor(stockOf(h.warehouse, p)));
        lines.append(makeLine(p, sl, product.price));
        postStock(h.warehouse, p, -sl);
    }
    for (const Line& l : lines)
        postStock(h.warehouse, l.product, l.sl);
    h.number = nextOtherNumber(false);
    h.lx = 2;
    h.code = 11;
    h.date = card.day;
    h.period = m_period;
    h.salesman = m_salesmen[buyer()].id;
    h.maker = QLatin1String(kSystemUser);
    h.memo = m_large ? QString() : memoOf(m_rnd, {"办公领用", "报损", "样品赠送"});
    totals(h, lines);
    postDocument(h, lines, -1, Qtcksl, +1);
    if (card.voided) {
        postDocument(h, lines, -1, Qtcksl, -1);
        h.zt = 4;
        ++m_summary.voided;
    }
    writeDocument(Outbound, h, lines);
    countBusiness(lines);
    return true;
}

// Moves stock between two warehouses and writes the transfer plus its other inbound and other
// outbound; returns false when no warehouse can supply the lines.
bool Generator::transfer(const Card& card) {
    Header h;
    QVector<Line> lines;
    // The demo restocks the shop and the branch from the main warehouse.
    const int preferred = m_large ? m_rnd.below(int(m_warehouseIds.size())) : 0;
    h.source = warehouseWithUnits(preferred, card.lines);
    if (h.source < 0)
        return false;
    const int count = int(m_warehouseIds.size());
    // Adding 1 to count - 1 to the source, modulo count, gives a different warehouse: with three,
    // source 0 sends to 1 or 2.
    h.warehouse = (h.source + 1 + m_rnd.below(count - 1)) % count;
    for (int i = 0; i < card.lines; ++i) {
        const int p = pickStocked(h.source, lines);
        const Product& product = m_products[p];
        // One unit up to half a lot, capped at the whole units left in the source.
        const double sl = std::min<double>(m_rnd.between(1, std::max(1, product.lot / 2)),
                                           std::floor(stockOf(h.source, p)));
        lines.append(makeLine(p, sl, product.price));
        postStock(h.source, p, -sl);
    }
    for (const Line& l : lines)
        postStock(h.source, l.product, l.sl);
    h.number = nextNumber("zk", m_zk);
    h.lx = 2;
    h.date = card.day;
    h.period = m_period;
    h.salesman = m_salesmen[buyer()].id;
    h.maker = QLatin1String(kSystemUser);
    h.memo = m_large ? QString() : memoOf(m_rnd, {"门市补货", "分仓调货"});
    totals(h, lines);

    // Save: destination first, then the source; the ledger the other way round.
    auto post = [&](double sign) {
        for (const Line& l : lines) {
            postStock(h.warehouse, l.product, sign * l.sl);
            postStock(h.source, l.product, -sign * l.sl);
        }
        for (const Line& l : lines) {
            postLedger(h.source, l.product, Qtcksl, sign * l.sl, sign * l.je);
            postLedger(h.warehouse, l.product, Qtrksl, sign * l.sl, sign * l.je);
        }
    };
    post(+1);
    if (card.voided) {
        post(-1);
        h.zt = 4;
        ++m_summary.voided;
    }
    writeDocument(Transfers, h, lines);
    countBusiness(lines);
    ++m_summary.transfers;

    // The two generated documents, as the transfer's save writes them: an other inbound into
    // the destination and an other outbound from the source, naming the transfer in ZKID and
    // in their memo, lines numbered from 0. They post nothing themselves; voiding the
    // transfer voids them too.
    Header in;
    in.number = nextOtherNumber(true);
    in.lx = 2;
    in.code = 12;
    in.date = h.date;
    in.period = m_period;
    in.warehouse = h.warehouse;
    in.salesman = h.salesman;
    in.maker = h.maker;
    in.zt = h.zt;
    in.transfer = h.number;
    in.memo = QStringLiteral("调拔单 ") + h.number;
    in.totalSL = h.totalSL;
    in.totalJE = h.totalJE;
    writeHeader(Inbound, in);
    writeLines(Inbound, in, lines, 0);
    // The outbound copy differs only in number, code and warehouse.
    Header out = in;
    out.number = nextOtherNumber(false);
    out.code = 14;
    out.warehouse = h.source;
    writeHeader(Outbound, out);
    writeLines(Outbound, out, lines, 0);
    return true;
}

// Writes a payment to a supplier or receipt from a customer, adds it to the party's prepaid money
// and usually settles open documents against it.
void Generator::voucher(const Card& card, bool payment, int party, double amount,
                        const QString& settleNumber) {
    QVector<Party>& parties = payment ? m_suppliers : m_customers;
    // Four draws in total, keeping the largest unsettled balance.
    if (party < 0) {
        // Pay (or collect from) the partner with the most outstanding of a few.
        party = m_rnd.below(int(parties.size()));
        for (int i = 0; i < 3; ++i) {
            const int other = m_rnd.below(int(parties.size()));
            if (parties[other].unsettled > parties[party].unsettled)
                party = other;
        }
        const double owed = parties[party].unsettled - parties[party].prepaid;
        // Pays 60 to 110 per cent of the owed balance, rounded up to hundreds: 1234 owed with
        // factor 0.8 gives 1000. Small balances get an advance of 1000 to 5000 in steps of 500.
        amount = owed > 100 ? std::ceil(owed * m_rnd.factor(0.6, 1.1) / 100.0) * 100.0
                            : 500.0 * m_rnd.between(2, 10); // money in advance
    }
    Party& p = parties[party];
    const QString number = payment ? nextNumber("fkd", m_fkd) : nextNumber("skd", m_skd);
    const QString maker = payment ? QString::fromLatin1(kSystemUser) : salesMaker();
    const QString salesman = m_salesmen[payment ? buyer() : seller()].id;

    // One item, or the money split into two items.
    QVector<std::pair<QString, double>> items;
    // Counter receipts are never split; split amounts put 60 per cent, rounded to hundreds, first:
    // 1250 gives 800 and 450.
    if (card.lines >= 2 && amount >= 200 && settleNumber.isEmpty()) {
        const double first = std::round(amount * 0.6 / 100.0) * 100.0;
        items.append({QStringLiteral("商品款"), first});
        items.append(
            {payment ? QStringLiteral("预付货款") : QStringLiteral("预收货款"), amount - first});
    } else {
        items.append({QStringLiteral("商品款"), amount});
    }
    double total = 0;
    for (const auto& item : items)
        total += item.second;

    // The voucher's money becomes prepaid balance; settle() draws on it.
    p.prepaid += total;
    int zt = 0;
    if (card.voided) {
        p.prepaid -= total;
        zt = 4;
        ++m_summary.voided;
    }
    QSqlQuery& q = m_voucherInsert[payment ? 0 : 1];
    // Values follow the insert's columns FKDID, GYSID, RQ, SKYID, ZDYID, ZT, sfjs, BZ, MEMO,
    // totalJE; sfjs is written as 0.
    const QVariantList values{
        number,
        p.id,
        card.day.toString(Qt::ISODate),
        salesman,
        maker,
        zt,
        0,
        m_large ? QString() : memoOf(m_rnd, {"网银转账", "现金", "支票", "微信转账"}),
        settleNumber.isEmpty() ? (payment ? QStringLiteral("支付货款") : QStringLiteral("收到货款"))
                               : QStringLiteral("销售收款 ") + settleNumber,
        total};
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    store::execPrepared(q);
    QSqlQuery& lq = m_voucherLineInsert[payment ? 0 : 1];
    for (int i = 0; i < items.size(); ++i) {
        lq.bindValue(0, number);
        lq.bindValue(1, i + 1);
        lq.bindValue(2, items[i].first);
        lq.bindValue(3, items[i].second);
        store::execPrepared(lq);
    }
    ++m_summary.vouchers;
    // A voided voucher settles nothing, and its money has already been taken back out of prepaid.
    if (card.voided)
        return;
    // A counter receipt settles only its document; other vouchers settle the oldest open
    // documents, every time in large mode and 80 per cent of the time in the demo.
    if (!settleNumber.isEmpty())
        settle(payment, party, settleNumber);
    else if (m_large || m_rnd.percent(80))
        settle(payment, party, {});
}

// Skips documents larger than the remaining prepaid and continues, so later smaller ones may
// settle: prepaid 500 with open 600, 300, 150 settles 300 and 150 and leaves 50.
void Generator::settle(bool supplier, int party, const QString& only) {
    // The settlement window: the oldest open documents, as far as the prepaid money goes;
    // or one document settled from its own window.
    Party& p = (supplier ? m_suppliers : m_customers)[party];
    QSqlQuery& q = m_settleUpdate[supplier ? 0 : 1];
    for (auto it = p.open.begin(); it != p.open.end();) {
        if (frame::money::greater(it->total, p.prepaid) ||
            (!only.isEmpty() && it->number != only)) {
            ++it;
            continue;
        }
        p.unsettled -= it->total;
        p.prepaid -= it->total;
        q.bindValue(0, it->number);
        store::execPrepared(q);
        ++m_summary.settled;
        it = p.open.erase(it);
    }
}

// ---------------------------------------------------------------------------------------
// Writing

void Generator::prepareStatements() {
    // The column lists built here must match the binding order in writeHeader and writeLines
    // family by family.
    for (int f = 0; f < FamilyCount; ++f) {
        // SFJz exists only in stock document headers, and QTRKcode and ZKID only in inbound and
        // outbound ones.
        const bool stock = f == Inbound || f == Outbound || f == Transfers;
        QStringList columns{QStringLiteral("RKDID"), QStringLiteral("LX"), QStringLiteral("RQ"),
                            QStringLiteral("KJQJ"), QStringLiteral("CKID")};
        if (f == Transfers)
            columns << QStringLiteral("CCKID");
        columns << QStringLiteral("GYSID") << QStringLiteral("YWYID") << QStringLiteral("ZDRID")
                << QStringLiteral("ZT") << QStringLiteral("SFJS");
        if (stock)
            columns << QStringLiteral("SFJz");
        if (f == Inbound || f == Outbound)
            columns << QStringLiteral("QTRKcode") << QStringLiteral("ZKID");
        columns << QStringLiteral("MEMO") << QStringLiteral("totalSL") << QStringLiteral("totalJE");
        m_headerInsert[f] = store::prepare(
            m_db,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QLatin1String(kHeaderTables[f]), columns.join(QLatin1Char(',')),
                     QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));

        QStringList lineColumns{QStringLiteral("RKDID"), QStringLiteral("HID"),
                                QStringLiteral("SPID"), QStringLiteral("CKID")};
        if (f == Transfers)
            lineColumns << QStringLiteral("CCKID");
        lineColumns << QStringLiteral("SL") << QStringLiteral("JG") << QStringLiteral("JE")
                    << QStringLiteral("LX") << QStringLiteral("KJQJ") << QStringLiteral("ZT");
        // Purchases and sales keep the document's partner beside each line.
        if (f == Inbound || f == Outbound)
            lineColumns << QStringLiteral("GYSID");
        m_lineInsert[f] = store::prepare(
            m_db,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QLatin1String(kLineTables[f]), lineColumns.join(QLatin1Char(',')),
                     QStringList(lineColumns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
    }
    // Both voucher tables use the same column names, so one insert template serves payments and
    // receipts.
    const char* const voucherTables[2][2] = {{"FuKuanDH", "FuKuanD"}, {"ShouKuanDh", "ShouKuanD"}};
    for (int i = 0; i < 2; ++i) {
        m_voucherInsert[i] = store::prepare(
            m_db, QStringLiteral("INSERT INTO %1 (FKDID, GYSID, RQ, SKYID, ZDYID, ZT, sfjs, BZ, "
                                 "MEMO, totalJE) VALUES (?,?,?,?,?,?,?,?,?,?)")
                      .arg(QLatin1String(voucherTables[i][0])));
        m_voucherLineInsert[i] =
            store::prepare(m_db, QStringLiteral("INSERT INTO %1 (FKDID, HID, FKXM, JE) "
                                                "VALUES (?,?,?,?)")
                                     .arg(QLatin1String(voucherTables[i][1])));
    }
    // Settlement and take-over change header rows only; their lines keep ZT 0.
    m_settleUpdate[0] =
        store::prepare(m_db, QStringLiteral("UPDATE rukudH SET ZT=1, SFJS=1 WHERE RKDID=?"));
    m_settleUpdate[1] =
        store::prepare(m_db, QStringLiteral("UPDATE CuKudH SET ZT=1, SFJS=1 WHERE RKDID=?"));
    m_takeOverUpdate[0] =
        store::prepare(m_db, QStringLiteral("UPDATE YuRuKuH SET ZT=3 WHERE RKDID=?"));
    m_takeOverUpdate[1] =
        store::prepare(m_db, QStringLiteral("UPDATE YuCuKuH SET ZT=3 WHERE RKDID=?"));
}

// Binds in the column order prepareStatements built for the family; the family tests here must
// mirror those.
void Generator::writeHeader(Family f, const Header& h) {
    QSqlQuery& q = m_headerInsert[f];
    int i = 0;
    q.bindValue(i++, h.number);
    q.bindValue(i++, h.lx);
    q.bindValue(i++, h.date.toString(Qt::ISODate));
    q.bindValue(i++, h.period);
    q.bindValue(i++, m_warehouseIds[h.warehouse]);
    if (f == Transfers)
        q.bindValue(i++, m_warehouseIds[h.source]);
    q.bindValue(i++, h.partner); // a null string is written as null
    q.bindValue(i++, h.salesman);
    q.bindValue(i++, h.maker);
    q.bindValue(i++, h.zt);
    q.bindValue(i++, h.sfjs);
    // SFJz is written as 0 for every stock document.
    if (f == Inbound || f == Outbound || f == Transfers)
        q.bindValue(i++, 0);
    if (f == Inbound || f == Outbound) {
        // Code 0 is written as null.
        q.bindValue(i++, h.code ? QVariant(h.code) : QVariant());
        q.bindValue(i++, h.transfer); // a null string is written as null
    }
    q.bindValue(i++, h.memo);
    q.bindValue(i++, h.totalSL);
    q.bindValue(i++, h.totalJE);
    store::execPrepared(q);
}

// Lines carry the header's warehouse, type, period and partner; for a transfer CKID is the
// destination and CCKID the source.
void Generator::writeLines(Family f, const Header& h, const QVector<Line>& lines, int firstHid) {
    QSqlQuery& q = m_lineInsert[f];
    const QString& ckid = m_warehouseIds[h.warehouse];
    int hid = firstHid;
    for (const Line& l : lines) {
        int i = 0;
        q.bindValue(i++, h.number);
        q.bindValue(i++, hid++);
        q.bindValue(i++, m_products[l.product].id);
        q.bindValue(i++, ckid);
        if (f == Transfers)
            q.bindValue(i++, m_warehouseIds[h.source]);
        q.bindValue(i++, l.sl);
        q.bindValue(i++, l.jg);
        q.bindValue(i++, l.je);
        q.bindValue(i++, h.lx);
        q.bindValue(i++, h.period);
        q.bindValue(i++, h.zt == 4 ? 4 : 0); // settling and taking over mark the header only
        if (f == Inbound || f == Outbound)
            q.bindValue(i++, h.partner); // a null string is written as null
        store::execPrepared(q);
    }
}

// Closes any remaining months before the current one, then writes KuCun, jxc and the two party
// tables from the in-memory state.
void Generator::finish() {
    // Month-end closing of the months before the current one that saw no documents.
    while (m_period < m_current) {
        closePeriod(m_period);
        ++m_period;
    }

    QSqlQuery stock = store::prepare(
        m_db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) VALUES (?, ?, ?)"));
    for (int w = 0; w < m_warehouseIds.size(); ++w)
        for (int p = 0; p < m_productCount; ++p) {
            const size_t i = size_t(w * m_productCount + p);
            if (!m_stockRow[i])
                continue;
            stock.bindValue(0, m_warehouseIds[w]);
            stock.bindValue(1, m_products[p].id);
            stock.bindValue(2, m_stock[i]);
            store::execPrepared(stock);
        }

    QStringList columns;
    for (const char* c : kLedgerColumns)
        columns << QLatin1String(c);
    QSqlQuery ledger = store::prepare(
        m_db, QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, %1) VALUES (?, ?, ?, %2)")
                  .arg(columns.join(QStringLiteral(", ")),
                       QStringList(10, QStringLiteral("?")).join(QStringLiteral(", "))));
    // Ledger rows for every period up to the current one; later periods have had no postings.
    for (int k = 1; k <= m_current; ++k)
        for (int w = 0; w < m_warehouseIds.size(); ++w)
            for (int p = 0; p < m_productCount; ++p) {
                const LedgerRow& row = m_ledger[k][size_t(w * m_productCount + p)];
                if (!row.exists)
                    continue;
                ledger.bindValue(0, k);
                ledger.bindValue(1, m_warehouseIds[w]);
                ledger.bindValue(2, m_products[p].id);
                for (int c = 0; c < 10; ++c)
                    ledger.bindValue(3 + c, row.v[c]);
                store::execPrepared(ledger);
            }

    for (int side = 0; side < 2; ++side) {
        QSqlQuery party = store::prepare(
            m_db, QStringLiteral("INSERT INTO %1 (GYSID, GYSM, PHONE, ADDRESS, TYPE, VJSJE, ZSKJE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)")
                      .arg(side == 0 ? QStringLiteral("GonYinShang") : QStringLiteral("KeHu")));
        // Written last because unsettled and prepaid are final only after every card.
        for (const Party& p : side == 0 ? m_suppliers : m_customers) {
            const QVariantList values{p.id,   p.name,      p.phone,  p.address,
                                      p.type, p.unsettled, p.prepaid};
            for (int i = 0; i < values.size(); ++i)
                party.bindValue(i, values[i]);
            store::execPrepared(party);
        }
    }
}

// The arrays are sized only after the masters exist, since the number of pairs depends on them.
Summary Generator::run() {
    if (m_large)
        makeLargeMasters();
    else
        makeDemoMasters();
    m_productCount = int(m_products.size());
    const size_t pairs = size_t(m_warehouseIds.size()) * size_t(m_productCount);
    m_stock.assign(pairs, 0.0);
    m_stockRow.assign(pairs, 0);
    m_units.assign(size_t(m_warehouseIds.size()), 0.0);
    // Every period gets an array of the same size.
    for (auto& period : m_ledger)
        period.assign(pairs, LedgerRow{});

    prepareStatements();
    writeMasters();
    writeCompanyUsersAndPeriods();
    openingStock();
    const QVector<QDate> days = businessDays();
    // Cards are in non-decreasing date order, which advanceTo relies on.
    const QVector<Card> cards = m_large ? largeCards(days) : demoCards(days);
    for (const Card& card : cards)
        process(card);
    finish();

    m_summary.products = m_productCount;
    m_summary.suppliers = int(m_suppliers.size());
    m_summary.customers = int(m_customers.size());
    m_summary.warehouses = int(m_warehouseIds.size());
    m_summary.salesmen = int(m_salesmen.size());
    m_summary.currentPeriod = m_current;
    return m_summary;
}

// Gives each fill a distinct connection name, so concurrent or repeated runs do not share a
// QSqlDatabase connection.
std::atomic<int> connectionCounter{0};

// The indexes of the document tables, as the schema declares them. A large account set is
// loaded without them and they are built afterwards: one sort per index instead of two
// million scattered index updates.
QStringList documentIndexStatements() {
    // Keeps what createStatements returns for each listed table after its first entry, the index
    // statements; tables absent from the schema are skipped.
    QStringList statements;
    for (const char* name :
         {"YuRuKuH", "rukudH", "YuCuKuH", "CuKudH", "ZuanKudH", "YuRuKud", "rukud", "YuCuKuD",
          "CuKuD", "ZuanKuD", "FuKuanDH", "ShouKuanDh", "FuKuanD", "ShouKuanD"}) {
        const store::Table* table = store::schemaTable(QLatin1String(name));
        if (table)
            statements += store::createStatements(*table).mid(1);
    }
    return statements;
}

// Returns the quoted name, quotes included: 'CREATE INDEX "ix_a" ON t' gives "ix_a" with its
// quotes, ready for DROP INDEX.
QString indexName(const QString& createStatement) {
    // CREATE [UNIQUE] INDEX "name" ON ...
    const int start = createStatement.indexOf(QLatin1Char('"'));
    const int end = createStatement.indexOf(QStringLiteral("\" ON "), start);
    return createStatement.mid(start, end - start + 1);
}

} // namespace

// Returns an empty string when the options are usable, otherwise a message; documents 0 selects
// demo mode and forbids a line count.
QString checkOptions(const Options& options) {
    if (options.documents < 0 || options.documents > kMaxDocuments)
        return QStringLiteral("单据数必须在 1 到 %1 之间。").arg(kMaxDocuments);
    if (options.documents == 0) {
        if (options.lines != 0)
            return QStringLiteral("明细行数只能与单据数一起指定。");
        return {};
    }
    // Each document needs at least one line, and largeCards assumes that.
    if (options.lines < options.documents)
        return QStringLiteral("明细行数不能少于单据数：每张单据至少一行。");
    if (options.lines > kMaxLines ||
        options.lines > qint64(options.documents) * kMaxLinesPerDocument)
        return QStringLiteral("明细行数太多：最多 %1 行，每张单据最多 %2 行。")
            .arg(kMaxLines)
            .arg(kMaxLinesPerDocument);
    return {};
}

// Runs the generator on an existing account set file within one transaction; throws on invalid
// options or a failed open.
Summary fill(const QString& path, const Options& options) {
    const QString problem = checkOptions(options);
    if (!problem.isEmpty())
        throw std::invalid_argument(problem.toStdString());
    const QString connection =
        QStringLiteral("velmora-demogen-%1").arg(connectionCounter.fetch_add(1));
    Summary summary;
    QString error;
    QElapsedTimer timer;
    timer.start();
    {
        // The handle lives in an inner scope so it is gone before removeDatabase is called.
        QSqlDatabase db = store::openAccountSet(path, connection, &error);
        if (!db.isValid())
            throw std::runtime_error(error.toStdString());
        try {
            // One transaction without a journal and without waiting for the disk: the file
            // is a temporary one until the whole run has succeeded.
            store::setBulkLoading(db, true);
            {
                // Nothing is committed until the run has finished and the indexes exist again.
                store::UnitOfWork uow(db);
                const QStringList indexes =
                    options.documents > 0 ? documentIndexStatements() : QStringList();
                for (const QString& statement : indexes)
                    store::exec(db, QStringLiteral("DROP INDEX ") + indexName(statement));
                Generator generator(db, options);
                summary = generator.run();
                for (const QString& statement : indexes)
                    store::exec(db, statement);
                uow.commit();
            }
            store::setBulkLoading(db, false);
        } catch (...) {
            // Drops the handle before removing the connection, then rethrows.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Covers opening, generating, rebuilding indexes and committing.
    summary.milliseconds = timer.elapsed();
    return summary;
}

// Builds the output file from a template through a ".part" copy, so the output path is replaced
// only after a complete run.
Summary generate(const QString& templatePath, const QString& outputPath, const Options& options) {
    const QString problem = checkOptions(options);
    if (!problem.isEmpty())
        throw std::invalid_argument(problem.toStdString());
    if (!QFileInfo::exists(templatePath))
        throw std::runtime_error(
            QStringLiteral("找不到帐套模板“%1”。").arg(templatePath).toStdString());
    const QString work = outputPath + QStringLiteral(".part");
    // A leftover ".part" file from an earlier run is removed first, otherwise the copy would fail.
    QFile::remove(work);
    if (!QFile::copy(templatePath, work))
        throw std::runtime_error(
            QStringLiteral("无法把帐套模板复制到“%1”。").arg(work).toStdString());
    // The copy gets owner read and write, so the generator can write to it whatever the template's
    // mode.
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
    Summary summary;
    try {
        // A failed run deletes the partial file before the exception goes on.
        summary = fill(work, options);
    } catch (...) {
        QFile::remove(work);
        throw;
    }
    // QFile::rename does not overwrite, so an existing output is removed first.
    QFile::remove(outputPath);
    if (!QFile::rename(work, outputPath)) {
        QFile::remove(work);
        throw std::runtime_error(QStringLiteral("无法写入“%1”。").arg(outputPath).toStdString());
    }
    return summary;
}

} // namespace demogen
