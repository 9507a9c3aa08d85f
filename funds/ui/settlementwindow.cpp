/*
 * Builds the settlement window around a SettlementSession, which owns the party and document
 * models that the two grids show. Clicks and toolbar buttons call the session, and the session
 * answers through its signals: totalChanged repaints the total label, while partiesChanged and
 * documentsChanged move the party grid's current row to the session's current party. The
 * m_following flag keeps that move from being taken as the user's choice, which would read the
 * documents again. The session is opened only on the first show, and the grids and total are
 * synced after it.
 */
#include "funds/ui/settlementwindow.h"

#include "frame/core/money.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/placement.h"
#include "shell/promptwindow.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace funds {

namespace {

// kCurrentRow is handed to both grids for their current row; kMarked is painted only behind a
// marked document that is not the current row.
const QColor kCurrentRow(0, 128, 64);
const QColor kMarked(230, 255, 230);

// icon is a QStyle::StandardPixmap passed as int. With NoFocus, a click on a button leaves
// keyboard focus in the grid that had it.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& caption, int icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(QStyle::StandardPixmap(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Both grids share this read-only setup, so they paint their current row alike.
frame::DataGrid* listGrid(QWidget* parent, const QString& name) {
    auto* grid = new frame::DataGrid(parent);
    grid->setObjectName(name);
    grid->setUpReadOnly(kCurrentRow, Qt::white);
    return grid;
}

} // namespace

SettlementWindow::SettlementWindow(const SettlementKind& kind, store::LoginContext& ctx,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), m_kind(kind),
      m_session(std::make_unique<SettlementSession>(kind, ctx)) {
    setObjectName(kind.windowClass);
    setWindowTitle(kind.caption);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    settleButton = toolButton(this, QStringLiteral("SettleButton"), QStringLiteral("结算"),
                              QStyle::SP_DialogYesButton);
    markAllButton = toolButton(this, QStringLiteral("MarkAllButton"), QStringLiteral("全选"),
                               QStyle::SP_DialogApplyButton);
    unmarkAllButton = toolButton(this, QStringLiteral("UnmarkAllButton"), QStringLiteral("取消"),
                                 QStyle::SP_DialogCancelButton);
    refreshButton = toolButton(this, QStringLiteral("RefreshButton"), QStringLiteral("刷新"),
                               QStyle::SP_BrowserReload);
    exitButton = toolButton(this, QStringLiteral("ExitButton"), QStringLiteral("退出"),
                            QStyle::SP_ArrowBack);
    for (QToolButton* b : {settleButton, markAllButton, unmarkAllButton, refreshButton, exitButton})
        tools->addWidget(b);
    tools->addStretch();
    connect(settleButton, &QToolButton::clicked, this, &SettlementWindow::settle);
    connect(markAllButton, &QToolButton::clicked, this, &SettlementWindow::markAll);
    connect(unmarkAllButton, &QToolButton::clicked, this, &SettlementWindow::unmarkAll);
    connect(refreshButton, &QToolButton::clicked, this, &SettlementWindow::refresh);
    connect(exitButton, &QToolButton::clicked, this, &QWidget::close);

    partyCaption = new QLabel(kind.partyListCaption, this);
    partyCaption->setObjectName(QStringLiteral("PartyCaption"));
    partyGrid = listGrid(this, QStringLiteral("PartyGrid"));
    // The grid shows the session's model itself, not a copy, so a mark set in the session shows at
    // the next repaint.
    partyGrid->setModel(m_session->parties());
    partyGrid->setColumnHidden(PartyListModel::Address, true);
    partyGrid->setColumnHidden(PartyListModel::Category, true);
    // Names and numbers are read whole: a sales outbound's number carries the maker's code.
    const QFontMetrics metrics(font());
    // The Name column fits fourteen copies of one full-width character at the window's font.
    partyGrid->setColumnWidth(PartyListModel::Name,
                              metrics.horizontalAdvance(QString(14, QChar(0x6587))));
    // A long telephone pattern plus 16 pixels of margin.
    partyGrid->setColumnWidth(PartyListModel::Phone,
                              metrics.horizontalAdvance(QStringLiteral("0000-00000000")) + 16);
    documentGrid = listGrid(this, QStringLiteral("DocumentGrid"));
    documentGrid->setModel(m_session->documents());
    // The Number column fits a 13-character number plus 16 pixels, so a number carrying the
    // maker's code is not cut.
    documentGrid->setColumnWidth(OpenDocumentsModel::Number,
                                 metrics.horizontalAdvance(QStringLiteral("xsck100000000")) + 16);
    // Marked documents light green, the others white; the current row keeps its dark green.
    documentGrid->setRowColours([this](const QModelIndex& index, bool selected) {
        frame::RowColours colours;
        // A selected row gets empty colours, so the grid's own dark green applies.
        if (selected)
            return colours;
        const QVector<OpenDocument>& rows = m_session->documents()->rows();
        // A row index past the model's list is painted as unmarked.
        const bool marked = index.row() < rows.size() && rows.at(index.row()).marked;
        colours.background = marked ? kMarked : QColor(Qt::white);
        return colours;
    });
    // Any cell counts, not only the mark column; toggle also repaints so the new background shows.
    connect(documentGrid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { toggle(index.row()); });
    connect(partyGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // While selectCurrentParty moves the row for the session, the change is ignored;
                // otherwise setCurrentParty would run again and read the same documents twice. An
                // invalid index comes from an emptied list.
                if (m_following || !current.isValid())
                    return;
                // setCurrentParty can throw store::DbError, so it runs through guarded, as refresh
                // and settle do.
                guarded([this, row = current.row()] { m_session->setCurrentParty(row); });
            });

    auto* totalRow = new QHBoxLayout;
    totalRow->addStretch();
    totalRow->addWidget(new QLabel(QStringLiteral("已选结算总额:"), this));
    totalValue = new QLabel(this);
    totalValue->setObjectName(QStringLiteral("TotalValue"));
    totalValue->setMinimumWidth(120);
    totalRow->addWidget(totalValue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addLayout(tools);
    layout->addWidget(partyCaption);
    layout->addWidget(partyGrid, 1);
    layout->addWidget(documentGrid, 1);
    layout->addLayout(totalRow);

    connect(m_session.get(), &SettlementSession::totalChanged, this, &SettlementWindow::showTotal);
    connect(m_session.get(), &SettlementSession::partiesChanged, this,
            &SettlementWindow::selectCurrentParty);
    // A new document list also brings the total back to 0, so the label is redrawn with the party
    // row.
    connect(m_session.get(), &SettlementSession::documentsChanged, this, [this] {
        selectCurrentParty();
        showTotal();
    });
    resize(860, 520);
    // Shows the total before open has read anything, so the label is not empty.
    showTotal();
}

