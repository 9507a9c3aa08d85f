#include "documents/ui/documentwindow.h"
#include "frame/ui/documentchrome.h"
#include "frame/ui/placement.h"

#include "documents/document.h"
#include "documents/linemodel.h"
#include "documents/ui/digitgrid.h"
#include "frame/core/changes.h"
#include "frame/ui/modal.h"
#include "frame/ui/tfrm_print_temp.h"
#include "master/pickers.h"
#include "shell/jsf.h"
#include "shell/locks.h"
#include "shell/routes.h"
#include "shell/tdm.h"
#include "store/sql.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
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

QLabel* caption(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The captions of a transfer's two warehouses.
const QString kSourceWarehouse = QStringLiteral("出库仓库");
const QString kDestinationWarehouse = QStringLiteral("入库仓库");

} // namespace

PartnerBox partnerBoxOf(const KindDescriptor& kind) {
    if (kind.transfer)
        return PartnerBox::SourceWarehouse;
    if (kind.partner != PartnerTable::None)
        return PartnerBox::Partner;
    if (kind.qtrkCode != 0)
        return PartnerBox::Type;
    return PartnerBox::None;
}

DocumentWindow::DocumentWindow(const KindDescriptor& kind, store::LoginContext& ctx, Tdm* dm,
                               std::unique_ptr<shell::ModuleLock> lock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_kind(kind), m_partnerBox(partnerBoxOf(kind)), m_ctx(ctx), m_dm(dm), m_lock(std::move(lock)),
      m_session(std::make_unique<DocumentSession>(kind, ctx)) {
    setObjectName(kind.windowClass);
    setWindowTitle(kind.caption);
    buildUi();

    connect(m_session.get(), &DocumentSession::documentChanged, this, [this] {
        refreshHeader();
        refreshFooters();
        refreshInfo();
        refreshButtons();
    });
    connect(m_session.get(), &DocumentSession::stateChanged, this, &DocumentWindow::refreshButtons);
    // Stock or partner balances committed by this window or any other.
    QStringList watched{QStringLiteral("KuCun")};
    if (kind.partner != PartnerTable::None)
        watched << partnerTableName(kind.partner);
    frame::onTablesChanged(ctx.connectionName(), watched, this, [this] { refreshInfo(); });
    LineModel* lines = m_session->lines();
    connect(lines, &LineModel::totalsChanged, this, &DocumentWindow::refreshFooters);
    connect(lines, &QAbstractItemModel::dataChanged, this, &DocumentWindow::refreshInfo);
    // A refused entry is told after the editor has closed, never from inside its commit.
    connect(
        lines, &LineModel::entryRefused, this,
        [this](const QString& message) { frame::ModalRunner::error(this, message); },
        Qt::QueuedConnection);
}

DocumentWindow::~DocumentWindow() {
    // The children outlive this part of the window: a grid that loses the focus while it is
    // destroyed must not call back into a window that is already gone.
    if (linesGrid) {
        disconnect(linesGrid, nullptr, this, nullptr);
        // The session's model goes before the grid that shows it.
        linesGrid->setModel(nullptr);
    }
}

// --- construction ---------------------------------------------------------------------------

QToolButton* DocumentWindow::toolButton(const QString& name, const QString& caption,
                                        const QString& hint, int icon) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // Eighteen buttons side by side within the window's 667 pixels.
    button->setFixedWidth(34);
    // A hint "short|long": the short part is the tool tip, the long one the status bar's.
    const int bar = hint.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        button->setToolTip(hint.left(bar).isEmpty() ? caption : hint.left(bar));
        button->setStatusTip(hint.mid(bar + 1));
    }
    return button;
}

QLineEdit* DocumentWindow::headerEdit(const QString& name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->installEventFilter(this);
    return edit;
}

