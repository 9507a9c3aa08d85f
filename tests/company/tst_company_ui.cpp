// The company window and the enabling wizard, opened through the desktop and the main
// window's timer and driven through the dialog script.

#include "company/company.h"
#include "company/ui/companyinfowindow.h"
#include "company/ui/companywindows.h"
#include "company/ui/enablingwizard.h"
#include "desktop/mainwindow.h"
#include "frame/ui/theme.h"
#include "shell/datamodule.h"
#include "shell/loginrules.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtTest>

using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;
using testsupport::Workstation;

namespace {

const QDate kLoginDate = Workstation::defaultLoginDate();

// Sets the text and then emits textEdited by hand, because setText alone only emits textChanged;
// anything that listens for user edits on the box then reacts as if a person had typed.
void type(QLineEdit* box, const QString& text) {
    box->setText(text);
    Q_EMIT box->textEdited(text);
}

// Looks up the 下一步 button of the page shown now by object name, so page 2 gives "NextButton2";
// each page has its own button, so the lookup has to follow currentPage() after every step, and it
// gives null if the page has no such button.
QPushButton* next(TFztqyxd* w) {
    return w->findChild<QPushButton*>(QStringLiteral("NextButton%1").arg(w->currentPage()));
}

// Same lookup for the current page's 上一步 button, "BackButton" followed by the page index.
QPushButton* back(TFztqyxd* w) {
    return w->findChild<QPushButton*>(QStringLiteral("BackButton%1").arg(w->currentPage()));
}

// Reads the label named "Heading" on the page the stack shows now; the findChild result is used
// without a check, so a page without that label would crash the test instead of failing it.
QString pageHeading(TFztqyxd* w) {
    return w->pages->currentWidget()->findChild<QLabel*>(QStringLiteral("Heading"))->text();
}

// Lists every period as "start/end", ordered by QJ. Tests compare the whole list before and after
// a step to show that nothing was written, and they pick single periods by index, so index 1 is
// the second period.
QStringList periodRows(const QSqlDatabase& db) {
    QStringList rows;
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT QSRQ, JSRQ FROM KJQJ ORDER BY QJ"));
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    return rows;
}

// Deletes the objects queued with deleteLater and then runs the pending events. After this,
// windows closed inside a dialog are really gone, and any follow-up work that was posted (the
// notice, the re-login) has run before the test checks.
void flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Records each show and hide of the window it watches: "shown modal", "shown modeless",
// "hidden".
class ShowRecorder : public QObject {
public:
    // The list is not owned, so it must outlive the filter.
    explicit ShowRecorder(QStringList* seen) : m_seen(seen) {}

protected:
    // isModal is read at the moment the Show event arrives, which tells a window shown already
    // modal apart from one that was shown and then made modal. Returning false lets the watched
    // widget still handle its own show and hide.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && event->type() == QEvent::Show)
            *m_seen << (widget->isModal() ? QStringLiteral("shown modal")
                                          : QStringLiteral("shown modeless"));
        else if (widget && event->type() == QEvent::Hide)
            *m_seen << QStringLiteral("hidden");
        return false;
    }

private:
    QStringList* m_seen;
};

} // namespace

class CompanyUiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { companyui::registerWindows(); }
    // Each test destroys the shared TjsF instance afterwards, so the next test does not start with
    // the one this test left behind.
    void cleanup() { TjsF::destroyInstance(); }
    void companyWindow();
    void wizardFromNewAccountSetToDocuments();
    void wizardHighlightsCurrentStep();
    void wizardStartsAtLoginYear_data();
    void wizardStartsAtLoginYear();
    void wizardRefusesBadYear_data();
    void wizardRefusesBadYear();
    void wizardRefusesBadDate();
    void wizardBackLeavesPeriodPageWithBadDate();
    void wizardExitKeepsEarlierSteps();
    void wizardCopiesMasterData();
    void wizardLinks();
    void wizardRefusedOnceEnabled();
};

