#include "documents/ui/documentwindow.h"
#include "frame/ui/documentchrome.h"
#include "frame/ui/placement.h"

#include "documents/document.h"
#include "documents/linemodel.h"
#include "documents/ui/digitgrid.h"
#include "frame/core/changes.h"
#include "frame/ui/tfrm_print_temp.h"
#include "master/pickers.h"
#include "shell/jsf.h"
#include "shell/locks.h"
#include "shell/modal.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace documents {

namespace {

// Widths of the fixed grid columns; the product name takes what is left.
constexpr int kSpidWidth = 104;
constexpr int kSlWidth = 96;
constexpr int kJldwWidth = 33;
constexpr int kJgWidth = 63;
constexpr int kJeWidth = 96;

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString());
    return label;
}

} // namespace

DocumentWindow::DocumentWindow(const KindDescriptor& kind, store::LoginContext& ctx, Tdm* dm,
                               std::unique_ptr<shell::ModuleLock> lock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_kind(kind), m_ctx(ctx), m_dm(dm), m_lock(std::move(lock)),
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
    frame::onTablesChanged(ctx.connectionName(),
                           {QStringLiteral("KuCun"), partnerTableName(kind.partner)}, this,
                           [this] { refreshInfo(); });
    LineModel* lines = m_session->lines();
    connect(lines, &LineModel::totalsChanged, this, &DocumentWindow::refreshFooters);
    connect(lines, &QAbstractItemModel::dataChanged, this, &DocumentWindow::refreshInfo);
    // A refused entry is told after the editor has closed, never from inside its commit.
    connect(
        lines, &LineModel::entryRefused, this,
        [this](const QString& message) { shell::ModalRunner::error(this, message); },
        Qt::QueuedConnection);
}