QToolButton* DocumentWindow::pickerButton(const QString& name) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(QStringLiteral("…"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(20, 20);
    button->hide();
    return button;
}

void DocumentWindow::buildUi() {

    // Toolbar.
    auto* toolPanel = new QFrame(this);
    toolPanel->setObjectName(QStringLiteral("toolPanel"));
    firstButton = toolButton(QStringLiteral("LL"), QStringLiteral("首条"),
                             QStringLiteral("|  转到第一张单据"), QStyle::SP_MediaSkipBackward);
    previousButton = toolButton(QStringLiteral("l"), QStringLiteral("前条"),
                                QStringLiteral("|  转到前一张单据"), QStyle::SP_MediaSeekBackward);
    nextButton = toolButton(QStringLiteral("R"), QStringLiteral("后条"),
                            QStringLiteral("|  转到后一张单据"), QStyle::SP_MediaSeekForward);
    lastButton = toolButton(QStringLiteral("RR"), QStringLiteral("末条"),
                            QStringLiteral("|  转到第末张单据"), QStyle::SP_MediaSkipForward);
    printButton = toolButton(QStringLiteral("ToolButton16"), QStringLiteral("打印"),
                             QStringLiteral("|  打印当前单据"), QStyle::SP_DialogSaveButton);
    previewButton = toolButton(QStringLiteral("ToolButton12"), QStringLiteral("预览"), QString(),
                               QStyle::SP_FileDialogContentsView);
    newButton = toolButton(QStringLiteral("ToolButton1"), QStringLiteral("新增"),
                           QStringLiteral("|  增加一张单据"), QStyle::SP_FileIcon);
    modifyButton = toolButton(QStringLiteral("ToolButton5"), QStringLiteral("修改"),
                              QStringLiteral("|  修改当前单据"), QStyle::SP_FileDialogDetailedView);
    voidButton = toolButton(QStringLiteral("ToolButton2"), QStringLiteral("作废"),
                            QStringLiteral("|  作废该单据"), QStyle::SP_TrashIcon);
    refreshButton = toolButton(QStringLiteral("ToolButton14"), QStringLiteral("刷新"),
                               QStringLiteral("|  刷新视图"), QStyle::SP_BrowserReload);
    saveButton = toolButton(QStringLiteral("ToolButton3"), QStringLiteral("保存"),
                            QStringLiteral("|  保存单据"), QStyle::SP_DialogApplyButton);
    cancelButton = toolButton(QStringLiteral("ToolButton4"), QStringLiteral("取消"), QString(),
                              QStyle::SP_DialogCancelButton);
    addLineButton = toolButton(QStringLiteral("ToolButton8"), QStringLiteral("增行"), QString(),
                               QStyle::SP_ArrowDown);
    deleteLineButton = toolButton(QStringLiteral("ToolButton10"), QStringLiteral("删行"), QString(),
                                  QStyle::SP_DialogDiscardButton);
    importOrderButton = toolButton(QStringLiteral("ToolButton7"), QStringLiteral("预定"), QString(),
                                   QStyle::SP_DialogOpenButton);
    settleButton = toolButton(QStringLiteral("jstb"), QStringLiteral("结算"), QString(),
                              QStyle::SP_DialogYesButton);
    locateButton = toolButton(QStringLiteral("ToolButton15"), QStringLiteral("定位"), QString(),
                              QStyle::SP_FileDialogContentsView);
    closeButton = toolButton(QStringLiteral("ToolButton6"), QStringLiteral("返回"), QString(),
                             QStyle::SP_ArrowBack);
    importOrderButton->setVisible(m_kind.importsOrders);
    settleButton->setVisible(m_kind.settles);
    connect(firstButton, &QToolButton::clicked, this, &DocumentWindow::showFirst);
    connect(previousButton, &QToolButton::clicked, this, &DocumentWindow::showPrevious);
    connect(nextButton, &QToolButton::clicked, this, &DocumentWindow::showNext);
    connect(lastButton, &QToolButton::clicked, this, &DocumentWindow::showLast);
    connect(printButton, &QToolButton::clicked, this, &DocumentWindow::printDocument);
    connect(previewButton, &QToolButton::clicked, this, &DocumentWindow::previewDocument);
    connect(newButton, &QToolButton::clicked, this, &DocumentWindow::newDocument);
    connect(modifyButton, &QToolButton::clicked, this, &DocumentWindow::modifyDocument);
    connect(voidButton, &QToolButton::clicked, this, &DocumentWindow::voidDocument);
    connect(refreshButton, &QToolButton::clicked, this, &DocumentWindow::refreshDocument);
    connect(saveButton, &QToolButton::clicked, this, &DocumentWindow::saveDocument);
    connect(cancelButton, &QToolButton::clicked, this, &DocumentWindow::cancelEdit);
    connect(addLineButton, &QToolButton::clicked, this, &DocumentWindow::addLine);
    connect(deleteLineButton, &QToolButton::clicked, this, &DocumentWindow::deleteLine);
    connect(importOrderButton, &QToolButton::clicked, this, &DocumentWindow::importOrder);
    connect(settleButton, &QToolButton::clicked, this, &DocumentWindow::settleDocument);
    connect(locateButton, &QToolButton::clicked, this, &DocumentWindow::locateDocument);
    connect(closeButton, &QToolButton::clicked, this, &DocumentWindow::closeWindow);
    auto* tools = new QHBoxLayout(toolPanel);
    tools->setContentsMargins(2, 1, 2, 1);
    tools->setSpacing(0);
    const QList<QList<QToolButton*>> groups = {
        {firstButton, previousButton, nextButton, lastButton},
        {printButton, previewButton},
        {newButton, modifyButton, voidButton, refreshButton, saveButton, cancelButton},
        {addLineButton, deleteLineButton, importOrderButton, settleButton},
        {locateButton, closeButton}};
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            auto* line = new QFrame(toolPanel);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            tools->addWidget(line);
        }
        for (QToolButton* b : groups[g])
            tools->addWidget(b);
    }
    tools->addStretch();

    // Header.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    auto* title = new QLabel(m_kind.reportTitle, body);
    title->setObjectName(QStringLiteral("docTitle"));
    title->setAlignment(Qt::AlignCenter);
    yearLabel = new QLabel(body);
    yearLabel->setObjectName(QStringLiteral("YearLabel"));
    monthLabel = new QLabel(body);
    monthLabel->setObjectName(QStringLiteral("MonthLabel"));
    dayLabel = new QLabel(body);
    dayLabel->setObjectName(QStringLiteral("DayLabel"));
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(2);
    dateRow->addStretch();
    dateRow->addWidget(yearLabel);
    dateRow->addWidget(caption(QStringLiteral("年"), body));
    dateRow->addWidget(monthLabel);
    dateRow->addWidget(caption(QStringLiteral("月"), body));
    dateRow->addWidget(dayLabel);
    dateRow->addWidget(caption(QStringLiteral("日"), body));
    dateRow->addStretch();

    numberEdit = headerEdit(QStringLiteral("DBEdit1"));
    numberEdit->setFocusPolicy(Qt::ClickFocus);
    partnerEdit = headerEdit(QStringLiteral("DBEdit2"));
    warehouseEdit = headerEdit(QStringLiteral("DBEdit3"));
    dateEdit = headerEdit(QStringLiteral("DBEdit4"));
    dateEdit->hide();
    salesmanEdit = headerEdit(QStringLiteral("DBEdit5"));
    statusEdit = headerEdit(QStringLiteral("DBEdit6"));
    makerEdit = headerEdit(QStringLiteral("DBEdit7"));
    makerEdit->setFocusPolicy(Qt::ClickFocus);
    memoEdit = headerEdit(QStringLiteral("DBEdit8"));
    if (m_session->memoWidth() > 0)
        memoEdit->setMaxLength(m_session->memoWidth());
    connect(memoEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_session->setMemo(text); });
    warehousePickerButton = pickerButton(QStringLiteral("Button1"));
    partnerPickerButton = pickerButton(QStringLiteral("Button2"));
    salesmanPickerButton = pickerButton(QStringLiteral("Button3"));
    connect(warehousePickerButton, &QToolButton::clicked, this, &DocumentWindow::pickWarehouse);
    connect(partnerPickerButton, &QToolButton::clicked, this, &DocumentWindow::pickPartner);
    connect(salesmanPickerButton, &QToolButton::clicked, this, &DocumentWindow::pickSalesman);
    companyLabel = new QLabel(body);
    companyLabel->setObjectName(QStringLiteral("CompanyLabel"));

    const auto withButton = [](QLineEdit* edit, QToolButton* button) {
        auto* box = new QHBoxLayout;
        box->setSpacing(1);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(edit, 1);
        box->addWidget(button);
        // The button's room is kept while it is hidden, so nothing moves when it shows.
        QSizePolicy keep = button->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        button->setSizePolicy(keep);
        return box;
    };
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
    warehouseLabel = caption(m_kind.transfer ? kDestinationWarehouse : QStringLiteral("仓库"), body,
                             QStringLiteral("WarehouseLabel"));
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
    if (m_partnerBox == PartnerBox::None) {
        partnerLabel->hide();
        partnerEdit->hide();
    }
    // The type caption is neither typed nor picked: the keyboard passes it by.
    if (m_partnerBox == PartnerBox::Type)
        partnerEdit->setFocusPolicy(Qt::ClickFocus);

    // Information strip.
    auto* info = new QFrame(body);
    info->setObjectName(QStringLiteral("infoStrip"));
    sourceStockLabel = caption(kSourceWarehouse + QStringLiteral("现存量："), info,
                               QStringLiteral("SourceStockLabel"));
    sourceStockValue = caption(QString(), info, QStringLiteral("SourceStockValue"));
    stockLabel = caption(m_kind.transfer ? kDestinationWarehouse + QStringLiteral("现存量：")
                                         : QStringLiteral("现存量："),
                         info, QStringLiteral("StockLabel"));
    stockValue = caption(QString(), info, QStringLiteral("StockValue"));
    unsettledLabel = caption(QStringLiteral("未结算："), info, QStringLiteral("UnsettledLabel"));
    unsettledValue = caption(QString(), info, QStringLiteral("UnsettledValue"));
    prepaidLabel = caption(m_kind.partner == PartnerTable::Customer ? QStringLiteral("预收款：")
                                                                    : QStringLiteral("预付款："),
                           info, QStringLiteral("PrepaidLabel"));
    prepaidValue = caption(QString(), info, QStringLiteral("PrepaidValue"));
    m_strip = new QHBoxLayout(info);
    m_strip->setContentsMargins(8, 1, 8, 1);
    const QList<QPair<QLabel*, QLabel*>> pairs{{sourceStockLabel, sourceStockValue},
                                               {stockLabel, stockValue},
                                               {unsettledLabel, unsettledValue},
                                               {prepaidLabel, prepaidValue}};
    for (const auto& [label, value] : pairs) {
        value->setMinimumWidth(90);
        m_strip->addWidget(label);
        m_strip->addWidget(value);
        m_strip->addSpacing(24);
    }
    m_strip->addStretch();
    sourceStockLabel->setVisible(m_kind.transfer);
    sourceStockValue->setVisible(m_kind.transfer);
    const bool balances = m_kind.partner != PartnerTable::None;
    for (QLabel* label : {unsettledLabel, unsettledValue, prepaidLabel, prepaidValue})
        label->setVisible(balances);

    // Lines: headings, grid, footers.
    linesGrid = new DocumentGrid(body);
    linesGrid->setObjectName(QStringLiteral("DBGrid1"));
    linesGrid->setModel(m_session->lines());
    m_delegate = new DigitGridDelegate({LineModel::Sl, LineModel::Jg, LineModel::Je},
                                       {LineModel::Sl, LineModel::Jg}, LineModel::Spid, linesGrid);
    linesGrid->setItemDelegate(m_delegate);
    linesGrid->setInputColumns({LineModel::Spid, LineModel::Sl, LineModel::Jg});
    linesGrid->setAppendLine([this] {
        int row = -1;
        const frame::Result outcome = m_session->addLine(&row);
        if (!outcome.ok()) {
            showOutcome(outcome);
            return -1;
        }
        return row;
    });
    linesGrid->setMinimumHeight(120);
    linesGrid->viewport()->installEventFilter(this);

    // Ctrl+S saves wherever 保存 is enabled.
    auto* save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (saveButton->isEnabled())
            saveDocument();
    });
    connect(m_delegate, &DigitGridDelegate::pickRequested, this, &DocumentWindow::pickProduct);
    connect(m_delegate, &DigitGridDelegate::enterPressed, linesGrid, &DocumentGrid::moveToNextCell,
            Qt::QueuedConnection);
    connect(linesGrid, &DocumentGrid::doubleClickedCell, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == LineModel::Spid)
            pickProduct();
    });
    connect(linesGrid, &DocumentGrid::entered, this, &DocumentWindow::gridEntered);
    connect(linesGrid, &DocumentGrid::left, this, &DocumentWindow::gridLeft);
    connect(linesGrid, &DocumentGrid::deleteRequested, this, [this] {
        if (!linesGrid->linesEditable() || currentRow() < 0)
            return;
        if (!shell::ask(kBusinessTitle, QString(), QStringLiteral("确定要删除当前行吗？")))
            return;
        deleteLine();
    });
    connect(linesGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (previous.isValid() && previous.row() == linesGrid->untouchedRow() &&
                    (!current.isValid() || current.row() != previous.row()))
                    QTimer::singleShot(0, this, &DocumentWindow::dropUntouchedLine);
                refreshInfo();
            });
    connect(m_session->lines(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!linesGrid->currentIndex().isValid() && m_session->lines()->rowCount() > 0)
            linesGrid->setCurrentIndex(m_session->lines()->index(0, LineModel::Spid));
    });
    connect(m_session->lines(), &QAbstractItemModel::modelReset, this, [this] {
        linesGrid->clearUntouchedRow();
        // The first line is current, so the strip shows its stock.
        if (m_session->lines()->rowCount() > 0)
            linesGrid->setCurrentIndex(m_session->lines()->index(0, LineModel::Spid));
        refreshInfo();
    });

    headingStrip = linesGrid->headingStrip();
    headingStrip->setObjectName(QStringLiteral("Headings"));
    headingStrip->setTexts({QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                            QStringLiteral("数 量"), QStringLiteral("单位"),
                            QStringLiteral("单 价"), QStringLiteral("金 额")});
    footerStrip = linesGrid->footerStrip();
    footerStrip->setObjectName(QStringLiteral("Footers"));
    footerStrip->setRuleColour(kGridFrameColour);
    footerStrip->setAlignments({Qt::AlignCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignCenter,
                                Qt::AlignRight, Qt::AlignRight});
    headingStrip->setFixedHeight(20);
    footerStrip->setFixedHeight(22);

    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 4, 10, 6);
    bodyLayout->setSpacing(3);
    bodyLayout->addWidget(title);
    bodyLayout->addLayout(dateRow);
    bodyLayout->addLayout(header);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(info);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(headingStrip);
    bodyLayout->addWidget(linesGrid, 1);
    bodyLayout->addWidget(footerStrip);

    m_chrome = new frame::DocumentChrome(this, m_kind.caption, toolPanel, body);
    closeLabel = m_chrome->closeLabel();
    statusBar = m_chrome->statusBar();

    // The client area of the document windows: 667 x 403, more only when the fonts need it.
    const QSize hint = sizeHint();
    resize(std::max(667, hint.width()),
           std::max(403 + m_chrome->titleBand()->height(), hint.height()));
    refreshButtons();
}

