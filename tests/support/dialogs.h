#pragma once
// Answers the program's modal dialogs in GUI tests and records what they said.
//
//   testsupport::DialogScript script;
//   script.answer(TjsF::OK);                 // the next prompt is answered with 确定
//   script.handle("Tgyslf", [](QDialog* d) { ...fill it...; return QDialog::Accepted; });
//   ...drive the window...
//   QCOMPARE(script.prompts().at(0).main, "必须要有单据号？");
//
// A prompt or error box for which no answer is queued is answered with OK/确定 and recorded;
// any other dialog without a handler fails the test (recorded as unexpected).

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {

struct PromptRecord {
    QString dialog; // objectName of the dialog ("TjsF", "errorBox", ...)
    QString title;
    QString detail;
    QString main; // for message boxes: the text
};

class DialogScript {
public:
    using Handler = std::function<int(QDialog*)>;

    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // Answers for the next prompt windows and message boxes, in order.
    DialogScript& answer(int result);
    // A handler for dialogs of this objectName (used every time one is shown).
    DialogScript& handle(const QString& objectName, Handler handler);
    // A handler for the next dialog of this objectName only (queued before the persistent one).
    DialogScript& handleOnce(const QString& objectName, Handler handler);

    const QList<PromptRecord>& prompts() const { return m_prompts; }
    QStringList mainLines() const;
    const QStringList& unexpected() const { return m_unexpected; }
    const QStringList& shown() const { return m_shown; }
    void clear();

private:
    int run(QDialog* dialog);

    QList<int> m_answers;
    QMap<QString, Handler> m_handlers;
    QMap<QString, QList<Handler>> m_onceHandlers;
    QList<PromptRecord> m_prompts;
    QStringList m_unexpected;
    QStringList m_shown;
};

} // namespace testsupport