// Opens the company window twice through the "companyInfo" route. The first visit checks that
// saving without a name is refused with a prompt, then fills every field and saves. The second
// visit changes the name and leaves with 退出, which must not write anything.
void CompanyUiTest::companyWindow() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    DialogScript script;
    // Counts how often the handler runs, so one handler can play both visits; the final check for
    // 2 shows that the route opened the window exactly twice.
    int round = 0;
    script.handle(QStringLiteral("TFgsxxed"), [&](QDialog* d) {
        auto* w = qobject_cast<TFgsxxed*>(d);
        ++round;
        if (round == 1) {
            // QCOMPARE and QVERIFY leave the function they are in when they fail. Wrapping them in
            // a lambda that is called at once means a failed check still reaches the handler's
            // return of the dialog result, which the modal dialog needs in order to end. The other
            // handlers use the same pattern.
            [&] {
                QCOMPARE(w->windowTitle(), QStringLiteral("公司信息"));
                QCOMPARE(w->printNote->text(),
                         QStringLiteral("注意:公司的名称将出现在打印的单据的报表上,请认真填写"));
                QVERIFY(w->companyNameEdit->text().isEmpty());
            }();
            type(w->addressEdit, QStringLiteral("长江路8号"));
            w->saveButton->click(); // no name: refused, stays
            // The result is still not Accepted, so the refused save left the dialog open instead
            // of closing it.
            [&] { QVERIFY(w->result() != QDialog::Accepted); }();
            type(w->companyNameEdit, QStringLiteral("泽恩贸易"));
            type(w->phoneEdit, QStringLiteral("010-1234567"));
            type(w->emailEdit, QStringLiteral("info@example.com"));
            type(w->postcodeEdit, QStringLiteral("100000"));
            w->saveButton->click();
        } else {
            [&] { QCOMPARE(w->companyNameEdit->text(), QStringLiteral("泽恩贸易")); }();
            type(w->companyNameEdit, QStringLiteral("改了但不保存"));
            w->exitButton->click();
        }
        // This value becomes what the modal exec returns to the route that opened the window.
        return w->result();
    });
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("companyInfo")),
             shell::OpenResult::Opened);
    // There is exactly one prompt, the one from the refused save; the later save that succeeds
    // shows none.
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("Quillmark提示！"));
    QVERIFY(script.prompts().first().detail.isEmpty());
    QCOMPARE(script.prompts().first().main, QStringLiteral("注意：公司名称必须输入!"));
    // Each field is read back from the database, not from the window, so the check shows it was
    // stored; the data module's cached name must agree with it as well.
    company::CompanyInfo info = company::readCompany(set.db());
    QCOMPARE(info.fullName, QStringLiteral("泽恩贸易"));
    QCOMPARE(info.address, QStringLiteral("长江路8号"));
    QCOMPARE(info.phone, QStringLiteral("010-1234567"));
    QCOMPARE(info.email, QStringLiteral("info@example.com"));
    QCOMPARE(info.postCode, QStringLiteral("100000"));
    QCOMPARE(ws.dm.companyName(), QStringLiteral("泽恩贸易"));

    // 退出 drops what was not saved.
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("companyInfo")),
             shell::OpenResult::Opened);
    // After the second visit the database still holds the saved name and not the text that was
    // typed there.
    QCOMPARE(company::readCompany(set.db()).fullName, QStringLiteral("泽恩贸易"));
    QCOMPARE(round, 2);
}