// --- display --------------------------------------------------------------------------------

void DocumentWindow::refreshButtons() {
    const ButtonStates b = m_session->buttons();
    firstButton->setEnabled(b.first);
    previousButton->setEnabled(b.previous);
    nextButton->setEnabled(b.next);
    lastButton->setEnabled(b.last);
    printButton->setEnabled(b.print);
    previewButton->setEnabled(b.preview);
    newButton->setEnabled(b.newDocument);
    modifyButton->setEnabled(b.modify);
    voidButton->setEnabled(b.voidDocument);
    refreshButton->setEnabled(b.refresh);
    saveButton->setEnabled(b.save);
    cancelButton->setEnabled(b.cancel);
    addLineButton->setEnabled(b.addLine);
    deleteLineButton->setEnabled(b.deleteLine);
    importOrderButton->setEnabled(b.importOrder);
    settleButton->setEnabled(b.settle);
    locateButton->setEnabled(b.locate);
    linesGrid->setLinesEditable(b.gridEditable);
    memoEdit->setReadOnly(!b.headerWritable);
    for (QLineEdit* edit : {partnerEdit, warehouseEdit, salesmanEdit, statusEdit, memoEdit}) {
        // The type caption is never typed nor picked: it keeps the read-only look.
        const bool writable =
            b.headerWritable && (edit != partnerEdit || hasPicker(HeaderPicker::Partner));
        if (edit->property("writable").toBool() != writable) {
            edit->setProperty("writable", writable);
            edit->style()->unpolish(edit);
            edit->style()->polish(edit);
        }
    }
    for (HeaderPicker which : kHeaderPickers)
        pickerButtonOf(which)->setVisible(b.pickersShown && m_kind.headerPickerButtons &&
                                          hasPicker(which) && editOf(which)->hasFocus());
    buttonsRefreshed(b);
}

