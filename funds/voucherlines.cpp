/*
 * A table model over the lines of a Voucher it does not own. Reads go straight to the voucher's
 * line vector; setData, appendLine and removeLine change it in place, keep the header's totalJE
 * equal to the sum of the amounts through recomputeTotal, and announce that with totalChanged.
 * setEditable gates every change, and refused entries surface through refuse. The save checks
 * purgeBlankLines and then checkLines work on the same vector, and reload makes views re-read
 * after the owner replaces the voucher's content.
 */
#include "funds/voucherlines.h"

#include "documents/document.h"
#include "frame/core/figures.h"
#include "frame/core/money.h"
#include "store/schema.h"

namespace funds {

VoucherLineModel::VoucherLineModel(const VoucherKind& kind, Voucher* voucher, QObject* parent)
    : documents::EditLineModel(parent), m_kind(kind), m_voucher(voucher) {}

int VoucherLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_voucher->lines.size());
}

int VoucherLineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VoucherLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_voucher->lines.size())
        return {};
    const VoucherLine& line = m_voucher->lines.at(index.row());
    const bool amount = index.column() == Amount;
    switch (role) {
    case Qt::DisplayRole:
        // Display shows the amount as formatted text, while EditRole gives the double, so an
        // editor starts from the number.
        return amount ? QVariant(frame::money::text(line.je)) : QVariant(line.fkxm);
    case Qt::EditRole:
        return amount ? QVariant(line.je) : QVariant(line.fkxm);
    case Qt::TextAlignmentRole:
        return QVariant((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        break;
    }
    return {};
}

bool VoucherLineModel::refuse(const QString& message) {
    m_lastError = message;
    emit entryRefused(message);
    return false;
}

bool VoucherLineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!m_editable || role != Qt::EditRole || !index.isValid() ||
        index.row() >= m_voucher->lines.size())
        return false;
    VoucherLine& line = m_voucher->lines[index.row()];
    const QString typed = value.toString().trimmed();
    if (index.column() == Item) {
        // A width of zero or less skips the length check; with a width of 20, a 21-character item
        // is refused and the line keeps its old item.
        const int width = store::columnWidth(m_kind.rows().lineTable, QStringLiteral("FKXM"));
        if (width > 0 && typed.size() > width)
            return refuse(QStringLiteral("%1最多%2个字!").arg(m_kind.itemLabel).arg(width));
        line.fkxm = typed;
    } else if (index.column() == Amount) {
        bool ok = typed.isEmpty();
        const double je = ok ? 0 : typed.toDouble(&ok);
        if (!ok)
            return refuse(QStringLiteral("“%1”不是有效的数值!").arg(typed));
        if (!frame::figures::fits(je))
            return refuse(QStringLiteral("数值“%1”").arg(typed) + frame::figures::outOfRange());
        line.je = je;
        // Only an amount change moves the total; an item change leaves it alone.
        recomputeTotal();
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags VoucherLineModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Flags are read afresh on each query, so setEditable takes effect at the next edit attempt
    // even though it emits nothing.
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant VoucherLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == Item)
        return m_kind.itemLabel;
    if (section == Amount)
        return QStringLiteral("金额");
    return {};
}

void VoucherLineModel::setEditable(bool editable) {
    m_editable = editable;
}

int VoucherLineModel::appendLine() {
    if (!m_editable)
        return -1;
    QVector<VoucherLine>& lines = m_voucher->lines;
    const int row = int(lines.size());
    beginInsertRows({}, row, row);
    // HID follows the last line, not the line count: with lines HID 1 and 3 left after a deletion,
    // the new line gets 4.
    lines.append({lines.isEmpty() ? 1 : lines.last().hid + 1, kDefaultItem, 0});
    endInsertRows();
    recomputeTotal();
    return row;
}

bool VoucherLineModel::removeLine(int row) {
    if (!m_editable || row < 0 || row >= m_voucher->lines.size())
        return false;
    beginRemoveRows({}, row, row);
    m_voucher->lines.removeAt(row);
    endRemoveRows();
    recomputeTotal();
    return true;
}

void VoucherLineModel::purgeBlankLines() {
    // Walks from the last row down so that a removal never shifts a row still to be visited; when
    // the model is not editable, removeLine refuses and nothing is dropped.
    for (int row = int(m_voucher->lines.size()) - 1; row >= 0; --row) {
        const VoucherLine& line = m_voucher->lines.at(row);
        if (line.fkxm.isEmpty() && frame::money::isZero(line.je))
            removeLine(row);
    }
}

frame::Prompt VoucherLineModel::checkLines() const {
    for (int row = 0; row < m_voucher->lines.size(); ++row) {
        const VoucherLine& line = m_voucher->lines.at(row);
        // The item check runs before the amount check on each row, so a line missing both reports
        // the item.
        if (line.fkxm.isEmpty())
            return {documents::kBusinessTitle,
                    QStringLiteral("注意：付款项目不能为空!"),
                    QStringLiteral("忘记输入付款项目了!"),
                    -1,
                    row,
                    Item,
                    true};
        if (frame::money::isZero(line.je))
            return {documents::kBusinessTitle,
                    QStringLiteral("注意：金额不能为空!"),
                    QStringLiteral("忘记输入金额了!"),
                    -1,
                    row,
                    Amount,
                    true};
    }
    return {};
}

void VoucherLineModel::recomputeTotal() {
    double total = 0;
    for (const VoucherLine& line : m_voucher->lines)
        total += line.je;
    m_voucher->header.totalJE = total;
    emit totalChanged();
}

QString VoucherLineModel::footerText(int column) const {
    if (column == Item)
        return totalInCapitals(m_voucher->header.totalJE).text;
    if (column == Amount)
        return documents::shortestNumber(m_voucher->header.totalJE);
    return {};
}

void VoucherLineModel::reload() {
    // Nothing changes between begin and end: the reset only makes views re-read rows and counts
    // from the voucher behind the pointer.
    beginResetModel();
    endResetModel();
}

} // namespace funds
