#pragma once
// The user record window 用户档案: edits one user (code, name, kind, password) for the rights
// window. New mode starts an empty record with an editable code and offers 保存, 退出, 新增
// and 取消; modify mode edits an existing user (the code read-only) and adds the four
// record-navigation buttons. 保存 writes at once (one transaction) and the window stays open;
// leaving a record with unsaved changes is refused until they are saved or cancelled.
//
// Passwords are never shown: the 口令 box starts empty, and in modify mode the stored password
// is kept unless something is typed into the box.

#include "store/logincontext.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

class TFuserda_ed : public QDialog {
    Q_OBJECT
public:
    enum Mode { NewMode, ModifyMode };

    explicit TFuserda_ed(store::LoginContext& ctx, QWidget* parent = nullptr);

    // New mode with an empty record.
    void startNew();
    // Modify mode over `userIds` (the rights window's rows, in its order), showing `index`.
    void startModify(const QStringList& userIds, int index);

    Mode mode() const { return m_mode; }
    bool modified() const { return m_modified; }
    // The code of the record shown once it is stored (empty for a new record not yet saved).
    QString currentUserId() const { return m_originalId; }
    // True when anything was written since the window was started.
    bool wroteAnything() const { return m_wrote; }

    QLineEdit* userIdEdit = nullptr;   // Edit1: 编码 USERID (required)
    QLineEdit* userNameEdit = nullptr; // Edit2: 名称 USERM (required)
    QLineEdit* typeEdit = nullptr;     // Edit3: 属性 TYPE
    QLineEdit* passwordEdit = nullptr; // Edit4: 口令 PASSWORD, shown as *

    QToolBar* toolBar = nullptr;         // ToolBar1
    QToolButton* SaveButton = nullptr;   // 保存
    QToolButton* ExitButton = nullptr;   // 退出
    QToolButton* NewButton = nullptr;    // 新增 (new mode)
    QToolButton* FirstButton = nullptr;  // 首记录 (modify mode)
    QToolButton* PriorButton = nullptr;  // 上一条
    QToolButton* NextButton = nullptr;   // 下一条
    QToolButton* LastButton = nullptr;   // 末记录
    QToolButton* CancelButton = nullptr; // 取消

public Q_SLOTS:
    void save();
    void leave();
    void newUser();
    void cancelEdit();
    void moveTo(int index);
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setMode(Mode mode);
    void showRecord();
    bool refuseWhileModified();
    void clearBoxes();

    store::LoginContext& m_ctx;
    Mode m_mode = NewMode;
    QStringList m_ids;
    int m_index = -1;
    QString m_originalId;
    bool m_modified = false;
    bool m_passwordEdited = false;
    bool m_builtIn = false;
    bool m_wrote = false;
    QList<QLineEdit*> m_boxes;
    QList<QAction*> m_newActions;    // shown in new mode
    QList<QAction*> m_modifyActions; // shown in modify mode
};