// The m_session member is destroyed before the QWidget base deletes the child grids, so the grids
// must drop the models here.
SettlementWindow::~SettlementWindow() {
    // The session's models go before the grids that show them.
    partyGrid->setModel(nullptr);
    documentGrid->setModel(nullptr);
}

void SettlementWindow::showTotal() {
    totalValue->setText(frame::money::text(m_session->selectedTotal()));
}

void SettlementWindow::selectCurrentParty() {
    // The grid shows the session's current party without asking for its documents again.
    m_following = true;
    // The session reports -1 for an empty party list; the grid then gets no current row.
    const int row = m_session->currentParty();
    if (row >= 0)
        partyGrid->setCurrentIndex(partyGrid->model()->index(row, PartyListModel::Code));
    else
        partyGrid->setCurrentIndex(QModelIndex());
    m_following = false;
}

void SettlementWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent runs on every show; the centring and the first read happen once.
    if (m_opened)
        return;
    m_opened = true;
    frame::centreOnScreen(this);
    // When openOnShow returns false, the grids are left unsynced and the window stays as built.
    if (!documents::openOnShow(this, [this] { m_session->open(); }))
        return;
    selectCurrentParty();
    showTotal();
}

// toggle returns false for a row that is not listed, and nothing changes. The viewport is
// repainted so the row-colour callback runs again for the new marks.
void SettlementWindow::toggle(int row) {
    m_session->toggle(row);
    documentGrid->viewport()->update();
}

void SettlementWindow::markAll() {
    m_session->markAll();
    documentGrid->viewport()->update();
}

void SettlementWindow::unmarkAll() {
    m_session->unmarkAll();
    documentGrid->viewport()->update();
}

void SettlementWindow::refresh() {
    guarded([this] { m_session->refresh(); });
}

void SettlementWindow::settle() {
    guarded([this] {
        const frame::Result question = m_session->settleQuestion();
        // Not ok means a refusal (prepaid or zero test); its prompt is shown and nothing is
        // settled.
        if (!question.ok()) {
            shell::show(this, question);
            return;
        }
        const frame::Prompt& p = question.prompt;
        // Cancelling the confirmation leaves marks and lists as they are.
        if (!shell::ask(p.title, p.detail, p.main))
            return;
        // Every outcome is shown; on Done the session has already read both lists again.
        shell::show(this, m_session->settle());
    });
}

} // namespace funds
