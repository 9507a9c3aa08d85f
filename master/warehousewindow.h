#pragma once
// The warehouse window: a flat list edited in place. Browsing: the grid, 新增, 删除, 修改 and
// 关闭 are enabled and both boxes are read-only. Editing: only 保存, 取消 and 关闭; 新增 makes both
// boxes editable, 修改 only the name. Closing while editing discards the edit.

#include "frame/ui/datagrid.h"
#include "master/records.h"

#include <QDialog>

class QLineEdit;
class QToolButton;
class Tdm;

namespace store {
class LoginContext;
}

namespace frame {
class PagedQueryModel;
} // namespace frame

namespace master {

class TFckdaB : public QDialog {
    Q_OBJECT
public:
    TFckdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent = nullptr);

    bool editing() const { return m_editing; }
    bool inserting() const { return m_inserting; }
    frame::PagedQueryModel* model() const { return m_model; }
    QString currentCode() const;
    bool selectRecord(const QString& code);

    // Controls, with their objectNames.
    frame::DataGrid* warehouseGrid = nullptr; // dblist
    QLineEdit* codeEdit = nullptr;            // DBEdit1 编号 (CKID)
    QLineEdit* nameEdit = nullptr;            // DBEdit2 仓库名称 (CKMC)
    QToolButton* newButton = nullptr;         // ToolButton2 新增
    QToolButton* deleteButton = nullptr;      // ToolButton5 删除
    QToolButton* modifyButton = nullptr;      // ToolButton6 修改
    QToolButton* saveButton = nullptr;        // ToolButton7 保存
    QToolButton* cancelButton = nullptr;      // ToolButton3 取消
    QToolButton* closeButton = nullptr;       // ToolButton1 关闭

    void addWarehouse();    // 新增
    void deleteWarehouse(); // 删除
    void modifyWarehouse(); // 修改
    void saveWarehouse();   // 保存
    void cancelEdit();      // 取消
    void closeWindow();     // 关闭

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setEditing(bool editing, bool inserting);
    void reloadGrid(const QString& keep = QString());
    // Warehouses were committed: the grid is read again (not while a record is edited).
    void refreshAfterChanges();
    void showCurrent();
    void databaseError(const QString& what, const std::exception& e);

    store::LoginContext& m_ctx;
    Tdm* m_dm;
    frame::PagedQueryModel* m_model = nullptr;
    bool m_editing = false;
    bool m_inserting = false;
};

} // namespace master
