// The modal seam hands every dialog to the test's script instead of running an event loop.

#include "frame/ui/modal.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

class ModalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scriptAnswersAndReads();
    void errorBoxGoesThroughSeam();
};

void ModalTest::scriptAnswersAndReads() {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("Tsample"));
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Edit1"));
    QStringList seen;
    // While this object lives, ModalRunner::exec hands each dialog to the lambda instead of
    // showing it, and the lambda's return value becomes exec's result.
    frame::ScopedModalScript script([&](QDialog* d) {
        seen << d->objectName();
        d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("已填"));
        return int(QDialog::Accepted);
    });
    QCOMPARE(frame::ModalRunner::exec(&dialog), int(QDialog::Accepted));
    QCOMPARE(seen, QStringList{QStringLiteral("Tsample")});
    QCOMPARE(edit->text(), QStringLiteral("已填"));
    // The dialog was never shown: the script answered in place of an event loop.
    QVERIFY(!dialog.isVisible());
}

void ModalTest::errorBoxGoesThroughSeam() {
    QString text;
    {
        // The inner block ends the script's lifetime before the checks, so scripted() afterwards
        // reports false.
        frame::ScopedModalScript script([&](QDialog* d) {
            // qobject_cast yields null for a dialog that is not a QMessageBox, so text is read
            // only from message boxes.
            auto* box = qobject_cast<QMessageBox*>(d);
            if (box)
                text = box->text();
            return int(QMessageBox::Ok);
        });
        frame::ModalRunner::error(nullptr, QStringLiteral("单据保存失败!"));
    }
    QCOMPARE(text, QStringLiteral("单据保存失败!"));
    QVERIFY(!frame::ModalRunner::scripted());
}

QTEST_MAIN(ModalTest)
#include "tst_modal.moc"
