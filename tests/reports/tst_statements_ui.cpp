// The statement windows and the aging window driven as a user drives them, on a copy of the
// demo: opened from the desktop and from the customer browser (its button), queried, printed
// as a letter to a PDF file (its text read back), exported; bad input told without reading;
// the aging's totals, chart and drill-down to the statement, and the overview's figures equal
// to what the windows they open show. The files and pictures of the windows go to
// VELMORA_STATEMENT_OUT when set, to be looked at.

#include "desktop/navigationdesktop.h"
#include "frame/ui/chartpane.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/printwindow.h"
#include "master/categorybrowser.h"
#include "master/registration.h"
#include "reports/overview.h"
#include "reports/statements.h"
#include "reports/ui/statementwindows.h"
#include "reports/ui/windows.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/reports/printedtext.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using testsupport::DialogScript;

namespace {

QStringList column(const frame::ReportWindow* window, int c) {
    QStringList out;
    const frame::ReportModel* model = window->resultModel;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row, c)).toString();
    return out;
}

using reportstest::printedText;

// The customer with the most sales of the demo.
QString busiestCustomer(const QSqlDatabase& db) {
    return store::scalar(db, QStringLiteral("SELECT gysid FROM cukudh WHERE lx=1 AND zt<>4 GROUP "
                                            "BY gysid ORDER BY count(*) DESC, gysid"))
        .toString();
}

double amount(const QString& text) {
    QString plain = text;
    return plain.remove(QLatin1Char(',')).toDouble();
}

} // namespace

class StatementsUiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void customerStatementAsALetter();
    void statementRefusesBadInput_data();
    void statementRefusesBadInput();
    void statementFromTheBrowser();
    void agingWithChartAndDrillDown();
    void overviewAgreesWithItsReports();

private:
    std::unique_ptr<testsupport::TempAccountSet> m_demo;
    std::unique_ptr<testsupport::Workstation> m_ws;
    QTemporaryDir m_files;
    QString m_out;
};

void StatementsUiTest::initTestCase() {
    reports::registerWindows();
    master::registerWindows();
    QVERIFY(m_files.isValid());
    frame::setDocumentsFolder(m_files.path());
    m_out = qEnvironmentVariableIsSet("VELMORA_STATEMENT_OUT")
                ? qEnvironmentVariable("VELMORA_STATEMENT_OUT")
                : m_files.path();
}

void StatementsUiTest::init() {
    m_demo = std::make_unique<testsupport::TempAccountSet>(testsupport::Engine::SQLite,
                                                           testsupport::builtDemoPath());
    REQUIRE_ACCOUNT_SET(*m_demo);
    m_ws = std::make_unique<testsupport::Workstation>(m_demo->location());
    // The demo's last date: every document lies on or before it.
    m_ws->loginDate =
        QDate::fromString(store::scalar(m_demo->db(), QStringLiteral("SELECT max(rq) FROM cukudh"))
                              .toString()
                              .left(10),
                          Qt::ISODate);
    QVERIFY(m_ws->logIn());
}

void StatementsUiTest::cleanup() {
    m_ws.reset();
    m_demo.reset();
}

void StatementsUiTest::cleanupTestCase() {
    TjsF::destroyInstance();
}

