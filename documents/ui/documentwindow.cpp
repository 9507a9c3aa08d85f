/*
 * Edits one stock document of the kind described by a KindDescriptor: it builds the header boxes,
 * an information strip and the line grid, and wires them to a DocumentSession that holds the
 * document and its LineModel. Session signals drive display: documentChanged redraws everything,
 * totalsChanged redraws only the footers, and line edits or commits to watched tables redraw the
 * strip. Each user action runs inside guarded, checks session().buttons() first, calls the session
 * and shows the returned Result through showOutcome. A stocktake kind gets a different grid, a
 * code box and its own generate and post actions. Printing turns the session's document into a
 * PrintedDocument for the banded reports.
 */
#include "documents/ui/documentwindow.h"

#include "documents/document.h"
#include "documents/linemodel.h"
#include "documents/ui/digitgrid.h"
#include "frame/core/changes.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/modal.h"
#include "master/categorydialogs.h"
#include "master/kinds.h"
#include "master/pickers.h"
#include "master/records.h"
#include "shell/locks.h"
#include "shell/promptwindow.h"
#include "shell/settings.h"
#include "store/sql.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace documents {

namespace {

// Widths of the fixed grid columns; the product name takes what is left.
constexpr int kSpidWidth = 104;
constexpr int kSlWidth = 96;
constexpr int kJldwWidth = 33;
constexpr int kJgWidth = 63;
constexpr int kJeWidth = 96;
constexpr int kCountWidth = 80; // a stocktake's book, counted and difference columns

// Makes a label owned by parent; the object name is empty unless given, so only the named captions
// can be looked up by name.
QLabel* caption(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The captions of a transfer's two warehouses.
const QString kSourceWarehouse = QStringLiteral("出库仓库");
const QString kDestinationWarehouse = QStringLiteral("入库仓库");

} // namespace

// The order of the tests decides ties: a transfer always shows its source warehouse, even with a
// partner table, and a partner table wins over a qtrkCode. For example, transfer false, partner
// None and qtrkCode 3 gives Type; transfer false, partner None and qtrkCode 0 gives None.
PartnerBox partnerBoxOf(const KindDescriptor& kind) {
    if (kind.transfer)
        return PartnerBox::SourceWarehouse;
    if (kind.partner != PartnerTable::None)
        return PartnerBox::Partner;
    if (kind.qtrkCode != 0)
        return PartnerBox::Type;
    return PartnerBox::None;
}

// The session is created from kind and ctx and handed to EditWindow; m_kind and m_partnerBox are
// set in the initializer list, so buildUi, which reads both, can run in the body.
DocumentWindow::DocumentWindow(const KindDescriptor& kind, store::LoginContext& ctx, Tdm* dm,
                               std::unique_ptr<shell::ModuleLock> lock, QWidget* parent)
    : EditWindow(std::make_unique<DocumentSession>(kind, ctx), ctx, dm, std::move(lock),
                 kind.lockName, parent),
      m_kind(kind), m_partnerBox(partnerBoxOf(kind)) {
    setObjectName(kind.windowClass);
    setWindowTitle(kind.caption);
    buildUi();

    // Any change to the document redraws the header, footers and strip, and recomputes which
    // buttons are enabled.
    connect(&session(), &DocumentSession::documentChanged, this, [this] {
        refreshShown();
        refreshButtons();
    });
    // Stock or partner balances committed by this window or any other.
    QStringList watched{QStringLiteral("KuCun")};
    // KuCun is always watched; a partner's table is added only for kinds that have one, so a
    // window without a partner ignores commits to partner balances.
    if (kind.partner != PartnerTable::None)
        watched << partnerTableName(kind.partner);
    frame::onTablesChanged(ctx.connectionName(), watched, this, [this] { refreshInfo(); });
    // Totals only change the footer row, while any cell change can alter the current product, so
    // the strip's stock and last price are read again.
    LineModel* lines = session().lines();
    connect(lines, &LineModel::totalsChanged, this, &DocumentWindow::refreshFooters);
    connect(lines, &QAbstractItemModel::dataChanged, this, &DocumentWindow::refreshInfo);
    // A refused entry is told after the editor has closed, never from inside its commit.
    connect(
        lines, &LineModel::entryRefused, this,
        [this](const QString& message) {
            // Through the queued connection this runs after the grid's editor has closed; the
            // error box is shown first, then the cursor goes back to the refused cell.
            frame::ModalRunner::error(this, message);
            linesGrid->returnToRefusedCell();
        },
        Qt::QueuedConnection);
}

// --- construction ---------------------------------------------------------------------------

void DocumentWindow::buildUi() {
    // Each action button is shown only for kinds that have that action; a hidden button is still
    // connected, and every handler checks session().buttons() before doing anything.
    importOrderButton->setVisible(m_kind.importsOrders);
    importOriginalButton->setVisible(m_kind.hasOriginal);
    settleButton->setVisible(m_kind.settles);
    generateButton->setVisible(m_kind.stocktake);
    postButton->setVisible(m_kind.stocktake);
    // Button4 is 选原单 on a return and 生成 on a stocktake: only the kind's own button
    // carries the name.
    if (!m_kind.hasOriginal)
        importOriginalButton->setObjectName(QString());
    if (!m_kind.stocktake)
        generateButton->setObjectName(QString());
    connect(generateButton, &QToolButton::clicked, this, &DocumentWindow::generateLines);
    connect(postButton, &QToolButton::clicked, this, &DocumentWindow::postStocktake);
    connect(importOrderButton, &QToolButton::clicked, this, &DocumentWindow::importOrder);
    connect(importOriginalButton, &QToolButton::clicked, this, &DocumentWindow::importOriginal);
    connect(settleButton, &QToolButton::clicked, this, &DocumentWindow::settleDocument);

    // Header.
    QWidget* body = this->body();
    // The header edits keep their DBEdit object names; dateEdit is filled in refreshHeader but
    // stays hidden, and the date reaches the screen through showDate.
    partnerEdit = headerEdit(QStringLiteral("DBEdit2"));
    warehouseEdit = headerEdit(QStringLiteral("DBEdit3"));
    dateEdit = headerEdit(QStringLiteral("DBEdit4"));
    dateEdit->hide();
    salesmanEdit = headerEdit(QStringLiteral("DBEdit5"));
    makerEdit = headerEdit(QStringLiteral("DBEdit7"));
    // Click focus only: tabbing through the header skips the maker's name.
    makerEdit->setFocusPolicy(Qt::ClickFocus);
    memoEdit = headerEdit(QStringLiteral("DBEdit8"));
    // A memoWidth of zero or less leaves the edit's default length limit.
    if (session().memoWidth() > 0)
        memoEdit->setMaxLength(session().memoWidth());
    // textEdited fires only on typing, not on setText, so refreshHeader's showText on the memo
    // does not write back into the session.
    connect(memoEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { session().setMemo(text); });
    // Buttons 1 to 3 are the warehouse, partner and salesman pickers; the partner button gets its
    // picker only when hasPicker allows one, which rules out the Type and None boxes.
    warehousePickerButton = pickerButton(QStringLiteral("Button1"));
    partnerPickerButton = pickerButton(QStringLiteral("Button2"));
    salesmanPickerButton = pickerButton(QStringLiteral("Button3"));
    addPickerEdit(warehouseEdit, warehousePickerButton, [this] { pickWarehouse(); });
    if (hasPicker(HeaderPicker::Partner))
        addPickerEdit(partnerEdit, partnerPickerButton, [this] { pickPartner(); });
    addPickerEdit(salesmanEdit, salesmanPickerButton, [this] { pickSalesman(); });
    setPickerButtonsShown(m_kind.headerPickerButtons);

    // The partner caption follows the box: the kind's own label for a partner or a type, the
    // source-warehouse caption for a transfer, and an empty caption when there is no box.
    switch (m_partnerBox) {
    case PartnerBox::Partner:
    case PartnerBox::Type:
        partnerLabel = caption(m_kind.partnerLabel, body, QStringLiteral("PartnerLabel"));
        break;
    case PartnerBox::SourceWarehouse:
        partnerLabel = caption(kSourceWarehouse, body, QStringLiteral("PartnerLabel"));
        break;
    case PartnerBox::None:
        partnerLabel = caption(QString(), body, QStringLiteral("PartnerLabel"));
        break;
    }
    // On a transfer the second warehouse is where the goods arrive, so it gets the destination
    // caption.
    warehouseLabel = caption(m_kind.transfer ? kDestinationWarehouse : QStringLiteral("仓库"), body,
                             QStringLiteral("WarehouseLabel"));
    // Three rows of caption/value pairs in columns 0 to 5; only the value columns 1, 3 and 5
    // stretch, in the ratio 4:3:3.
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(6);
    header->setVerticalSpacing(4);
    header->addWidget(caption(QStringLiteral("NO："), body), 0, 0);
    header->addWidget(numberEdit, 0, 1);
    header->addWidget(caption(QStringLiteral("单位名称："), body), 0, 2);
    header->addWidget(companyLabel, 0, 3, 1, 3);
    header->addWidget(partnerLabel, 1, 0);
    header->addLayout(withButton(partnerEdit, partnerPickerButton), 1, 1);
    header->addWidget(warehouseLabel, 1, 2);
    header->addLayout(withButton(warehouseEdit, warehousePickerButton), 1, 3);
    header->addWidget(caption(QStringLiteral("业务员："), body), 1, 4);
    header->addLayout(withButton(salesmanEdit, salesmanPickerButton), 1, 5);
    header->addWidget(caption(QStringLiteral("状 态："), body), 2, 0);
    header->addWidget(statusEdit, 2, 1);
    header->addWidget(caption(QStringLiteral("制单人："), body), 2, 2);
    header->addWidget(makerEdit, 2, 3);
    header->addWidget(caption(QStringLiteral("备注"), body), 2, 4);
    header->addWidget(memoEdit, 2, 5);
    header->setColumnStretch(1, 4);
    header->setColumnStretch(3, 3);
    header->setColumnStretch(5, 3);
    // With no partner box the first slot of row 1 stays empty rather than being filled by the
    // warehouse.
    if (m_partnerBox == PartnerBox::None) {
        partnerLabel->hide();
        partnerEdit->hide();
    }
    // The type caption is neither typed nor picked: the keyboard passes it by.
    if (m_partnerBox == PartnerBox::Type)
        partnerEdit->setFocusPolicy(Qt::ClickFocus);

    // Information strip.
    sourceStockLabel = caption(kSourceWarehouse + QStringLiteral("现存量："), body,
                               QStringLiteral("SourceStockLabel"));
    // The value labels start empty; refreshInfo fills them whenever a line or a watched table
    // changes.
    sourceStockValue = caption(QString(), body, QStringLiteral("SourceStockValue"));
    stockLabel = caption(m_kind.transfer ? kDestinationWarehouse + QStringLiteral("现存量：")
                                         : QStringLiteral("现存量："),
                         body, QStringLiteral("StockLabel"));
    stockValue = caption(QString(), body, QStringLiteral("StockValue"));
    unsettledLabel = caption(QStringLiteral("未结算："), body, QStringLiteral("UnsettledLabel"));
    unsettledValue = caption(QString(), body, QStringLiteral("UnsettledValue"));
    prepaidLabel = caption(m_kind.partner == PartnerTable::Customer ? QStringLiteral("预收款：")
                                                                    : QStringLiteral("预付款："),
                           body, QStringLiteral("PrepaidLabel"));
    prepaidValue = caption(QString(), body, QStringLiteral("PrepaidValue"));
    lastPriceLabel =
        caption(m_kind.partner == PartnerTable::Customer ? QStringLiteral("上次售价：")
                                                         : QStringLiteral("上次进价："),
                body, QStringLiteral("LastPriceLabel"));
    lastPriceLabel->setToolTip(QStringLiteral("按 F8 取上次价格作为本行单价"));
    lastPriceValue = caption(QString(), body, QStringLiteral("LastPriceValue"));
    // Room for a price and its date, which arrive after the window has taken its size: the
    // window is sized with a sample in the box (refreshInfo replaces it), and the box keeps
    // that room.
    const QString sample = QStringLiteral("00000.00 (0000-00-00)");
    lastPriceValue->setText(sample);
    lastPriceValue->setMinimumWidth(lastPriceValue->fontMetrics().horizontalAdvance(sample));
    // infoStrip stores its row layout in m_strip, which addToInfoStrip later extends.
    QFrame* info = infoStrip({{sourceStockLabel, sourceStockValue},
                              {stockLabel, stockValue},
                              {unsettledLabel, unsettledValue},
                              {prepaidLabel, prepaidValue},
                              {lastPriceLabel, lastPriceValue}},
                             &m_strip);
    // The source stock exists only for transfers, and the balances and last price only for kinds
    // with a partner table.
    sourceStockLabel->setVisible(m_kind.transfer);
    sourceStockValue->setVisible(m_kind.transfer);
    const bool balances = m_kind.partner != PartnerTable::None;
    for (QLabel* label : {unsettledLabel, unsettledValue, prepaidLabel, prepaidValue,
                          lastPriceLabel, lastPriceValue})
        label->setVisible(balances);
    // F8 works anywhere in the window; it is disabled without a partner table, since there is then
    // no last price to take.
    lastPriceAction = new QAction(QStringLiteral("取上次价格"), this);
    lastPriceAction->setObjectName(QStringLiteral("LastPriceAction"));
    lastPriceAction->setShortcut(Qt::Key_F8);
    lastPriceAction->setShortcutContext(Qt::WindowShortcut);
    lastPriceAction->setEnabled(balances);
    addAction(lastPriceAction);
    connect(lastPriceAction, &QAction::triggered, this, &DocumentWindow::takeLastPrice);
    // Added hidden to the strip; refreshHeader shows it when the session reports a carried
    // document.
    carriedMark = caption(kCarriedMark, info, QStringLiteral("CarriedMark"));
    carriedMark->setProperty("role", QStringLiteral("alert"));
    carriedMark->setToolTip(
        QStringLiteral("上年结转的单据：商品明细在上年的帐套中，本单据只能结算，不能修改或作废。"));
    carriedMark->hide();
    addToInfoStrip(carriedMark);

    // Lines: headings, grid, footers.
    if (m_kind.stocktake) {
        buildStocktakeLines();
        finishFrame(m_kind.caption, m_kind.reportTitle, header, info);
        return;
    }
    m_delegate = new DigitGridDelegate({LineModel::Sl, LineModel::Jg, LineModel::Je},
                                       {LineModel::Sl, LineModel::Jg}, LineModel::Spid);
    m_delegate->setNameColumn(LineModel::Spm);
    // As with the stocktake's Counted list, these are the columns the cursor stops at: code, then
    // quantity, then price.
    createLinesGrid(m_delegate, {LineModel::Spid, LineModel::Sl, LineModel::Jg});
    // Codes from a scanner: a scanned product goes on to the next line's code, a repeat
    // counts on the product's line and the cursor stays for the next code.
    LineModel* lines = session().lines();
    // The setting is read once when the window is built, so a change to it reaches only windows
    // opened later.
    lines->setScanAddsToLine(shell::readEntrySettings().scanAddsToLine);
    connect(lines, &LineModel::productScanned, linesGrid, &DocumentGrid::nextLineAfterCurrent);
    // value(row) gives an empty line for an out-of-range row, so such a row shows the message
    // without a product name.
    connect(lines, &LineModel::addedToLine, this, [this](int row) {
        statusBar->showMessage(
            QStringLiteral("  %1 数量加 1").arg(session().document().lines.value(row).spm), 5000);
    });
    connect(lines, &LineModel::productNotFound, this, &DocumentWindow::tellUnknownCode);
    connect(m_delegate, &DigitGridDelegate::pickRequested, this, &DocumentWindow::pickProduct);
    // A double-click opens the product picker only on the code column; pickProduct checks the
    // column again.
    connect(linesGrid, &DocumentGrid::doubleClickedCell, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == LineModel::Spid)
            pickProduct();
    });
    // Six headings and six footer alignments, one per ordinary grid column: code, name, quantity,
    // unit, price, amount.
    headingStrip->setTexts({QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                            QStringLiteral("数 量"), QStringLiteral("单位"),
                            QStringLiteral("单 价"), QStringLiteral("金 额")});
    footerStrip->setAlignments({Qt::AlignCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignCenter,
                                Qt::AlignRight, Qt::AlignRight});

    finishFrame(m_kind.caption, m_kind.reportTitle, header, info);
}

