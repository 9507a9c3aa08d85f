// 操作日志 driven as a user drives it: opened from the desktop's 系统管理 page, " 查询 " through
// the lists' builder by user and by document, 联查 into the document of an entry, and the log
// read-only through the window (no cell editable, nothing written by querying, sorting,
// exporting or 联查).

#include "documents/ui/purchaseinboundwindow.h"
#include "documents/ui/windows.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/savedialog.h"
#include "reports/auditlog.h"
#include "reports/ui/conditiondialog.h"
#include "reports/ui/listwindow.h"
#include "reports/ui/windows.h"
#include "shell/datepicker.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/auditlog.h"
#include "store/sql.h"
#include "tests/reports/listfixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/workstation.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using reports::ConditionDialog;
using reports::ConditionModel;
using testsupport::DialogScript;

namespace {

// Returns true at once when no query is running, since queryEnded would not come then. Otherwise
// it waits up to 10 seconds for that signal.
bool waitForQuery(frame::ReportWindow* window) {
    if (!window->resultModel->isRunning())
        return true;
    QSignalSpy ended(window, &frame::ReportWindow::queryEnded);
    return ended.wait(10000);
}

// " 查询 " with one condition row (none when `field` is empty), then the rows.
bool queryWhere(reports::ListWindow* window, DialogScript& script, const QString& field,
                const QString& value) {
    // Answers the builder dialog named Tselect_cgrkF once. The handler is set before the click so
    // it is in place when the dialog opens. Row 0 gets the field, 等于 and the value, and confirm()
    // ends the dialog; its result goes back to the script.
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [&](QDialog* dialog) {
        auto* builder = static_cast<ConditionDialog*>(dialog);
        if (!field.isEmpty()) {
            ConditionModel* model = builder->model();
            model->setData(model->index(0, ConditionModel::Field), field);
            model->setData(model->index(0, ConditionModel::Comparison), QStringLiteral("等于"));
            model->setData(model->index(0, ConditionModel::Value), value);
        }
        builder->confirm();
        return dialog->result();
    });
    window->queryButton->click();
    return waitForQuery(window);
}

// Reads the display texts of one column for every row the result model holds. The column is
// located by field name through the window's descriptor.
QStringList column(const frame::ReportWindow* window, const char* field) {
    QStringList out;
    const int c = window->descriptor().columnOf(QString::fromLatin1(field));
    for (int r = 0; r < window->resultModel->rowCount(); ++r)
        out << window->resultModel->data(window->resultModel->index(r, c)).toString();
    return out;
}

// Joins every column of every CZRZ entry with | and the entries with newlines, in ID order. Any
// entry added, removed or changed between two snapshots then shows up as a different text.
QString logSnapshot(const QSqlDatabase& db) {
    return store::column(db, QStringLiteral("SELECT ID || '|' || SJ || '|' || USERM || '|' || DZ "
                                            "|| '|' || DXID || '|' || NR FROM CZRZ ORDER BY ID"))
        .join(QLatin1Char('\n'));
}

} // namespace

class AuditLogUiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void dayOfTwoUsersFilteredAndOpened();

private:
    // Serves both as the documents folder and as the folder the export writes into.
    QTemporaryDir m_files;
};

void AuditLogUiTest::initTestCase_data() {
    // Global data: every test function runs once for each engine row.
    testsupport::addEngineRows();
}

void AuditLogUiTest::initTestCase() {
    // Both window sets are needed: the navigator opens the log from the reports set, and 联查 opens
    // a purchase inbound window from the documents set.
    reports::registerWindows();
    documents::registerWindows();
    QVERIFY(m_files.isValid());
    frame::setDocumentsFolder(m_files.path());
}

void AuditLogUiTest::cleanupTestCase() {
    TjsF::destroyInstance();
    TdateF::destroyInstance();
}