DocumentWindow::~DocumentWindow() {
    // The children outlive this part of the window: a grid that loses the focus while it is
    // destroyed must not call back into a window that is already gone.
    if (DBGrid1) {
        disconnect(DBGrid1, nullptr, this, nullptr);
        // The session's model goes before the grid that shows it.
        DBGrid1->setModel(nullptr);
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
    LL = toolButton(QStringLiteral("LL"), QStringLiteral("首条"),
                    QStringLiteral("|  转到第一张单据"), QStyle::SP_MediaSkipBackward);
    l = toolButton(QStringLiteral("l"), QStringLiteral("前条"), QStringLiteral("|  转到前一张单据"),
                   QStyle::SP_MediaSeekBackward);
    R = toolButton(QStringLiteral("R"), QStringLiteral("后条"), QStringLiteral("|  转到后一张单据"),
                   QStyle::SP_MediaSeekForward);
    RR = toolButton(QStringLiteral("RR"), QStringLiteral("末条"),
                    QStringLiteral("|  转到第末张单据"), QStyle::SP_MediaSkipForward);
    ToolButton16 = toolButton(QStringLiteral("ToolButton16"), QStringLiteral("打印"),
                              QStringLiteral("|  打印当前单据"), QStyle::SP_DialogSaveButton);
    ToolButton12 = toolButton(QStringLiteral("ToolButton12"), QStringLiteral("预览"), QString(),
                              QStyle::SP_FileDialogContentsView);
    ToolButton1 = toolButton(QStringLiteral("ToolButton1"), QStringLiteral("新增"),
                             QStringLiteral("|  增加一张单据"), QStyle::SP_FileIcon);
    ToolButton5 = toolButton(QStringLiteral("ToolButton5"), QStringLiteral("修改"),
                             QStringLiteral("|  修改当前单据"), QStyle::SP_FileDialogDetailedView);
    ToolButton2 = toolButton(QStringLiteral("ToolButton2"), QStringLiteral("作废"),
                             QStringLiteral("|  作废该单据"), QStyle::SP_TrashIcon);
    ToolButton14 = toolButton(QStringLiteral("ToolButton14"), QStringLiteral("刷新"),
                              QStringLiteral("|  刷新视图"), QStyle::SP_BrowserReload);
    ToolButton3 = toolButton(QStringLiteral("ToolButton3"), QStringLiteral("保存"),
                             QStringLiteral("|  保存单据"), QStyle::SP_DialogApplyButton);
    ToolButton4 = toolButton(QStringLiteral("ToolButton4"), QStringLiteral("取消"), QString(),
                             QStyle::SP_DialogCancelButton);
    ToolButton8 = toolButton(QStringLiteral("ToolButton8"), QStringLiteral("增行"), QString(),
                             QStyle::SP_ArrowDown);
    ToolButton10 = toolButton(QStringLiteral("ToolButton10"), QStringLiteral("删行"), QString(),
                              QStyle::SP_DialogDiscardButton);
    ToolButton7 = toolButton(QStringLiteral("ToolButton7"), QStringLiteral("预定"), QString(),
                             QStyle::SP_DialogOpenButton);
    jstb = toolButton(QStringLiteral("jstb"), QStringLiteral("结算"), QString(),
                      QStyle::SP_DialogYesButton);
    ToolButton15 = toolButton(QStringLiteral("ToolButton15"), QStringLiteral("定位"), QString(),
                              QStyle::SP_FileDialogContentsView);
    ToolButton6 = toolButton(QStringLiteral("ToolButton6"), QStringLiteral("返回"), QString(),
                             QStyle::SP_ArrowBack);
    ToolButton7->setVisible(m_kind.importsOrders);
    jstb->setVisible(m_kind.settles);
    connect(LL, &QToolButton::clicked, this, &DocumentWindow::LLClick);
    connect(l, &QToolButton::clicked, this, &DocumentWindow::lClick);
    connect(R, &QToolButton::clicked, this, &DocumentWindow::RClick);
    connect(RR, &QToolButton::clicked, this, &DocumentWindow::RRClick);
    connect(ToolButton16, &QToolButton::clicked, this, &DocumentWindow::ToolButton16Click);
    connect(ToolButton12, &QToolButton::clicked, this, &DocumentWindow::ToolButton12Click);
    connect(ToolButton1, &QToolButton::clicked, this, &DocumentWindow::ToolButton1Click);
    connect(ToolButton5, &QToolButton::clicked, this, &DocumentWindow::ToolButton5Click);
    connect(ToolButton2, &QToolButton::clicked, this, &DocumentWindow::ToolButton2Click);
    connect(ToolButton14, &QToolButton::clicked, this, &DocumentWindow::ToolButton14Click);
    connect(ToolButton3, &QToolButton::clicked, this, &DocumentWindow::ToolButton3Click);
    connect(ToolButton4, &QToolButton::clicked, this, &DocumentWindow::ToolButton4Click);
    connect(ToolButton8, &QToolButton::clicked, this, &DocumentWindow::ToolButton8Click);
    connect(ToolButton10, &QToolButton::clicked, this, &DocumentWindow::ToolButton10Click);
    connect(ToolButton7, &QToolButton::clicked, this, &DocumentWindow::ToolButton7Click);
    connect(jstb, &QToolButton::clicked, this, &DocumentWindow::jstbClick);
    connect(ToolButton15, &QToolButton::clicked, this, &DocumentWindow::ToolButton15Click);
    connect(ToolButton6, &QToolButton::clicked, this, &DocumentWindow::ToolButton6Click);
    auto* tools = new QHBoxLayout(toolPanel);
    tools->setContentsMargins(2, 1, 2, 1);
    tools->setSpacing(0);
    const QList<QList<QToolButton*>> groups = {
        {LL, l, R, RR},
        {ToolButton16, ToolButton12},
        {ToolButton1, ToolButton5, ToolButton2, ToolButton14, ToolButton3, ToolButton4},
        {ToolButton8, ToolButton10, ToolButton7, jstb},
        {ToolButton15, ToolButton6}};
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
    YearLabel = new QLabel(body);
    YearLabel->setObjectName(QStringLiteral("YearLabel"));
    MonthLabel = new QLabel(body);
    MonthLabel->setObjectName(QStringLiteral("MonthLabel"));
    DayLabel = new QLabel(body);
    DayLabel->setObjectName(QStringLiteral("DayLabel"));
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(2);
    dateRow->addStretch();
    dateRow->addWidget(YearLabel);
    dateRow->addWidget(caption(QStringLiteral("年"), body));
    dateRow->addWidget(MonthLabel);
    dateRow->addWidget(caption(QStringLiteral("月"), body));
    dateRow->addWidget(DayLabel);
    dateRow->addWidget(caption(QStringLiteral("日"), body));
    dateRow->addStretch();

    DBEdit1 = headerEdit(QStringLiteral("DBEdit1"));
    DBEdit1->setFocusPolicy(Qt::ClickFocus);
    DBEdit2 = headerEdit(QStringLiteral("DBEdit2"));
    DBEdit3 = headerEdit(QStringLiteral("DBEdit3"));
    DBEdit4 = headerEdit(QStringLiteral("DBEdit4"));
    DBEdit4->hide();
    DBEdit5 = headerEdit(QStringLiteral("DBEdit5"));
    DBEdit6 = headerEdit(QStringLiteral("DBEdit6"));
    DBEdit7 = headerEdit(QStringLiteral("DBEdit7"));
    DBEdit7->setFocusPolicy(Qt::ClickFocus);
    DBEdit8 = headerEdit(QStringLiteral("DBEdit8"));
    DBEdit8->setMaxLength(30);
    connect(DBEdit8, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_session->setMemo(text); });
    Button1 = pickerButton(QStringLiteral("Button1"));
    Button2 = pickerButton(QStringLiteral("Button2"));
    Button3 = pickerButton(QStringLiteral("Button3"));
    connect(Button1, &QToolButton::clicked, this, &DocumentWindow::Button1Click);
    connect(Button2, &QToolButton::clicked, this, &DocumentWindow::Button2Click);
    connect(Button3, &QToolButton::clicked, this, &DocumentWindow::Button3Click);
    CompanyLabel = new QLabel(body);
    CompanyLabel->setObjectName(QStringLiteral("CompanyLabel"));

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
    m_partnerLabel = caption(m_kind.partnerLabel, body);
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(6);
    header->setVerticalSpacing(4);
    header->addWidget(caption(QStringLiteral("NO："), body), 0, 0);
    header->addWidget(DBEdit1, 0, 1);
    header->addWidget(caption(QStringLiteral("单位名称："), body), 0, 2);
    header->addWidget(CompanyLabel, 0, 3, 1, 3);
    header->addWidget(m_partnerLabel, 1, 0);
    header->addLayout(withButton(DBEdit2, Button2), 1, 1);
    header->addWidget(caption(QStringLiteral("仓库"), body), 1, 2);
    header->addLayout(withButton(DBEdit3, Button1), 1, 3);
    header->addWidget(caption(QStringLiteral("业务员："), body), 1, 4);
    header->addLayout(withButton(DBEdit5, Button3), 1, 5);
    header->addWidget(caption(QStringLiteral("状 态："), body), 2, 0);
    header->addWidget(DBEdit6, 2, 1);
    header->addWidget(caption(QStringLiteral("制单人："), body), 2, 2);
    header->addWidget(DBEdit7, 2, 3);
    header->addWidget(caption(QStringLiteral("备注"), body), 2, 4);
    header->addWidget(DBEdit8, 2, 5);
    header->setColumnStretch(1, 4);
    header->setColumnStretch(3, 3);
    header->setColumnStretch(5, 3);
    if (m_kind.partnerLabel.isEmpty()) {
        m_partnerLabel->hide();
        DBEdit2->hide();
    }

    // Information strip.
    auto* info = new QFrame(body);
    info->setObjectName(QStringLiteral("infoStrip"));
    StockValue = new QLabel(info);
    StockValue->setObjectName(QStringLiteral("StockValue"));
    UnsettledValue = new QLabel(info);
    UnsettledValue->setObjectName(QStringLiteral("UnsettledValue"));
    PrepaidValue = new QLabel(info);
    PrepaidValue->setObjectName(QStringLiteral("PrepaidValue"));
    for (QLabel* value : {StockValue, UnsettledValue, PrepaidValue})
        value->setMinimumWidth(90);
    m_unsettledLabel = caption(QStringLiteral("未结算："), info);
    m_prepaidLabel = caption(m_kind.partner == PartnerTable::Customer ? QStringLiteral("预收款：")
                                                                      : QStringLiteral("预付款："),
                             info);
    auto* strip = new QHBoxLayout(info);
    strip->setContentsMargins(8, 1, 8, 1);
    strip->addWidget(caption(QStringLiteral("现存量："), info));
    strip->addWidget(StockValue);
    strip->addSpacing(24);
    strip->addWidget(m_unsettledLabel);
    strip->addWidget(UnsettledValue);
    strip->addSpacing(24);
    strip->addWidget(m_prepaidLabel);
    strip->addWidget(PrepaidValue);
    strip->addStretch();
    if (m_kind.partner == PartnerTable::None) {
        m_unsettledLabel->hide();
        UnsettledValue->hide();
        m_prepaidLabel->hide();
        PrepaidValue->hide();
    }

    // Lines: headings, grid, footers.
    DBGrid1 = new DocumentGrid(body);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_session->lines());
    m_delegate = new DigitGridDelegate({LineModel::Sl, LineModel::Jg, LineModel::Je},
                                       {LineModel::Sl, LineModel::Jg}, LineModel::Spid, DBGrid1);
    DBGrid1->setItemDelegate(m_delegate);
    DBGrid1->setInputColumns({LineModel::Spid, LineModel::Sl, LineModel::Jg});
    DBGrid1->setAppendLine([this] {
        int row = -1;
        const frame::Result outcome = m_session->addLine(&row);
        if (!outcome.ok()) {
            showOutcome(outcome);
            return -1;
        }
        return row;
    });
    DBGrid1->setMinimumHeight(120);
    DBGrid1->viewport()->installEventFilter(this);
    connect(m_delegate, &DigitGridDelegate::pickRequested, this,
            &DocumentWindow::DBGrid1EditButtonClick);
    connect(m_delegate, &DigitGridDelegate::enterPressed, DBGrid1, &DocumentGrid::moveToNextCell,
            Qt::QueuedConnection);
    connect(DBGrid1, &DocumentGrid::doubleClickedCell, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == LineModel::Spid)
            DBGrid1EditButtonClick();
    });
    connect(DBGrid1, &DocumentGrid::entered, this, &DocumentWindow::DBGrid1Enter);
    connect(DBGrid1, &DocumentGrid::left, this, &DocumentWindow::DBGrid1Exit);
    connect(DBGrid1, &DocumentGrid::deleteRequested, this, [this] {
        if (!DBGrid1->linesEditable() || currentRow() < 0)
            return;
        if (!shell::ask(kBusinessTitle, QString(), QStringLiteral("确定要删除当前行吗？")))
            return;
        ToolButton10Click();
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (previous.isValid() && previous.row() == DBGrid1->untouchedRow() &&
                    (!current.isValid() || current.row() != previous.row()))
                    QTimer::singleShot(0, this, &DocumentWindow::dropUntouchedLine);
                refreshInfo();
            });
    connect(m_session->lines(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!DBGrid1->currentIndex().isValid() && m_session->lines()->rowCount() > 0)
            DBGrid1->setCurrentIndex(m_session->lines()->index(0, LineModel::Spid));
    });
    connect(m_session->lines(), &QAbstractItemModel::modelReset, this, [this] {
        DBGrid1->clearUntouchedRow();
        // The first line is current, so the strip shows its stock.
        if (m_session->lines()->rowCount() > 0)
            DBGrid1->setCurrentIndex(m_session->lines()->index(0, LineModel::Spid));
        refreshInfo();
    });

    Headings = DBGrid1->headingStrip();
    Headings->setObjectName(QStringLiteral("Headings"));
    Headings->setTexts({QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                        QStringLiteral("数 量"), QStringLiteral("单位"), QStringLiteral("单 价"),
                        QStringLiteral("金 额")});
    Footers = DBGrid1->footerStrip();
    Footers->setObjectName(QStringLiteral("Footers"));
    Footers->setRuleColour(kGridFrameColour);
    Footers->setAlignments({Qt::AlignCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignCenter,
                            Qt::AlignRight, Qt::AlignRight});
    Headings->setFixedHeight(20);
    Footers->setFixedHeight(22);

    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 4, 10, 6);
    bodyLayout->setSpacing(3);
    bodyLayout->addWidget(title);
    bodyLayout->addLayout(dateRow);
    bodyLayout->addLayout(header);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(info);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(Headings);
    bodyLayout->addWidget(DBGrid1, 1);
    bodyLayout->addWidget(Footers);

    m_chrome = new frame::DocumentChrome(this, m_kind.caption, toolPanel, body);
    CloseLabel = m_chrome->closeLabel();
    StatusBar1 = m_chrome->statusBar();

    // The client area of the document windows: 667 x 403, more only when the fonts need it.
    const QSize hint = sizeHint();
    resize(std::max(667, hint.width()),
           std::max(403 + m_chrome->titleBand()->height(), hint.height()));
    refreshButtons();
}

