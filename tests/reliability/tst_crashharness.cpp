// The crash harness must notice lost acknowledged work: velmora_crash with --skip-commit makes
// its driver roll back the commit of a document save and journal the save as done all the
// same, as a program would that answered "done" without committing. The run must then end
// with that one lost acknowledged action reported and a failing exit code. The file itself
// is whole and consistent then - the document is simply not there -, so that only the
// harness's own model of the acknowledged actions can tell.

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestCrashHarness : public QObject {
    Q_OBJECT
private slots:
    void skippedCommitIsReportedLost_data();
    void skippedCommitIsReportedLost();
};

void TestCrashHarness::skippedCommitIsReportedLost_data() {
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("lostAction");
    // The driver's first document save, whatever its seed makes it.
    QTest::newRow("a new document") << QStringLiteral("7") << QStringLiteral("new ");
    QTest::newRow("a modified document") << QStringLiteral("9") << QStringLiteral("modified ");
}

void TestCrashHarness::skippedCommitIsReportedLost() {
    QFETCH(QString, seed);
    QFETCH(QString, lostAction);
    QProcess crash;
    crash.setProcessChannelMode(QProcess::MergedChannels);
    crash.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora_crash"),
                {QStringLiteral("--kills"), QStringLiteral("6"), QStringLiteral("--drivers"),
                 QStringLiteral("1"), QStringLiteral("--skip-commit"), QStringLiteral("1"),
                 QStringLiteral("--seed"), seed});
    QVERIFY(crash.waitForStarted(30000));
    QVERIFY(crash.waitForFinished(600000));
    const QString out = QString::fromUtf8(crash.readAll());
    QVERIFY2(crash.exitStatus() == QProcess::NormalExit && crash.exitCode() == 1, qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("commits skipped and journaled as done: 1")),
             qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("damaged files: 0,")), qPrintable(out));
    const QRegularExpressionMatch lost =
        QRegularExpression(QStringLiteral("lost acknowledged actions: (\\d+)")).match(out);
    QVERIFY2(lost.hasMatch() && lost.captured(1).toInt() == 1, qPrintable(out));
    const int listed = out.indexOf(QLatin1String("  lost acknowledged actions:\n"));
    QVERIFY2(listed >= 0, qPrintable(out));
    QVERIFY2(out.mid(listed).section(QLatin1Char('\n'), 1, 1).contains(lostAction),
             qPrintable(out));
}

QTEST_GUILESS_MAIN(TestCrashHarness)
#include "tst_crashharness.moc"
