#pragma once
// The voucher's line grid model: the items and amounts of the voucher being shown or edited,
// with the entry rules of the voucher window. Setting a cell through setData applies the
// same rules as typing into the grid:
//
//  - item (Item): taken trimmed; an item longer than the line table's FKXM column is
//    refused whole (setData false, lastError() and entryRefused(text)).
//  - amount (Amount): an empty entry is 0; a text that is not a number, or a figure beyond
//    ±999999999.99 (frame/core/figures.h), is refused as typed and the line keeps its
//    amount.
//  - every change of an amount, adding and deleting a line recompute the header's totalJE
//    as the sum of the lines' amounts (totalChanged is emitted).
//
// A new line gets HID = the last line's HID + 1 (1 for the first) and the item "商品款".
//
// Display: the amount shows two decimals ("1234.50"); EditRole is the number. footerText
// gives the grid's footer: under the item column "合计: " and the total in capitals, under
// the amount column the total as a plain number.
//
// The model edits the Voucher of its owner (VoucherSession), which outlives it.

#include "documents/editsession.h"
#include "frame/core/result.h"
#include "funds/capitals.h"
#include "funds/voucher.h"

namespace funds {

class VoucherLineModel : public documents::EditLineModel {
    Q_OBJECT
public:
    // Grid columns, in grid order (the number and line-number columns are not shown).
    enum Column { Item = 0, Amount, ColumnCount };

    VoucherLineModel(const VoucherKind& kind, Voucher* voucher, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Whether lines may change (new, modify and line states). When false setData, appendLine
    // and removeLine do nothing.
    void setEditable(bool editable) override;
    bool isEditable() const { return m_editable; }

    // Appends a line with the item "商品款" and amount 0. Returns its row, -1 when not
    // editable.
    int appendLine() override;
    // Deletes the line at `row` and recomputes the total. False when not editable or no
    // such row.
    bool removeLine(int row) override;

    // Save checks on the lines, steps of 保存 in order: lines without item and with amount 0
    // are dropped from the last to the first; then the first line without an item
    // ("注意：付款项目不能为空!", column Item) or with amount 0 ("注意：金额不能为空!", column
    // Amount) answers a prompt with its row. An empty prompt when every line passes. An
    // amount below half a fen counts as 0.
    void purgeBlankLines() override;
    frame::Prompt checkLines() const override;

    void recomputeTotal();

    // The footer under `column`, as described above.
    QString footerText(int column) const;

    // The text of the last refused entry.
    const QString& lastError() const { return m_lastError; }

    // Re-reads the rows after the owner replaced the voucher (model reset).
    void reload();

signals:
    void totalChanged();
    void entryRefused(const QString& message);

private:
    bool refuse(const QString& message);

    const VoucherKind& m_kind;
    Voucher* m_voucher;
    bool m_editable = false;
    QString m_lastError;
};

} // namespace funds
