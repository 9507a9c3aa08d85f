#pragma once
// Payment and receipt vouchers held in memory, and their two kinds.
//
// A payment voucher (付款单, FuKuanDH / FuKuanD) records money paid to a supplier, a receipt
// voucher (收款单, ShouKuanDh / ShouKuanD) money received from a customer. Both tables have
// one layout: a header (number FKDID, party GYSID, date RQ, person SKYID - the salesman who
// paid or collected -, maker ZDYID, status ZT 0 or 4, sfjs, note BZ, summary MEMO,
// totalJE) and lines (FKDID, HID, item FKXM, amount JE). Vouchers have no period column and
// no line status: a void voucher is ZT = 4 on its header.
//
// The kind's tables, number form ("fkd" + 6 digits from fkd100000, "skd" + 7 digits from
// skd1000000), module lock, right code, party table, header checks and error texts are the
// voucher rows of documents::kinds(); VoucherKind adds the window's and printout's labels.
// Numbering (documents/numbering.h) and the header cursor's queries (documents/document.h:
// firstNumber, lastNumber, nextNumberAfter, previousNumberBefore, documentExists, each one
// query on the header table's key) work from that descriptor as they do for documents.

#include "documents/kinds.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

namespace funds {

enum class VoucherKindId { Payment, Receipt };

struct VoucherKind {
    VoucherKindId id;
    documents::KindId documentKind; // the kinds() row with tables, numbers, lock and checks
    QString personLabel;            // "付款人：" / "收款人："
    QString partyLabel;             // "收款单位(人)" / "付款单位(人)"
    QString companyLabel;           // "付款单位：" / "收款单位："
    QString prepaidLabel;           // "预付款：" / "预收款："
    QString itemLabel;              // "付款项目" / "收款项目", above the item column
    QString printedCompanyLabel;    // "付款单位:" / "收款单位:"
    QString printedPartyLabel;      // "收款单位(人);" / "付款单位(人):"
    bool fromSale = false;          // a receipt can be started from a sales outbound

    const documents::KindDescriptor& rows() const { return documents::kind(documentKind); }
};

const VoucherKind& voucherKind(VoucherKindId id);

// The item a new line proposes.
inline const QString kDefaultItem = QStringLiteral("商品款");

struct VoucherLine {
    int hid = 0;   // line number within the voucher
    QString fkxm;  // item: what the money is for
    double je = 0; // amount
};

struct VoucherHeader {
    QString fkdid; // number
    QString gysid; // supplier (payments) or customer (receipts)
    QDate rq;      // date: the login date at creation
    QString skyid; // salesman who paid or collected (YEWUYUAN.ywyiD)
    QString zdyid; // maker: USERID of the user who saved last
    int zt = 0;    // 0 new, 4 void
    int sfjs = 0;  // always 0
    QString bz;    // note "备 注"
    QString memo;  // summary "摘要"
    double totalJE = 0;

    // Looked up, not stored.
    QString gysm;      // party name
    QString skym;      // person's name (YEWUYUAN.ywyM)
    QString zdym;      // maker's name (Useright.USERM)
    QString ztCaption; // caption of ZT from CODE
};

struct Voucher {
    VoucherHeader header;
    QVector<VoucherLine> lines; // in HID order
    bool stored = false;        // read from the account set (false: new, not yet saved)

    bool isEmpty() const { return header.fkdid.isEmpty(); }
    bool isVoid() const { return header.zt == 4; }
};

// Whether two vouchers have the same stored content: the header's columns and the lines
// (the looked-up names aside). Amounts are compared as doubles: both come from the store.
bool sameContent(const Voucher& a, const Voucher& b);

// Reads the voucher `number` of `kind` with its lines and looked-up names; std::nullopt when
// there is none. Throws store::DbError.
std::optional<Voucher> loadVoucher(const QSqlDatabase& db, const VoucherKind& kind,
                                   const QString& number);

// Fills the looked-up names of the header from the master tables.
void lookupVoucherNames(const QSqlDatabase& db, const VoucherKind& kind, VoucherHeader& header);

} // namespace funds