void AuditLogUiTest::dayOfTwoUsersFilteredAndOpened() {
    liststest::ListFixture fixture(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fixture);
    const QString number = liststest::numberOf(liststest::kinds().at(0), 'c');
    const store::AuditActor system{QStringLiteral("001"), QStringLiteral("system"),
                                   QStringLiteral("pc-1")};
    const store::AuditActor lisi{QStringLiteral("002"), QStringLiteral("lisi"),
                                 QStringLiteral("pc-2")};
    {
        store::UnitOfWork work(fixture.db());
        store::writeAudit(fixture.db(), system,
                          {QStringLiteral("保存"), QStringLiteral("采购入库"), number, {}, {}});
        store::writeAudit(fixture.db(), lisi,
                          {QStringLiteral("修改"),
                           QStringLiteral("采购入库"),
                           number,
                           {{1, QStringLiteral("JG"), QStringLiteral("10"), QStringLiteral("12")}},
                           {}});
        store::writeAudit(
            fixture.db(), lisi,
            {QStringLiteral("修改"),
             QStringLiteral("商品"),
             QStringLiteral("P01"),
             {{0, QStringLiteral("XSJG"), QStringLiteral("15"), QStringLiteral("16")}},
             {}});
        work.commit();
    }

    testsupport::Workstation ws(fixture.set().location());
    QVERIFY(ws.logIn());
    shell::Navigator* nav = ws.window->navigator();
    QCOMPARE(nav->openRoute(QStringLiteral("auditLog")), shell::OpenResult::Opened);
    auto* log = qobject_cast<reports::AuditLogWindow*>(nav->openWindows().last());
    QVERIFY(log);
    QCOMPARE(log->objectName(), reports::kAuditLog);
    QCOMPARE(log->titleLabel->text(), QStringLiteral("操作日志"));
    // Taken after the window opens and before any query, so the final check covers querying, 联查,
    // sorting and exporting.
    const QString before = logSnapshot(fixture.db());

    DialogScript script;
    QVERIFY(queryWhere(log, script, QString(), QString()));
    // With no condition, all three entries come back in the order they were written.
    QCOMPARE(column(log, "userm"), (QStringList{"system", "lisi", "lisi"}));
    QCOMPARE(column(log, "nr"), (QStringList{"", "第1行 单价：10 → 12", "销售价格：15 → 16"}));
    // Read-only: no cell of the grid takes an edit.
    for (int c = 0; c < log->resultModel->columnCount(); ++c)
        QVERIFY(!(log->resultModel->flags(log->resultModel->index(0, c)) & Qt::ItemIsEditable));
    QCOMPARE(log->resultGrid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // By user, then by document.
    QVERIFY(queryWhere(log, script, QStringLiteral("用户"), QStringLiteral("lisi")));
    // lisi's two entries: one on the document and one on the product.
    QCOMPARE(column(log, "dxid"), (QStringList{number, "P01"}));
    QVERIFY(queryWhere(log, script, QStringLiteral("对象编号"), number));
    QCOMPARE(column(log, "dz"), (QStringList{"保存", "修改"}));

    // 联查 opens the entry's document in its window.
    log->resultGrid->selectRow(1);
    log->openDocumentButton->click();
    auto* document = qobject_cast<TFrmcgrk*>(log->lastOpened());
    QVERIFY(document);
    QCOMPARE(document->numberEdit->text(), number);
    document->close();

    // An entry of a master record opens nothing and says why.
    QVERIFY(queryWhere(log, script, QStringLiteral("对象编号"), QStringLiteral("P01")));
    log->resultGrid->selectRow(0);
    // Cleared first, so the one prompt counted is the one from this click.
    script.clear();
    log->openDocumentButton->click();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().main, QStringLiteral("只有单据可以联查!"));

    // Exported, sorted and queried, the log is as it was.
    log->resultGrid->sortByColumn(0, Qt::DescendingOrder);
    QVERIFY(waitForQuery(log));
    const QString exported = m_files.filePath(QStringLiteral("操作日志.csv"));
    // The export's save dialog, named sd, is answered with a file in the temporary folder.
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(exported);
        return int(QDialog::Accepted);
    });
    log->exportButton->click();
    QVERIFY(QFileInfo::exists(exported));
    // The same text as before shows that no step wrote to CZRZ.
    QCOMPARE(logSnapshot(fixture.db()), before);
    log->close();
}

QTEST_MAIN(AuditLogUiTest)
#include "tst_auditlog_ui.moc"