// Runs the whole wizard on a new account set, opened by the main window's timer. It checks each
// page, enables the account set, checks the notice and the single re-login that follow, and then
// checks that documents are no longer blocked and that the timer stops offering the wizard.
void CompanyUiTest::wizardFromNewAccountSetToDocuments() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    // Seeds warehouse 01 and an opening document with one line for product A, given as 10 and 2;
    // after enabling, the stock row is expected to read 10.0 and 20.0, which is 10 times 2.
    Builder(set.db()).warehouse(QStringLiteral("01"), QStringLiteral("总库"));
    testsupport::DocumentSpec opening;
    opening.number = QStringLiteral("qcjc100000");
    opening.lx = 3;
    opening.ckid = QStringLiteral("01");
    opening.lines = {{QStringLiteral("A"), 10, 2}};
    Builder(set.db()).document(opening);
    // Saves the template's periods before any step, so the test can show that page 2 writes
    // nothing until it is left.
    const QStringList templatePeriods = periodRows(set.db());
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    // The new account set starts out not enabled; this is the state in which the timer is expected
    // to offer the wizard.
    QVERIFY(!ws.dm.ctx().state.enabled);

    DialogScript script;
    QStringList headings;
    // The walk through all six pages happens inside the handler, because the wizard is modal and
    // the test only gets control back when the handler returns.
    script.handle(QStringLiteral("TFztqyxd"), [&](QDialog* d) {
        auto* w = qobject_cast<TFztqyxd*>(d);
        [&] {
            QCOMPARE(w->windowTitle(), QStringLiteral("账套启用向导"));
            QCOMPARE(w->pages->count(), 6);
            QCOMPARE(w->currentPage(), 0);
            QVERIFY(!w->exitButton->isHidden());
            headings << pageHeading(w);
            // Page 0: the company name is required.
            next(w)->click();
            // The click without a name kept the wizard on page 0 and added a prompt.
            QCOMPARE(w->currentPage(), 0);
            QCOMPARE(script.prompts().last().title, QStringLiteral("Orvanta！"));
            QCOMPARE(script.prompts().last().main, QStringLiteral("注意：公司名称必须输入!"));
            type(w->companyNameEdit, QStringLiteral("泽恩贸易"));
            next(w)->click();
            QCOMPARE(w->currentPage(), 1);
            // Leaving page 0 has already stored the name, and the data module's company name
            // follows it at once.
            QCOMPARE(company::readCompany(set.db()).fullName, QStringLiteral("泽恩贸易"));
            QCOMPARE(ws.dm.companyName(), QStringLiteral("泽恩贸易"));
            headings << pageHeading(w);
            // Page 1: the year, then the dates follow it.
            QCOMPARE(w->yearEdit->text(), QString::number(kLoginDate.year()));
            // Each period has a start box and an end box, so box 3 is the end of the second
            // period; for the default login year it reads Feb 28.
            QCOMPARE(w->dateBoxes.at(3)->text(),
                     QString::number(kLoginDate.year()) + QStringLiteral("-02-28"));
            // 2004 is a leap year, so page 2 must then show 2004-02-29 in box 3, and the year is
            // stored as soon as page 1 is left.
            w->yearEdit->setText(QStringLiteral("2004"));
            next(w)->click();
            QCOMPARE(w->currentPage(), 2);
            QCOMPARE(company::readCompany(set.db()).year, QStringLiteral("2004"));
            headings << pageHeading(w);
            // 24 boxes for 12 periods of start and end; box 3 is named Edit4 because the object
            // names count from 1.
            QCOMPARE(w->dateBoxes.size(), 24);
            QCOMPARE(w->dateBoxes.at(3)->objectName(), QStringLiteral("Edit4"));
            QCOMPARE(w->dateBoxes.at(3)->text(), QStringLiteral("2004-02-29"));
            QCOMPARE(w->dateBoxes.at(23)->text(), QStringLiteral("2004-12-31"));
            // Nothing is written into the periods before leaving page 2.
            QCOMPARE(periodRows(set.db()), templatePeriods);
            next(w)->click();
            QCOMPARE(w->currentPage(), 3);
            // Leaving page 2 wrote the periods: row 1, the second period, now runs to the leap
            // day.
            QCOMPARE(periodRows(set.db()).at(1), QStringLiteral("2004-02-01/2004-02-29"));
            headings << pageHeading(w);
            next(w)->click();
            QCOMPARE(w->currentPage(), 4);
            headings << pageHeading(w);
            // On page 4 the shared 退出 button is still visible; from page 5 on it is hidden.
            QVERIFY(!w->exitButton->isHidden());
            next(w)->click();
            QCOMPARE(w->currentPage(), 5);
            headings << pageHeading(w);
            // From page 5 on, only the page's own 退出 leaves.
            QVERIFY(w->exitButton->isHidden());
            back(w)->click();
            QCOMPARE(w->currentPage(), 4);
            // Going back to page 4 does not bring the shared 退出 back once page 5 has been reached.
            QVERIFY(w->exitButton->isHidden());
            next(w)->click();
            // On the last page the page's own close button, labelled 退出, is the way out.
            QVERIFY(!w->closeButton->isHidden());
            QCOMPARE(w->closeButton->text(), QStringLiteral("退出"));
            // The LinkEnable link enables the account set, and enabledAccountSet already reports
            // this before the wizard closes.
            w->LinkEnable->click();
            QVERIFY(w->enabledAccountSet());
        }();
        return w->result();
    });

    // The timer opens the wizard once in this login.
    ws.window->tick();
    ws.window->tick();
    // The wizard opens from the event loop, after the tick has returned.
    QTRY_COMPARE(script.shown().count(QStringLiteral("TFztqyxd")), 1);
    // One heading was collected per page, in order, which also shows that each page was reached.
    QCOMPARE(headings,
             QStringList({"第一步：输入单位信息", "第二步：输入启用年度", "第三步：输入营业期",
                          "第四步：输入基础档案", "第五步：输入期初库存", "第六步:启用账套"}));
    QVERIFY(company::readCompany(set.db()).enabled);
    // After enabling, the opening document is booked into jxc for warehouse 01 and product A:
    // quantity 10, amount 20.0, period 1, joined by SQLite's || operator.
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT qcsl || '/' || qcje || '/' || kjqj "
                                                    "FROM jxc WHERE ckid='01' AND spid='A'"))
                 .toString(),
             QStringLiteral("10.0/20.0/1"));

    // Then: the notice and the re-login, once the wizard is gone.
    script.clear();
    // The re-login after enabling uses 2004-01-10, which lies inside the 2004 periods written by
    // the wizard, so the new state starts its period on 2004-01-01.
    ws.loginDate = QDate(2004, 1, 10);
    // flush runs the deferred notice and the re-login; stopTimers then keeps the main window's
    // timer from opening anything more while the results are checked.
    flush();
    ws.stopTimers();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("提示！"));
    QCOMPARE(script.prompts().first().detail, QStringLiteral("已经成功启用帐套!"));
    QCOMPARE(script.prompts().first().main, QStringLiteral("请重新登录帐套!"));
    // Exactly one re-login, and the state it loaded is now enabled.
    QCOMPARE(ws.logins, 1);
    QVERIFY(ws.dm.ctx().state.enabled);
    QCOMPARE(ws.dm.ctx().state.periodStart, QDate(2004, 1, 1));

    // The documents are reachable now: the enabled check passes (this test program has no
    // document window, so the route ends at "not available").
    script.clear();
    // NotAvailable, and not a refusal with the "账套还未启用!" line, shows that the route got past the
    // enabled check.
    const shell::OpenResult result =
        ws.window->navigator()->openRoute(QStringLiteral("purchaseInbound"));
    QCOMPARE(result, shell::OpenResult::NotAvailable);
    QVERIFY(!script.mainLines().contains(QStringLiteral("账套还未启用!")));
    // And the timer leaves the wizard alone.
    ws.window->tick();
    ws.window->tick();
    // processEvents lets any opening the ticks queued run before the test asserts that the wizard
    // never appeared.
    QCoreApplication::processEvents();
    QVERIFY(!script.shown().contains(QStringLiteral("TFztqyxd")));
}

