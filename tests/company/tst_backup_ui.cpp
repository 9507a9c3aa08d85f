// The backup window through the desktop: restore only after a backup in the same opening, a
// backup and the restore of an older one, the re-login after a restore (also when the open
// dialog is cancelled), a restore refused once another workstation has saved since the
// window's backup, and a damaged backup refused with the account set untouched.

#include "shell/promptwindow.h"

#include "company/ui/backupwindow.h"
#include "company/ui/companywindows.h"
#include "desktop/mainwindow.h"
#include "shell/datamodule.h"
#include "shell/navigator.h"
#include "store/backup.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>

using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;
using testsupport::Workstation;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Answers the save and open dialogs with `file` (Rejected when empty) and checks their set-up.
void handleFileDialogs(DialogScript& script, const QString& saveAs, const QString* openFile,
                       QString* proposed = nullptr) {
    script.handle(QStringLiteral("SaveDialog1"), [=](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        [&] {
            QVERIFY(fd);
            QCOMPARE(fd->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(fd->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(fd->nameFilters(), QStringList{QStringLiteral("KVZ备份文件 (*.dbk)")});
        }();
        if (proposed)
            *proposed = QFileInfo(fd->selectedFiles().value(0)).fileName();
        if (saveAs.isEmpty())
            return int(QDialog::Rejected);
        fd->selectFile(saveAs);
        return int(QDialog::Accepted);
    });
    script.handle(QStringLiteral("OpenDialog1"), [=](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        [&] {
            QVERIFY(fd);
            QCOMPARE(fd->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(fd->nameFilters(), QStringList{QStringLiteral("KVZ备份文件 (*.dbk)")});
        }();
        if (openFile->isEmpty())
            return int(QDialog::Rejected);
        fd->selectFile(*openFile);
        return int(QDialog::Accepted);
    });
}

} // namespace

class BackupUiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { companyui::registerWindows(); }
    void cleanup() { TjsF::destroyInstance(); }
    void restoreBeforeBackupRefused();
    void backupThenRestore();
    void restoreRefusedAfterLaterSave();
    void cancelledOpenDialogLogsOut();
    void damagedBackupLeavesAccountSet();
};

void BackupUiTest::restoreBeforeBackupRefused() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    DialogScript script;
    QString openFile;
    handleFileDialogs(script, QString(), &openFile);
    script.handle(QStringLiteral("TbakF"), [&](QDialog* d) {
        auto* w = qobject_cast<TbakF*>(d);
        [&] {
            QCOMPARE(w->windowTitle(), QStringLiteral("备份与恢复"));
            QVERIFY(w->accountSetEdit->isReadOnly());
            QCOMPARE(QDir::fromNativeSeparators(w->accountSetEdit->text()), set.path());
            QVERIFY(w->statusLabel->text().isEmpty());
            QVERIFY(!w->backupDone());
            w->restoreButton->click();
            QVERIFY(!w->reloginRequested());
            // A cancelled save dialog does not count as a backup.
            w->backupButton->click();
            QVERIFY(!w->backupDone());
            w->restoreButton->click();
        }();
        w->closeButton->click();
        return w->result();
    });
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("backupRestore")),
             shell::OpenResult::Opened);
    QCOMPARE(script.mainLines(),
             QStringList({QStringLiteral("请先备份数据库!"), QStringLiteral("请先备份数据库!")}));
    QCOMPARE(script.prompts().first().title, QStringLiteral("Orvanta提示！"));
    QVERIFY(script.prompts().first().detail.isEmpty());
    QVERIFY(!script.shown().contains(QStringLiteral("OpenDialog1")));
    flush();
    QCOMPARE(ws.logins, 0);
    QVERIFY(ws.dm.isConnected());
}

void BackupUiTest::backupThenRestore() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Builder(set.db()).product(QStringLiteral("P1"), QStringLiteral("面粉"));
    // An older backup, the one to go back to.
    const QString older = set.folder() + QStringLiteral("/older.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), older, &error), qPrintable(error));
    Builder(set.db()).product(QStringLiteral("P2"), QStringLiteral("大米"));
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    const QString backupFile = set.folder() + QStringLiteral("/备份.dbk");
    QString openFile = older;
    QString proposed;
    qint64 backedUp = 0;
    DialogScript script;
    handleFileDialogs(script, backupFile, &openFile, &proposed);
    script.handle(QStringLiteral("TbakF"), [&](QDialog* d) {
        auto* w = qobject_cast<TbakF*>(d);
        [&] {
            w->backupButton->click();
            QVERIFY(w->backupDone());
            QVERIFY(w->statusLabel->text().isEmpty());
            QVERIFY(w->progressBar->isHidden());
            QVERIFY(w->restoreButton->isEnabled());
            // The connection stayed open: work could go on after the backup.
            QVERIFY(ws.dm.isConnected());
            backedUp = QFileInfo(set.path()).size();
            w->restoreButton->click();
            QVERIFY(w->reloginRequested());
            QCOMPARE(w->result(), int(QDialog::Accepted));
        }();
        return w->result();
    });
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("backupRestore")),
             shell::OpenResult::Opened);
    QCOMPARE(proposed, store::defaultBackupFileName(QDate::currentDate()));
    QCOMPARE(script.mainLines(),
             QStringList({QStringLiteral("备份数据库成功!"), QStringLiteral("恢复数据库成功!")}));
    QCOMPARE(script.prompts().at(1).detail, QStringLiteral("请重新登录帐套!"));
    QCOMPARE(qFromLittleEndian<qint32>(readAll(backupFile).constData()), qint32(backedUp));
    // The window's backup restores: it holds both products.
    QVERIFY2(store::verifyBackup(backupFile, &error), qPrintable(error));

    // The re-login follows the closed window and finds the account set as backed up before.
    flush();
    ws.stopTimers();
    QCOMPARE(ws.logins, 1);
    // The backup was made while system was logged in; the re-login still lets system in.
    QVERIFY(ws.lastLogin);
    QVERIFY(!ws.window->exitConfirmed());
    QVERIFY(ws.dm.isConnected());
    QCOMPARE(store::scalar(ws.dm.db(), QStringLiteral("SELECT group_concat(SpID) FROM ShangPin"))
                 .toString(),
             QStringLiteral("P1"));
}