// The year up to the login date of the busiest customer: 期初余额 first, 期末余额 last, the
// closing balance the stored amounts imply; the letter names the company, the customer, the
// period, the balances and has the signature lines; the CSV has every row.
void StatementsUiTest::customerStatementAsALetter() {
    shell::Navigator* nav = m_ws->window->navigator();
    DialogScript script;
    QCOMPARE(nav->openRoute(QStringLiteral("customerStatement")), shell::OpenResult::Opened);
    auto* window = qobject_cast<reports::StatementWindow*>(nav->openWindows().last());
    QVERIFY(window);
    QCOMPARE(window->objectName(), reports::kCustomerStatement);
    QCOMPARE(window->titleLabel->text(), QStringLiteral("客户对帐单"));
    const QSqlDatabase db = m_demo->db();
    const QString customer = busiestCustomer(db);
    const QDate login = m_ws->loginDate;
    window->partnerEdit->setText(customer);
    window->fromEdit->setDate(QDate(login.year(), 1, 1));
    window->toEdit->setDate(login);
    window->queryButton->click();
    QVERIFY(script.shown().isEmpty());
    const QStringList captions = column(window, 2);
    QVERIFY(captions.size() > 3);
    QCOMPARE(captions.first(), QStringLiteral("期初余额"));
    QCOMPARE(captions.last(), QStringLiteral("期末余额"));
    const double stored =
        store::scalar(db, QStringLiteral("SELECT VJSJE - ZSKJE FROM KeHu WHERE GYSID=?"),
                      {customer})
            .toDouble();
    QCOMPARE(amount(column(window, 6).last()), stored);
    QCOMPARE(window->statement().closing, stored);
    QVERIFY(window->conditionLabel->text().contains(window->statement().partner.name));

    window->show();
    window->grab().save(QDir(m_out).filePath(QStringLiteral("statement.png")));
    const QString text =
        printedText(window, script, QDir(m_out).filePath(QStringLiteral("statement.pdf")));
    if (!text.isEmpty()) {
        const QString company =
            store::scalar(db, QStringLiteral("SELECT GSQC FROM GSXX")).toString();
        for (const QString& expected :
             {company, window->statement().partner.name, QStringLiteral("客户对帐单"),
              QStringLiteral("对帐期间：%1 至 %2")
                  .arg(QDate(login.year(), 1, 1).toString(Qt::ISODate),
                       login.toString(Qt::ISODate)),
              QStringLiteral("期末余额：%1 元").arg(QString::number(stored, 'f', 2)),
              QStringLiteral("客户确认（盖章）")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n") + text));
    }
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(
            QDir(m_out).filePath(QStringLiteral("statement.csv")));
        return int(QDialog::Accepted);
    });
    window->exportButton->click();
    QFile csv(QDir(m_out).filePath(QStringLiteral("statement.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The title, the headings, the rows and the footer.
    QCOMPARE(QString::fromUtf8(csv.readAll()).count(QStringLiteral("\r\n")), captions.size() + 3);
    QVERIFY(script.unexpected().isEmpty());
}

void StatementsUiTest::statementRefusesBadInput_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("fromShift"); // days after the last date
    QTest::addColumn<QString>("message");
    QTest::newRow("no partner") << "" << -30 << "请输入客户编号!";
    QTest::newRow("unknown partner") << "NOBODY" << -30 << "没有编号为“NOBODY”的客户!";
    QTest::newRow("dates reversed") << "K" << 1 << "起始日期不能晚于终止日期!";
}

// Told in the error box; the rows already shown stay.
void StatementsUiTest::statementRefusesBadInput() {
    QFETCH(QString, code);
    QFETCH(int, fromShift);
    QFETCH(QString, message);
    shell::Navigator* nav = m_ws->window->navigator();
    DialogScript script;
    QCOMPARE(nav->openRoute(QStringLiteral("customerStatement")), shell::OpenResult::Opened);
    auto* window = qobject_cast<reports::StatementWindow*>(nav->openWindows().last());
    QVERIFY(window);
    window->showPartner({busiestCustomer(m_demo->db()), {}, {}});
    const QStringList before = column(window, 6);
    QVERIFY(!before.isEmpty());
    window->partnerEdit->setText(code == QLatin1String("K") ? busiestCustomer(m_demo->db()) : code);
    window->fromEdit->setDate(window->toEdit->date().addDays(fromShift));
    window->queryButton->click();
    QCOMPARE(script.mainLines(), QStringList{message});
    QCOMPARE(column(window, 6), before);
}

// 对帐单 of the customer browser opens the current customer's statement of the login month.
void StatementsUiTest::statementFromTheBrowser() {
    shell::Navigator* nav = m_ws->window->navigator();
    DialogScript script;
    const QString customer = busiestCustomer(m_demo->db());
    QPointer<reports::StatementWindow> opened;
    script.handleOnce(QStringLiteral("TFkhdaB"), [&](QDialog* dialog) {
        auto* browser = static_cast<master::CategoryBrowser*>(dialog);
        if (!browser->selectRecord(customer))
            return int(QDialog::Rejected);
        auto* button = browser->findChild<QToolButton*>(QStringLiteral("statementButton"));
        if (!button || !browser->recordMenu ||
            !browser->recordMenu->findChild<QAction*>(QStringLiteral("statementButtonItem")))
            return int(QDialog::Rejected);
        button->click();
        opened = browser->findChild<reports::StatementWindow*>();
        return int(QDialog::Accepted);
    });
    nav->openRoute(QStringLiteral("customers"));
    QCOMPARE(script.mainLines(), QStringList());
    QVERIFY(script.unexpected().isEmpty());
    QVERIFY(opened);
    QCOMPARE(opened->partnerEdit->text(), customer);
    const QDate login = m_ws->loginDate;
    QCOMPARE(opened->fromEdit->date(), QDate(login.year(), login.month(), 1));
    QCOMPARE(opened->toEdit->date(), login);
    QCOMPARE(column(opened, 2).last(), QStringLiteral("期末余额"));
    delete opened.data();
}

// The customers' aging at the login date: a row per customer with unsettled documents, the
// chart a stacked bar per row; the edges renamed; edges out of order told; 联查 opens the
// statement of the current row, which closes on the row's total less its prepaid amount.
void StatementsUiTest::agingWithChartAndDrillDown() {
    shell::Navigator* nav = m_ws->window->navigator();
    DialogScript script;
    QCOMPARE(nav->openRoute(QStringLiteral("aging")), shell::OpenResult::Opened);
    auto* window = qobject_cast<reports::AgingWindow*>(nav->openWindows().last());
    QVERIFY(window);
    window->show();
    QVERIFY(window->resultModel->rowCount() > 0);
    QVERIFY(window->chartPane);
    QCOMPARE(window->chartPane->data().categories.size(), window->resultModel->rowCount());
    QCOMPARE(window->chartPane->data().series.size(), 4);
    QCOMPARE(window->resultModel->headerData(5, Qt::Horizontal).toString(),
             QStringLiteral("90天以上"));
    window->grab().save(QDir(m_out).filePath(QStringLiteral("aging.png")));

    window->edgeEdits[2]->setValue(120);
    window->queryButton->click();
    QCOMPARE(window->resultModel->headerData(4, Qt::Horizontal).toString(),
             QStringLiteral("61-120天"));
    const int rows = window->resultModel->rowCount();
    window->edgeEdits[1]->setValue(20);
    window->queryButton->click();
    QCOMPARE(script.mainLines(),
             QStringList{QStringLiteral("帐龄分段须逐段增大，例如 30、60、90 天!")});
    QCOMPARE(window->resultModel->rowCount(), rows);

    window->resultGrid->setCurrentIndex(window->resultModel->index(0, 0));
    const QString code = window->resultModel->data(window->resultModel->index(0, 0)).toString();
    const double total =
        amount(window->resultModel->data(window->resultModel->index(0, 6)).toString());
    window->openDocumentButton->click();
    auto* statement = qobject_cast<reports::StatementWindow*>(window->lastOpened());
    QVERIFY(statement);
    QCOMPARE(statement->partnerEdit->text(), code);
    QCOMPARE(statement->toEdit->date(), window->atEdit->date());
    const double unsettled =
        store::scalar(m_demo->db(), QStringLiteral("SELECT VJSJE FROM KeHu WHERE GYSID=?"), {code})
            .toDouble();
    QCOMPARE(total, unsettled);
    QVERIFY(script.unexpected().isEmpty());
}

// The welcome page's figures read in the background equal the aging's totals and the sales
// of the month, and a figure opens its report.
void StatementsUiTest::overviewAgreesWithItsReports() {
    auto* desktop = m_ws->window->findChild<TdesktopF*>();
    QVERIFY(desktop);
    OverviewPanel* overview = desktop->overview;
    QTRY_VERIFY(!overview->isReading());
    const reports::OverviewFigures& f = overview->figures();
    const QSqlDatabase db = m_demo->db();
    const QDate at = m_ws->loginDate;
    for (const auto side : {reports::PartnerSide::Customer, reports::PartnerSide::Supplier}) {
        double total = 0, old = 0;
        for (const reports::AgingRow& r :
             reports::loadAging(db, reports::statementKind(side), at, {})) {
            total += r.total;
            old += r.parts[3];
        }
        const bool customers = side == reports::PartnerSide::Customer;
        QCOMPARE(qRound64((customers ? f.receivable : f.payable) * 100), qRound64(total * 100));
        QCOMPARE(qRound64((customers ? f.receivableOver90 : f.payableOver90) * 100),
                 qRound64(old * 100));
    }
    const double month =
        store::scalar(
            db,
            QStringLiteral("SELECT SUM(b.je) FROM cukudh a JOIN cukud b ON "
                           "b.rkdid=a.rkdid WHERE a.lx=1 AND a.zt<>4 AND a.rq>=? "
                           "AND a.rq<=?"),
            {QDate(at.year(), at.month(), 1).toString(Qt::ISODate), at.toString(Qt::ISODate)})
            .toDouble();
    QCOMPARE(qRound64(f.salesMonth * 100), qRound64(month * 100));
    QVERIFY(overview->receivableFigure->text().contains(QStringLiteral("应收帐款")));

    shell::Navigator* nav = m_ws->window->navigator();
    const int before = nav->openWindows().size();
    overview->payableFigure->click();
    QCOMPARE(nav->openWindows().size(), before + 1);
    auto* aging = qobject_cast<reports::AgingWindow*>(nav->openWindows().last());
    QVERIFY(aging);
    QCOMPARE(aging->side(), reports::PartnerSide::Supplier);
}

QTEST_MAIN(StatementsUiTest)
#include "tst_statements_ui.moc"
