// The date picker: Chinese calendar header from Sunday, the month list, the date line, the
// year box and month list moving the calendar, pick() through the modal seam, dragging.

#include "frame/ui/theme.h"
#include "shell/datepicker.h"
#include "tests/support/dialogs.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

// Each slot works on the one shared TdateF instance; cleanup destroys it after every test, so the
// next test gets a fresh picker with no date, position, visibility or style left over from the
// last one.
class DatePickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { TdateF::destroyInstance(); }
    void fixedContent();
    void calendarMovesLine();
    void yearAndMonthMoveCalendar_data();
    void yearAndMonthMoveCalendar();
    void pick_data();
    void pick();
    void dragCaption();
    void sixthWeekShowsWhole_data();
    void sixthWeekShowsWhole();
};

void DatePickerTest::fixedContent() {
    TdateF* f = TdateF::instance();
    QCOMPARE(TdateF::instance(), f); // created once
    QCOMPARE(f->objectName(), QStringLiteral("TdateF"));
    QVERIFY(f->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f->captionPanel->text(), QStringLiteral("选择日期"));
    QCOMPARE(f->okButton->text(), QStringLiteral("确定"));
    QCOMPARE(f->cancelButton->text(), QStringLiteral("取消"));
    // With Sunday as the first day, the calendar's header row and its week rows both start on
    // Sunday, which the header check below depends on.
    QCOMPARE(f->calendar->firstDayOfWeek(), Qt::Sunday);

    QStringList months;
    for (int i = 0; i < f->monthBox->count(); ++i)
        months << f->monthBox->itemText(i);
    QCOMPARE(months, (QStringList{"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月",
                                  "九月", "十月", "十一月", "十二月"}));

    // The header row of the calendar reads 日 一 二 三 四 五 六.
    auto* view = f->calendar->findChild<QTableView*>();
    QVERIFY(view);
    QStringList header;
    // Row 0 of the calendar's internal table model holds the day names, in the order set by
    // firstDayOfWeek, so columns 0..6 read from Sunday to Saturday.
    for (int column = 0; column < 7; ++column)
        header << view->model()->data(view->model()->index(0, column)).toString();
    QCOMPARE(header.join(QLatin1Char(' ')), QStringLiteral("日 一 二 三 四 五 六"));
}

void DatePickerTest::calendarMovesLine() {
    TdateF* f = TdateF::instance();
    // The date line is "所选日期：", two blanks, then yyyy年MM月dd日 with zero padding, so 2003-05-01
    // shows as 2003年05月01日.
    f->setDate(QDate(2003, 5, 1));
    QCOMPARE(f->chosenDateLabel->text(), QStringLiteral("所选日期：  2003年05月01日"));
    // The selection is changed on the calendar itself, not through setDate, so the picker's date,
    // the date line, the year box and the month box must all follow it; the month box is
    // zero-based, so November is index 10.
    f->calendar->setSelectedDate(QDate(2011, 11, 9));
    QCOMPARE(f->date(), QDate(2011, 11, 9));
    QCOMPARE(f->chosenDateLabel->text(), QStringLiteral("所选日期：  2011年11月09日"));
    QCOMPARE(f->yearBox->value(), 2011);
    QCOMPARE(f->monthBox->currentIndex(), 10);
    QCOMPARE(f->calendar->monthShown(), 11);
}

void DatePickerTest::yearAndMonthMoveCalendar_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("year");  // 0: keep
    QTest::addColumn<int>("month"); // 0: keep
    QTest::addColumn<QDate>("expected");
    QTest::newRow("month") << QDate(2026, 3, 15) << 0 << 7 << QDate(2026, 7, 15);
    QTest::newRow("year") << QDate(2026, 3, 15) << 2030 << 0 << QDate(2030, 3, 15);
    // The day is clamped to the end of the new month: 31 January with month 2 in 2026, not a leap
    // year, gives 28 February.
    QTest::newRow("31st into a short month") << QDate(2026, 1, 31) << 0 << 2 << QDate(2026, 2, 28);
    QTest::newRow("29 February, no leap year")
        << QDate(2024, 2, 29) << 2025 << 0 << QDate(2025, 2, 28);
    // The year box's range must reach at least back to 1850 for this row to pass.
    QTest::newRow("far year") << QDate(2026, 6, 1) << 1850 << 0 << QDate(1850, 6, 1);
}

void DatePickerTest::yearAndMonthMoveCalendar() {
    QFETCH(QDate, start);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QDate, expected);
    TdateF* f = TdateF::instance();
    f->setDate(start);
    // Year and month are changed through the widgets as the user would; a value of 0 leaves that
    // widget alone, and the month box takes month - 1.
    if (year)
        f->yearBox->setValue(year);
    if (month)
        f->monthBox->setCurrentIndex(month - 1);
    // The picker's date, the month the calendar shows and the date line must all agree after the
    // change.
    QCOMPARE(f->date(), expected);
    QCOMPARE(f->calendar->yearShown(), expected.year());
    QCOMPARE(f->calendar->monthShown(), expected.month());
    QCOMPARE(f->chosenDateLabel->text(),
             QStringLiteral("所选日期：  ") + expected.toString(QStringLiteral("yyyy年MM月dd日")));
}

