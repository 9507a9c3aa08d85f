/*
 * Presents a Document's lines as a Qt table model. The model keeps a pointer to the document and
 * writes its lines and header totals in place. Rows are shown in batches, with m_shown growing
 * through fetchMore and revealRow, while totals and checks always cover every line. An edit goes
 * from setData to setCell and then to a per-column setter. The setter validates against the figure
 * range and the kind's quantity check; on refusal it sets lastError and emits entryRefused,
 * otherwise it updates the row and recomputes totals. Stock adjustments set by the caller are
 * added to the database stock in every check.
 */
#include "documents/linemodel.h"

#include "documents/stocktake.h"
#include "frame/core/figures.h"
#include "store/sql.h"

#include <algorithm>

namespace documents {
namespace {

// The 0x1f separator keeps apart pairs that plain concatenation would merge, such as warehouse "A"
// with product "BC" and warehouse "AB" with product "C".
QString pairKey(const QString& ckid, const QString& spid) {
    return ckid + QChar(0x1f) + spid;
}

bool isNumberColumn(int column) {
    return column == LineModel::Sl || column == LineModel::Jg || column == LineModel::Je ||
           column == LineModel::Book || column == LineModel::Counted;
}

} // namespace

// Only the first batch of lines is shown at first; more appear as the view fetches them.
LineModel::LineModel(const KindDescriptor& kind, const store::LoginContext& ctx, Document* document,
                     QObject* parent)
    : EditLineModel(parent), m_kind(kind), m_ctx(ctx), m_doc(document),
      m_shown(std::min(int(document->lines.size()), kFetchBatch)) {}

int LineModel::rowCount(const QModelIndex& parent) const {
    // The count is also capped by the number of lines, in case lines were removed from the
    // document before a reload.
    return parent.isValid() ? 0 : std::min(m_shown, int(m_doc->lines.size()));
}

bool LineModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_shown < m_doc->lines.size();
}

void LineModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // Asks revealRow for the row one batch further on, clipped to the last line.
    revealRow(std::min(m_shown + kFetchBatch, int(m_doc->lines.size())) - 1);
}

void LineModel::revealRow(int row) {
    // -1 means reveal every line, and a row past the end is clipped. Example: with 5 rows shown,
    // revealRow(8) inserts rows 5 to 8 and leaves 9 shown, while revealRow(3) changes nothing.
    const int last =
        row < 0 ? int(m_doc->lines.size()) - 1 : std::min(row, int(m_doc->lines.size()) - 1);
    const int shown = rowCount();
    if (last < shown)
        return;
    beginInsertRows({}, shown, last);
    m_shown = last + 1;
    endInsertRows();
}

int LineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : lastColumn() + 1;
}

int LineModel::lastColumn() const {
    return (m_kind.stocktake ? StocktakeColumnCount : ColumnCount) - 1;
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DocumentLine& line = m_doc->lines.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        if (isNumberColumn(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == Jldw)
            return int(Qt::AlignCenter);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Display gives digitText's formatted text and Edit gives the raw double, so an editor starts
    // from the number itself.
    const bool display = role == Qt::DisplayRole;
    switch (index.column()) {
    case Spid:
        return line.spid;
    case Spm:
        return line.spm;
    case Sl:
        return display ? QVariant(digitText(line.sl)) : QVariant(line.sl);
    case Jldw:
        return line.jldw;
    case Jg:
        return display ? QVariant(digitText(line.jg)) : QVariant(line.jg);
    case Je:
        return display ? QVariant(digitText(line.je)) : QVariant(line.je);
    case Book:
        // Book and Counted exist only for a stocktake; for any other kind they fall through to an
        // empty value.
        if (m_kind.stocktake)
            return display ? QVariant(digitText(line.zmsl)) : QVariant(line.zmsl);
        break;
    case Counted:
        if (m_kind.stocktake)
            return display ? QVariant(digitText(line.spsl)) : QVariant(line.spsl);
        break;
    default:
        break;
    }
    return {};
}

Qt::ItemFlags LineModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Je is never typed because it follows from quantity and price; a stocktake types only its
    // product and its counted quantity. Nothing is editable while the model is read-only.
    const bool typed = m_kind.stocktake
                           ? index.column() == Spid || index.column() == Counted
                           : index.column() == Spid || index.column() == Sl || index.column() == Jg;
    if (m_editable && typed)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant LineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Spid:
        return QStringLiteral("商品编号");
    case Spm:
        return QStringLiteral("商品名称");
    case Sl:
        return m_kind.stocktake ? QStringLiteral("盘盈(+)盘亏(-)") : QStringLiteral("数 量");
    case Jldw:
        return QStringLiteral("单位");
    case Jg:
        return m_kind.stocktake ? QStringLiteral("成本价") : QStringLiteral("单 价");
    case Je:
        return QStringLiteral("金 额");
    case Book:
        return m_kind.stocktake ? QStringLiteral("帐面数量") : QString();
    case Counted:
        return m_kind.stocktake ? QStringLiteral("实盘数量") : QString();
    default:
        break;
    }
    return {};
}

