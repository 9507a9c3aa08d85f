#pragma once
// The column chooser "设置栏目": a check list of every column of a grid, in the grid's order,
// each ticked when the column is shown. 确定 shows each column whose item is ticked and hides
// the others; 取消 changes nothing. Run it through frame::ModalRunner::exec (DataGrid's
// chooseColumns does).

#include <QDialog>
#include <QVector>

class QListWidget;
class QPushButton;
class QTableView;

class TFlm : public QDialog {
    Q_OBJECT
public:
    explicit TFlm(QTableView* grid, QWidget* parent = nullptr);

    // Shows or hides every listed column of the grid as its item is ticked.
    void applyToGrid() const;

    QListWidget* columnList = nullptr;   // CLBlm the columns, ticked when shown
    QPushButton* okButton = nullptr;     // BitBtn1 确定
    QPushButton* cancelButton = nullptr; // BitBtn2 取消

private:
    QTableView* m_grid;
    QVector<int> m_columns; // the model column of each item
};