void DatePickerTest::pick_data() {
    QTest::addColumn<QDate>("given");
    QTest::addColumn<bool>("ok");
    QTest::newRow("确定") << QDate(2026, 3, 15) << true;
    QTest::newRow("取消") << QDate(2026, 3, 15) << false;
    // An invalid date means the picker opens on today's date.
    QTest::newRow("no date: today") << QDate() << true;
}

void DatePickerTest::pick() {
    QFETCH(QDate, given);
    QFETCH(bool, ok);
    // The script stands in for the user while pick() runs the modal dialog found by its object
    // name: it records the date the dialog opened on, moves the selection three days on, clicks 确定
    // or 取消 and returns the dialog's result.
    testsupport::DialogScript script;
    QDate opened;
    script.handle(QStringLiteral("TdateF"), [&](QDialog* d) {
        auto* f = qobject_cast<TdateF*>(d);
        opened = f->date();
        f->calendar->setSelectedDate(opened.addDays(3));
        (ok ? f->okButton : f->cancelButton)->click();
        return d->result();
    });
    QDate date = given;
    // pick() returns true only for 确定 and only then writes the chosen date back; for 取消 the
    // caller's date is kept unchanged, even when it was invalid.
    QCOMPARE(TdateF::pick(date, nullptr), ok);
    QCOMPARE(opened, given.isValid() ? given : QDate::currentDate());
    // With 2026-03-15 and 确定, the dialog opens on 2026-03-15 and the date becomes 2026-03-18.
    QCOMPARE(date, ok ? opened.addDays(3) : given);
    QVERIFY(script.unexpected().isEmpty());
}

void DatePickerTest::dragCaption() {
    TdateF* f = TdateF::instance();
    // The picker is shown without appearing on screen, so mapToGlobal and pos() give real values
    // without a visible window.
    f->setAttribute(Qt::WA_DontShowOnScreen, true);
    f->show();
    // The caption and the date line both act as drag handles.
    for (QWidget* handle :
         {static_cast<QWidget*>(f->captionPanel), static_cast<QWidget*>(f->chosenDateLabel)}) {
        const QPoint before = f->pos();
        const QPointF local(5, 5);
        const QPointF global = handle->mapToGlobal(local);
        // Press, move by (40, 25) with the left button held, then release, all sent straight to
        // the handle; the window must move by exactly the mouse's travel.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        QMouseEvent move(QEvent::MouseMove, local + QPointF(40, 25), global + QPointF(40, 25),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(40, 25),
                            global + QPointF(40, 25), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
        // The start position is read again for each handle, so the second drag is measured from
        // where the first one left the window.
        QCOMPARE(f->pos(), before + QPoint(40, 25));
    }
    f->hide();
}

// The calendar always shows six weeks; a month that runs over six of them shows the last one
// whole, with the program's look applied as at run time.
void DatePickerTest::sixthWeekShowsWhole_data() {
    QTest::addColumn<QDate>("date");
    // 1 May 2026 is a Friday, so with Sunday first the grid starts on 26 April, and 31 May falls
    // in the sixth week, which ends on 6 June.
    QTest::newRow("May 2026, 26 April to 6 June") << QDate(2026, 5, 15);
    // 1 August 2026 is a Saturday, so 31 August, a Monday, is the only August day in the sixth
    // week.
    QTest::newRow("August 2026, ends on a Monday") << QDate(2026, 8, 31);
}

void DatePickerTest::sixthWeekShowsWhole() {
    QFETCH(QDate, date);
    // The theme's style sheet changes the cell sizes, so it is applied here and cleared at the end
    // so that later tests run unstyled.
    frame::applyTheme(*qApp);
    TdateF* f = TdateF::instance();
    f->setDate(date);
    f->show();
    // The window must be exposed so that the layout, and with it the cell geometry, is final
    // before it is measured.
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto* view = f->calendar->findChild<QTableView*>();
    QVERIFY(view);
    const int lastRow = view->model()->rowCount() - 1;
    QCOMPARE(lastRow, 6); // the day names, then six weeks
    const QModelIndex lastWeek = view->model()->index(lastRow, 0);
    // The cell rectangle is in viewport coordinates; if any pixel of the sixth week lies outside
    // the viewport, the message gives both spans in pixels.
    const QRect cell = view->visualRect(lastWeek);
    QVERIFY2(view->viewport()->rect().contains(cell),
             qPrintable(QStringLiteral("the sixth week is at %1..%2, the calendar shows 0..%3")
                            .arg(cell.top())
                            .arg(cell.bottom())
                            .arg(view->viewport()->height() - 1)));
    f->hide();
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(DatePickerTest)
#include "tst_datef.moc"
