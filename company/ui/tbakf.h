#pragma once
// The backup window 备份与恢复: 备份 writes a compressed copy of the logged-in account set to a
// backup file; 恢复 writes a backup file back over the account set, only after a backup in
// the same opening of the window, and always ends the login (the window closes and the main
// window runs the re-login). The backup format and its checks are in store/backup.h.

#include "store/backup.h"
#include "store/logincontext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Tdm;

class TbakF : public QDialog {
    Q_OBJECT
public:
    TbakF(store::LoginContext& ctx, Tdm* dm, QWidget* parent = nullptr);

    bool backupDone() const { return m_backupDone; }
    // True once 恢复 has ended this login: the caller runs the re-login after the window.
    bool reloginRequested() const { return m_relogin; }

    QLineEdit* Edit1 = nullptr;           // 当前帐套: (read-only)
    QLabel* Label1 = nullptr;             // status line, empty when idle
    QProgressBar* ProgressBar1 = nullptr; // shown while a backup or restore runs
    QPushButton* Button1 = nullptr;       // 备份
    QPushButton* Button2 = nullptr;       // 恢复
    QPushButton* Button3 = nullptr;       // 关闭

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();

Q_SIGNALS:
    void reloginNeeded();

private:
    void setBusy(const QString& status);
    void setIdle();
    bool progress(qint64 done, qint64 total);
    void closeConnection();
    bool reopenConnection(QString* error);
    void endLogin();

    store::LoginContext& m_ctx;
    Tdm* m_dm;
    QString m_path;
    store::AccountSetAccess m_access; // the account set as it was opened (server: password)
    bool m_backupDone = false;
    store::BackupOrigin m_origin; // the state the backup of this opening holds
    bool m_relogin = false;
};