bool LineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !m_editable || index.row() >= rowCount())
        return false;
    // A failed product or stock lookup leaves the line as it was and is refused like a bad
    // entry: the call comes from an editor's commit inside the event loop, where an
    // exception must not pass.
    const DocumentLine before = m_doc->lines.at(index.row());
    try {
        return setCell(index, value);
    } catch (const store::DbError& e) {
        // Restores the line, and then its row and totals, because setCell may already have changed
        // both before the lookup threw.
        m_doc->lines[index.row()] = before;
        emitRow(index.row());
        recomputeTotals();
        m_lastError = QStringLiteral("数据库操作失败：%1").arg(e.driverText());
        emit entryRefused(m_lastError);
        return false;
    }
}

bool LineModel::setCell(const QModelIndex& index, const QVariant& value) {
    // A stocktake takes its product and its counted quantity; the rest follows from them.
    if (m_kind.stocktake && index.column() != Spid && index.column() != Counted)
        return false;
    switch (index.column()) {
    case Spid:
        return m_kind.stocktake ? setStocktakeProduct(index.row(), value.toString().trimmed())
                                : setProduct(index.row(), value.toString().trimmed());
    case Sl:
    case Jg:
    case Counted: {
        bool ok = false;
        // An empty cell counts as 0 and is accepted; any other text must parse as a number, or the
        // entry is refused with its text quoted.
        const double number = value.toString().trimmed().isEmpty() ? 0 : value.toDouble(&ok);
        if (!ok && !value.toString().trimmed().isEmpty()) {
            m_lastError = QStringLiteral("“%1”不是有效的数值!").arg(value.toString());
            emit entryRefused(m_lastError);
            return false;
        }
        // A figure the grid cannot show is refused as typed, never cut to what fits; so is
        // one that would make the line's amount too large.
        QString error;
        const DocumentLine& line = m_doc->lines.at(index.row());
        // The amount tested is the one the entry would produce: price times the new quantity for
        // SL, the new price times quantity for a price, and (count - book) times price for a
        // count. Example: count 12, book 10 and price 3 give 6.
        if (!frame::figures::fits(number))
            error = QStringLiteral("数值“%1”").arg(value.toString().trimmed()) +
                    frame::figures::outOfRange();
        else if (!frame::figures::fits(index.column() == Sl        ? line.jg * number
                                       : index.column() == Counted ? (number - line.zmsl) * line.jg
                                                                   : number * line.sl))
            error = QStringLiteral("金额") + frame::figures::outOfRange();
        if (!error.isEmpty()) {
            m_lastError = error;
            emit entryRefused(m_lastError);
            return false;
        }
        if (index.column() == Counted)
            return setCountedQuantity(index.row(), number);
        return index.column() == Sl ? setQuantity(index.row(), number)
                                    : setPrice(index.row(), number);
    }
    default:
        break;
    }
    return false;
}

