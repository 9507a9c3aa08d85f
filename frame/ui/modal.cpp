#include "frame/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace frame {
namespace {
ModalRunner::Script& currentScript() {
    static ModalRunner::Script script;
    return script;
}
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