// Work saved after the window's backup would be lost by the restore, which refuses: the
// window stays, the connection is back, and the work is still there.
void BackupUiTest::restoreRefusedAfterLaterSave() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    const QString backupFile = set.folder() + QStringLiteral("/b.dbk");
    QString openFile = backupFile;
    DialogScript script;
    handleFileDialogs(script, backupFile, &openFile);
    std::unique_ptr<store::LoginContext> other = set.connect();
    QVERIFY(other);
    script.handle(QStringLiteral("TbakF"), [&](QDialog* d) {
        auto* w = qobject_cast<TbakF*>(d);
        [&] {
            w->backupButton->click();
            QVERIFY(w->backupDone());
            // Another workstation saves meanwhile.
            Builder(other->db()).product(QStringLiteral("P7"), QStringLiteral("新商品"));
            w->restoreButton->click();
            QVERIFY(!w->reloginRequested());
            QVERIFY(ws.dm.isConnected());
            QVERIFY(w->restoreButton->isEnabled());
        }();
        w->closeButton->click();
        return w->result();
    });
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("backupRestore")),
             shell::OpenResult::Opened);
    QCOMPARE(script.prompts().size(), 2);
    QCOMPARE(script.prompts().at(1).dialog, QStringLiteral("errorBox"));
    QVERIFY2(script.prompts().at(1).main.contains(QStringLiteral("自从本次备份以来")),
             qPrintable(script.prompts().at(1).main));
    QCOMPARE(store::scalar(ws.dm.db(), QStringLiteral("SELECT count(*) FROM ShangPin")).toInt(), 1);
    flush();
    QCOMPARE(ws.logins, 0);
}

void BackupUiTest::cancelledOpenDialogLogsOut() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    QString openFile; // the open dialog is cancelled
    DialogScript script;
    handleFileDialogs(script, set.folder() + QStringLiteral("/b.dbk"), &openFile);
    script.handle(QStringLiteral("TbakF"), [&](QDialog* d) {
        auto* w = qobject_cast<TbakF*>(d);
        w->backupButton->click();
        w->restoreButton->click();
        return w->result();
    });
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("backupRestore")),
             shell::OpenResult::Opened);
    QVERIFY(script.shown().contains(QStringLiteral("OpenDialog1")));
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("备份数据库成功!")});
    // The user's login lock is released by the re-login, which runs once.
    QCOMPARE(ws.logins, 0);
    flush();
    ws.stopTimers();
    QCOMPARE(ws.logins, 1);
    QVERIFY(ws.lastLogin);
}

void BackupUiTest::damagedBackupLeavesAccountSet() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    const QString backupFile = set.folder() + QStringLiteral("/b.dbk");
    QString openFile = backupFile;
    QByteArray current;
    DialogScript script;
    handleFileDialogs(script, backupFile, &openFile);
    script.handle(QStringLiteral("TbakF"), [&](QDialog* d) {
        auto* w = qobject_cast<TbakF*>(d);
        [&] {
            w->backupButton->click();
            QVERIFY(w->backupDone());
            // The backup file is cut short.
            QFile f(backupFile);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
            f.close();
            Builder(ws.dm.db()).product(QStringLiteral("P9"), QStringLiteral("新商品"));
            current = readAll(set.path());
            w->restoreButton->click();
            QVERIFY(!w->reloginRequested());
            // The window stays, the connection is back and the work goes on.
            QVERIFY(ws.dm.isConnected());
            QCOMPARE(
                store::scalar(ws.dm.db(), QStringLiteral("SELECT count(*) FROM ShangPin")).toInt(),
                1);
            QVERIFY(w->backupButton->isEnabled());
        }();
        w->closeButton->click();
        return w->result();
    });
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("backupRestore")),
             shell::OpenResult::Opened);
    QCOMPARE(script.prompts().size(), 2);
    QCOMPARE(script.prompts().at(1).dialog, QStringLiteral("errorBox"));
    QVERIFY2(script.prompts().at(1).main.contains(QStringLiteral("不完整")),
             qPrintable(script.prompts().at(1).main));
    QCOMPARE(readAll(set.path()), current);
    flush();
    QCOMPARE(ws.logins, 0);
}

QTEST_MAIN(BackupUiTest)
#include "tst_backup_ui.moc"