// --- display --------------------------------------------------------------------------------

void DocumentWindow::refreshButtons() {
    const ButtonStates b = m_session->buttons();
    LL->setEnabled(b.first);
    l->setEnabled(b.previous);
    R->setEnabled(b.next);
    RR->setEnabled(b.last);
    ToolButton16->setEnabled(b.print);
    ToolButton12->setEnabled(b.preview);
    ToolButton1->setEnabled(b.newDocument);
    ToolButton5->setEnabled(b.modify);
    ToolButton2->setEnabled(b.voidDocument);
    ToolButton14->setEnabled(b.refresh);
    ToolButton3->setEnabled(b.save);
    ToolButton4->setEnabled(b.cancel);
    ToolButton8->setEnabled(b.addLine);
    ToolButton10->setEnabled(b.deleteLine);
    ToolButton7->setEnabled(b.importOrder);
    jstb->setEnabled(b.settle);
    ToolButton15->setEnabled(b.locate);
    DBGrid1->setLinesEditable(b.gridEditable);
    DBEdit8->setReadOnly(!b.headerWritable);
    for (QLineEdit* edit : {DBEdit2, DBEdit3, DBEdit5, DBEdit6, DBEdit8}) {
        if (edit->property("writable").toBool() != b.headerWritable) {
            edit->setProperty("writable", b.headerWritable);
            edit->style()->unpolish(edit);
            edit->style()->polish(edit);
        }
    }
    if (!b.pickersShown) {
        Button1->hide();
        Button2->hide();
        Button3->hide();
    } else {
        Button1->setVisible(DBEdit3->hasFocus());
        Button2->setVisible(DBEdit2->hasFocus());
        Button3->setVisible(DBEdit5->hasFocus());
    }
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
    show(DBEdit1, h.rkdid);
    show(DBEdit2, h.gysm);
    show(DBEdit3, h.ckm);
    show(DBEdit4, h.rq.isValid() ? h.rq.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    show(DBEdit5, h.ywym);
    show(DBEdit6, h.ztCaption);
    show(DBEdit7, h.zdrm);
    show(DBEdit8, h.memo);
    YearLabel->setText(h.rq.isValid() ? h.rq.toString(QStringLiteral("yyyy")) : QString());
    MonthLabel->setText(h.rq.isValid() ? h.rq.toString(QStringLiteral("MM")) : QString());
    DayLabel->setText(h.rq.isValid() ? h.rq.toString(QStringLiteral("dd")) : QString());
}

void DocumentWindow::refreshFooters() {
    QStringList texts;
    LineModel* lines = m_session->lines();
    for (int c = 0; c < LineModel::ColumnCount; ++c)
        texts << lines->footerText(c);
    Footers->setTexts(texts);
}

void DocumentWindow::refreshInfo() {
    try {
        const InfoStrip strip = m_session->info(currentRow());
        StockValue->setText(currentRow() >= 0 ? formatFixed2(strip.stock) : QString());
        UnsettledValue->setText(strip.hasPartner ? formatFixed2(strip.unsettled) : QString());
        PrepaidValue->setText(strip.hasPartner ? formatFixed2(strip.prepaid) : QString());
    } catch (const std::exception&) {
        // The strip is information only; a failed read leaves it blank.
        StockValue->clear();
        UnsettledValue->clear();
        PrepaidValue->clear();
    }
}

int DocumentWindow::currentRow() const {
    const QModelIndex index = DBGrid1->currentIndex();
    return index.isValid() ? index.row() : -1;
}

QWidget* DocumentWindow::editFor(HeaderField field) const {
    switch (field) {
    case HeaderField::Number:
    case HeaderField::Status:
        return DBEdit6;
    case HeaderField::Partner:
        return DBEdit2;
    case HeaderField::Warehouse:
        return DBEdit3;
    case HeaderField::Salesman:
        return DBEdit5;
    case HeaderField::SourceWarehouse:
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
        DBGrid1->setCurrentIndex(m_session->lines()->index(p.row, column));
        DBGrid1->setFocus(Qt::OtherFocusReason);
        DBGrid1->showEditor();
    } else if (QWidget* edit = editFor(HeaderField(p.focus))) {
        edit->setFocus(Qt::OtherFocusReason);
    }
}

template <typename F> void DocumentWindow::guarded(F action) {
    try {
        action();
    } catch (const store::DbError& e) {
        shell::ModalRunner::error(this, QStringLiteral("数据库操作失败：%1").arg(e.driverText()));
    } catch (const std::exception& e) {
        shell::ModalRunner::error(this,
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
        shell::ModalRunner::error(this, QStringLiteral("数据库操作失败：%1").arg(e.driverText()));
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
        CompanyLabel->setText(m_dm ? m_dm->companyName() : companyName(m_ctx.db()));
        m_session->open();
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const store::DbError*>(&e);
        shell::ModalRunner::error(this,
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

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        m_closing = true;
        // An edit still open is cancelled first.
        if (m_opened && m_session->buttons().cancel)
            ToolButton4Click();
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
    if (DBGrid1 && watched == DBGrid1->viewport()) {
        if (event->type() == QEvent::Resize)
            layoutColumns();
        return false;
    }
    // Header edits: picker buttons show while their edit has the focus; a double-click picks.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    QToolButton* button = edit == DBEdit3   ? Button1
                          : edit == DBEdit2 ? Button2
                          : edit == DBEdit5 ? Button3
                                            : nullptr;
    if (button) {
        if (event->type() == QEvent::FocusIn)
            button->setVisible(m_session->buttons().pickersShown);
        else if (event->type() == QEvent::FocusOut)
            button->hide();
        else if (event->type() == QEvent::MouseButtonDblClick) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentWindow::layoutColumns() {
    const int fixed = kSpidWidth + kSlWidth + kJldwWidth + kJgWidth + kJeWidth;
    const int name = std::max(80, DBGrid1->viewport()->width() - fixed);
    DBGrid1->setColumnWidth(LineModel::Spid, kSpidWidth);
    DBGrid1->setColumnWidth(LineModel::Spm, name);
    DBGrid1->setColumnWidth(LineModel::Sl, kSlWidth);
    DBGrid1->setColumnWidth(LineModel::Jldw, kJldwWidth);
    DBGrid1->setColumnWidth(LineModel::Jg, kJgWidth);
    DBGrid1->setColumnWidth(LineModel::Je, kJeWidth);
    Headings->update();
    Footers->update();
}

// --- toolbar --------------------------------------------------------------------------------

void DocumentWindow::LLClick() {
    guarded([this] { showOutcome(m_session->first()); });
}
void DocumentWindow::lClick() {
    guarded([this] { showOutcome(m_session->previous()); });
}
void DocumentWindow::RClick() {
    guarded([this] { showOutcome(m_session->next()); });
}
void DocumentWindow::RRClick() {
    guarded([this] { showOutcome(m_session->last()); });
}

PrintedDocument DocumentWindow::printedDocument() const {
    const Document& doc = m_session->document();
    const DocumentHeader& h = doc.header;
    PrintedDocument printed;
    printed.title = m_kind.reportTitle;
    printed.date = h.rq;
    printed.number = h.rkdid;
    printed.company = CompanyLabel->text();
    if (!m_kind.partnerLabel.isEmpty())
        printed.partyLine << qMakePair(m_kind.partnerLabel + QStringLiteral(":"), h.gysm);
    printed.partyLine << qMakePair(QStringLiteral("仓库:"), h.ckm)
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

void DocumentWindow::ToolButton16Click() {
    if (!m_session->buttons().print)
        return;
    const QString target = frame::printNow(report());
    if (target.isEmpty()) {
        shell::ModalRunner::error(this, QStringLiteral("打印失败：打印机无法开始打印!"));
        return;
    }
    StatusBar1->showMessage(QStringLiteral("  已打印到 %1").arg(QDir::toNativeSeparators(target)),
                            8000);
}

void DocumentWindow::ToolButton12Click() {
    if (!m_session->buttons().preview)
        return;
    m_preview = TFrm_Print_temp::preview(report(), this);
}

void DocumentWindow::ToolButton1Click() {
    guarded([this] {
        const frame::Result outcome = m_session->newDocument();
        showOutcome(outcome);
        if (outcome.ok())
            DBEdit6->setFocus(Qt::OtherFocusReason);
    });
}

void DocumentWindow::ToolButton5Click() {
    guarded([this] { showOutcome(m_session->modify()); });
}

void DocumentWindow::ToolButton2Click() {
    guarded([this] {
        if (!m_session->buttons().voidDocument)
            return;
        const frame::Prompt question = m_session->voidQuestion();
        if (!shell::ask(question.title, question.detail, question.main))
            return;
        showOutcome(m_session->voidDocument());
    });
}

void DocumentWindow::ToolButton14Click() {
    guarded([this] { showOutcome(m_session->refresh()); });
}

void DocumentWindow::ToolButton3Click() {
    guarded([this] {
        if (!m_session->buttons().save)
            return;
        DBGrid1->commitEditor();
        const QString proposed = m_session->document().header.rkdid;
        const frame::Result outcome = m_session->save();
        showOutcome(outcome);
        if (!outcome.ok())
            return;
        DBEdit6->setFocus(Qt::OtherFocusReason);
        if (m_session->lastSaveRenumbered())
            StatusBar1->showMessage(
                QStringLiteral("  单据号 %1 已被其他用户使用，本单据已保存为 %2")
                    .arg(proposed, m_session->document().header.rkdid),
                15000);
    });
}

void DocumentWindow::ToolButton4Click() {
    guarded([this] {
        DBGrid1->discardEditor();
        showOutcome(m_session->cancel());
    });
}

void DocumentWindow::ToolButton8Click() {
    guarded([this] {
        DBGrid1->commitEditor();
        int row = -1;
        const frame::Result outcome = m_session->addLine(&row);
        showOutcome(outcome);
        if (outcome.ok() && row >= 0)
            DBGrid1->setCurrentIndex(m_session->lines()->index(row, LineModel::Spid));
    });
}

void DocumentWindow::ToolButton10Click() {
    guarded([this] {
        const int row = currentRow();
        if (row < 0 || !m_session->buttons().deleteLine)
            return;
        DBGrid1->discardEditor();
        showOutcome(m_session->deleteLine(row));
    });
}

void DocumentWindow::ToolButton7Click() {
    guarded([this] {
        if (!m_session->buttons().importOrder)
            return;
        DBGrid1->commitEditor();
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

void DocumentWindow::jstbClick() {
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

void DocumentWindow::ToolButton15Click() {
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
        if (shell::ModalRunner::exec(&input) != QDialog::Accepted)
            return;
        const QString number = input.textValue().trimmed();
        if (number.isEmpty())
            return;
        showOutcome(m_session->locate(number));
    });
}

void DocumentWindow::ToolButton6Click() {
    close();
}

// --- pickers --------------------------------------------------------------------------------

void DocumentWindow::pickHeader(int which) {
    guarded([this, which] {
        // A picker does nothing while its edit is read-only.
        if (!m_session->buttons().headerWritable)
            return;
        master::MasterPicker* picker = nullptr;
        if (which == 1)
            picker = master::Tfrmckl::instance();
        else if (which == 3)
            picker = master::Tywylf::instance();
        else if (m_kind.partner == PartnerTable::Supplier)
            picker = master::Tgyslf::instance();
        else if (m_kind.partner == PartnerTable::Customer)
            picker = master::Tfkhlf::instance();
        if (!picker || !picker->pick(m_ctx.db()))
            return;
        const QString code = picker->ChosenCode();
        if (which == 1)
            m_session->setWarehouse(code);
        else if (which == 3)
            m_session->setSalesman(code);
        else
            m_session->setPartner(code);
    });
}

void DocumentWindow::Button1Click() {
    pickHeader(1);
}
void DocumentWindow::Button2Click() {
    pickHeader(2);
}
void DocumentWindow::Button3Click() {
    pickHeader(3);
}

void DocumentWindow::DBGrid1EditButtonClick() {
    guarded([this] {
        const QModelIndex index = DBGrid1->currentIndex();
        if (!DBGrid1->linesEditable() || !index.isValid() || index.column() != LineModel::Spid)
            return;
        const int row = index.row();
        master::TsplF* picker = master::TsplF::instance();
        if (!picker->pick(m_ctx.db()))
            return;
        // The open editor still holds the old code: it is dropped, the chosen code written,
        // and the editor opened again on it.
        DBGrid1->discardEditor();
        m_session->lines()->setData(m_session->lines()->index(row, LineModel::Spid),
                                    picker->ChosenCode());
        DBGrid1->setCurrentIndex(m_session->lines()->index(row, LineModel::Spid));
        DBGrid1->showEditor();
    });
}

void DocumentWindow::DBGrid1Enter() {
    if (m_enteringGrid || m_session->state() == SessionState::Browse)
        return;
    m_enteringGrid = true;
    guarded([this] {
        const frame::Result outcome = m_session->enterLines();
        if (outcome.status == frame::Result::Status::Refused)
            DBGrid1->discardEditor();
        showOutcome(outcome);
        // Entering a document without lines starts its first line.
        if (outcome.ok() && m_session->lines()->rowCount() == 0)
            DBGrid1->appendAndGo();
    });
    m_enteringGrid = false;
}

void DocumentWindow::DBGrid1Exit() {
    dropUntouchedLine();
}

void DocumentWindow::dropUntouchedLine() {
    const int row = DBGrid1->untouchedRow();
    if (row < 0)
        return;
    // The focus went to a dialog (a picker, a prompt): the line is still being entered.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        return;
    const QModelIndex current = DBGrid1->currentIndex();
    const bool stillOnIt = current.isValid() && current.row() == row &&
                           (DBGrid1->hasFocus() || DBGrid1->isAncestorOf(focusWidget()));
    if (stillOnIt)
        return;
    DBGrid1->clearUntouchedRow();
    const QVector<DocumentLine>& lines = m_session->document().lines;
    if (row >= lines.size() || !lines[row].spid.isEmpty() || lines[row].sl != 0 ||
        lines[row].jg != 0)
        return;
    guarded([this, row] { m_session->deleteLine(row); });
}

} // namespace documents
