#pragma once
// The condition builders: Tselect_cgrkF ("智能查询", the lists') and TFcghzb_rp_sel
// ("查询条件", the reports'), one window over the condition rows of reports/conditionbuilder.h.
//
// The grid conditionGrid shows the rows of the caller's query family: 选项, 比较 and 逻辑 are
// chosen from drop-down lists, 值 is typed or picked with the button in its cell (a supplier,
// warehouse, customer or salesman picker, or the date picker, as the row's column asks;
// nothing for other columns), 值说明 shows the picked record's name. While the grid has the
// focus the current cell is edited.
//
// 确定 (okButton) checks the rows and the statement they make: a refused row is told in the
// prompt window and a statement the engine rejects in the error box; the builder then stays
// open with the row current. Otherwise it closes and built() holds the statement and the
// condition text. 取消 (cancelButton) closes it and changes nothing. In the lists' builder Enter
// acts as 确定 anywhere in the window; in the reports' builder it has no action of its own.
//
// Each query makes a new builder over the stored rows; a window that queried before puts its
// rows of the last 确定 back into it (RememberedConditions), so the next 查询 starts from
// the conditions the window shows, for as long as the window is open.

#include "frame/core/reportdescriptor.h"
#include "reports/conditionbuilder.h"

#include <QDialog>
#include <QTableView>
#include <functional>

class QPushButton;
class QStatusBar;

namespace store {
class LoginContext;
}
namespace frame {
class ReportWindow;
}

namespace reports {

// The grid of the condition rows: commits the open cell editor on demand.
class ConditionGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Writes what the open editor holds into the model (nothing when none is open).
    void commitEditor();
};

class ConditionDialog : public QDialog {
    Q_OBJECT
public:
    // Answers whether a statement runs: empty when the engine accepts it, else its message.
    using Check = std::function<QString(const frame::ReportStatement&)>;

    ConditionDialog(BuilderStyle style, store::LoginContext& ctx, BuilderParts parts, Check check,
                    QWidget* parent = nullptr);

    BuilderStyle style() const { return m_style; }
    ConditionModel* model() const { return m_model; }
    // Reads the rows of the family. Throws store::DbError.
    void load();
    // The statement and condition text of the last 确定 that closed the builder.
    const BuiltQuery& built() const { return m_built; }

    ConditionGrid* conditionGrid = nullptr; // DBGrid1 the condition rows
    QPushButton* okButton = nullptr;        // BitBtn1 确定
    QPushButton* cancelButton = nullptr;    // BitBtn2 取消
    QStatusBar* hintBar = nullptr;          // StatusBar1

    void confirm(); // 确定
    // The button of the 值 cell of `row`: runs the picker of the row's column.
    void pickValue(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void focusCell(int row, int column);

    BuilderStyle m_style;
    store::LoginContext& m_ctx;
    BuilderParts m_parts;
    Check m_check;
    ConditionModel* m_model;
    BuiltQuery m_built;
};

// 智能查询: the lists' builder.
class Tselect_cgrkF : public ConditionDialog {
    Q_OBJECT
public:
    Tselect_cgrkF(store::LoginContext& ctx, BuilderParts parts, Check check,
                  QWidget* parent = nullptr);
};

// 查询条件: the reports' builder.
class TFcghzb_rp_sel : public ConditionDialog {
    Q_OBJECT
public:
    TFcghzb_rp_sel(store::LoginContext& ctx, BuilderParts parts, Check check,
                   QWidget* parent = nullptr);
};

// The condition rows of a report window's last confirmed query, kept as a child of the window
// (so they go with it) and put back into its next builder.
class RememberedConditions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QVector<ConditionRow> rows;
};

// " 查询 " of a report window: shows the builder its descriptor names over its query family;
// on 确定 runs the built statement in the window. False when the builder was cancelled or its
// rows could not be read (told in the error box).
bool queryThroughBuilder(frame::ReportWindow& window);

} // namespace reports