// The step list on the left shows the current step bold and white, the others plain, as the
// wizard moves on and back (with the program's look applied, as at run time).
void CompanyUiTest::wizardHighlightsCurrentStep() {
    // applyTheme sets the application's style sheet. The scope guard clears it whenever the test
    // returns, including an early return from a failed check, so later tests run with the plain
    // look.
    frame::applyTheme(*qApp);
    const auto plainLook = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TempAccountSet set;
    QVERIFY(set.isValid());
    // The company name is set directly, so page 0's 下一步 is not refused.
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSQC = '泽恩贸易'"));
    // The wizard is built without a workstation; the login date is set on the context so the year
    // page has a year to offer.
    set.ctx().state.loginDate = kLoginDate;
    TFztqyxd wizard(set.ctx(), nullptr, nullptr, nullptr);
    QVERIFY(wizard.load(nullptr));
    wizard.show();
    // Shown and exposed, so the font and palette compared below are the ones the style sheet
    // produced on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    DialogScript script;
    // Collects the step labels Step1 to Step kPageCount that are bold with a white foreground;
    // exactly one name is expected at each point.
    const auto highlighted = [&] {
        QStringList steps;
        for (int i = 1; i <= TFztqyxd::kPageCount; ++i) {
            auto* step = wizard.findChild<QLabel*>(QStringLiteral("Step%1").arg(i));
            if (step && step->font().bold() &&
                step->palette().color(step->foregroundRole()) == QColor(Qt::white))
                steps << step->objectName();
        }
        return steps;
    };
    QCOMPARE(highlighted(), QStringList{QStringLiteral("Step1")});
    next(&wizard)->click();
    QCOMPARE(highlighted(), QStringList{QStringLiteral("Step2")});
    // Two more clicks reach page 3; its step label is Step4, because the labels count from 1 and
    // the pages from 0.
    next(&wizard)->click();
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 3);
    QCOMPARE(highlighted(), QStringList{QStringLiteral("Step4")});
    back(&wizard)->click();
    // Going back moves the highlight back to the previous step as well.
    QCOMPARE(highlighted(), QStringList{QStringLiteral("Step3")});
    wizard.hide();
}

