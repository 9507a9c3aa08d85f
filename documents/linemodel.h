#pragma once
// The line grid's model: the lines of the document being shown or edited, with the entry
// rules of the document window. Setting a cell through setData applies exactly the rules of
// typing into the grid, so a view, a test or the order import all get the same behaviour:
//
//  - product code (Spid): a product code or a product's barcode (documents::productOfCode);
//    the line takes the product's code, name, unit and price; the price (JG) becomes the
//    kind's default price of the product (purchase price, sales price or 0). For kinds that
//    clear unknown codes (purchase inbound) a code that is not in the product list is cleared
//    (SPID empty, JG 0); an unknown code emits productNotFound(code) in every kind.
//  - scan entry (setScanAddsToLine(true), the workstation's setting): a code entered into a
//    line without product and quantity (a fresh line) counts one piece. When the product is
//    already on another line, that line's quantity grows by 1 (the quantity check applies)
//    and the fresh line stays empty, ready for the next code (addedToLine(row)); otherwise
//    the line takes the product with quantity 1 (0 when the check refuses 1). A product found
//    by its barcode emits productScanned(row), after which the grid goes on to a new line
//    instead of the quantity.
//  - quantity (Sl): checked first by the kind's quantity check against the stock of the
//    line's warehouse (kinds.h); a refused quantity is not taken, setData returns false,
//    lastError() holds the text ("库存数量不够!") and entryRefused(text) is emitted, which
//    the view shows in the error box. When accepted, JE = JG * SL (not rounded).
//  - price (Jg): JE = JG * SL.
//  - a quantity or price beyond ±999999999.99, or one that makes JE so large, is refused
//    like a refused quantity ("数值“…”超出可录入的范围(最大999999999.99)!" or
//    "金额超出可录入的范围(最大999999999.99)!"); the line keeps its values.
//  - every change of a line, adding and deleting a line recompute the header's totalSL and
//    totalJE as the sums over the lines (totalsChanged is emitted).
//  - name, unit and amount are read-only.
//  - a database error in a lookup leaves the line unchanged; setData returns false and
//    entryRefused("数据库操作失败：...") is emitted.
//
// The stock the checks and the information strip see is KuCun plus an adjustment per
// (warehouse, product): while a stored document is modified its old lines still count in
// KuCun (the undo of 修改 is deferred into the save transaction), and the adjustment takes
// them out, so the checks see what they would see after the undo.
//
// Display: DisplayRole of Sl, Jg and Je is the digit text of the digit grid (digitText:
// 0.5 -> "50", 1234.5 -> "123450", 0 -> "00"); EditRole is the number. Spid, Spm and Jldw
// are text in both roles.
//
// A stocktake's lines (KindDescriptor::stocktake) have two more columns after these, the book
// quantity (Book, read-only) and the counted quantity (Counted, the one quantity typed); Sl
// is then the difference counted - book, read-only, and Jg the weighted cost, read-only:
//  - product code: book and counted quantity become the product's current stock in the
//    header's warehouse and the cost its weighted cost (documents/stocktake.h);
//  - counted quantity: a negative one is refused ("实盘数量不能小于零!"); the difference and
//    its amount JE = SL * JG follow;
//  - 保存 asks for a product on every line, not for a difference.
//
// The model edits the Document of its owner (DocumentSession), which outlives it.

#include "documents/document.h"
#include "documents/editsession.h"
#include "documents/kinds.h"
#include "documents/stockledger.h"
#include "frame/core/result.h"
#include "store/logincontext.h"

#include <QHash>
#include <functional>

namespace documents {

class LineModel : public EditLineModel {
    Q_OBJECT
public:
    // Grid columns, in grid order.
    enum Column {
        Spid = 0,
        Spm,
        Sl,
        Jldw,
        Jg,
        Je,
        ColumnCount,
        Book = ColumnCount, // a stocktake's book quantity (帐面数量)
        Counted,            // a stocktake's counted quantity (实盘数量)
        StocktakeColumnCount
    };

    // `ctx` gives the product and stock lookups through its connection of the moment (a
    // re-login opens a new one); `document` is edited in place. Both outlive the model.
    LineModel(const KindDescriptor& kind, const store::LoginContext& ctx, Document* document,
              QObject* parent = nullptr);