void DocumentWindow::buttonsRefreshed(const ButtonStates&) {}

void DocumentWindow::addToInfoStrip(QWidget* widget) {
    // Before the stretch that closes the row.
    m_strip->insertWidget(m_strip->count() - 1, widget);
}

void DocumentWindow::refreshHeader() {
    const DocumentHeader& h = m_session->document().header;
    // Names longer than their box show from their beginning.
    const auto show = [](QLineEdit* edit, const QString& text) {
        if (edit->text() == text)
            return;
        edit->setText(text);
        edit->setCursorPosition(0);
    };
    show(numberEdit, h.rkdid);
    switch (m_partnerBox) {
    case PartnerBox::Partner:
        show(partnerEdit, h.gysm);
        break;
    case PartnerBox::Type:
        show(partnerEdit, h.qtrkName);
        break;
    case PartnerBox::SourceWarehouse:
        show(partnerEdit, h.cckm);
        break;
    case PartnerBox::None:
        break;
    }
    show(warehouseEdit, h.ckm);
    show(dateEdit, h.rq.isValid() ? h.rq.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    show(salesmanEdit, h.ywym);
    show(statusEdit, h.ztCaption);
    show(makerEdit, h.zdrm);
    show(memoEdit, h.memo);
    yearLabel->setText(h.rq.isValid() ? h.rq.toString(QStringLiteral("yyyy")) : QString());
    monthLabel->setText(h.rq.isValid() ? h.rq.toString(QStringLiteral("MM")) : QString());
    dayLabel->setText(h.rq.isValid() ? h.rq.toString(QStringLiteral("dd")) : QString());
}

void DocumentWindow::refreshFooters() {
    QStringList texts;
    LineModel* lines = m_session->lines();
    for (int c = 0; c < LineModel::ColumnCount; ++c)
        texts << lines->footerText(c);
    footerStrip->setTexts(texts);
}

void DocumentWindow::refreshInfo() {
    try {
        const InfoStrip strip = m_session->info(currentRow());
        const bool line = currentRow() >= 0;
        stockValue->setText(line ? formatFixed2(strip.stock) : QString());
        sourceStockValue->setText(line && m_kind.transfer ? formatFixed2(strip.sourceStock)
                                                          : QString());
        unsettledValue->setText(strip.hasPartner ? formatFixed2(strip.unsettled) : QString());
        prepaidValue->setText(strip.hasPartner ? formatFixed2(strip.prepaid) : QString());
    } catch (const std::exception&) {
        // The strip is information only; a failed read leaves it blank.
        for (QLabel* value : {stockValue, sourceStockValue, unsettledValue, prepaidValue})
            value->clear();
    }
}

int DocumentWindow::currentRow() const {
    const QModelIndex index = linesGrid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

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

void DocumentWindow::showOutcome(const frame::Result& outcome) {
    shell::show(this, outcome);
    if (outcome.status != frame::Result::Status::Refused)
        return;
    const frame::Prompt& p = outcome.prompt;
    if (p.row >= 0 && p.row < m_session->lines()->rowCount()) {
        const int column = p.column >= 0 ? p.column : int(LineModel::Spid);
        linesGrid->setCurrentIndex(m_session->lines()->index(p.row, column));
        linesGrid->setFocus(Qt::OtherFocusReason);
        linesGrid->showEditor();
    } else if (QWidget* edit = editFor(HeaderField(p.focus))) {
        edit->setFocus(Qt::OtherFocusReason);
    }
}

template <typename F> void DocumentWindow::guarded(F action) {
    try {
        action();
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("数据库操作失败：%1").arg(e.driverText()));
    } catch (const std::exception& e) {
        frame::ModalRunner::error(this,
                                  QStringLiteral("操作失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

// --- lifetime -------------------------------------------------------------------------------

bool DocumentWindow::takeLockOnShow() {
    if (m_lock || m_kind.lockName.isEmpty())
        return true;
    shell::LockProbe probe;
    try {
        m_lock = shell::ModuleLock::take(m_ctx, m_kind.lockName, &probe);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("数据库操作失败：%1").arg(e.driverText()));
        return false;
    }
    if (m_lock)
        return true;
    shell::tell(shell::kQuillmarkTitle,
                QStringLiteral("注意：") + probe.holder + QStringLiteral(" 正在使用当前模块!"),
                QStringLiteral("请稍后再尝试使用!"));
    return false;
}

void DocumentWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    frame::centreOnScreen(this);
    if (!takeLockOnShow()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    try {
        companyLabel->setText(m_dm ? m_dm->companyName() : companyName(m_ctx.db()));
        m_session->open();
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const store::DbError*>(&e);
        frame::ModalRunner::error(this,
                                  QStringLiteral("单据读取失败：%1")
                                      .arg(db ? db->driverText() : QString::fromUtf8(e.what())));
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    refreshHeader();
    refreshFooters();
    refreshInfo();
    refreshButtons();
}

bool DocumentWindow::closeAsking() {
    if (m_opened && m_session->buttons().cancel &&
        !shell::ask(kBusinessTitle, QStringLiteral("注意：当前单据尚未保存!"),
                    QStringLiteral("关闭窗口将放弃本单据的修改，确定要关闭吗？")))
        return false;
    return close();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        // An edit still open is cancelled first.
        if (m_opened && m_session->buttons().cancel)
            cancelEdit();
        m_closing = true;
        if (m_preview)
            m_preview->close();
        if (m_lock) {
            try {
                m_lock->release();
            } catch (const store::DbError& e) {
                qWarning("module lock not released: %s", e.what());
            }
            m_lock.reset();
        }
    }
    event->accept();
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    // The grid's viewport: columns follow its width.
    if (linesGrid && watched == linesGrid->viewport()) {
        if (event->type() == QEvent::Resize)
            layoutColumns();
        return false;
    }
    // Header edits: picker buttons show while their edit has the focus; a double-click picks.
    if (const std::optional<HeaderPicker> which = pickerOf(watched)) {
        QToolButton* button = pickerButtonOf(*which);
        // Enter, F4 and Alt+Down open the edit's picker, as a click on its button does.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_F4 ||
                               (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier);
            if (opens && m_session->buttons().pickersShown) {
                pickHeader(*which);
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn)
            button->setVisible(m_session->buttons().pickersShown && m_kind.headerPickerButtons);
        else if (event->type() == QEvent::FocusOut)
            button->hide();
        else if (event->type() == QEvent::MouseButtonDblClick) {
            pickHeader(*which);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentWindow::layoutColumns() {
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

// --- toolbar --------------------------------------------------------------------------------

void DocumentWindow::showFirst() {
    guarded([this] { showOutcome(m_session->first()); });
}
void DocumentWindow::showPrevious() {
    guarded([this] { showOutcome(m_session->previous()); });
}
void DocumentWindow::showNext() {
    guarded([this] { showOutcome(m_session->next()); });
}
void DocumentWindow::showLast() {
    guarded([this] { showOutcome(m_session->last()); });
}

PrintedDocument DocumentWindow::printedDocument() const {
    const Document& doc = m_session->document();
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
    const bool goesIn = m_kind.transfer || m_kind.openingStock;
    printed.partyLine << qMakePair(goesIn ? kDestinationWarehouse + QStringLiteral(":")
                                          : QStringLiteral("仓库:"),
                                   h.ckm)
                      << qMakePair(QStringLiteral("备注:"), h.memo);
    printed.signatureLine << qMakePair(QStringLiteral("制单人："), h.zdrm)
                          << qMakePair(QStringLiteral("单据状态："), h.ztCaption)
                          << qMakePair(QStringLiteral("业务员："), h.ywym);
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

frame::BandReport DocumentWindow::report() const {
    return documentReport(printedDocument());
}

void DocumentWindow::printDocument() {
    if (!m_session->buttons().print)
        return;
    bool cancelled = false;
    const QString target = frame::printNow(report(), this, &cancelled);
    if (cancelled)
        return;
    if (target.isEmpty()) {
        frame::ModalRunner::error(this, QStringLiteral("打印失败：打印机无法开始打印!"));
        return;
    }
    statusBar->showMessage(QStringLiteral("  已打印到 %1").arg(QDir::toNativeSeparators(target)),
                           8000);
}

void DocumentWindow::previewDocument() {
    if (!m_session->buttons().preview)
        return;
    m_preview = TFrm_Print_temp::preview(report(), this);
}

void DocumentWindow::newDocument() {
    guarded([this] {
        const frame::Result outcome = m_session->newDocument();
        showOutcome(outcome);
        if (outcome.ok())
            statusEdit->setFocus(Qt::OtherFocusReason);
    });
}

void DocumentWindow::modifyDocument() {
    guarded([this] { showOutcome(m_session->modify()); });
}

void DocumentWindow::voidDocument() {
    guarded([this] {
        if (!m_session->buttons().voidDocument)
            return;
        // A document a transfer wrote is refused before anything is asked.
        const frame::Result changeable = m_session->checkChangeable();
        if (!changeable.ok()) {
            showOutcome(changeable);
            return;
        }
        const frame::Prompt question = m_session->voidQuestion();
        if (!shell::ask(question.title, question.detail, question.main))
            return;
        showOutcome(m_session->voidDocument());
    });
}

void DocumentWindow::refreshDocument() {
    guarded([this] { showOutcome(m_session->refresh()); });
}

void DocumentWindow::saveDocument() {
    guarded([this] {
        if (!m_session->buttons().save)
            return;
        linesGrid->commitEditor();
        const QString proposed = m_session->document().header.rkdid;
        const frame::Result outcome = m_session->save();
        showOutcome(outcome);
        if (!outcome.ok())
            return;
        statusEdit->setFocus(Qt::OtherFocusReason);
        if (m_session->lastSaveRenumbered())
            statusBar->showMessage(QStringLiteral("  单据号 %1 已被其他用户使用，本单据已保存为 %2")
                                       .arg(proposed, m_session->document().header.rkdid),
                                   15000);
    });
}

void DocumentWindow::cancelEdit() {
    guarded([this] {
        linesGrid->discardEditor();
        showOutcome(m_session->cancel());
    });
}

void DocumentWindow::addLine() {
    guarded([this] {
        linesGrid->commitEditor();
        int row = -1;
        const frame::Result outcome = m_session->addLine(&row);
        showOutcome(outcome);
        if (outcome.ok() && row >= 0)
            linesGrid->setCurrentIndex(m_session->lines()->index(row, LineModel::Spid));
    });
}

void DocumentWindow::deleteLine() {
    guarded([this] {
        const int row = currentRow();
        if (row < 0 || !m_session->buttons().deleteLine)
            return;
        linesGrid->discardEditor();
        showOutcome(m_session->deleteLine(row));
    });
}

void DocumentWindow::importOrder() {
    guarded([this] {
        if (!m_session->buttons().importOrder)
            return;
        linesGrid->commitEditor();
        master::TserchF* chooser = master::TserchF::instance();
        chooser->openQuery(m_ctx.db(), m_session->openOrdersQuery());
        if (!chooser->pick())
            return;
        const QString number = chooser->ChosenCode();
        if (number.isEmpty())
            return;
        showOutcome(m_session->importOrder(number));
    });
}

void DocumentWindow::settleDocument() {
    guarded([this] {
        if (!m_session->buttons().settle)
            return;
        const frame::Result question = m_session->settleQuestion();
        if (!question.ok()) {
            showOutcome(question);
            return;
        }
        const frame::Prompt& p = question.prompt;
        if (!shell::ask(p.title, p.detail, p.main))
            return;
        showOutcome(m_session->settle());
    });
}

void DocumentWindow::locateDocument() {
    guarded([this] {
        if (!m_session->buttons().locate)
            return;
        QInputDialog input(this);
        input.setObjectName(QStringLiteral("locateInput"));
        input.setWindowTitle(QStringLiteral("请输入单据号！"));
        input.setLabelText(QStringLiteral("单据号："));
        input.setInputMode(QInputDialog::TextInput);
        input.setOkButtonText(QStringLiteral("确定"));
        input.setCancelButtonText(QStringLiteral("取消"));
        if (frame::ModalRunner::exec(&input) != QDialog::Accepted)
            return;
        const QString number = input.textValue().trimmed();
        if (number.isEmpty())
            return;
        showOutcome(m_session->locate(number));
    });
}

void DocumentWindow::closeWindow() {
    close();
}

// --- pickers --------------------------------------------------------------------------------

bool DocumentWindow::hasPicker(HeaderPicker which) const {
    return which != HeaderPicker::Partner || m_partnerBox == PartnerBox::Partner ||
           m_partnerBox == PartnerBox::SourceWarehouse;
}

std::optional<DocumentWindow::HeaderPicker> DocumentWindow::pickerOf(const QObject* edit) const {
    for (HeaderPicker which : kHeaderPickers)
        if (edit == editOf(which) && hasPicker(which))
            return which;
    return std::nullopt;
}

QToolButton* DocumentWindow::pickerButtonOf(HeaderPicker which) const {
    return which == HeaderPicker::Warehouse ? warehousePickerButton
           : which == HeaderPicker::Partner ? partnerPickerButton
                                            : salesmanPickerButton;
}

QLineEdit* DocumentWindow::editOf(HeaderPicker which) const {
    return which == HeaderPicker::Warehouse ? warehouseEdit
           : which == HeaderPicker::Partner ? partnerEdit
                                            : salesmanEdit;
}

void DocumentWindow::pickHeader(HeaderPicker which) {
    guarded([this, which] {
        // A picker does nothing while its edit is read-only.
        if (!hasPicker(which) || !m_session->buttons().headerWritable)
            return;
        const bool warehouse =
            which == HeaderPicker::Warehouse ||
            (which == HeaderPicker::Partner && m_partnerBox == PartnerBox::SourceWarehouse);
        master::MasterPicker* picker = nullptr;
        if (warehouse)
            picker = master::Tfrmckl::instance();
        else if (which == HeaderPicker::Salesman)
            picker = master::Tywylf::instance();
        else if (m_kind.partner == PartnerTable::Supplier)
            picker = master::Tgyslf::instance();
        else
            picker = master::Tfkhlf::instance();
        if (!picker->pick(m_ctx.db()))
            return;
        const QString code = picker->ChosenCode();
        switch (which) {
        case HeaderPicker::Warehouse:
            m_session->setWarehouse(code);
            break;
        case HeaderPicker::Salesman:
            m_session->setSalesman(code);
            break;
        case HeaderPicker::Partner:
            if (m_partnerBox == PartnerBox::SourceWarehouse)
                m_session->setSourceWarehouse(code);
            else
                m_session->setPartner(code);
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

void DocumentWindow::pickProduct() {
    guarded([this] {
        const QModelIndex index = linesGrid->currentIndex();
        if (!linesGrid->linesEditable() || !index.isValid() || index.column() != LineModel::Spid)
            return;
        const int row = index.row();
        master::TsplF* picker = master::TsplF::instance();
        if (!picker->pick(m_ctx.db()))
            return;
        // The open editor still holds the old code: it is dropped, the chosen code written,
        // and the editor opened again on it.
        linesGrid->discardEditor();
        m_session->lines()->setData(m_session->lines()->index(row, LineModel::Spid),
                                    picker->ChosenCode());
        linesGrid->setCurrentIndex(m_session->lines()->index(row, LineModel::Spid));
        linesGrid->showEditor();
    });
}

void DocumentWindow::gridEntered() {
    if (m_enteringGrid || m_session->state() == SessionState::Browse)
        return;
    m_enteringGrid = true;
    guarded([this] {
        const frame::Result outcome = m_session->enterLines();
        if (outcome.status == frame::Result::Status::Refused)
            linesGrid->discardEditor();
        showOutcome(outcome);
        // Entering a document without lines starts its first line.
        if (outcome.ok() && m_session->lines()->rowCount() == 0)
            linesGrid->appendAndGo();
    });
    m_enteringGrid = false;
}

void DocumentWindow::gridLeft() {
    dropUntouchedLine();
}

void DocumentWindow::dropUntouchedLine() {
    const int row = linesGrid->untouchedRow();
    if (row < 0)
        return;
    // The focus went to a dialog (a picker, a prompt): the line is still being entered.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        return;
    const QModelIndex current = linesGrid->currentIndex();
    const bool stillOnIt = current.isValid() && current.row() == row &&
                           (linesGrid->hasFocus() || linesGrid->isAncestorOf(focusWidget()));
    if (stillOnIt)
        return;
    linesGrid->clearUntouchedRow();
    const QVector<DocumentLine>& lines = m_session->document().lines;
    if (row >= lines.size() || !lines[row].spid.isEmpty() || lines[row].sl != 0 ||
        lines[row].jg != 0)
        return;
    guarded([this, row] { m_session->deleteLine(row); });
}

} // namespace documents
