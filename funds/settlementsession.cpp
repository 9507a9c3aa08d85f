/*
 * Keeps the state of a settlement window: a party list model, the current party's document list
 * model, and the running total of the marked documents. open() and refresh() reload the parties
 * and select a party, and selecting a party reloads its documents unmarked. toggle and
 * markAll/unmarkAll change marks and sum the total again. settleQuestion and settle pass the
 * current party and the total or the marks to the functions of settlement.h. After a settlement
 * that succeeded or found changed documents, the lists are reloaded on the same party.
 */
#include "funds/settlementsession.h"

#include "documents/document.h"
#include "frame/core/money.h"
#include "funds/voucherposting.h"

namespace funds {
namespace {

QVariant alignment(bool number) {
    return QVariant((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

} // namespace

PartyListModel::PartyListModel(const SettlementKind& kind, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind) {}

void PartyListModel::setRows(const QVector<PartyRow>& rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int PartyListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PartyListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// EditRole answers amounts as raw doubles and DisplayRole as money text.
QVariant PartyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PartyRow& p = m_rows.at(index.row());
    // This test relies on Unsettled, Prepaid and Balance lying together, in that order range, in
    // the column enum.
    const bool amount = index.column() >= Unsettled && index.column() <= Balance;
    if (role == Qt::TextAlignmentRole)
        return alignment(amount);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Code:
        return p.gysid;
    case Name:
        return p.gysm;
    case Phone:
        return p.phone;
    case Address:
        return p.address;
    case Category:
        return p.type;
    default:
        break;
    }
    const double value = index.column() == Unsettled ? p.unsettled
                         : index.column() == Prepaid ? p.prepaid
                                                     : p.balance();
    return role == Qt::EditRole ? QVariant(value) : QVariant(frame::money::text(value));
}

QVariant PartyListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Code:
        return QStringLiteral("编号");
    case Name:
        return m_kind.partyNameTitle;
    case Phone:
        return QStringLiteral("电话");
    case Unsettled:
        return QStringLiteral("未结算总额");
    case Prepaid:
        return QStringLiteral("预付款");
    case Balance:
        return QStringLiteral("余 额");
    case Address:
        return QStringLiteral("地址");
    case Category:
        return QStringLiteral("类别");
    default:
        break;
    }
    return {};
}

OpenDocumentsModel::OpenDocumentsModel(const SettlementKind& kind, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind) {}

void OpenDocumentsModel::setRows(const QVector<OpenDocument>& rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// A negative row marks or unmarks every row. On an empty list `to` is -1, so nothing changes and
// no signal is sent. A row past the end is ignored.
void OpenDocumentsModel::setMarked(int row, bool marked) {
    const int from = row < 0 ? 0 : row;
    const int to = row < 0 ? int(m_rows.size()) - 1 : row;
    if (from > to || to >= m_rows.size())
        return;
    for (int r = from; r <= to; ++r)
        m_rows[r].marked = marked;
    // One dataChanged covers the whole range and every column.
    emit dataChanged(index(from, 0), index(to, ColumnCount - 1));
}

int OpenDocumentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OpenDocumentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OpenDocumentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const OpenDocument& d = m_rows.at(index.row());
    // The mark column answers only the check state; it has no text and no alignment.
    if (index.column() == Mark)
        return role == Qt::CheckStateRole ? QVariant(d.marked ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    const bool number = index.column() == Quantity || index.column() == Amount;
    if (role == Qt::TextAlignmentRole)
        return alignment(number);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Date:
        return d.rq.toString(Qt::ISODate);
    case Number:
        return d.rkdid;
    case Status:
        return d.status;
    case Party:
        return d.gysid;
    case Quantity:
        // Quantity shows two decimals by QString::number, while the amount uses the money format.
        return role == Qt::EditRole ? QVariant(d.totalSL)
                                    : QVariant(QString::number(d.totalSL, 'f', 2));
    case Amount:
        return role == Qt::EditRole ? QVariant(d.totalJE) : QVariant(frame::money::text(d.totalJE));
    default:
        break;
    }
    return {};
}

QVariant OpenDocumentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Mark:
        return QStringLiteral("标识");
    case Date:
        return QStringLiteral("日期");
    case Number:
        return QStringLiteral("单据号");
    case Status:
        return QStringLiteral("状态");
    case Party:
        return m_kind.partyCodeTitle;
    case Quantity:
        return QStringLiteral("数量");
    case Amount:
        return QStringLiteral("金额");
    default:
        break;
    }
    return {};
}

