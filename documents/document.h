#pragma once
// A document held in memory: the header and its lines as value objects, with the looked-up
// names the window and the report show. A document is read in one go, edited in memory and
// written back by one transaction (posting.h); nothing of it is written while it is edited.
//
// The reading functions here serve the window's header cursor without loading the table:
// the first, previous, next and last document of a kind, locate by number, and the document
// itself are each one indexed query (header table key RKDID, index (LX, RKDID); lines by
// their key (RKDID, HID)), so their cost does not grow with the account set.

#include "documents/kinds.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace documents {

struct DocumentLine {
    int hid = 0;   // line number within the document
    QString spid;  // product code
    QString ckid;  // warehouse of the line (a transfer's destination)
    QString cckid; // a transfer's source warehouse
    double sl = 0; // quantity
    double jg = 0; // unit price
    double je = 0; // amount, jg * sl unrounded
    int lx = 0;
    int kjqj = 0;
    int zt = 0;      // 4 when the document is void
    double zmsl = 0; // a stocktake's book quantity (帐面数量); sl is then spsl - zmsl
    double spsl = 0; // a stocktake's counted quantity (实盘数量)

    // Looked up, not stored.
    QString spm;    // product name (empty: code unknown or empty)
    QString jldw;   // unit
    double jgl = 0; // the kind's default price of the product
    bool productKnown = false;
};

struct DocumentHeader {
    QString rkdid; // number
    int lx = 0;
    QDate rq;      // date
    int kjqj = 0;  // period current at creation
    QString ckid;  // warehouse (a transfer's destination)
    QString cckid; // a transfer's source warehouse
    QString gysid; // supplier or customer
    QString ywyid; // salesman
    QString zdrid; // maker (USERID)
    QString shrid;
    int zt = 0;   // 0 open, 1 settled, 3 order taken over, 4 void
    int sfjs = 0; // settled flag
    int sfjz = 0;
    int qtrkcode = 0;
    QString zkid;  // a document written by a transfer: the transfer's number
    QString pdid;  // a document written by a stocktake: the stocktake's number
    QString splid; // a stocktake: the product category its lines were generated for
    QString ydid;  // a return: the number of the document its goods came with (empty: none)
    QString memo;
    double totalSL = 0;
    double totalJE = 0;

    // Looked up, not stored.
    QString gysm;      // partner name
    QString ckm;       // warehouse name (CKMC)
    QString cckm;      // a transfer's source warehouse name
    QString ywym;      // salesman name
    QString zdrm;      // maker's user name (USERM)
    QString ztCaption; // caption of ZT from CODE
    QString qtrkName;  // caption of QTRKcode from CODE
};

struct Document {
    DocumentHeader header;
    QVector<DocumentLine> lines; // in HID order
    bool stored = false;         // read from the account set (false: new, not yet saved)
    // Open orders imported into this document while it is edited; each gets ZT = 3 when
    // the document is saved, none when the edit is cancelled.
    QStringList importedOrders;

    bool isEmpty() const { return header.rkdid.isEmpty(); }
};

// Whether a stored document is still open, the one test of every action that changes one:
//  - isChangeable: 修改 (and its 保存) and 作废 may change it - not void or taken over
//    (ZT = 0), not settled (SFJS = 0) and SFJz = 0;
//  - isUnsettled: 结算 may settle it - ZT = 0 and SFJS = 0. SFJz is not asked: settling moves
//    the partner's money only, never the document's goods.
bool isChangeable(const DocumentHeader& header);
bool isUnsettled(const DocumentHeader& header);

// Reads the document `number` of `kind` (header of the kind's LX only) with its lines and
// looked-up names. std::nullopt when there is none. Throws store::DbError.
std::optional<Document> loadDocument(const QSqlDatabase& db, const KindDescriptor& kind,
                                     const QString& number);
// The SELECT of loadDocument's lines (placeholder: the number): HID, SPID, CKID, CCKID, SL,
// JG, JE, LX, KJQJ, ZT, the product's name, unit, the kind's price and code, ZMSL, SPSL.
QString documentLinesSelect(const KindDescriptor& kind);

// Fills the looked-up names of the header and of every line (spm, jldw, jgl, productKnown)
// from the master tables; used after loading and after the header or a line changed.
void lookupHeaderNames(const QSqlDatabase& db, const KindDescriptor& kind, DocumentHeader& header);
void lookupProduct(const QSqlDatabase& db, const KindDescriptor& kind, DocumentLine& line);

// Numbers of the header cursor, in RKDID text order within the kind (LX). Each returns an
// empty string when there is no such document.
QString firstNumber(const QSqlDatabase& db, const KindDescriptor& kind);
QString lastNumber(const QSqlDatabase& db, const KindDescriptor& kind);
QString nextNumberAfter(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number);
QString previousNumberBefore(const QSqlDatabase& db, const KindDescriptor& kind,
                             const QString& number);
// True when a document of the kind with exactly this number exists (定位: the number is
// bound, and a number of another kind is not found).
bool documentExists(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number);

// The product a code typed or scanned into a product cell names: the product with that code
// (SpID) if there is one, else the product with that barcode (TXM), else nothing (empty).
// *byBarcode tells that the barcode found it. Both lookups are indexed.
QString productOfCode(const QSqlDatabase& db, const QString& code, bool* byBarcode = nullptr);

// The last price of a product in business with a partner: for a supplier the price of the
// newest purchase inbound line of the product from that supplier, for a customer that of the
// newest sales outbound line to that customer. Void documents are left out, and so is the
// document `exceptNumber` (the one being entered or modified). "Newest" is the highest
// document number (numbers grow with time), the last line of the product within it.
struct LastPrice {
    double price = 0;
    QDate date;     // the document's date
    QString number; // the document's number
};
std::optional<LastPrice> lastPrice(const QSqlDatabase& db, PartnerTable partner,
                                   const QString& gysid, const QString& spid,
                                   const QString& exceptNumber = {});
// The statement lastPrice runs (bound: SPID, partner, LX, exceptNumber), for the benchmark.
QString lastPriceStatement(PartnerTable partner);

// Current stock of (warehouse, product); *hasRow tells whether KuCun has the row.
double stockOf(const QSqlDatabase& db, const QString& ckid, const QString& spid,
               bool* hasRow = nullptr);

// The partner table the kind's GYSID names ("GonYinShang", "KeHu"); empty for None.
QString partnerTableName(PartnerTable partner);

// The partner's unsettled (VJSJE) and prepaid (ZSKJE) amounts; false when the kind has no
// partner or the partner does not exist.
bool partnerBalances(const QSqlDatabase& db, PartnerTable partner, const QString& gysid,
                     double* unsettled, double* prepaid);

// The company's full name (GSXX.GSQC), printed on documents.
QString companyName(const QSqlDatabase& db);

// Display helpers of the document window.
// SL, JG and JE are shown as digits only: two decimals, a leading "0" integer part dropped,
// no decimal point (12.34 -> "1234", 0.5 -> "50", 0 -> "00", 1234.5 -> "123450",
// -0.5 -> "-50").
QString digitText(double value);
// Shortest decimal form of a number, as footers and prompts show it (0.5 -> "0.5",
// 1234.5 -> "1234.5", 100 -> "100").
QString shortestNumber(double value);

} // namespace documents
