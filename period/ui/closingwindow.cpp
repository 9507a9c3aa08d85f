/*
 * TFymjz is the month-end closing dialog. It lists every row of KJQJ with its dates and whether it
 * is closed, and selects the current period of this login. load() must run after construction: it
 * fills the grid and decides whether the close button is enabled. closeCurrentPeriod() asks the
 * user to confirm with the backup path, then calls period::closePeriod for m_ctx.state.period. On
 * success it records the outcome in m_closed and m_backupPath, emits periodClosed and accepts.
 * Period 12 cannot be closed here.
 */
#include "period/ui/closingwindow.h"

#include "frame/core/rowsmodel.h"
#include "frame/ui/theme.h"
#include "frame/ui/waitcursor.h"
#include "period/closing.h"
#include "period/ui/dialogparts.h"
#include "shell/promptwindow.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFymjz::TFymjz(store::LoginContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFymjz"));
    setWindowTitle(QStringLiteral("月末结转"));
    auto* layout = new QVBoxLayout(this);
    periodGrid = new QTableView(this);
    periodGrid->setObjectName(QStringLiteral("DBGrid1"));
    periodGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    periodGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    periodGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    periodGrid->verticalHeader()->hide();
    // Each row is the font height plus 8 pixels, and load() sizes the grid's minimum height from
    // this value.
    periodGrid->verticalHeader()->setDefaultSectionSize(periodGrid->fontMetrics().height() + 8);
    m_periods = new frame::RowsModel(this);
    m_periods->setCaptions({{QStringLiteral("qj"), QStringLiteral("营业期")},
                            {QStringLiteral("qsrq"), QStringLiteral("起始日期")},
                            {QStringLiteral("jsrq"), QStringLiteral("结束日期")},
                            {QStringLiteral("jz"), QStringLiteral("是否结转")}});
    periodGrid->setModel(m_periods);
    layout->addWidget(periodGrid);
    yearEndHint =
        new QLabel(QStringLiteral("第 12 期是本年度的最后一期，本年度到此结束，不再做月末结转；"
                                  "请用“年终结转”开始下一年度。"),
                   this);
    yearEndHint->setObjectName(QStringLiteral("yearEndHint"));
    yearEndHint->setWordWrap(true);
    frame::setRole(yearEndHint, QStringLiteral("hint"));
    yearEndHint->hide();
    layout->addWidget(yearEndHint);

    layout->addLayout(
        periodui::footButtons(this, QStringLiteral("结转"), &closePeriodButton, &exitButton));
    connect(closePeriodButton, &QPushButton::clicked, this, &TFymjz::closeCurrentPeriod);
    connect(exitButton, &QPushButton::clicked, this, &TFymjz::leave);
    resize(460, 0);
}

bool TFymjz::load(QString* error) {
    try {
        const store::Dialect& dialect = store::Dialect::of(m_ctx.db());
        // The two bound captions fill the CASE placeholders in order: the first for JZ=1, the
        // second for every other value. The dialect renders QSRQ and JSRQ as date text.
        m_periods->load(m_ctx.db(),
                        QStringLiteral("SELECT QJ AS qj, %1 AS qsrq, %2 AS jsrq, "
                                       "CASE WHEN JZ=1 THEN ? ELSE ? END AS jz FROM KJQJ "
                                       "ORDER BY QJ")
                            .arg(dialect.dateText(QStringLiteral("QSRQ")),
                                 dialect.dateText(QStringLiteral("JSRQ"))),
                        {QStringLiteral("已结转"), QStringLiteral("末结转")});
    } catch (const store::DbError& e) {
        // The error pointer may be null, and then the caller gets only false.
        if (error)
            *error = QStringLiteral("无法读取营业期：%1").arg(e.driverText());
        return false;
    }
    periodGrid->resizeColumnsToContents();
    periodGrid->horizontalHeader()->setStretchLastSection(true);
    // Every period in view, the current one chosen.
    periodGrid->setMinimumHeight(periodGrid->horizontalHeader()->sizeHint().height() +
                                 13 * periodGrid->verticalHeader()->defaultSectionSize());
    // The row index is period - 1, which relies on the rows, ordered by QJ, starting at period 1.
    // A period of 0, when every period is closed, selects no row and leaves the button disabled.
    if (m_ctx.state.period >= 1)
        periodGrid->selectRow(m_ctx.state.period - 1);
    // The current period of this login; period 12 stays open, and the window says why.
    closePeriodButton->setEnabled(m_ctx.state.period >= 1 && m_ctx.state.period < 12);
    // For period 12 the hint is shown and is also the disabled button's tooltip.
    const bool yearEnds = m_ctx.state.period == 12;
    yearEndHint->setVisible(yearEnds);
    closePeriodButton->setToolTip(yearEnds ? yearEndHint->text() : QString());
    return true;
}

void TFymjz::closeCurrentPeriod() {
    const int period = m_ctx.state.period;
    // The backup path is computed before asking, from today's date and the period, so the prompt
    // names exactly the path closePeriod is given.
    const QString backup = period::closingBackupPath(m_ctx.path(), QDate::currentDate(), period);
    if (!shell::ask(
            QStringLiteral("提示！"),
            QStringLiteral("结转前将自动备份帐套到：%1").arg(QDir::toNativeSeparators(backup)),
            QStringLiteral("确定要结转第 %1 期吗？").arg(period)))
        return;
    frame::Valued<period::ClosingDone> done;
    {
        // The wait cursor covers only the closing call and is restored before any result is shown.
        const frame::WaitCursor wait;
        done = period::closePeriod(m_ctx, backup);
    }
    // If the result is not a success, the dialog stays open and nothing is recorded.
    if (!shell::show(this, done.result))
        return;
    // These let the caller read the outcome after accept().
    m_closed = true;
    m_backupPath = done.value.backupPath;
    Q_EMIT periodClosed();
    accept();
}

void TFymjz::leave() {
    reject();
}