SettlementSession::SettlementSession(const SettlementKind& kind, const store::LoginContext& ctx,
                                     QObject* parent)
    : QObject(parent), m_kind(kind), m_ctx(ctx) {
    // Both models are children of the session and live as long as it does.
    m_parties = new PartyListModel(m_kind, this);
    m_documents = new OpenDocumentsModel(m_kind, this);
}

void SettlementSession::open() {
    reload(QString());
}

void SettlementSession::refresh() {
    const PartyRow* current = party();
    reload(current ? current->gysid : QString());
}

// `keepParty` selects that party if it is still listed; otherwise, or when it is empty, the first
// row is selected.
void SettlementSession::reload(const QString& keepParty) {
    const QVector<PartyRow> rows = loadParties(m_ctx.db(), m_kind);
    m_parties->setRows(rows);
    emit partiesChanged();
    int row = rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).gysid == keepParty)
            row = i;
    // Reset before selecting, since the old index may now point at another party. It stays -1 if
    // loading the documents throws.
    m_current = -1;
    // With no parties, or when selection fails, the document list is emptied and the total drops
    // to 0.
    if (row < 0 || !setCurrentParty(row)) {
        m_documents->setRows({});
        recomputeTotal();
        emit documentsChanged();
    }
}

// The pointer points into the party model's rows and is invalid after the next reload.
const PartyRow* SettlementSession::party() const {
    return m_current >= 0 && m_current < m_parties->rows().size() ? &m_parties->rows().at(m_current)
                                                                  : nullptr;
}

bool SettlementSession::setCurrentParty(int row) {
    if (row < 0 || row >= m_parties->rows().size())
        return false;
    // Documents are loaded before m_current changes, so a database error leaves the previous party
    // current. New rows come unmarked.
    m_documents->setRows(loadOpenDocuments(m_ctx.db(), m_kind, m_parties->rows().at(row).gysid));
    m_current = row;
    recomputeTotal();
    emit documentsChanged();
    return true;
}

bool SettlementSession::toggle(int row) {
    if (row < 0 || row >= m_documents->rows().size())
        return false;
    m_documents->setMarked(row, !m_documents->rows().at(row).marked);
    recomputeTotal();
    return true;
}

void SettlementSession::markAll() {
    m_documents->setMarked(-1, true);
    recomputeTotal();
}

void SettlementSession::unmarkAll() {
    m_documents->setMarked(-1, false);
    recomputeTotal();
}

void SettlementSession::recomputeTotal() {
    // Summed afresh from the marks rather than kept as a running sum, so marking and
    // unmarking leave no residue of the doubles behind.
    double total = 0;
    for (const OpenDocument& d : m_documents->rows())
        if (d.marked)
            total += d.totalJE;
    m_total = total;
    emit totalChanged(m_total);
}

// The prepaid amount is read from the store now, not taken from the party row, and is reduced by
// the held amount just as settleDocuments does inside its transaction.
frame::Result SettlementSession::settleQuestion() const {
    const PartyRow* current = party();
    if (!current)
        return frame::Result::nothing();
    double prepaid = 0;
    documents::partnerBalances(m_ctx.db(), m_kind.documents().partner, current->gysid, nullptr,
                               &prepaid);
    return funds::settleQuestion(
        m_kind, availablePrepaid(m_ctx.db(), m_kind, current->gysid, prepaid), m_total,
        heldPrepaid(m_ctx.db(), m_kind.documents().partner, current->gysid));
}

frame::Result SettlementSession::settle() {
    const PartyRow* current = party();
    if (!current)
        return frame::Result::nothing();
    // Copied because reload replaces the rows that `current` points into.
    const QString gysid = current->gysid;
    QStringList stale;
    const frame::Result outcome =
        settleDocuments(m_ctx, m_kind, gysid, m_documents->rows(), &stale);
    // After success, or a refusal that named changed documents, the lists are reloaded on the same
    // party and every mark is cleared. Any other refusal or failure keeps the marks.
    if (outcome.ok() || !stale.isEmpty())
        reload(gysid);
    return outcome;
}

} // namespace funds