bool LineModel::setProduct(int row, const QString& code) {
    bool byBarcode = false;
    // productOfCode resolves a product code or a barcode, gives an empty id when neither matches,
    // and reports whether a barcode matched.
    const QString spid = productOfCode(m_ctx.db(), code, &byBarcode);
    DocumentLine& line = m_doc->lines[row];
    // A line is fresh while it has neither product nor quantity; only fresh lines take part in
    // scan-to-add.
    const bool fresh = line.spid.isEmpty() && line.sl == 0;
    // When scanning adds to lines and the product already sits on another row, that row's quantity
    // rises by one, subject to its quantity check, and this row stays blank.
    if (m_scanAddsToLine && fresh && !spid.isEmpty()) {
        for (int other = 0; other < m_doc->lines.size(); ++other) {
            if (other == row || m_doc->lines.at(other).spid != spid)
                continue;
            if (!setQuantity(other, m_doc->lines.at(other).sl + 1))
                return false;
            emit addedToLine(other);
            return true;
        }
    }
    // An unmatched code is kept as typed so the lookup can mark it unknown. Kinds that clear
    // unknown products then blank it and look up again, so name, unit and price are cleared too.
    line.spid = spid.isEmpty() ? code : spid;
    lookupProduct(m_ctx.db(), m_kind, line);
    if (!line.productKnown && m_kind.clearsUnknownProduct) {
        line.spid.clear();
        lookupProduct(m_ctx.db(), m_kind, line);
    }
    // The price restarts from line.jgl as set by lookupProduct, and the amount follows from it.
    line.jg = line.jgl;
    // A scanned known product starts at quantity 1 when the kind's check accepts 1; otherwise it
    // keeps its quantity.
    if (m_scanAddsToLine && fresh && line.productKnown && quantityError(line, 1).isEmpty())
        line.sl = 1;
    line.je = line.jg * line.sl;
    emitRow(row);
    recomputeTotals();
    // These signals go out after the row and totals are updated, so listeners see the final line.
    if (spid.isEmpty() && !code.isEmpty())
        emit productNotFound(code);
    else if (m_scanAddsToLine && fresh && byBarcode)
        emit productScanned(row);
    return true;
}

bool LineModel::setStocktakeProduct(int row, const QString& code) {
    DocumentLine& line = m_doc->lines[row];
    const QString spid = productOfCode(m_ctx.db(), code);
    const std::optional<DocumentLine> found =
        spid.isEmpty() ? std::nullopt
                       : stocktakeLine(m_ctx.db(), m_doc->header.ckid, spid, m_period);
    if (!found) {
        // An unknown code is cleared, as the count cannot book it.
        line.spid.clear();
        line.spm.clear();
        line.jldw.clear();
        line.productKnown = false;
        line.zmsl = line.spsl = line.sl = line.jg = line.je = 0;
    } else {
        // The found line replaces this one whole, but keeps this row's hid and takes the header's
        // lx.
        const int hid = line.hid;
        line = *found;
        line.hid = hid;
        line.lx = m_doc->header.lx;
    }
    emitRow(row);
    recomputeTotals();
    return true;
}

bool LineModel::setCountedQuantity(int row, double counted) {
    // setCounted decides the refusal and updates the line's figures; the row and totals are
    // reported changed only when it accepts.
    const QString error = setCounted(m_doc->lines[row], counted);
    if (!error.isEmpty()) {
        m_lastError = error;
        emit entryRefused(error);
        return false;
    }
    emitRow(row);
    recomputeTotals();
    return true;
}

// Finds the row holding a product typed as a code or a barcode, and reveals it so the view can go
// there. Only an editable stocktake appends a row for a product not yet on it; otherwise -1 is
// returned. lastError is set only for a database failure or for a code the stocktake cannot find.
int LineModel::rowOfProduct(const QString& typed) {
    const QString code = typed.trimmed();
    QString spid;
    std::optional<DocumentLine> found;
    try {
        // A product code or a barcode, as in the product cell.
        spid = productOfCode(m_ctx.db(), code);
        for (int row = 0; row < m_doc->lines.size(); ++row) {
            // A code that matches no product is compared as typed.
            if (m_doc->lines.at(row).spid == (spid.isEmpty() ? code : spid)) {
                revealRow(row);
                return row;
            }
        }
        if (!m_editable || !m_kind.stocktake)
            return -1;
        found = spid.isEmpty() ? std::nullopt
                               : stocktakeLine(m_ctx.db(), m_doc->header.ckid, spid, m_period);
    } catch (const store::DbError& e) {
        m_lastError = QStringLiteral("数据库操作失败：%1").arg(e.driverText());
        return -1;
    }
    if (!found) {
        m_lastError = QStringLiteral("没有编号或条码为“%1”的商品!").arg(code);
        return -1;
    }
    const int row = appendLine();
    const int hid = m_doc->lines[row].hid;
    m_doc->lines[row] = *found;
    m_doc->lines[row].hid = hid;
    m_doc->lines[row].lx = m_doc->header.lx;
    emitRow(row);
    recomputeTotals();
    return row;
}

