/*
 * A frameless modal date picker, created once and reused. pick() seeds it with the caller's date
 * or today, runs it through frame::ModalRunner and writes the selection back only when it is
 * accepted. The calendar's selected date is the one source of truth: setDate moves it, and
 * MonthCalendar1Click pushes its year and month into the spin box and the month list. m_syncing
 * keeps that push from echoing back through yearOrMonthChanged, while a change the user makes
 * there builds a new date and goes through setDate again. The caption label and the date label act
 * as drag handles through the event filter.
 */
#include "shell/tdatef.h"

#include "frame/ui/placement.h"

#include "frame/ui/modal.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Owned here. destroyInstance deletes it and clears the pointer, so the next instance() builds a
// new one.
TdateF* g_instance = nullptr;

const char* const kMonths[12] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                 "七月", "八月", "九月", "十月", "十一月", "十二月"};
} // namespace

TdateF* TdateF::instance() {
    if (!g_instance)
        g_instance = new TdateF;
    return g_instance;
}

void TdateF::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

bool TdateF::pick(QDate& date, QWidget* parent) {
    // The picker is created without a parent and reused, so the caller's widget is not used.
    Q_UNUSED(parent);
    TdateF* picker = instance();
    // An invalid date, such as a default QDate, starts the picker on today.
    picker->setDate(date.isValid() ? date : QDate::currentDate());
    // On cancel the caller's date is left as it was and false comes back.
    if (frame::ModalRunner::exec(picker) != QDialog::Accepted)
        return false;
    date = picker->date();
    return true;
}

// Frameless, so there is no title bar to drag; Panel1 and Label1 take that role in eventFilter.
TdateF::TdateF(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TdateF"));
    setWindowTitle(QStringLiteral("选择日期"));
    setModal(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel2"));
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    Panel1 = new QLabel(QStringLiteral("选择日期"), frame);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setMinimumHeight(24);
    Panel1->setCursor(Qt::SizeAllCursor);

    SpinEdit1 = new QSpinBox(frame);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    ComboBox1 = new QComboBox(frame);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (const char* month : kMonths)
        ComboBox1->addItem(QString::fromUtf8(month));

    MonthCalendar1 = new QCalendarWidget(frame);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    // Chinese day names (日 一 二 三 四 五 六), weeks from Sunday, no week numbers; the year
    // box and the month list above replace the calendar's own navigation bar.
    MonthCalendar1->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    MonthCalendar1->setFirstDayOfWeek(Qt::Sunday);
    MonthCalendar1->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setNavigationBarVisible(false);
    MonthCalendar1->setGridVisible(true);
    MonthCalendar1->setMinimumDate(QDate(1, 1, 1));
    MonthCalendar1->setMaximumDate(QDate(9999, 12, 31));
    // The year box takes its range, 1 to 9999, from the calendar, so every year it offers is a
    // valid page.
    SpinEdit1->setRange(MonthCalendar1->minimumDate().year(), MonthCalendar1->maximumDate().year());

    Label1 = new QLabel(frame);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setCursor(Qt::SizeAllCursor);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), frame);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), frame);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // The default button, so Enter accepts.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* choose = new QHBoxLayout;
    choose->addWidget(new QLabel(QStringLiteral("年:"), frame));
    choose->addWidget(SpinEdit1);
    choose->addSpacing(8);
    choose->addWidget(new QLabel(QStringLiteral("月:"), frame));
    choose->addWidget(ComboBox1);
    choose->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Panel1);
    layout->addLayout(choose);
    layout->addWidget(MonthCalendar1);
    layout->addWidget(Label1);
    layout->addLayout(buttons);

    connect(MonthCalendar1, &QCalendarWidget::selectionChanged, this, &TdateF::MonthCalendar1Click);
    // Activating a day, by double-click or Enter in the grid, accepts at once.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, &QDialog::accept);
    // Year and month changes both go to one slot, which rebuilds the date from both boxes.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TdateF::yearOrMonthChanged);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TdateF::yearOrMonthChanged);
    Panel1->installEventFilter(this);
    Label1->installEventFilter(this);

    // The date is set before adjustSize, so the size takes the filled-in date label into account.
    setDate(QDate::currentDate());
    adjustSize();
}

void TdateF::setDate(const QDate& date) {
    const QDate d = date.isValid() ? date : QDate::currentDate();
    MonthCalendar1->setSelectedDate(d);
    // With the navigation bar hidden, this is what turns the calendar to the month of the date.
    MonthCalendar1->setCurrentPage(d.year(), d.month());
    // Called directly, so the label and the boxes follow even when the selection did not change
    // and no selectionChanged arrives.
    MonthCalendar1Click();
}

QDate TdateF::date() const {
    return MonthCalendar1->selectedDate();
}

void TdateF::MonthCalendar1Click() {
    // The calendar moved: show the date and bring the year box and month list along.
    const QDate d = MonthCalendar1->selectedDate();
    Label1->setText(QStringLiteral("所选日期：  ") + d.toString(QStringLiteral("yyyy年MM月dd日")));
    // Setting the boxes emits their change signals. Without the guard, yearOrMonthChanged would
    // run midway, for example with the new year and the old month, and move the date.
    m_syncing = true;
    SpinEdit1->setValue(d.year());
    // Index 0 is 一月, so months 1–12 map to indexes 0–11.
    ComboBox1->setCurrentIndex(d.month() - 1);
    m_syncing = false;
}

void TdateF::yearOrMonthChanged() {
    if (m_syncing)
        return;
    // Keep the day, clipped to the length of the new month.
    const QDate old = MonthCalendar1->selectedDate();
    const int year = SpinEdit1->value();
    const int month = ComboBox1->currentIndex() + 1;
    // The day is clipped to the new month: 31 March switched to February 2023 gives min(31, 28) =
    // 28 February. A missing old date starts on day 1.
    const int day = qMin(old.isValid() ? old.day() : 1, QDate(year, month, 1).daysInMonth());
    setDate(QDate(year, month, day));
}

bool TdateF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 || watched == Label1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                m_dragging = true;
                // Keeps the cursor's offset from the window's frame corner, so the window moves
                // with the cursor without jumping.
                m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The release ends the drag but is not consumed, so the label still gets it.
            m_dragging = false;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TdateF::fitCalendar() {
    // The calendar always shows the day names and six weeks, but its own size hint leaves the
    // frame and grid lines of the look out, which clips the sixth week: make room for every row
    // at the height it is drawn with.
    auto* view = MonthCalendar1->findChild<QTableView*>();
    // If no table view or model is found, the size is left as it is.
    if (!view || !view->model())
        return;
    view->ensurePolished();
    const int rows = view->model()->rowCount();
    const int rowHeight = view->verticalHeader()->minimumSectionSize();
    // For example, 7 rows of 24 px with a 1 px frame need 7*24 + 2 = 170 px.
    const int needed = rows * rowHeight + 2 * view->frameWidth();
    // The minimum only ever grows, so showing the picker again does not shrink it.
    if (MonthCalendar1->minimumHeight() < needed) {
        MonthCalendar1->setMinimumHeight(needed);
        adjustSize();
    }
}

void TdateF::showEvent(QShowEvent* event) {
    // Sized before the base show and centred after it, so each showing is centred at its final
    // size, wherever it was dragged last time.
    fitCalendar();
    QDialog::showEvent(event);
    frame::centreOnScreen(this);
}