// The stocktake's lines: a code box in the information strip feeds the grid, and the grid is
// reordered to follow counting.
void DocumentWindow::buildStocktakeLines() {
    // The code box: a scanned or typed code goes to its line's count.
    auto* scanLabel = caption(QStringLiteral("商品编号："), body(), QStringLiteral("ScanLabel"));
    scanEdit = new QLineEdit(body());
    scanEdit->setObjectName(QStringLiteral("ScanEdit"));
    scanEdit->setPlaceholderText(QStringLiteral("扫描或输入商品编号后回车"));
    scanEdit->setMaximumWidth(180);
    connect(scanEdit, &QLineEdit::returnPressed, this, &DocumentWindow::scanProduct);
    addToInfoStrip(scanLabel);
    addToInfoStrip(scanEdit);

    using L = LineModel;
    m_delegate =
        new DigitGridDelegate({L::Sl, L::Jg, L::Je, L::Book, L::Counted}, {L::Counted}, L::Spid);
    // Enter moves down the counted column; lines come from 生成 and the code box, so Enter
    // past the last line adds none.
    createLinesGrid(m_delegate, {L::Counted});
    linesGrid->setAppendLine([] { return -1; });
    connect(m_delegate, &DigitGridDelegate::pickRequested, this, &DocumentWindow::pickProduct);
    connect(linesGrid, &DocumentGrid::doubleClickedCell, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == LineModel::Spid)
            pickProduct();
    });
    // Shown in counting order: what the product is, what the books say, what was found.
    QHeaderView* columns = linesGrid->horizontalHeader();
    const QVector<int> order{L::Spid, L::Spm, L::Jldw, L::Book, L::Counted, L::Sl, L::Jg, L::Je};
    // Moving the logical column order[v] to visual position v shifts only the sections after v, so
    // positions already placed stay put and after the loop the first eight positions follow order.
    for (int visual = 0; visual < order.size(); ++visual)
        columns->moveSection(columns->visualIndex(order[visual]), visual);
    // The headings come from the model's own header data over StocktakeColumnCount columns, so the
    // strip's texts cannot drift from the model's.
    QStringList headings;
    for (int c = 0; c < L::StocktakeColumnCount; ++c)
        headings << session().lines()->headerData(c, Qt::Horizontal).toString();
    headingStrip->setTexts(headings);
    footerStrip->setAlignments({Qt::AlignCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignCenter,
                                Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight});
}