    // The rows a view knows. The document's lines are all in memory, but a view is told of
    // them kFetchBatch at a time (canFetchMore/fetchMore: the view asks for more as it scrolls
    // to the end), so a stocktake of 20,000 products is shown as soon as its first rows are.
    // What adds or removes lines, or goes to a row further down, reveals the rows first.
    static constexpr int kFetchBatch = 256;
    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Tells the view of every row up to `row` (all of them for -1).
    void revealRow(int row);
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Whether the grid may change lines (new, modify and line states). When false setData,
    // appendLine and removeLine do nothing.
    void setEditable(bool editable) override;
    bool isEditable() const { return m_editable; }

    // The period written into new lines (the login's current period).
    void setPeriod(int period) { m_period = period; }

    // Scan entry (see above); off unless set.
    void setScanAddsToLine(bool on) { m_scanAddsToLine = on; }
    bool scanAddsToLine() const { return m_scanAddsToLine; }

    // Appends an empty line: HID = last HID + 1 (1 for the first), CKID (and CCKID) from the
    // header, KJQJ = the current period, LX = the header's LX. Returns its row, -1 when not
    // editable.
    int appendLine() override;
    // Deletes the line at `row` and recomputes the totals. False when not editable.
    bool removeLine(int row) override;

    // Appends a line with values taken as they are (the order import): the product's name
    // and unit are looked up, JG, SL and JE are set from the arguments without recomputing
    // JE; the quantity check still applies. Returns false (with lastError) when the quantity
    // is refused; the line is then not added and entryRefused is not emitted (the caller
    // tells it).
    bool appendImportedLine(const QString& spid, double jg, double sl, double je);

    // Save checks on the lines, steps of 保存 in order: blank lines (no product name and
    // quantity 0) are dropped from the last to the first; then the first line without a
    // product name or with quantity 0 answers a prompt ("注意：商品名称不能为空!" with
    // column Spid, "注意：数量不能为空!" with column Sl) and the row. Returns an empty
    // prompt when every line passes. Call with the model editable.
    void purgeBlankLines() override;
    frame::Prompt checkLines() const override;

    // Recomputes totalSL and totalJE from the lines.
    void recomputeTotals();

    // Writes the header's warehouses into every line (a changed header warehouse).
    void copyWarehouseToLines();

    // Stock as the checks see it: KuCun of (ckid, spid) plus the adjustment. *hasRow: KuCun
    // has the row (or the adjustment covers the pair).
    double stockAt(const QString& ckid, const QString& spid, bool* hasRow = nullptr) const;
    // The current stock shown for a line ("现存量"): the stock of the line's warehouse.
    double lineStock(int row) const;
    // A transfer line's source stock.
    double lineSourceStock(int row) const;

    // Adjustments per (warehouse, product) added to KuCun by stockAt (modify state).
    void setStockAdjustments(const QVector<StockDelta>& deltas);
    void clearStockAdjustments();

    // A stocktake: the row of the first line of the product `code` names (a product code or
    // a barcode), or a new line of it appended (book and counted = its stock, its cost); -1
    // with lastError() for an unknown product or while not editable. A scanned or typed code
    // thus jumps to its line or adds it.
    int rowOfProduct(const QString& code);

    // Footer texts: Spid "合  计：", Sl totalSL and Je totalJE in shortest decimal form (a
    // stocktake also the totals of Book and Counted); the other columns empty.
    QString footerText(int column) const;

    // The text of the last refused entry.
    const QString& lastError() const { return m_lastError; }

    // Re-reads the rows after the owner replaced the document (model reset).
    void reload();

signals:
    void totalsChanged();
    void entryRefused(const QString& message);
    // A code entered into a product cell names no product (by code or barcode).
    void productNotFound(const QString& code);
    // Scan entry: the product found by its barcode was put on `row` (a fresh line).
    void productScanned(int row);
    // Scan entry: a code of a product already on `row` added 1 to that line's quantity.
    void addedToLine(int row);

private:
    bool setCell(const QModelIndex& index, const QVariant& value);
    bool setProduct(int row, const QString& code);
    bool setQuantity(int row, double sl);
    bool setPrice(int row, double jg);
    bool setStocktakeProduct(int row, const QString& code);
    bool setCountedQuantity(int row, double counted);
    int lastColumn() const;
    QString quantityError(const DocumentLine& line, double sl) const;
    void emitRow(int row);
    // Appends `line` as the last row, every row revealed first; returns its row.
    int insertLast(const DocumentLine& line);

    const KindDescriptor& m_kind;
    const store::LoginContext& m_ctx;
    Document* m_doc;
    bool m_editable = false;
    bool m_scanAddsToLine = false;
    int m_period = 0;
    QString m_lastError;
    QHash<QString, double> m_adjustments; // key: ckid + '\x1f' + spid
    int m_shown = 0;                      // rows the view knows (rowCount)
};

} // namespace documents