// Checks against the line's own warehouse, or the header's when the line has none; a transfer also
// reads its source warehouse. Both stocks include any adjustments.
QString LineModel::quantityError(const DocumentLine& line, double sl) const {
    const StockRule& rule = stockRule(m_kind.id);
    if (rule.check == QuantityCheck::None)
        return {};
    const QString ckid = line.ckid.isEmpty() ? m_doc->header.ckid : line.ckid;
    const QString cckid = line.cckid.isEmpty() ? m_doc->header.cckid : line.cckid;
    bool hasRow = false;
    const double stock = stockAt(ckid, line.spid, &hasRow);
    const double source = m_kind.transfer ? stockAt(cckid, line.spid) : 0;
    return checkQuantity(rule.check, sl, stock, hasRow, source);
}

bool LineModel::setQuantity(int row, double sl) {
    DocumentLine& line = m_doc->lines[row];
    // The check runs before anything is written, so a refused quantity leaves sl and je unchanged.
    const QString error = quantityError(line, sl);
    if (!error.isEmpty()) {
        m_lastError = error;
        emit entryRefused(error);
        return false;
    }
    line.sl = sl;
    line.je = line.jg * line.sl;
    emitRow(row);
    recomputeTotals();
    return true;
}

// No stock check applies to a price; its range was already tested in setCell.
bool LineModel::setPrice(int row, double jg) {
    DocumentLine& line = m_doc->lines[row];
    line.jg = jg;
    line.je = line.jg * line.sl;
    emitRow(row);
    recomputeTotals();
    return true;
}

void LineModel::emitRow(int row) {
    // The whole row is reported because the amount and, after a product change, the name and unit
    // follow the edited cell.
    emit dataChanged(index(row, 0), index(row, lastColumn()));
}

void LineModel::setEditable(bool editable) {
    if (m_editable == editable)
        return;
    m_editable = editable;
    // All shown rows are reported changed so that views query their flags again and open or close
    // editing.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, lastColumn()));
}

int LineModel::appendLine() {
    if (!m_editable)
        return -1;
    DocumentLine line;
    // The new hid is one more than the last line's, or 1 for the first; with hids 1, 2 and 5 the
    // next is 6. The line takes the header's warehouses, the period and the kind value.
    line.hid = m_doc->lines.isEmpty() ? 1 : m_doc->lines.last().hid + 1;
    line.ckid = m_doc->header.ckid;
    line.cckid = m_doc->header.cckid;
    line.kjqj = m_period;
    line.lx = m_doc->header.lx;
    return insertLast(line);
}

int LineModel::insertLast(const DocumentLine& line) {
    // Every row is revealed first, so the new row lands directly after the shown ones and m_shown
    // can become the full count.
    revealRow(-1);
    const int row = m_doc->lines.size();
    beginInsertRows({}, row, row);
    m_doc->lines.append(line);
    m_shown = row + 1;
    endInsertRows();
    return row;
}

bool LineModel::removeLine(int row) {
    if (!m_editable || row < 0 || row >= m_doc->lines.size())
        return false;
    // The row must be shown before its removal is reported, so that beginRemoveRows and the
    // m_shown decrement match the view's rows.
    revealRow(row);
    beginRemoveRows({}, row, row);
    m_doc->lines.removeAt(row);
    --m_shown;
    endRemoveRows();
    recomputeTotals();
    return true;
}

bool LineModel::appendImportedLine(const QString& spid, double jg, double sl, double je) {
    if (!m_editable)
        return false;
    DocumentLine line;
    line.hid = m_doc->lines.isEmpty() ? 1 : m_doc->lines.last().hid + 1;
    line.ckid = m_doc->header.ckid;
    line.cckid = m_doc->header.cckid;
    line.kjqj = m_period;
    line.lx = m_doc->header.lx;
    line.spid = spid;
    lookupProduct(m_ctx.db(), m_kind, line);
    // The import's caller tells the refusal (with lastError); it is not an entry refusal,
    // which would be told a second time.
    const QString error = quantityError(line, sl);
    if (!error.isEmpty()) {
        m_lastError = error;
        return false;
    }
    // The imported price, quantity and amount are taken as given; the amount is not recomputed
    // from them.
    line.jg = jg;
    line.sl = sl;
    line.je = je;
    insertLast(line);
    return true;
}

void LineModel::purgeBlankLines() {
    // Reveals every row, then walks backwards so that removing a row does not shift the rows still
    // to visit. A line is blank when it has no name and zero quantity.
    revealRow(-1);
    for (int row = m_doc->lines.size() - 1; row >= 0; --row) {
        const DocumentLine& line = m_doc->lines.at(row);
        if (line.spm.isEmpty() && line.sl == 0) {
            beginRemoveRows({}, row, row);
            m_doc->lines.removeAt(row);
            --m_shown;
            endRemoveRows();
        }
    }
    recomputeTotals();
}

