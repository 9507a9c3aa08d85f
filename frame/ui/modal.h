#pragma once
// The one door through which every modal dialog of the program is run: prompt window,
// pickers, date picker, file dialogs, input boxes, error boxes and questions.
//
// In production a dialog runs its own event loop (QDialog::exec), transient for the window it
// was opened from (the modal dialog that is up, else the active window, else its parent) and
// brought to the front when shown: a window manager then keeps it above that window, also above
// a document window kept on top, and gives it the keys. Tests install a script
// that receives each dialog instead, reads it by objectName, fills it and returns the
// result the dialog would have returned; no timers, no real event loop.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace frame {

class ModalRunner {
public:
    using Script = std::function<int(QDialog*)>;

    // Runs `dialog` modally and returns its result code (QDialog::Accepted/Rejected or the
    // value passed to done()).
    static int exec(QDialog* dialog);

    // Replaces exec() for every dialog until cleared. Used by tests only.
    static void setScript(Script script);
    static void clearScript();
    static bool scripted();

    // The standard error box ("the platform's standard error box"): a critical message box
    // with one OK button, run through exec().
    static void error(QWidget* parent, const QString& text);
};

// Installs a script for the lifetime of the object (tests).
class ScopedModalScript {
public:
    explicit ScopedModalScript(ModalRunner::Script script) {
        ModalRunner::setScript(std::move(script));
    }
    ~ScopedModalScript() { ModalRunner::clearScript(); }
    ScopedModalScript(const ScopedModalScript&) = delete;
    ScopedModalScript& operator=(const ScopedModalScript&) = delete;
};

} // namespace frame