// The wizard offers the login date's year: pressing 下一步 through it writes that year's
// periods, and the next login with the same date is accepted.
void CompanyUiTest::wizardStartsAtLoginYear_data() {
    QTest::addColumn<QDate>("loginDate");
    QTest::addColumn<QString>("februaryEnd");
    // 2026 is not a leap year, so February ends on the 28th.
    QTest::newRow("2026") << QDate(2026, 1, 15) << "2026-02-28";
    // 2032 is a leap year, and Jan 31 is the last day of the first period.
    QTest::newRow("leap year, last day of the period") << QDate(2032, 1, 31) << "2032-02-29";
}

void CompanyUiTest::wizardStartsAtLoginYear() {
    QFETCH(QDate, loginDate);
    QFETCH(QString, februaryEnd);
    TempAccountSet set;
    QVERIFY(set.isValid());
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSQC = '泽恩贸易'"));
    set.ctx().state.loginDate = loginDate;
    TFztqyxd wizard(set.ctx(), nullptr, nullptr, nullptr);
    QVERIFY(wizard.load(nullptr));
    DialogScript script;
    const QString year = QString::number(loginDate.year());
    // The first click leaves page 0 without a prompt, because the name was set in the database.
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 1);
    QCOMPARE(wizard.yearEdit->text(), year);
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 2);
    QCOMPARE(wizard.dateBoxes.first()->text(), year + QStringLiteral("-01-01"));
    QCOMPARE(wizard.dateBoxes.at(3)->text(), februaryEnd);
    QCOMPARE(wizard.dateBoxes.last()->text(), year + QStringLiteral("-12-31"));
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 3);
    // The dates the wizard offered pass its checks, so no prompt was shown.
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(company::readCompany(set.db()).year, year);
    QCOMPARE(periodRows(set.db()).first(),
             year + QStringLiteral("-01-01/") + year + QStringLiteral("-01-31"));
    // The login check with the same date succeeds, so the periods that were written cover the
    // login date, including the last day of the first period in the 2032 row.
    QCOMPARE(
        shell::checkLogin(set.db(), QStringLiteral("system"), QString(), loginDate).value.outcome,
        shell::LoginOutcome::Ok);
}

void CompanyUiTest::wizardRefusesBadYear_data() {
    QTest::addColumn<QString>("year");
    // These three values must each be refused, whether too short, empty or all zeros.
    QTest::newRow("two digits") << "20";
    QTest::newRow("empty") << "";
    QTest::newRow("0000") << "0000";
}

