/*
 * Drives the document windows of a test workstation the way a user does, and reports what differed
 * as text. Desk owns the workstation built on the fixture's account set. logIn must succeed before
 * openWindow finds windows, and the relogin checks dereference ws without testing it. The check
 * helpers return an empty string when every expectation held, and otherwise the first difference
 * found. They read the prompts recorded by the DialogScript and the module locks counted in the
 * netkey table. settle and flushDeletes let queued events and deferred deletions run between
 * steps, so that later checks see their effects.
 */
#include "tests/documents/windowdriver.h"

#include "desktop/navigationdesktop.h"
#include "documents/linemodel.h"
#include "documents/ui/digitgrid.h"
#include "master/pickers.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

namespace doctest {

// An invalid fixture fails before any workstation is built. Otherwise any earlier workstation is
// replaced, so a second call starts over on a new one.
bool Desk::logIn(const QString& user, const QString& password) {
    if (!fx.isValid())
        return false;
    ws = std::make_unique<testsupport::Workstation>(fx.set().access().location);
    // The login is tried only when the new workstation reports itself connected.
    return ws->connected && ws->logIn(user, password);
}

QWidget* Desk::openWindow(const QString& routeId) {
    const shell::Route* route = shell::findRoute(routeId);
    // Null comes back for an unknown route, a route without captions, or no workstation yet. Only
    // the route's first caption is clicked.
    if (!ws || !route || route->captions.isEmpty())
        return nullptr;
    shell::NavCaption* caption =
        ws->window->desktop()->caption(route->captions.first().page, route->captions.first().text);
    if (!caption)
        return nullptr;
    caption->click();
    // The click may open the window through queued events, so they run before the navigator's open
    // windows are searched.
    settle();
    // The first window whose objectName equals the route's windowClass and that is visible wins. A
    // hidden window of the same class is passed over.
    for (QWidget* w : ws->window->navigator()->openWindows())
        if (w->objectName() == route->windowClass && w->isVisible())
            return w;
    return nullptr;
}

int Desk::busyLocks() const {
    // Counts netkey rows with a non-zero sy, the same column lockBusy reads for one djmc.
    return store::scalar(fx.db(), QStringLiteral("SELECT count(*) FROM netkey WHERE sy<>0"))
        .toInt();
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // When pdftotext cannot start or runs past 30 seconds, the result is empty.
    if (!p.waitForFinished(30000))
        return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Dropping every whitespace character makes the text independent of how pdftotext breaks lines
    // and spaces columns.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

void flushDeletes() {
    settle();
    // Widgets scheduled with deleteLater are destroyed by sending the posted DeferredDelete
    // events. The QPointer checks in the close and relogin helpers depend on this step.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

testsupport::DialogScript::Handler choose(const QString& code) {
    // Any dialog that is not a MasterPicker is rejected. For a picker, the code goes into the
    // search edit, the current record is chosen, and the dialog's resulting code is returned.
    return [code](QDialog* dialog) {
        auto* picker = qobject_cast<master::MasterPicker*>(dialog);
        if (!picker)
            return int(QDialog::Rejected);
        picker->searchEdit->setText(code);
        picker->chooseCurrent();
        return dialog->result();
    };
}

bool lockBusy(const QSqlDatabase& db, const QString& kind) {
    // Any non-zero sy in the row whose djmc equals kind counts as taken.
    return store::scalar(db, QStringLiteral("SELECT sy FROM netkey WHERE djmc=?"), {kind}).toBool();
}

QString enabledButtons(const documents::ToolbarButtons& w, const QString& among) {
    // The order of this table is the order of the names in the result, whatever order `among`
    // uses.
    const QVector<QPair<const char*, QToolButton*>> buttons{
        {"首条", w.firstButton},       {"前条", w.previousButton},
        {"后条", w.nextButton},        {"末条", w.lastButton},
        {"打印", w.printButton},       {"预览", w.previewButton},
        {"新增", w.newButton},         {"修改", w.modifyButton},
        {"作废", w.voidButton},        {"刷新", w.refreshButton},
        {"保存", w.saveButton},        {"取消", w.cancelButton},
        {"增行", w.addLineButton},     {"删行", w.deleteLineButton},
        {"预定", w.importOrderButton}, {"选原单", w.importOriginalButton},
        {"结算", w.settleButton},      {"定位", w.locateButton}};
    // An empty `among` keeps every button. Names in `among` that match no button are simply never
    // matched.
    const QStringList wanted = among.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList on;
    for (const auto& [name, button] : buttons) {
        const QString text = QString::fromUtf8(name);
        // For example, with among "末条 首条" and both buttons enabled, the result is "首条 末条". With
        // only 末条 enabled, it is "末条".
        if ((wanted.isEmpty() || wanted.contains(text)) && button->isEnabled())
            on << text;
    }
    // When no button qualifies, the result is an empty string.
    return on.join(QLatin1Char(' '));
}

QString enabledButtons(const documents::ToolbarButtons& w) {
    return enabledButtons(w, QString());
}

void typeChinese(QWidget* target, const QString& text) {
    // A commit-only input method event delivers the whole text at once, without key presses.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

void snapshot(QWidget* widget, const QString& name) {
    // Without the variable nothing is grabbed. With it, the picture is saved as name.png in that
    // folder.
    if (!qEnvironmentVariableIsSet("VELMORA_SCREENSHOT_OUT"))
        return;
    widget->grab().save(QDir(qEnvironmentVariable("VELMORA_SCREENSHOT_OUT"))
                            .filePath(name + QStringLiteral(".png")));
}

void settle() {
    // Three passes also run events posted by the handlers of earlier events. Chains deeper than
    // that may still be pending.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QString closeFreesTheLock(Desk& desk, documents::EditWindow* w, const QString& lock) {
    // The guard becomes null once the window is destroyed, which is how the close is seen to have
    // gone through.
    const QPointer<QWidget> open(w);
    const int busy = desk.busyLocks();
    // For example, with lock "X" exactly one lock must be taken, and it must be X. With an empty
    // lock, none at all may be taken.
    if (busy != (lock.isEmpty() ? 0 : 1))
        return QStringLiteral("%1 module locks taken while the window is open").arg(busy);
    if (!lock.isEmpty() && !lockBusy(desk.fx.db(), lock))
        return QStringLiteral("the lock %1 is not taken while the window is open").arg(lock);
    w->closeButton->click();
    // Without flushing deferred deletes, a window closed with deleteLater would still exist when
    // the guard is tested.
    flushDeletes();
    if (open)
        return QStringLiteral("the window is still there after 返回");
    if (desk.busyLocks() != 0)
        return QStringLiteral("%1 module locks taken after 返回").arg(desk.busyLocks());
    // Dialogs the script had no answer for are reported only after the lock checks have passed.
    if (!desk.script.unexpected().isEmpty())
        return QStringLiteral("unexpected dialogs: ") +
               desk.script.unexpected().join(QLatin1Char(' '));
    return {};
}

QString reloginRefused(Desk& desk, QWidget* w) {
    const QPointer<QWidget> open(w);
    // The queued Cancel answers the unsaved-document question before relogin asks it.
    desk.script.answer(TjsF::Cancel);
    desk.ws->window->relogin();
    flushDeletes();
    if (desk.script.prompts().size() != 1)
        return QStringLiteral("%1 prompts").arg(desk.script.prompts().size());
    if (desk.script.prompts().at(0).detail != QStringLiteral("注意：当前单据尚未保存!"))
        return QStringLiteral("asked ") + desk.script.prompts().at(0).detail;
    if (!open || !open->isVisible())
        return QStringLiteral("the window closed");
    // A refused relogin must leave the login count at zero.
    if (desk.ws->logins != 0)
        return QStringLiteral("logged in again");
    return {};
}

QString reloginClosesWindows(Desk& desk, const QList<QPointer<QWidget>>& windows) {
    desk.ws->window->relogin();
    desk.ws->stopTimers();
    flushDeletes();
    // A relogin that goes through must be counted exactly once.
    if (desk.ws->logins != 1)
        return QStringLiteral("%1 re-logins").arg(desk.ws->logins);
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible())
            return w->objectName() + QStringLiteral(" is still open");
    if (desk.busyLocks() != 0)
        return QStringLiteral("%1 module locks taken after the re-login").arg(desk.busyLocks());
    return {};
}

bool typeIntoCell(documents::DocumentGrid* grid, const QString& text) {
    QWidget* editor = grid->openEditor();
    if (!editor)
        return false;
    QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
    // A spin box takes its typing through its inner line edit, so the keys go there.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        edit = spin->findChild<QLineEdit*>();
    if (!edit)
        return false;
    // Selecting everything first makes the typed keys replace the cell's text rather than extend
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Return commits the edit, and settle lets its queued effects run before true is returned.
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    return true;
}

QString headerRefusal(documents::DocumentWindow& w, testsupport::DialogScript& script,
                      const QString& detail, const QString& main, const QString& focus) {
    for (QToolButton* button : {w.addLineButton, w.saveButton}) {
        // Clearing before each press makes the prompt count cover that one click only. 增行 is
        // pressed first, then 保存.
        script.clear();
        button->click();
        // The button's text prefixes every message, so the press that failed is named.
        const QString on = button->text() + QStringLiteral(": ");
        if (script.prompts().size() != 1)
            return on + QStringLiteral("%1 prompts").arg(script.prompts().size());
        const testsupport::PromptRecord& p = script.prompts().at(0);
        // For example, title "KVZ商务提示！", detail "D" and main "M" must read "KVZ商务提示！/D/M".
        const QString shown = p.title + QLatin1Char('/') + p.detail + QLatin1Char('/') + p.main;
        const QString expected =
            QStringLiteral("KVZ商务提示！/") + detail + QLatin1Char('/') + main;
        if (shown != expected)
            return on + shown + QStringLiteral(" instead of ") + expected;
        // With no focus widget the name is empty, which matches only an empty `focus`.
        const QString focused = w.focusWidget() ? w.focusWidget()->objectName() : QString();
        if (focused != focus)
            return on + QStringLiteral("focus on %1 instead of %2").arg(focused, focus);
        // A refusal must leave the session New and with no lines; either change fails the check.
        if (w.session().state() != documents::SessionState::New ||
            w.session().lines()->rowCount() != 0)
            return on + QStringLiteral("the document left the new state or got lines");
    }
    return {};
}

} // namespace doctest
