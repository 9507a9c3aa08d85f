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

    QLineEdit* accountSetEdit = nullptr;  // Edit1: 当前帐套: (read-only)
    QLabel* statusLabel = nullptr;        // Label1: status line, empty when idle
    QProgressBar* progressBar = nullptr;  // ProgressBar1: shown while a backup or restore runs
    QPushButton* backupButton = nullptr;  // Button1: 备份
    QPushButton* restoreButton = nullptr; // Button2: 恢复
    QPushButton* closeButton = nullptr;   // Button3: 关闭

public Q_SLOTS:
    void backUp();
    void restore();
    void leave();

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
