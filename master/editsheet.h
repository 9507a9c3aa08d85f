#pragma once
// The edit sheet: one record shown as ruled label/value rows, edited through a box that
// appears when a row is clicked. Used by the product, supplier/customer and salesman edit
// windows, each configured by its master kind.
//
// New mode (新增 in the browser): 保存, 退出, 新增, 取消; the code box is editable.
// Modify mode (修改): 保存, 退出, first, prior, next, last, 取消; the code box is read-only.
// Once a record is stored its code box is read-only in either mode, and 保存 writes that record.
// A change in any box sets the modified flag; leaving with unsaved changes is refused with
// "请先保存所作的修改!".

#include "master/categorytree.h"
#include "master/kinds.h"
#include "master/records.h"

#include <QDialog>
#include <QMap>
#include <QSqlDatabase>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace master {

// What the sheet needs from the browser that opened it.
class SheetHost {
public:
    enum class Move { First, Prior, Next, Last };

    virtual ~SheetHost() = default;
    virtual QSqlDatabase database() const = 0;
    // The browser's category tree, for the category picker.
    virtual CategoryTree categoryTree() const = 0;
    // The code of the browser's current record; empty when its list is empty.
    virtual QString currentCode() const = 0;
    // Moves the browser's current record and returns its code (empty when the list is empty).
    virtual QString move(Move to) = 0;
    // A record was written: the browser re-reads its list and makes `code` current.
    virtual void recordSaved(const QString& code) = 0;
};

class EditSheet : public QDialog {
    Q_OBJECT
public:
    enum class Mode { New, Modify };
    enum class State { Browse, Edit, Insert };

    // Opens the sheet in new mode on a new record (its category already set) and runs it
    // modally.
    void runNew(const Record& record);
    // Opens the sheet in modify mode on the host's current record and runs it modally.
    void runModify();

    const MasterKind& kind() const { return m_kind; }
    Mode mode() const { return m_mode; }
    State state() const { return m_state; }
    bool modified() const { return m_modified; }
    // The values as shown (typed values included).
    const Record& values() const { return m_values; }

    // The controls of a row, by column.
    QLabel* rowLabel(const QString& column) const;
    QLabel* rowValue(const QString& column) const;
    QLineEdit* rowEdit(const QString& column) const;
    QLabel* rowStar(const QString& column) const;
    // Makes the edit box of a row visible and focuses it (a click on the row does this).
    void activateRow(const QString& column);

    // Controls, with their objectNames.
    QPlainTextEdit* memoEdit = nullptr;    // DBMemo1 the memo field, when the kind has one
    QToolButton* categoryButton = nullptr; // btnCategory opens the category picker
    QPushButton* saveButton = nullptr;     // btnSave 保存
    QPushButton* exitButton = nullptr;     // btnExit 退出
    QPushButton* newButton = nullptr;      // btnNew 新增 (new mode)
    QPushButton* firstButton = nullptr;    // btnFirst first record (modify mode)
    QPushButton* priorButton = nullptr;    // btnPrior
    QPushButton* nextButton = nullptr;     // btnNext
    QPushButton* lastButton = nullptr;     // btnLast
    QPushButton* cancelButton = nullptr;   // btnCancel 取消

    void saveRecord();               // 保存
    void closeSheet();               // 退出
    void startNew();                 // 新增
    void cancelEdit();               // 取消
    void chooseCategory();           // "..." beside the category
    void moveTo(SheetHost::Move to); // first, prior, next, last record

    // The leave check: refuses (prompt, false) while an edit or insert has unsaved changes;
    // otherwise cancels any pending edit or insert and returns true.
    bool leaveCheck();

public Q_SLOTS:
    void reject() override;

protected:
    EditSheet(const MasterKind& kind, SheetHost* host, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        const FieldSpec* field = nullptr;
        QLabel* label = nullptr;
        QLabel* star = nullptr;
        QStackedWidget* stack = nullptr;
        QLabel* value = nullptr;
        QLineEdit* edit = nullptr;
    };

    void buildRows(QGridLayout* grid);
    void setModeLook();
    // Records which stored record the sheet shows (empty: none) and locks its code.
    void setStored(const QString& code);
    void display(const Record& record, State state);
    void showStored(const QString& code);
    void refreshRow(const Row& row);
    void editRowDone(Row& row);
    void typed(const QString& column, const QString& text);
    bool requiredMissing() const;
    // Writes the record being edited or inserted; shows the refusal and returns false.
    bool post();
    void focusRow(int index);
    int rowIndex(QObject* watched) const;
    QString displayText(const Row& row) const;

    const MasterKind& m_kind;
    SheetHost* m_host;
    QVector<Row> m_rows;
    Mode m_mode = Mode::Modify;
    State m_state = State::Browse;
    bool m_modified = false;
    bool m_loading = false;
    QString m_storedCode; // the code of the record shown when it exists in the table
    Record m_values;
    QString m_categoryName;
};

// Product edit window (商品档案编辑).
class Tfrmspda_ed : public EditSheet {
    Q_OBJECT
public:
    Tfrmspda_ed(SheetHost* host, QWidget* parent);
};

// Supplier and customer edit window (基础档案编辑): edits the table of the browser that
// opens it.
class Tfgysda_ed : public EditSheet {
    Q_OBJECT
public:
    Tfgysda_ed(const MasterKind& kind, SheetHost* host, QWidget* parent);
};

// Salesman edit window (业务员档案编辑).
class TFywyda_ed : public EditSheet {
    Q_OBJECT
public:
    TFywyda_ed(SheetHost* host, QWidget* parent);
};

} // namespace master
