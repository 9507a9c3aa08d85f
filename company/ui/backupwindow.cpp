#include "company/ui/backupwindow.h"

#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/datamodule.h"
#include "shell/promptwindow.h"
#include "store/backup.h"
#include "store/location.h"
#include "store/sql.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Orvanta提示！");
const QString kFilter = QStringLiteral("KVZ备份文件 (*.dbk)");
} // namespace

TbakF::TbakF(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm), m_path(ctx.path()), m_access(ctx.access()) {
    setObjectName(QStringLiteral("TbakF"));
    setWindowTitle(QStringLiteral("备份与恢复"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    accountSetEdit =
        new QLineEdit(m_access.isServer() ? m_path : QDir::toNativeSeparators(m_path), panel);
    accountSetEdit->setObjectName(QStringLiteral("Edit1"));
    accountSetEdit->setReadOnly(true);
    accountSetEdit->setMinimumWidth(380);
    accountSetEdit->setCursorPosition(0);
    statusLabel = new QLabel(panel);
    statusLabel->setObjectName(QStringLiteral("Label1"));
    frame::setRole(statusLabel, QStringLiteral("warning"));
    statusLabel->setMinimumHeight(statusLabel->fontMetrics().height() + 4);
    progressBar = new QProgressBar(panel);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setRange(0, 1000);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(18);
    // The bar keeps its place while hidden, so the window does not change size.
    QSizePolicy keep = progressBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progressBar->setSizePolicy(keep);
    progressBar->setVisible(false);
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(18, 16, 18, 16);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("当前帐套:"), accountSetEdit);
    form->addRow(statusLabel);
    form->addRow(progressBar);

    auto* hint =
        new QLabel(QStringLiteral("恢复前必须先备份当前帐套；恢复后需要重新登录帐套。"), this);
    frame::setRole(hint, QStringLiteral("hint"));

    backupButton = new QPushButton(QStringLiteral("备份"), this);
    backupButton->setObjectName(QStringLiteral("Button1"));
    frame::setRole(backupButton, QStringLiteral("primary"));
    restoreButton = new QPushButton(QStringLiteral("恢复"), this);
    restoreButton->setObjectName(QStringLiteral("Button2"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("Button3"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {backupButton, restoreButton, closeButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(panel);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    // Sized once with the hidden bar and the empty status line counted in.
    ensurePolished();
    setMinimumSize(sizeHint());

    connect(backupButton, &QPushButton::clicked, this, &TbakF::backUp);
    connect(restoreButton, &QPushButton::clicked, this, &TbakF::restore);
    connect(closeButton, &QPushButton::clicked, this, &TbakF::leave);
}

void TbakF::setBusy(const QString& status) {
    statusLabel->setText(status);
    progressBar->setValue(0);
    progressBar->setVisible(true);
    for (QPushButton* b : {backupButton, restoreButton, closeButton})
        b->setEnabled(false);
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TbakF::setIdle() {
    QApplication::restoreOverrideCursor();
    progressBar->setVisible(false);
    for (QPushButton* b : {backupButton, restoreButton, closeButton})
        b->setEnabled(true);
    statusLabel->clear();
}

bool TbakF::progress(qint64 done, qint64 total) {
    const int value = total > 0 ? int(done * 1000 / total) : 1000;
    if (value == progressBar->value())
        return true;
    progressBar->setValue(value);
    // Keeps the window painted; the buttons are disabled, so no click starts anything.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void TbakF::closeConnection() {
    if (m_dm) {
        m_dm->disconnect();
        return;
    }
    const store::LoginState kept = m_ctx.state;
    m_ctx.close();
    m_ctx.state = kept;
}

bool TbakF::reopenConnection(QString* error) {
    if (m_dm)
        return m_dm->connectTo(m_access, error);
    const store::LoginState kept = m_ctx.state;
    const bool ok = m_ctx.open(m_access, error);
    m_ctx.state = kept;
    return ok;
}

void TbakF::endLogin() {
    m_relogin = true;
    Q_EMIT reloginNeeded();
    accept();
}

void TbakF::backUp() {
    QFileDialog dialog(this, QStringLiteral("备份"), store::locationFolder(m_path), kFilter);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("dbk"));
    dialog.selectFile(store::defaultBackupFileName(QDate::currentDate()));
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted) {
        statusLabel->clear();
        return;
    }
    const QString target = dialog.selectedFiles().value(0);
    if (target.isEmpty()) {
        statusLabel->clear();
        return;
    }
    setBusy(QStringLiteral("正在进行数据备份，请耐心等待！"));
    // The entry is written before the backup, so that the backup holds it and a restore of
    // this backup finds nobody has written since.
    const store::AuditEntry audited{
        store::audit::kBackup, QStringLiteral("帐套"), QString(), {}, QFileInfo(target).fileName()};
    try {
        store::writeAuditAlone(m_ctx, audited);
    } catch (const store::DbError& e) {
        qWarning("backup not recorded in the audit log: %s", e.what());
    }
    QString error;
    // The backup reads the file under a read lock of its own; this workstation's connection
    // stays open.
    store::BackupOrigin origin;
    // The backup is read back and judged as a restore would judge it, so that the copy the
    // user keeps is known to restore.
    const bool ok =
        store::backupAccountSet(
            m_access, target, &error,
            [this](qint64 done, qint64 total) { return progress(done, total); }, &origin) &&
        store::verifyBackup(target, &error);
    setIdle();
    if (!ok) {
        try {
            store::AuditEntry failed = audited;
            failed.note += QStringLiteral(" 未完成：") + error;
            store::writeAuditAlone(m_ctx, failed);
        } catch (const store::DbError& e) {
            qWarning("failed backup not recorded in the audit log: %s", e.what());
        }
        frame::ModalRunner::error(this, error);
        return;
    }
    m_backupDone = true;
    m_origin = origin;
    shell::tell(kTitle, QString(), QStringLiteral("备份数据库成功!"));
}

void TbakF::restore() {
    if (!m_backupDone) {
        shell::tell(kTitle, QString(), QStringLiteral("请先备份数据库!"));
        return;
    }
    QFileDialog dialog(this, QStringLiteral("恢复"), store::locationFolder(m_path), kFilter);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted) {
        endLogin();
        return;
    }
    const QString source = dialog.selectedFiles().value(0);
    if (source.isEmpty()) {
        endLogin();
        return;
    }
    setBusy(QStringLiteral("正在进行数据恢复，请耐心等待！"));
    const store::AuditActor actor = store::actorOf(m_ctx);
    closeConnection();
    QString error;
    // Refused when anybody has saved since this window's backup: that backup would be the
    // only place their work is kept.
    const bool ok = store::restoreAccountSet(
        source, m_access, m_origin, &error,
        [this](qint64 done, qint64 total) { return progress(done, total); }, &actor);
    setIdle();
    if (!ok) {
        // Nothing was written: the user goes on working with the account set as it was.
        QString reopenError;
        if (!reopenConnection(&reopenError))
            error += QStringLiteral("\n") + reopenError;
        frame::ModalRunner::error(this, error);
        return;
    }
    // The restore left no locks in the account set; the re-login runs on the restored
    // content, so the connection is opened on it again.
    QString reopenError;
    if (!reopenConnection(&reopenError))
        qWarning("restored account set not reopened: %s", qPrintable(reopenError));
    shell::tell(kTitle, QStringLiteral("请重新登录帐套!"), QStringLiteral("恢复数据库成功!"));
    endLogin();
}

void TbakF::leave() {
    reject();
}