void CompanyUiTest::wizardRefusesBadYear() {
    QFETCH(QString, year);
    TempAccountSet set;
    QVERIFY(set.isValid());
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSQC = '泽恩贸易'"));
    TFztqyxd wizard(set.ctx(), nullptr, nullptr, nullptr);
    QVERIFY(wizard.load(nullptr));
    DialogScript script;
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 1);
    wizard.yearEdit->setText(year);
    next(&wizard)->click();
    // The wizard stays on page 1 with a single prompt line, and the year in the database stays
    // empty, so a refused year is never stored.
    QCOMPARE(wizard.currentPage(), 1);
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("启用年度输入错误!")});
    QVERIFY(company::readCompany(set.db()).year.isEmpty());
}

void CompanyUiTest::wizardRefusesBadDate() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSQC = '泽恩贸易'"));
    const QStringList templatePeriods = periodRows(set.db());
    // The wizard starts at the login date's year: the dates typed below are of 2003.
    set.ctx().state.loginDate = QDate(2003, 1, 10);
    TFztqyxd wizard(set.ctx(), nullptr, nullptr, nullptr);
    QVERIFY(wizard.load(nullptr));
    DialogScript script;
    next(&wizard)->click();
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 2);

    // A box that is not a date: refused on 下一步, nothing written.
    wizard.dateBoxes[6]->setText(QStringLiteral("2003-04-31"));
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 2);
    QCOMPARE(script.prompts().last().main, QStringLiteral("日期输入错误!"));
    // The prompt's detail names the period, 第4期, and is printed if the check fails.
    QVERIFY2(script.prompts().last().detail.contains(QStringLiteral("第4期")),
             qPrintable(script.prompts().last().detail));
    // The refused click left the periods as they were in the template.
    QCOMPARE(periodRows(set.db()), templatePeriods);

    // A period that ends before it starts.
    wizard.dateBoxes[6]->setText(QStringLiteral("2003-04-01"));
    // Box 7 is the end of the fourth period; an end of 03-31 before a start of 04-01 is refused.
    wizard.dateBoxes[7]->setText(QStringLiteral("2003-03-31"));
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 2);
    QVERIFY(script.prompts().last().detail.contains(QStringLiteral("早于开始日期")));
    QCOMPARE(periodRows(set.db()), templatePeriods);

    // Hand-made dates are written as typed.
    wizard.dateBoxes[7]->setText(QStringLiteral("2003-4-20"));
    // The unpadded 2003-4-20 is accepted and stored as 2003-04-20; box 8 starts the fifth period
    // on the day after, and that period keeps its end of 2003-05-31.
    wizard.dateBoxes[8]->setText(QStringLiteral("2003-04-21"));
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 3);
    QCOMPARE(periodRows(set.db()).at(3), QStringLiteral("2003-04-01/2003-04-20"));
    QCOMPARE(periodRows(set.db()).at(4), QStringLiteral("2003-04-21/2003-05-31"));
}

// 上一步 from the period page runs no date check. 下一步 from the year page does run it, naming the bad
// period and leading to the period page, and nothing is written to the periods until the date is
// right.
void CompanyUiTest::wizardBackLeavesPeriodPageWithBadDate() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSQC = '泽恩贸易'"));
    const QStringList templatePeriods = periodRows(set.db());
    TFztqyxd wizard(set.ctx(), nullptr, nullptr, nullptr);
    QVERIFY(wizard.load(nullptr));
    DialogScript script;
    next(&wizard)->click();
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 2);

    // 上一步 goes back without a word, whatever the boxes hold; the box keeps what was typed.
    wizard.dateBoxes[6]->setText(QStringLiteral("2003-04-31"));
    // The prompt count before the click, so the test can show that going back adds no prompt.
    const int promptsBefore = script.prompts().size();
    back(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 1);
    QCOMPARE(script.prompts().size(), promptsBefore);
    QCOMPARE(wizard.dateBoxes[6]->text(), QStringLiteral("2003-04-31"));
    QCOMPARE(periodRows(set.db()), templatePeriods);

    // 下一步 on the year page names the bad box and leads to it on the period page, so the
    // wizard is never stuck on the year page; nothing is written to the periods.
    next(&wizard)->click();
    // The bad box left over from the earlier visit stops the period page from being passed; the
    // wizard lands on page 2 and shows the date prompt.
    QCOMPARE(wizard.currentPage(), 2);
    QCOMPARE(script.prompts().last().main, QStringLiteral("日期输入错误!"));
    QVERIFY(script.prompts().last().detail.contains(QStringLiteral("第4期")));
    QCOMPARE(periodRows(set.db()), templatePeriods);

    // Once the box is corrected, the next click passes page 2.
    wizard.dateBoxes[6]->setText(QStringLiteral("2003-04-01"));
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 3);
}

