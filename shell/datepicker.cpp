/*
 * Provides a frameless modal date picker kept as one lazily created instance. pick() seeds it with
 * a date, or today, runs it modally, and writes back the chosen day only on 确定 or on activating a
 * day. The year box and month list drive the calendar through yearOrMonthChanged, and the calendar
 * drives them back through chooseDay; m_syncing stops the two from feeding each other. With no
 * title bar, dragging the caption or the date label moves the window. Each show fits the
 * calendar's height and centres the dialog.
 */
#include "shell/datepicker.h"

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
// Created on the first instance() call and kept until destroyInstance(). Every pick() reuses it,
// so the calendar's minimum height set by fitCalendar carries over between uses.
TdateF* g_instance = nullptr;

// Entry i names month i + 1. chooseDay and yearOrMonthChanged convert with this offset of one.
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
    // The parent is ignored: the shared dialog has no owner window, and showEvent places it at the
    // screen's centre.
    Q_UNUSED(parent);
    TdateF* picker = instance();
    picker->setDate(date.isValid() ? date : QDate::currentDate());
    if (frame::ModalRunner::exec(picker) != QDialog::Accepted)
        return false;
    // On cancel `date` is left as the caller passed it.
    date = picker->date();
    return true;
}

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

    captionPanel = new QLabel(QStringLiteral("选择日期"), frame);
    captionPanel->setObjectName(QStringLiteral("Panel1"));
    captionPanel->setAlignment(Qt::AlignCenter);
    captionPanel->setMinimumHeight(24);
    captionPanel->setCursor(Qt::SizeAllCursor);

    yearBox = new QSpinBox(frame);
    yearBox->setObjectName(QStringLiteral("SpinEdit1"));
    monthBox = new QComboBox(frame);
    monthBox->setObjectName(QStringLiteral("ComboBox1"));
    for (const char* month : kMonths)
        monthBox->addItem(QString::fromUtf8(month));

    calendar = new QCalendarWidget(frame);
    calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    // Chinese day names (日 一 二 三 四 五 六), weeks from Sunday, no week numbers; the year
    // box and the month list above replace the calendar's own navigation bar.
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The navigation bar is hidden, so the year box and month list are the only ways to change the
    // page.
    calendar->setNavigationBarVisible(false);
    calendar->setGridVisible(true);
    calendar->setMinimumDate(QDate(1, 1, 1));
    calendar->setMaximumDate(QDate(9999, 12, 31));
    // The year box takes its bounds from the calendar, so every year it offers is a page the
    // calendar can show.
    yearBox->setRange(calendar->minimumDate().year(), calendar->maximumDate().year());

    chosenDateLabel = new QLabel(frame);
    chosenDateLabel->setObjectName(QStringLiteral("Label1"));
    chosenDateLabel->setCursor(Qt::SizeAllCursor);

    okButton = new QPushButton(QStringLiteral("确定"), frame);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), frame);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* choose = new QHBoxLayout;
    choose->addWidget(new QLabel(QStringLiteral("年:"), frame));
    choose->addWidget(yearBox);
    choose->addSpacing(8);
    choose->addWidget(new QLabel(QStringLiteral("月:"), frame));
    choose->addWidget(monthBox);
    choose->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(captionPanel);
    layout->addLayout(choose);
    layout->addWidget(calendar);
    layout->addWidget(chosenDateLabel);
    layout->addLayout(buttons);

    connect(calendar, &QCalendarWidget::selectionChanged, this, &TdateF::chooseDay);
    // A double click or Enter on a day accepts at once, like 确定.
    connect(calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(yearBox, &QSpinBox::valueChanged, this, &TdateF::yearOrMonthChanged);
    connect(monthBox, &QComboBox::currentIndexChanged, this, &TdateF::yearOrMonthChanged);
    captionPanel->installEventFilter(this);
    chosenDateLabel->installEventFilter(this);

    // Selects today so the label and boxes are filled before the first pick() reseeds them.
    setDate(QDate::currentDate());
    adjustSize();
}

void TdateF::setDate(const QDate& date) {
    const QDate d = date.isValid() ? date : QDate::currentDate();
    calendar->setSelectedDate(d);
    // Moves the page to the date's month and then syncs the label and boxes from the selection.
    calendar->setCurrentPage(d.year(), d.month());
    chooseDay();
}

QDate TdateF::date() const {
    return calendar->selectedDate();
}

void TdateF::chooseDay() {
    // The calendar moved: show the date and bring the year box and month list along.
    const QDate d = calendar->selectedDate();
    chosenDateLabel->setText(QStringLiteral("所选日期：  ") +
                             d.toString(QStringLiteral("yyyy年MM月dd日")));
    // setValue and setCurrentIndex emit change signals. The flag makes yearOrMonthChanged ignore
    // them; otherwise setting the year would rebuild the date with the old month and call setDate
    // again.
    m_syncing = true;
    yearBox->setValue(d.year());
    monthBox->setCurrentIndex(d.month() - 1);
    m_syncing = false;
}

void TdateF::yearOrMonthChanged() {
    if (m_syncing)
        return;
    // Keep the day, clipped to the length of the new month.
    const QDate old = calendar->selectedDate();
    const int year = yearBox->value();
    const int month = monthBox->currentIndex() + 1;
    // For 31 March changed to February 2023, daysInMonth is 28, giving 28 February. With no valid
    // selection the day is 1.
    const int day = qMin(old.isValid() ? old.day() : 1, QDate(year, month, 1).daysInMonth());
    setDate(QDate(year, month, day));
}

bool TdateF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == captionPanel || watched == chosenDateLabel) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                m_dragging = true;
                // Keeps the offset from the window's top-left to the grab point, so each move
                // keeps that point under the cursor.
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
            // Release ends any drag but is not consumed, so the label still receives it.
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
    auto* view = calendar->findChild<QTableView*>();
    if (!view || !view->model())
        return;
    view->ensurePolished();
    const int rows = view->model()->rowCount();
    const int rowHeight = view->verticalHeader()->minimumSectionSize();
    // The model's rows are the day-name row plus six weeks. For example, 7 rows at 20 px with a 1
    // px frame need 142 px.
    const int needed = rows * rowHeight + 2 * view->frameWidth();
    // The height only grows, so later shows relayout only when the look needs more room.
    if (calendar->minimumHeight() < needed) {
        calendar->setMinimumHeight(needed);
        adjustSize();
    }
}

void TdateF::showEvent(QShowEvent* event) {
    // The calendar is sized before the base class shows the dialog, and centring comes last so it
    // uses the final size.
    fitCalendar();
    QDialog::showEvent(event);
    frame::centreOnScreen(this);
}
