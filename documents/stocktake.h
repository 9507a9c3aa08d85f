#pragma once
// Stocktakes (盘点单): counting the goods of one warehouse and booking the differences.
//
// A stocktake is a document kind of the editing engine (KindId::Stocktake, tables PanDianH
// and PanDianD): it is entered, saved, browsed and voided like any document. What only a
// stocktake does is here:
//  - 生成: its lines are the products of the warehouse (or of one product category) with
//    their book quantity (ZMSL) at that moment; the counted quantity (SPSL) starts equal to
//    it, and the clerk types what was found. Each line's difference SL = SPSL - ZMSL is
//    valued at the weighted cost of the current period (JG, JE = SL * JG).
//  - 过帐: in one transaction, the differences are taken against the stock at that moment -
//    a product whose stock moved since 生成 refuses the posting with the products it
//    touched (the user refreshes their book quantities, or leaves it) - and an other inbound
//    of the surpluses (QTRKcode 21 盘盈入库) and an other outbound of the shortages (22
//    盘亏出库) are written under their kinds' next numbers, naming the stocktake in PDID.
//    They post stock and ledger as any other inbound and outbound does, so stock, ledger,
//    lists, summaries and rebuilds count them as such; the stocktake itself moves nothing.
//    The stocktake gets SFJz = 1 and is read-only from then on.
//  - 作废 (voidDocument, posting.h) voids a posted stocktake with its two documents in one
//    transaction; the documents refuse 修改 and 作废 on their own.

#include "documents/document.h"
#include "frame/core/result.h"
#include "store/logincontext.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace documents {

// The weighted cost of a product in a warehouse in a period is the ledger's opening and
// receipts, (qcje + rkje + qtrkje) / (qcsl + rksl + qtrksl), as month-end closing values the
// closing stock; the product's purchase price when the ledger row has no such quantity.
// The SELECT of one product's name, unit and cost (placeholders: period, warehouse, product).
QString productCostSelect();

// The product codes of category `splid` and of every category below it (the category table
// is a tree by code order and level). Throws store::DbError.
QStringList categoryWithSubcategories(const QSqlDatabase& db, const QString& splid);

// The SELECT of 生成: one row per product with a stock row in the warehouse - spid, name,
// unit, book quantity, weighted cost - ordered by category and code. Placeholders: the
// period, the warehouse, then `categories` codes (none: every product).
QString bookLinesSelect(int categories);

// 生成: the lines of a stocktake of warehouse `ckid` (only products of `splid` and its
// subcategories when `splid` is not empty), numbered from 1 in category and code order:
// book and counted quantity = current stock, difference 0, JG = the weighted cost in
// `period`. Throws store::DbError.
QVector<DocumentLine> generateStocktakeLines(const QSqlDatabase& db, const QString& ckid,
                                             const QString& splid, int period);

// The line of a product typed or scanned into a stocktake: book and counted quantity = its
// current stock in `ckid` (0 without a stock row), its weighted cost; std::nullopt for an
// unknown product. Throws store::DbError.
std::optional<DocumentLine> stocktakeLine(const QSqlDatabase& db, const QString& ckid,
                                          const QString& spid, int period);

// Error texts of a counted quantity.
inline const QString kCountedNegative = QStringLiteral("实盘数量不能小于零!");
// Sets the counted quantity of `line`: SPSL, SL = SPSL - ZMSL, JE = SL * JG. Returns the
// error text (the line unchanged) for a negative quantity, else an empty string.
QString setCounted(DocumentLine& line, double counted);
// Sets the book quantity of `line`, keeping the counted one; SL and JE follow.
void setBook(DocumentLine& line, double book);

// The SELECT of the stock of a stocktake's scope: spid, name, stock of every stock row of
// the warehouse (first placeholder), of products of `categories` codes (the next ones) when
// there are any.
QString scopeStockSelect(int categories);
// The UPDATE marking the stocktake (placeholder: its number) posted.
QString stocktakePostedStatement();

// A product whose stock differs from the stocktake's book quantity.
struct StocktakeMovement {
    QString spid;
    QString spm;
    double book = 0;  // the stocktake's book quantity (0 when the product is not on it)
    double stock = 0; // current stock of the warehouse
    bool onLines = true;
};
// The products of the stocktake's warehouse (and category) that moved since 生成: lines
// whose book quantity is not the current stock, and products with stock there that no line
// holds; in code order. Throws store::DbError.
QVector<StocktakeMovement> stocktakeMovements(const QSqlDatabase& db, const Document& stocktake);
// The prompt telling the movements: "注意：盘点期间仓库有出入库!" with the products touched
// (code, name, book -> stock; the first ten, then how many more).
frame::Prompt movementPrompt(const QVector<StocktakeMovement>& movements);
// Brings the book quantities of `stocktake` in line with the movements: touched lines get
// the current stock as book quantity (their counted quantity stays), products not on the
// stocktake are appended with book = counted = stock. Throws store::DbError.
void applyMovements(const QSqlDatabase& db, Document& stocktake,
                    const QVector<StocktakeMovement>& movements, int period);

// The refusals of 过帐.
inline const QString kStocktakeNotSaved = QStringLiteral("注意：盘点单还没有保存!");
inline const QString kStocktakePosted = QStringLiteral("注意：该盘点单已经过帐!");

// What 过帐 wrote.
struct StocktakePosting {
    QString inbound;  // the other inbound of the surpluses (empty: no surplus)
    QString outbound; // the other outbound of the shortages (empty: no shortage)
    // When refused because stock moved: the products touched.
    QVector<StocktakeMovement> movements;
};

// 过帐 of the stored stocktake `number` as ONE store::UnitOfWork: the closed-period guard;
// the stocktake re-read, refused when it is void, posted or missing; refused with
// movementPrompt() (movements filled, nothing written) when stock moved since 生成; then the
// other inbound of the surpluses and the other outbound of the shortages, dated like the
// stocktake, in the current period, with its warehouse and salesman, the memo
// stocktakeMemo(), PDID = its number, the lines' differences as positive quantities at the
// lines' JG; and SFJz = 1. A stocktake without differences writes no document. Failed with
// the database's text on a database error.
frame::Valued<StocktakePosting> postStocktake(const store::LoginContext& ctx,
                                              const QString& number);

// 刷新帐面数量: as ONE store::UnitOfWork, applies the movements of the stored, open and
// unposted stocktake `number` to its stored lines (applyMovements) and totals. Done when
// written (also when nothing moved).
frame::Result refreshStocktakeBook(const store::LoginContext& ctx, const QString& number);

} // namespace documents