frame::Prompt LineModel::checkLines() const {
    // Reports the first offending line only, testing a missing product name before a zero
    // quantity; the prompt points at that row and at the Spid or Sl column.
    for (int row = 0; row < m_doc->lines.size(); ++row) {
        const DocumentLine& line = m_doc->lines.at(row);
        if (line.spm.isEmpty())
            return {kBusinessTitle,
                    QStringLiteral("注意：商品名称不能为空!"),
                    QStringLiteral("忘记输入商品了!"),
                    int(HeaderField::None),
                    row,
                    Spid,
                    true};
        // A stocktake's line may well show no difference.
        if (line.sl == 0 && !m_kind.stocktake)
            return {kBusinessTitle,
                    QStringLiteral("注意：数量不能为空!"),
                    QStringLiteral("忘记输入数量了!"),
                    int(HeaderField::None),
                    row,
                    Sl,
                    true};
    }
    return {};
}

void LineModel::recomputeTotals() {
    double sl = 0, je = 0;
    // Sums every line, shown or not, into the header.
    for (const DocumentLine& line : m_doc->lines) {
        sl += line.sl;
        je += line.je;
    }
    m_doc->header.totalSL = sl;
    m_doc->header.totalJE = je;
    emit totalsChanged();
}

void LineModel::copyWarehouseToLines() {
    // Overwrites each line's warehouse with the header's, and the source warehouse only for a
    // transfer.
    for (DocumentLine& line : m_doc->lines) {
        line.ckid = m_doc->header.ckid;
        if (m_kind.transfer)
            line.cckid = m_doc->header.cckid;
    }
}

double LineModel::stockAt(const QString& ckid, const QString& spid, bool* hasRow) const {
    bool row = false;
    // Returns the database stock plus any adjustment for the pair; an adjustment also counts as a
    // stock row, so an Outbound check passes its no-row test. Example: stock 5 and adjustment 3
    // give 8.
    double kcs = stockOf(m_ctx.db(), ckid, spid, &row);
    const auto it = m_adjustments.constFind(pairKey(ckid, spid));
    if (it != m_adjustments.constEnd()) {
        kcs += it.value();
        row = true;
    }
    if (hasRow)
        *hasRow = row;
    return kcs;
}

double LineModel::lineStock(int row) const {
    // Rows out of range give 0, and a line without its own warehouse falls back to the header's.
    if (row < 0 || row >= m_doc->lines.size())
        return 0;
    const DocumentLine& line = m_doc->lines.at(row);
    return stockAt(line.ckid.isEmpty() ? m_doc->header.ckid : line.ckid, line.spid);
}

double LineModel::lineSourceStock(int row) const {
    if (row < 0 || row >= m_doc->lines.size())
        return 0;
    const DocumentLine& line = m_doc->lines.at(row);
    return stockAt(line.cckid.isEmpty() ? m_doc->header.cckid : line.cckid, line.spid);
}

void LineModel::setStockAdjustments(const QVector<StockDelta>& deltas) {
    // Replaces the previous set; deltas for the same warehouse and product add up, so 2 and -1
    // give +1.
    m_adjustments.clear();
    for (const StockDelta& d : deltas)
        m_adjustments[pairKey(d.ckid, d.spid)] += d.sl;
}

void LineModel::clearStockAdjustments() {
    m_adjustments.clear();
}

QString LineModel::footerText(int column) const {
    switch (column) {
    case Spid:
        return QStringLiteral("合  计：");
    case Sl:
        return shortestNumber(m_doc->header.totalSL);
    case Je:
        return shortestNumber(m_doc->header.totalJE);
    case Book:
    case Counted: {
        if (!m_kind.stocktake)
            break;
        // Book and Counted totals are summed on each call, as the header keeps only the SL and
        // amount totals.
        double sum = 0;
        for (const DocumentLine& line : m_doc->lines)
            sum += column == Book ? line.zmsl : line.spsl;
        return shortestNumber(sum);
    }
    default:
        break;
    }
    return {};
}

void LineModel::reload() {
    // Used after the document's lines are replaced; the view restarts at the first batch.
    beginResetModel();
    m_shown = std::min(int(m_doc->lines.size()), kFetchBatch);
    endResetModel();
}

} // namespace documents