// --- display --------------------------------------------------------------------------------

void DocumentWindow::applyButtons(const ButtonStates& b) {
    memoEdit->setReadOnly(!b.headerWritable);
    for (QLineEdit* edit : {partnerEdit, warehouseEdit, salesmanEdit, memoEdit})
        // The type caption is never typed nor picked: it keeps the read-only look.
        setWritableLook(edit, b.headerWritable &&
                                  (edit != partnerEdit || hasPicker(HeaderPicker::Partner)));
    // The hook runs after the header has taken the new states; here it does nothing.
    buttonsRefreshed(b);
}

void DocumentWindow::buttonsRefreshed(const ButtonStates&) {}

// count() - 1 is the index of that closing stretch, so each widget added lands after the ones
// already there.
void DocumentWindow::addToInfoStrip(QWidget* widget) {
    // Before the stretch that closes the row.
    m_strip->insertWidget(m_strip->count() - 1, widget);
}

// Header first, then footers, then the strip, which reads the current row through the session.
void DocumentWindow::refreshShown() {
    refreshHeader();
    refreshFooters();
    refreshInfo();
}

void DocumentWindow::refreshHeader() {
    const DocumentHeader& h = session().document().header;
    showText(numberEdit, h.rkdid);
    // The same box shows gysm, qtrkName or cckm, depending on what the kind puts in the partner's
    // place.
    switch (m_partnerBox) {
    case PartnerBox::Partner:
        showText(partnerEdit, h.gysm);
        break;
    case PartnerBox::Type:
        showText(partnerEdit, h.qtrkName);
        break;
    case PartnerBox::SourceWarehouse:
        showText(partnerEdit, h.cckm);
        break;
    case PartnerBox::None:
        break;
    }
    showText(warehouseEdit, h.ckm);
    showText(dateEdit, h.rq.isValid() ? h.rq.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    showText(salesmanEdit, h.ywym);
    // A posted stocktake says so where the status shows.
    showText(statusEdit,
             m_kind.stocktake && h.sfjz != 0 && h.zt == 0 ? QStringLiteral("已过帐") : h.ztCaption);
    showText(makerEdit, h.zdrm);
    showText(memoEdit, h.memo);
    showDate(h.rq);
    carriedMark->setVisible(session().isCarried());
}

// One footer text per model column, taken from the model, so the stocktake's extra columns get
// footers too.
void DocumentWindow::refreshFooters() {
    QStringList texts;
    LineModel* lines = session().lines();
    for (int c = 0; c < lines->columnCount(); ++c)
        texts << lines->footerText(c);
    footerStrip->setTexts(texts);
}

// A currentRow of -1 means no line: the stock boxes go blank, but the partner balances still show
// whenever the strip has a partner; the last price shows only when the session supplies one.
void DocumentWindow::refreshInfo() {
    try {
        const InfoStrip strip = session().info(currentRow());
        const bool line = currentRow() >= 0;
        stockValue->setText(line ? formatFixed2(strip.stock) : QString());
        sourceStockValue->setText(line && m_kind.transfer ? formatFixed2(strip.sourceStock)
                                                          : QString());
        unsettledValue->setText(strip.hasPartner ? formatFixed2(strip.unsettled) : QString());
        prepaidValue->setText(strip.hasPartner ? formatFixed2(strip.prepaid) : QString());
        lastPriceValue->setText(
            strip.lastPrice ? QStringLiteral("%1 (%2)").arg(
                                  formatFixed2(strip.lastPrice->price),
                                  strip.lastPrice->date.toString(QStringLiteral("yyyy-MM-dd")))
                            : QString());
    } catch (const std::exception&) {
        // The strip is information only; a failed read leaves it blank.
        for (QLabel* value :
             {stockValue, sourceStockValue, unsettledValue, prepaidValue, lastPriceValue})
            value->clear();
    }
}

// The widget that stands for a header field, or nullptr when this window has no box for it: the
// partner edit counts as the partner only in the Partner box and as the source warehouse only in
// the SourceWarehouse box.
QWidget* DocumentWindow::editFor(HeaderField field) const {
    switch (field) {
    case HeaderField::Number:
    case HeaderField::Status:
        return statusEdit;
    case HeaderField::Partner:
        return m_partnerBox == PartnerBox::Partner ? partnerEdit : nullptr;
    case HeaderField::SourceWarehouse:
        return m_partnerBox == PartnerBox::SourceWarehouse ? partnerEdit : nullptr;
    case HeaderField::Warehouse:
        return warehouseEdit;
    case HeaderField::Salesman:
        return salesmanEdit;
    case HeaderField::None:
        break;
    }
    return nullptr;
}

// A line counts as untouched with a blank code and zero sl and jg; je is not looked at. at() needs
// row to be within the lines.
bool DocumentWindow::lineUntouched(int row) const {
    const DocumentLine& line = session().document().lines.at(row);
    return line.spid.isEmpty() && line.sl == 0 && line.jg == 0;
}

// The fixed columns take their set widths and the name takes the rest of the viewport, with at
// least 80. Ordinary fixed width is 104+96+33+63+96 = 392, so an 800-pixel viewport leaves 408 for
// the name; a stocktake's is 104+33+3×80+63+96 = 536, leaving 264.
void DocumentWindow::layoutColumns() {
    if (m_kind.stocktake) {
        const int fixed = kSpidWidth + kJldwWidth + 3 * kCountWidth + kJgWidth + kJeWidth;
        linesGrid->setColumnWidth(LineModel::Spid, kSpidWidth);
        linesGrid->setColumnWidth(LineModel::Spm,
                                  std::max(80, linesGrid->viewport()->width() - fixed));
        linesGrid->setColumnWidth(LineModel::Jldw, kJldwWidth);
        for (int c : {LineModel::Book, LineModel::Counted, LineModel::Sl})
            linesGrid->setColumnWidth(c, kCountWidth);
        linesGrid->setColumnWidth(LineModel::Jg, kJgWidth);
        linesGrid->setColumnWidth(LineModel::Je, kJeWidth);
        // The heading and footer strips draw along the grid's column widths, so they are repainted
        // after the widths change.
        headingStrip->update();
        footerStrip->update();
        return;
    }
    const int fixed = kSpidWidth + kSlWidth + kJldwWidth + kJgWidth + kJeWidth;
    const int name = std::max(80, linesGrid->viewport()->width() - fixed);
    linesGrid->setColumnWidth(LineModel::Spid, kSpidWidth);
    linesGrid->setColumnWidth(LineModel::Spm, name);
    linesGrid->setColumnWidth(LineModel::Sl, kSlWidth);
    linesGrid->setColumnWidth(LineModel::Jldw, kJldwWidth);
    linesGrid->setColumnWidth(LineModel::Jg, kJgWidth);
    linesGrid->setColumnWidth(LineModel::Je, kJeWidth);
    headingStrip->update();
    footerStrip->update();
}

// --- the kind's own actions -------------------------------------------------------------------

PrintedDocument DocumentWindow::printedDocument() const {
    // Copies the header, lines and totals into the plain description the report layout prints; the
    // company is the label's text as shown.
    const Document& doc = session().document();
    const DocumentHeader& h = doc.header;
    PrintedDocument printed;
    printed.title = m_kind.reportTitle;
    printed.date = h.rq;
    printed.number = h.rkdid;
    printed.company = companyLabel->text();
    // The party line follows the header: the box in the partner's place, then the warehouse
    // (where goods go in, for a transfer and an opening stock), then the memo.
    switch (m_partnerBox) {
    case PartnerBox::Partner:
        printed.partyLine << qMakePair(m_kind.partnerLabel + QStringLiteral(":"), h.gysm);
        break;
    case PartnerBox::Type:
        printed.partyLine << qMakePair(m_kind.partnerLabel + QStringLiteral(" :"), h.qtrkName);
        break;
    case PartnerBox::SourceWarehouse:
        printed.partyLine << qMakePair(kSourceWarehouse + QStringLiteral(":"), h.cckm);
        break;
    case PartnerBox::None:
        break;
    }
    // An opening stock, like a transfer, names the warehouse the goods go into.
    const bool goesIn = m_kind.transfer || m_kind.openingStock;
    printed.partyLine << qMakePair(goesIn ? kDestinationWarehouse + QStringLiteral(":")
                                          : QStringLiteral("仓库:"),
                                   h.ckm)
                      << qMakePair(QStringLiteral("备注:"), h.memo);
    // Maker, status, salesman in that order; report() relies on the status being the second pair.
    printed.signatureLine << qMakePair(QStringLiteral("制单人："), h.zdrm)
                          << qMakePair(QStringLiteral("单据状态："), h.ztCaption)
                          << qMakePair(QStringLiteral("业务员："), h.ywym);
    // Each line is copied as it stands, including blank ones; the totals come from the header, not
    // from summing these lines.
    for (const DocumentLine& line : doc.lines) {
        PrintedLine p;
        p.spid = line.spid;
        p.spm = line.spm;
        p.sl = line.sl;
        p.unit = line.jldw;
        p.jg = line.jg;
        p.je = line.je;
        printed.lines << p;
    }
    printed.totalSL = h.totalSL;
    printed.totalJE = h.totalJE;
    return printed;
}

// Ordinary kinds print the document report; a stocktake prints either its count sheet or its
// differences.
frame::BandReport DocumentWindow::report() const {
    if (!m_kind.stocktake)
        return documentReport(printedDocument());
    PrintedDocument printed = printedDocument();
    // A stocktake's party line has only the warehouse and the memo, whatever its partner box.
    printed.partyLine = {{QStringLiteral("仓库:"), session().document().header.ckm},
                         {QStringLiteral("备注:"), session().document().header.memo}};
    // The status as the window shows it: a posted stocktake says so.
    if (session().document().header.sfjz != 0 && session().document().header.zt == 0 &&
        printed.signatureLine.size() > 1)
        printed.signatureLine[1].second = statusEdit->text();
    QVector<PrintedCountLine> lines;
    // The differences report is chosen once the stocktake is posted or any line has a nonzero sl
    // (the 盘盈盘亏 column). For example, an unposted stocktake whose lines all have sl 0 prints the
    // count sheet; one line with sl -2 switches to the differences.
    bool differs = session().document().header.sfjz != 0;
    for (const DocumentLine& line : session().document().lines) {
        // book is zmsl, counted is spsl, the difference is sl, the cost is jg and the amount is
        // je.
        lines << PrintedCountLine{line.spid, line.spm, line.jldw, line.zmsl,
                                  line.spsl, line.sl,  line.jg,   line.je};
        differs = differs || line.sl != 0;
    }
    // Before counting the sheet to count on; once counted (or posted) what differs.
    return differs ? countDifferencesReport(printed, lines) : countSheetReport(printed, lines);
}

// The button state is checked again inside the handler; the open editor is committed so a
// half-typed cell reaches the model before the import changes the lines.
void DocumentWindow::importOrder() {
    guarded([this] {
        if (!session().buttons().importOrder)
            return;
        linesGrid->commitEditor();
        master::TserchF* chooser = master::TserchF::instance();
        chooser->openQuery(loginContext().db(), session().openOrdersQuery());
        // A cancelled choice or an empty chosen code leaves the document untouched.
        if (!chooser->pick())
            return;
        const QString number = chooser->ChosenCode();
        if (number.isEmpty())
            return;
        showOutcome(session().importOrder(number));
    });
}

void DocumentWindow::importOriginal() {
    guarded([this] {
        if (!session().buttons().importOriginal)
            return;
        linesGrid->commitEditor();
        master::TserchF* chooser = master::TserchF::instance();
        // The partner's documents when the header names one, else every partner's.
        const QString partner = session().originalsPartner();
        // The query runs with the partner as its one bound value, or with no values when the
        // header has no partner.
        chooser->openQuery(loginContext().db(), session().originalsQuery(),
                           partner.isEmpty() ? QVariantList() : QVariantList{partner});
        if (!chooser->pick(QStringLiteral("选择原单")))
            return;
        const QString number = chooser->ChosenCode();
        if (number.isEmpty())
            return;
        showOutcome(session().importOriginal(number));
    });
}

void DocumentWindow::settleDocument() {
    guarded([this] {
        if (!session().buttons().settle)
            return;
        // A settle question that is not ok is shown as the outcome and settling stops; otherwise
        // the user confirms its prompt before settle runs.
        const frame::Result question = session().settleQuestion();
        if (!question.ok()) {
            showOutcome(question);
            return;
        }
        const frame::Prompt& p = question.prompt;
        if (!shell::ask(p.title, p.detail, p.main))
            return;
        showOutcome(session().settle());
    });
}

// Returns false when the picker is cancelled, leaving *splid as it was; the tree loader captures
// the database by value, so it does not depend on this call's frame.
bool DocumentWindow::chooseCategory(QString* splid) {
    // The category picker of the product browser: the root (商品分类) lists every product.
    const QSqlDatabase db = loginContext().db();
    master::TsplLF* picker = master::TsplLF::instance();
    if (!picker->pick([db] { return master::loadCategoryTree(db, master::productKind()); }))
        return false;
    *splid = picker->ChosenCode();
    return true;
}

// The editor is discarded rather than committed, since the lines may be replaced. Only a Refused
// result from enterLines stops here; other statuses carry on to the confirmation, which is asked
// only when lines already exist.
void DocumentWindow::generateLines() {
    guarded([this] {
        if (!session().buttons().generate)
            return;
        linesGrid->discardEditor();
        if (const frame::Result allowed = session().enterLines();
            allowed.status == frame::Result::Status::Refused) {
            showOutcome(allowed);
            return;
        }
        if (!session().document().lines.isEmpty() &&
            !shell::ask(kBusinessTitle, QStringLiteral("注意：重新生成将替换现有的盘点明细!"),
                        QStringLiteral("确定要重新生成吗？")))
            return;
        QString splid;
        if (!chooseCategory(&splid))
            return;
        showOutcome(session().generateLines(splid));
        // After generating, the cursor opens on the first line's counted cell, ready for counting.
        if (session().lines()->rowCount() > 0) {
            linesGrid->setFocus();
            linesGrid->setCurrentIndex(session().lines()->index(0, LineModel::Counted));
            linesGrid->showEditor();
        }
    });
}

// Does nothing for an empty code or in the Browse state; outside the Line state it first enters
// line editing, and a failure there is shown and stops the scan.
void DocumentWindow::scanProduct() {
    guarded([this] {
        const QString code = scanEdit->text().trimmed();
        if (code.isEmpty() || session().state() == SessionState::Browse)
            return;
        if (session().state() != SessionState::Line) {
            const frame::Result entered = session().enterLines();
            if (!entered.ok()) {
                showOutcome(entered);
                return;
            }
        }
        linesGrid->commitEditor();
        // rowOfProduct gives -1 when no line matches; its lastError then tells a database failure,
        // starting with 数据库, which gets a box, from a plain unknown code, which gets only the
        // status bar.
        const int row = session().lines()->rowOfProduct(code);
        if (row < 0) {
            // An unknown code is told without a box, which would take the scanner's next codes;
            // the box keeps the focus with the code selected, so the next scan replaces it.
            const QString error = session().lines()->lastError();
            if (error.startsWith(QStringLiteral("数据库")))
                frame::ModalRunner::error(this, error);
            else
                tellUnknownCode(code);
            scanEdit->selectAll();
            scanEdit->setFocus();
            return;
        }
        // On a match the box is cleared and the cursor opens on that line's counted cell.
        scanEdit->clear();
        linesGrid->setFocus();
        linesGrid->setCurrentIndex(session().lines()->index(row, LineModel::Counted));
        linesGrid->showEditor();
    });
}

// The beep sounds only when this message is not already showing, so repeated scans of the same
// unknown code within its ten seconds beep once.
void DocumentWindow::tellUnknownCode(const QString& code) {
    const QString message = QStringLiteral("没有编号或条码为“%1”的商品!").arg(code);
    if (statusBar->currentMessage() != message)
        QApplication::beep();
    statusBar->showMessage(message, 10000);
}

// The row is read before the editor is committed; the session then writes the last price into that
// row and the editor opens again.
void DocumentWindow::takeLastPrice() {
    guarded([this] {
        if (!session().lines()->isEditable())
            return;
        const int row = currentRow();
        linesGrid->commitEditor();
        session().takeLastPrice(row);
        linesGrid->showEditor();
    });
}

void DocumentWindow::postStocktake() {
    guarded([this] {
        if (!session().buttons().post)
            return;
        if (!shell::ask(kBusinessTitle, QStringLiteral("注意：过帐后盘点单不能再修改!"),
                        QStringLiteral("按盘点差异生成盘盈入库单和盘亏出库单，确定过帐吗？")))
            return;
        // A Refused result that still lists movements means the book quantities have changed
        // underneath the count: the user may refresh them and post again, and the posting stops
        // either way.
        const frame::Valued<StocktakePosting> posted = session().post();
        if (posted.result.status == frame::Result::Status::Refused &&
            !posted.value.movements.isEmpty()) {
            const frame::Prompt& p = posted.result.prompt;
            // 确定 refreshes the book quantities of the products named; 取消 leaves it.
            if (shell::ask(p.title, p.detail, p.main)) {
                const frame::Result refreshed = session().refreshBook();
                if (refreshed.ok())
                    shell::tell(kBusinessTitle, QStringLiteral("帐面数量已经刷新!"),
                                QStringLiteral("请核对盘盈盘亏后重新过帐。"));
                else
                    showOutcome(refreshed);
            }
            return;
        }
        if (!posted.ok()) {
            showOutcome(posted.result);
            return;
        }
        // The success message names each document written; when neither number is set it says that
        // nothing had to be written.
        QStringList written;
        if (!posted.value.inbound.isEmpty())
            written << QStringLiteral("盘盈入库单 ") + posted.value.inbound;
        if (!posted.value.outbound.isEmpty())
            written << QStringLiteral("盘亏出库单 ") + posted.value.outbound;
        shell::tell(kBusinessTitle, QStringLiteral("盘点单已经过帐!"),
                    written.isEmpty() ? QStringLiteral("没有盘盈盘亏，未生成出入库单。")
                                      : written.join(QStringLiteral("，")));
    });
}

// --- pickers --------------------------------------------------------------------------------

bool DocumentWindow::hasPicker(HeaderPicker which) const {
    return which != HeaderPicker::Partner || m_partnerBox == PartnerBox::Partner ||
           m_partnerBox == PartnerBox::SourceWarehouse;
}

void DocumentWindow::pickHeader(HeaderPicker which) {
    guarded([this, which] {
        // A picker does nothing while its edit is read-only.
        if (!hasPicker(which) || !session().buttons().headerWritable)
            return;
        // A transfer's source warehouse is picked from the warehouse list, like the warehouse
        // itself.
        const bool warehouse =
            which == HeaderPicker::Warehouse ||
            (which == HeaderPicker::Partner && m_partnerBox == PartnerBox::SourceWarehouse);
        master::MasterPicker* picker = nullptr;
        // The partner picker is Tgyslf for a supplier table and Tfkhlf for any other partner
        // table.
        if (warehouse)
            picker = master::Tfrmckl::instance();
        else if (which == HeaderPicker::Salesman)
            picker = master::Tywylf::instance();
        else if (m_kind.partner == PartnerTable::Supplier)
            picker = master::Tgyslf::instance();
        else
            picker = master::Tfkhlf::instance();
        // A cancelled picker changes nothing; a chosen code goes to the session setter for the
        // field picked, and the session's documentChanged redraws the header.
        if (!picker->pick(loginContext().db()))
            return;
        const QString code = picker->ChosenCode();
        switch (which) {
        case HeaderPicker::Warehouse:
            session().setWarehouse(code);
            break;
        case HeaderPicker::Salesman:
            session().setSalesman(code);
            break;
        case HeaderPicker::Partner:
            if (m_partnerBox == PartnerBox::SourceWarehouse)
                session().setSourceWarehouse(code);
            else
                session().setPartner(code);
            break;
        }
    });
}

void DocumentWindow::pickWarehouse() {
    pickHeader(HeaderPicker::Warehouse);
}
void DocumentWindow::pickPartner() {
    pickHeader(HeaderPicker::Partner);
}
void DocumentWindow::pickSalesman() {
    pickHeader(HeaderPicker::Salesman);
}

// Picks only on the code column of an editable grid; the row is taken before the picker opens and
// is used for writing the chosen code.
void DocumentWindow::pickProduct() {
    guarded([this] {
        const QModelIndex index = linesGrid->currentIndex();
        if (!linesGrid->linesEditable() || !index.isValid() || index.column() != LineModel::Spid)
            return;
        const int row = index.row();
        master::TsplF* picker = master::TsplF::instance();
        if (!picker->pick(loginContext().db()))
            return;
        // The open editor still holds the old code: it is dropped, the chosen code written,
        // and the editor opened again on it.
        linesGrid->discardEditor();
        session().lines()->setData(session().lines()->index(row, LineModel::Spid),
                                   picker->ChosenCode());
        linesGrid->setCurrentIndex(session().lines()->index(row, LineModel::Spid));
        linesGrid->showEditor();
    });
}

} // namespace documents
