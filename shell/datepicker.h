#pragma once
// The date picker: a borderless month calendar (weeks from Sunday) with a year box, a month
// list and the picked date spelled out. Created once and reused; run through the modal seam.

#include <QDate>
#include <QDialog>
#include <QPoint>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TdateF : public QDialog {
    Q_OBJECT
public:
    // The program's one date picker, created on first use.
    static TdateF* instance();
    static void destroyInstance();

    // Opens the picker on `date` (today when invalid). On 确定 writes the picked date into
    // `date` and returns true; on 取消 leaves it and returns false.
    static bool pick(QDate& date, QWidget* parent = nullptr);

    void setDate(const QDate& date);
    QDate date() const;

    QLabel* captionPanel = nullptr;      // Panel1: caption panel 选择日期 (drag to move)
    QCalendarWidget* calendar = nullptr; // MonthCalendar1: the month calendar
    QSpinBox* yearBox = nullptr;         // SpinEdit1: year
    QComboBox* monthBox = nullptr;       // ComboBox1: month 一月 … 十二月
    QLabel* chosenDateLabel = nullptr; // Label1: 所选日期：  yyyy年MM月dd日 (drag to move)
    QPushButton* okButton = nullptr;   // BitBtn1: 确定
    QPushButton* cancelButton = nullptr; // BitBtn2: 取消

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit TdateF(QWidget* parent = nullptr);
    void fitCalendar();
    void chooseDay();
    void yearOrMonthChanged();

    bool m_syncing = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