// Leaving with 退出 on page 3 rejects the wizard, but the name, the year and the periods written on
// leaving the earlier pages stay, the account set stays not enabled, and a second wizard offers
// those values.
void CompanyUiTest::wizardExitKeepsEarlierSteps() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    TFztqyxd wizard(set.ctx(), nullptr, nullptr, nullptr);
    QVERIFY(wizard.load(nullptr));
    DialogScript script;
    type(wizard.companyNameEdit, QStringLiteral("泽恩贸易"));
    next(&wizard)->click();
    wizard.yearEdit->setText(QStringLiteral("2005"));
    next(&wizard)->click();
    next(&wizard)->click();
    QCOMPARE(wizard.currentPage(), 3);
    wizard.exitButton->click();
    // The wizard was rejected, and leaving added no prompt.
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    const company::CompanyInfo info = company::readCompany(set.db());
    QCOMPARE(info.fullName, QStringLiteral("泽恩贸易"));
    QCOMPARE(info.year, QStringLiteral("2005"));
    QVERIFY(!info.enabled);
    // The first period follows the year 2005 typed on page 1.
    QCOMPARE(periodRows(set.db()).first(), QStringLiteral("2005-01-01/2005-01-31"));
    QVERIFY(script.prompts().isEmpty());

    // A second run offers the year written before.
    TFztqyxd again(set.ctx(), nullptr, nullptr, nullptr);
    // The second wizard reads the same database, so it shows the name and year from the first run.
    QVERIFY(again.load(nullptr));
    QCOMPARE(again.companyNameEdit->text(), QStringLiteral("泽恩贸易"));
    next(&again)->click();
    QCOMPARE(again.yearEdit->text(), QStringLiteral("2005"));
}

void CompanyUiTest::wizardCopiesMasterData() {
    TempAccountSet source;
    TempAccountSet set;
    QVERIFY(source.isValid());
    QVERIFY(set.isValid());
    // The source holds product P1 and user wang; the target holds only OLD, so a copy that
    // replaces the data can be told apart from one that adds to it.
    Builder(source.db())
        .product(QStringLiteral("P1"), QStringLiteral("面粉"))
        .user(QStringLiteral("003"), QStringLiteral("wang"), QStringLiteral("secret"));
    Builder(set.db()).product(QStringLiteral("OLD"), QStringLiteral("旧商品"));
    TFztqyxd wizard(set.ctx(), nullptr, nullptr, nullptr);
    DialogScript script;
    QString chosen;
    // Handles the file dialog named OpenDialog1: it checks the dialog's setup and cancels while
    // chosen is empty, otherwise it selects chosen and accepts.
    script.handle(QStringLiteral("OpenDialog1"), [&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        [&] {
            QVERIFY(fd);
            QCOMPARE(fd->acceptMode(), QFileDialog::AcceptOpen);
            QVERIFY(fd->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(fd->nameFilters(), QStringList{QStringLiteral("帐套文件 (*.Kvz)")});
        }();
        if (chosen.isEmpty())
            return int(QDialog::Rejected);
        fd->selectFile(chosen);
        return int(QDialog::Accepted);
    });
    // group_concat lists every product id, so "OLD" means that row and no other is present.
    auto products = [&] {
        return store::scalar(set.db(), QStringLiteral("SELECT group_concat(SpID) FROM ShangPin"))
            .toString();
    };

    // Cancelled: nothing happens.
    wizard.LinkCopyMasters->click();
    QCOMPARE(products(), QStringLiteral("OLD"));

    // From a file that is not an account set: a clear message, nothing changed.
    chosen = set.folder() + QStringLiteral("/readme.Kvz");
    {
        // A file with the account-set extension but plain text inside.
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an account set");
    }
    wizard.LinkCopyMasters->click();
    // One prompt, and the products are unchanged.
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().main, QStringLiteral("提取档案资料失败!"));
    QVERIFY(script.prompts().first().detail.contains(QStringLiteral("不是帐套文件")));
    QCOMPARE(products(), QStringLiteral("OLD"));

    // From another account set: the masters and users are replaced, without a message.
    script.clear();
    // A real account set: OLD is replaced by P1 alone, and wang can log in with his password in
    // the target set, so users were copied as well.
    chosen = source.path();
    wizard.LinkCopyMasters->click();
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(products(), QStringLiteral("P1"));
    QCOMPARE(
        shell::checkLogin(set.db(), QStringLiteral("wang"), QStringLiteral("secret"), kLoginDate)
            .value.outcome,
        shell::LoginOutcome::Ok);
}

