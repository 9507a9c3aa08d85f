#pragma once
// The stock report windows on the report window (reports/stockreports.h):
//
// - TFkc_rp, 商品库存表: a report window like the summaries (reports/ui/listwindow.h), whose
//   " 查询 " opens the reports' condition builder over the family rep_kc.
// - TFkcbj_rp, 商品库存报警: no " 查询 "; the alarm kind selector ComboBox1 above the grid
//   (库存下限报警, 库存上限报警) runs the alarm when the window is shown and again at once
//   whenever the kind changes. The selector's text stands where other reports show their
//   conditions, on the screen and on the printed pages.
// - TFgxdc_rp, 商品购销调存表: " 查询 " asks for the range of periods and the warehouse in the
//   period dialog TFcgfkdzb_rp_sel and runs the table for them.
//
// None of them opens documents (联查 is hidden); 刷新 runs the current query again.

#include "frame/ui/reportwindow.h"
#include "reports/stockreports.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace reports {

// Puts `panel` (a report's own conditions) between the tool bar and the grid of `window` (or
// what holds the grid).
void placeAboveGrid(frame::ReportWindow* window, QWidget* panel);

class StockAlarmWindow : public frame::ReportWindow {
    Q_OBJECT
public:
    StockAlarmWindow(store::LoginContext& ctx, QWidget* parent = nullptr);

    QComboBox* alarmKindBox = nullptr; // ComboBox1 the alarm kind

    // Runs the alarm of the selected kind.
    void runAlarm();

protected:
    void showEvent(QShowEvent* event) override;
};

// The period dialog: 仓库编号 with the warehouse picker beside it, 起始营业期 and 结束营业期.
class TFcgfkdzb_rp_sel : public QDialog {
    Q_OBJECT
public:
    explicit TFcgfkdzb_rp_sel(store::LoginContext& ctx, QWidget* parent = nullptr);

    QLineEdit* warehouseEdit = nullptr;         // Edit1 仓库编号
    QToolButton* pickWarehouseButton = nullptr; // Button1 "…": opens the warehouse picker
    QComboBox* firstPeriodBox = nullptr;        // ComboBox1 起始营业期, "1" to "12"
    QComboBox* lastPeriodBox = nullptr;         // ComboBox2 结束营业期, "1" to "12"
    QPushButton* okButton = nullptr;            // Button2 确定
    QPushButton* cancelButton = nullptr;        // Button3 取消

    // Both period lists on `period` (1 to 12).
    void setPeriods(int period);
    PeriodRange range() const;
    void pickWarehouse();

private:
    store::LoginContext& m_ctx;
};

class StockFlowWindow : public frame::ReportWindow {
    Q_OBJECT
public:
    StockFlowWindow(store::LoginContext& ctx, QWidget* parent = nullptr);
    // Shows the period dialog on the current period; on 确定 runs the table.
    void query() override;
};

} // namespace reports
