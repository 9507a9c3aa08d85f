#pragma once
// The pickers: the windows through which documents, vouchers and query conditions choose a
// warehouse, salesman, supplier, product or customer, and the order chooser.
//
// Master pickers (Tfrmckl, Tywylf, Tgyslf, TsplF, Tfkhlf):
//
//     master::Tgyslf* picker = master::Tgyslf::instance();
//     if (picker->pick(ctx.db())) {            // modal, through frame::ModalRunner
//         header.gysid = picker->ChosenCode();
//         shownName = picker->ChosenName();
//     }
//
// Each picker is one window for the whole run. A call reads the list afresh (records added
// since the last call appear) and starts at its first row with an empty search box, whatever
// the caller's field holds. The user types a code's beginning to jump to it (输入编码 selects
// the search text), 过滤 limits the list to the codes beginning with it, 选择, a double-click or
// Enter anywhere chooses the current row, 取消 or Esc cancels. Up, Down, Page Up and Page Down
// move the current row also while the focus is in the search box. Search text and filter end with
// the call; the chosen code and name stay until the next choice and are read after pick() returned
// true. Choosing from an empty list cancels. A database error is shown in the error box and the
// call returns false. While a call is open, a commit that writes the picker's records or their
// categories reads the list again, keeping the current record where it still exists.
//
// Order chooser (TserchF):
//
//     master::TserchF* chooser = master::TserchF::instance();
//     chooser->openQuery(ctx.db(), sql, {values...});   // throws store::DbError
//     if (chooser->pick() && !chooser->ChosenCode().isEmpty())
//         importOrder(chooser->ChosenCode());
//
// It shows every column of the query; the chosen number is the first column of the current
// row (empty when the query has no rows). 确定 returns true, also with an empty number.

#include "master/kinds.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace frame {
class PagedQueryModel;
class RowsModel;
} // namespace frame

namespace master {

class MasterPicker : public QDialog {
    Q_OBJECT
public:
    const PickerSpec& spec() const { return m_spec; }

    // Shows the picker modally on `db`; true when a record was chosen.
    bool pick(const QSqlDatabase& db);

    QString ChosenCode() const { return m_chosenCode; }
    QString ChosenName() const { return m_chosenName; }

    // The code of the grid's current row (empty when the list is empty).
    QString currentCode() const;
    frame::PagedQueryModel* model() const { return m_model; }

    QLineEdit* searchEdit = nullptr;       // Edit1 search box
    QTableView* recordView = nullptr;      // DBGrid1 the records: code and name
    QPushButton* typeCodeButton = nullptr; // BitBtn1 输入编码
    QPushButton* filterButton = nullptr;   // BitBtn2 过滤
    QPushButton* chooseButton = nullptr;   // BitBtn3 选择
    QPushButton* cancelButton = nullptr;   // BitBtn4 取消

    void searchChanged();
    void typeCode();      // 输入编码
    void filterRecords(); // 过滤
    void chooseCurrent(); // 选择
    void cancelPick();    // 取消

protected:
    explicit MasterPicker(PickerKind kind);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Reads the list; the row of `keep` becomes current (the first row when absent).
    bool reload(const QString& keep = QString());
    void goToRow(int row);
    void endCall();
    bool databaseError(const QString& what, const std::exception& e);

    const PickerSpec& m_spec;
    QSqlDatabase m_db;
    frame::PagedQueryModel* m_model = nullptr;
    QString m_chosenCode;
    QString m_chosenName;
    QMetaObject::Connection m_changes; // to the connection's notifier, during a call
};

// Warehouses (仓库).
class Tfrmckl : public MasterPicker {
    Q_OBJECT
public:
    static Tfrmckl* instance();

private:
    Tfrmckl();
};

// Salesmen (业务员档案).
class Tywylf : public MasterPicker {
    Q_OBJECT
public:
    static Tywylf* instance();

private:
    Tywylf();
};

// Suppliers (供应商档案).
class Tgyslf : public MasterPicker {
    Q_OBJECT
public:
    static Tgyslf* instance();

private:
    Tgyslf();
};

// Products (商品档案), in code order.
class TsplF : public MasterPicker {
    Q_OBJECT
public:
    static TsplF* instance();

private:
    TsplF();
};

// Customers (客户档案).
class Tfkhlf : public MasterPicker {
    Q_OBJECT
public:
    static Tfkhlf* instance();

private:
    Tfkhlf();
};

// The picker of a kind.
MasterPicker* picker(PickerKind kind);

// The order chooser (选择预定单), also the chooser of a return's original document.
class TserchF : public QDialog {
    Q_OBJECT
public:
    static TserchF* instance();

    // Runs `sql` with its bound values and shows its rows, the first one current. Throws
    // store::DbError (the chooser then shows no rows).
    void openQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // Shows the chooser modally under `title` (the order chooser's own, or 选择原单 where a
    // return chooses the document its goods came with); true on 确定.
    bool pick(const QString& title = QStringLiteral("选择预定单"));
    // The number of the current row, empty when there is none.
    QString ChosenCode() const { return m_chosenCode; }

    QTableView* orderView = nullptr;      // DBGrid1 the open orders
    QLabel* chosenCaptionLabel = nullptr; // Label1 所选单据:
    QLabel* chosenNumberLabel = nullptr;  // Label2 the chosen number
    QPushButton* okButton = nullptr;      // BitBtn1 确定
    QPushButton* cancelButton = nullptr;  // BitBtn2 取消

private:
    TserchF();
    void currentChanged();

    frame::RowsModel* m_model = nullptr;
    QString m_chosenCode;
};

// Deletes the pickers and the order chooser (at the end of the program and of tests).
void destroyPickers();

} // namespace master