// Opens the wizard through its route and uses two of its links. A master window with no registered
// route gives a plain prompt, and the opening-stock window opens modal over the wizard. Leaving
// without enabling causes no re-login.
void CompanyUiTest::wizardLinks() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    // An opening-stock window of this test: modeless, as the real one. It records how it was
    // shown: the window manager may still be mapping a window that is hidden and shown again,
    // and then leaves it unmapped, so the window must be shown once, already modal.
    QPointer<QWidget> openingStock;
    // Filled by the recorder with each show and hide of the window.
    QStringList shows;
    ShowRecorder recorder(&shows);
    // Registers the window under the route name TFqckc; openingStock is a QPointer, so it becomes
    // null once the widget is deleted, which the check after flush relies on.
    shell::Routes::registerWindow(QStringLiteral("TFqckc"), [&](shell::OpenContext&) -> QWidget* {
        openingStock = new QWidget;
        openingStock->setObjectName(QStringLiteral("TFqckc"));
        openingStock->installEventFilter(&recorder);
        return openingStock;
    });
    // No rights are needed for the links.
    store::exec(set.db(), QStringLiteral("UPDATE Useright SET \"303\" = 0, \"401\" = 0"));
    DialogScript script;
    script.handle(QStringLiteral("TFztqyxd"), [&](QDialog* d) {
        auto* w = qobject_cast<TFztqyxd*>(d);
        [&] {
            // A master window that this program does not have says so plainly.
            w->LinkProducts->click();
            // The link gives exactly one prompt, naming 商品档案 in its detail.
            QCOMPARE(script.prompts().size(), 1);
            QCOMPARE(script.prompts().first().main, QStringLiteral("该功能尚未提供!"));
            QVERIFY(script.prompts().first().detail.contains(QStringLiteral("商品档案")));
            // The opening-stock window opens over the wizard and can be used.
            w->LinkOpeningStock->click();
            QVERIFY(openingStock);
            QVERIFY(openingStock->isVisible());
            QCOMPARE(openingStock->windowModality(), Qt::ApplicationModal);
            // A single "shown modal" entry: the window was shown once, already modal, with no hide
            // before it.
            QCOMPARE(shows, QStringList{QStringLiteral("shown modal")});
            // Opening the opening-stock window added no prompt.
            QCOMPARE(script.prompts().size(), 1);
            openingStock->close();
        }();
        w->exitButton->click();
        return w->result();
    });
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("enablingWizard")),
             shell::OpenResult::Opened);
    // flush deletes the closed window, so the QPointer is null.
    flush();
    QVERIFY(!openingStock);
    // Removes the test's factory so the route name is free again.
    shell::Routes::unregisterWindow(QStringLiteral("TFqckc"));
    // Leaving without enabling: no re-login.
    QCOMPARE(ws.logins, 0);
}

// For an account set that is already enabled, the route is refused with one line and the wizard is
// never shown.
void CompanyUiTest::wizardRefusedOnceEnabled() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Builder(set.db()).enabled(true);
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    DialogScript script;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("enablingWizard")),
             shell::OpenResult::Refused);
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("账套已经启用!")});
    QVERIFY(!script.shown().contains(QStringLiteral("TFztqyxd")));
}

QTEST_MAIN(CompanyUiTest)
#include "tst_company_ui.moc"
