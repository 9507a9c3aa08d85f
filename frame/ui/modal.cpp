#include "frame/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

namespace frame {
namespace {
ModalRunner::Script& currentScript() {
    static ModalRunner::Script script;
    return script;
}

// The window a dialog is opened from: the modal dialog that is up (only it takes input), else
// the active window (where the user acted), else the dialog's parent. At start-up nothing is
// active yet: then a shown window kept on top, else any shown window (the splash).
QWidget* ownerOf(const QDialog* dialog) {
    const auto shown = [dialog](QWidget* widget) -> QWidget* {
        QWidget* window = widget ? widget->window() : nullptr;
        return window && window != dialog && window->isVisible() ? window : nullptr;
    };
    for (QWidget* candidate :
         {QApplication::activeModalWidget(), QApplication::activeWindow(), dialog->parentWidget()})
        if (QWidget* window = shown(candidate))
            return window;
    const QWidgetList windows = QApplication::topLevelWidgets();
    QWidget* any = nullptr;
    for (QWidget* window : windows) {
        if (shown(window) != window || window->windowType() == Qt::ToolTip ||
            window->windowType() == Qt::Popup)
            continue;
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
        if (!any)
            any = window;
    }
    return any;
}

// Makes the dialog transient for its owner while it runs: the window manager then keeps it
// above that window, also above a window kept on top (a document window), and gives it the
// keys. Without an owner a parentless dialog belongs to the program's hidden group window and
// the window manager may stack it under the window that opened it.
class TransientFor {
public:
    explicit TransientFor(QDialog* dialog) {
        QWidget* owner = ownerOf(dialog);
        if (!owner)
            return;
        dialog->createWinId();
        m_dialog = dialog->windowHandle();
        if (!m_dialog || !owner->windowHandle())
            return;
        m_previous = m_dialog->transientParent();
        m_dialog->setTransientParent(owner->windowHandle());
    }
    ~TransientFor() {
        if (m_dialog)
            m_dialog->setTransientParent(m_previous);
    }
    TransientFor(const TransientFor&) = delete;
    TransientFor& operator=(const TransientFor&) = delete;

private:
    QPointer<QWindow> m_dialog;
    QPointer<QWindow> m_previous;
};

// Brings the dialog to the front and gives it the focus each time it is shown.
class FrontOnShow : public QObject {
public:
    explicit FrontOnShow(QDialog* dialog) : m_dialog(dialog) { dialog->installEventFilter(this); }
    ~FrontOnShow() override {
        if (m_dialog)
            m_dialog->removeEventFilter(this);
    }
    FrontOnShow(const FrontOnShow&) = delete;
    FrontOnShow& operator=(const FrontOnShow&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return false;
    }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace

int ModalRunner::exec(QDialog* dialog) {
    if (Script& script = currentScript()) {
        // Give the dialog what a real show would: polished, laid out, with its show
        // handlers run, but no event loop.
        dialog->setAttribute(Qt::WA_DontShowOnScreen, true);
        dialog->show();
        QApplication::processEvents();
        const int result = script(dialog);
        dialog->hide();
        dialog->setResult(result);
        return result;
    }
    const TransientFor transient(dialog);
    const FrontOnShow front(dialog);
    return dialog->exec();
}

void ModalRunner::setScript(Script script) {
    currentScript() = std::move(script);
}
void ModalRunner::clearScript() {
    currentScript() = nullptr;
}
bool ModalRunner::scripted() {
    return bool(currentScript());
}

void ModalRunner::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("errorBox"));
    exec(&box);
}

} // namespace frame
