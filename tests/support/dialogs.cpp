/*
 * Installs a script into frame::ModalRunner for as long as a DialogScript lives, so each modal
 * dialog the code runs is passed to run() instead of being shown. Prompt windows and message boxes
 * are recorded in m_prompts and take the next queued answer. Any other dialog goes first to a
 * one-shot handler for its objectName, then to a persistent one; with neither, its name is
 * recorded as unexpected and it is rejected.
 */
#include "tests/support/dialogs.h"

#include "frame/ui/modal.h"
#include "shell/promptwindow.h"

#include <QLabel>
#include <QMessageBox>

namespace testsupport {

DialogScript::DialogScript() {
    frame::ModalRunner::setScript([this](QDialog* d) { return run(d); });
}

DialogScript::~DialogScript() {
    frame::ModalRunner::clearScript();
}

DialogScript& DialogScript::answer(int result) {
    m_answers << result;
    return *this;
}

DialogScript& DialogScript::handle(const QString& objectName, Handler handler) {
    m_handlers.insert(objectName, std::move(handler));
    return *this;
}

DialogScript& DialogScript::handleOnce(const QString& objectName, Handler handler) {
    m_onceHandlers[objectName] << std::move(handler);
    return *this;
}

QStringList DialogScript::mainLines() const {
    QStringList lines;
    for (const PromptRecord& p : m_prompts)
        lines << p.main;
    return lines;
}

void DialogScript::clear() {
    m_answers.clear();
    m_prompts.clear();
    m_unexpected.clear();
    m_shown.clear();
}

// Queued answers are consumed only by prompt windows and message boxes; when none is left they get
// OK. clear() leaves both handler maps in place.
int DialogScript::run(QDialog* dialog) {
    const QString name = dialog->objectName();
    m_shown << name;
    if (auto* prompt = qobject_cast<TjsF*>(dialog)) {
        m_prompts << PromptRecord{name, prompt->windowTitle(), prompt->detailLine(),
                                  prompt->mainLine()};
        return m_answers.isEmpty() ? int(TjsF::OK) : m_answers.takeFirst();
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        m_prompts << PromptRecord{name, box->windowTitle(), box->informativeText(), box->text()};
        return m_answers.isEmpty() ? int(QMessageBox::Ok) : m_answers.takeFirst();
    }
    auto once = m_onceHandlers.find(name);
    if (once != m_onceHandlers.end() && !once->isEmpty())
        return once->takeFirst()(dialog);
    auto handler = m_handlers.find(name);
    if (handler != m_handlers.end())
        return (*handler)(dialog);
    m_unexpected << name;
    return QDialog::Rejected;
}

} // namespace testsupport
