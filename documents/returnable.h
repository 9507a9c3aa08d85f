#pragma once
// Returns and the documents they reverse.
//
// A return (采购退货, 销售退货) may name the document its goods came with - a purchase return
// the supplier's purchase inbound, a sales return the customer's sales outbound - as its
// YDID. Of a product, the returns of one original together never take back more than the
// original holds: what a new or modified return may still take back is the original's
// quantity less that of the other non-void returns of it. The rule is checked inside the
// save's transaction (checkReturn), so two workstations returning the same goods at once
// cannot both pass it; and an original whose goods were partly returned keeps at least the
// returned quantity of each product and is not voided while its returns stand
// (checkOriginal). A return without an original is not limited.
//
// The functions read through the connection they are given and open no transaction of
// their own. They throw store::DbError on a database error.

#include "documents/document.h"
#include "documents/kinds.h"
#include "frame/core/result.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

namespace documents {

// What one product of an original may still be returned.
struct ReturnableLine {
    QString spid;
    double original = 0; // quantity of the product in the original
    double returned = 0; // quantity the other non-void returns of the original took back
    double jg = 0;       // the original's price (of its first line of the product)

    double returnable() const { return original - returned; }
};

// An original as 选原单 copies it.
struct OriginalData {
    QString number;
    QString gysid, ywyid, ckid;
    QVector<ReturnableLine> lines; // one per product, in the order of the original's lines
};

// The original `number` of the return kind `returnKind` (a non-void document of its
// originalKind) with what of each product is still returnable when the return `except` (its
// own number; empty for a new return) is left out. std::nullopt when there is no such
// original.
std::optional<OriginalData> loadOriginal(const QSqlDatabase& db, const KindDescriptor& returnKind,
                                         const QString& number, const QString& except = {});

// The chooser of 选原单: the non-void originals of the return kind, newest first (by date, then
// number), with the partner's, warehouse's and salesman's names instead of their codes; the
// number is the first column. With `partnerBound`, one placeholder limits it to the partner
// the caller binds.
QString originalsQuery(const KindDescriptor& returnKind, bool partnerBound);

// The save's check of the return `doc` of `returnKind` against its original (doc.header.ydid;
// nothing to check when empty): the original exists and is not void, has the return's
// partner, holds each product of the return, and each product's returned quantity stays
// within what is returnable. Failed with the reason otherwise.
frame::Result checkReturn(const QSqlDatabase& db, const KindDescriptor& returnKind,
                          const Document& doc);

// The check of an original of `kind` (purchase inbound, sales outbound) being saved with
// `lines` or, with `lines` null, voided: every product its non-void returns took back must
// stay in it at least at the returned quantity, and a void is refused while any non-void
// return names it. Done for a kind that is no return's original.
frame::Result checkOriginal(const QSqlDatabase& db, const KindDescriptor& kind,
                            const QString& number, const QVector<DocumentLine>* lines);

// The return kind whose originals are of `kind`, or nullptr.
const KindDescriptor* returnKindOf(const KindDescriptor& kind);

// Refusal texts.
inline const QString kOriginalMissing = QStringLiteral("原单不存在或已作废!");
inline const QString kReturnExceeds = QStringLiteral("退货数量超过原单可退数量!");
inline const QString kOriginalHasReturns = QStringLiteral("该单据已有退货，不能作废!");
inline const QString kOriginalBelowReturns = QStringLiteral("商品数量少于已退货数量!");

} // namespace documents
