// The list windows driven as a user drives them: opened from the desktop's 单据查询 pop-up,
// " 查询 " through the condition builder (Enter, a refused row, the date picker), 联查 into
// the purchase inbound window with its checks, sorting by a title, the column chooser,
// export, preview and print. Modal dialogs are answered through the dialog script.

#include "documents/ui/purchaseinboundwindow.h"
#include "documents/ui/windows.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/printwindow.h"
#include "funds/ui/voucherwindow.h"
#include "funds/ui/windows.h"
#include "reports/lists.h"
#include "reports/ui/conditiondialog.h"
#include "reports/ui/listwindow.h"
#include "reports/ui/windows.h"
#include "shell/datepicker.h"
#include "shell/locks.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/reports/listfixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/workstation.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using reports::ConditionDialog;
using reports::ConditionModel;
using reports::ListWindow;
using testsupport::DialogScript;

namespace {

// The first fixture kind. The tests read the purchase inbound list's expected numbers from it, so
// liststest::kinds() must keep that kind at index 0.
const liststest::Kind& inbound() {
    return liststest::kinds().at(0);
}

// The builder handler that confirms the rows as they are (no condition).
int confirmAsIs(QDialog* dialog) {
    // confirm() runs the builder's own checks. Returning result() afterwards means the script
    // hands back Accepted only if those checks let the dialog accept; a refused row yields
    // whatever result the dialog still holds.
    static_cast<ConditionDialog*>(dialog)->confirm();
    return dialog->result();
}

// Fills row `row` of the builder's grid as the user does, by captions.
void fillRow(ConditionDialog* builder, int row, const QString& field, const QString& comparison,
             const QString& value) {
    // Each cell is set through the model with caption text, as the grid's editors would, so the
    // model's own caption-to-field mapping is what gets tested. The row must already be one of the
    // model's rows.
    ConditionModel* model = builder->model();
    model->setData(model->index(row, ConditionModel::Field), field);
    model->setData(model->index(row, ConditionModel::Comparison), comparison);
    model->setData(model->index(row, ConditionModel::Value), value);
}

// A query that has already finished, or never started, returns at once; waiting on queryEnded then
// would only time out, because the signal has already gone. Otherwise it waits up to ten seconds
// and reports whether the query ended in that time.
bool waitForQuery(frame::ReportWindow* window) {
    if (!window->resultModel->isRunning())
        return true;
    QSignalSpy ended(window, &frame::ReportWindow::queryEnded);
    return ended.wait(10000);
}

// A list window opened on its own, as the navigator's factory makes it.
struct OpenList {
    // Declared before window. Members are built in declaration order, so the navigator exists when
    // the window is handed its pointer. They are destroyed in reverse, so the window goes before
    // its navigator.
    std::unique_ptr<shell::Navigator> navigator;
    std::unique_ptr<ListWindow> window;

    // windowClass must name a list that reports::findList knows, because its result is
    // dereferenced without a check.
    OpenList(store::LoginContext& ctx, const QString& windowClass)
        : navigator(std::make_unique<shell::Navigator>(ctx, nullptr, nullptr)),
          window(
              std::make_unique<ListWindow>(*reports::findList(windowClass), ctx, navigator.get())) {
        // Shown so that focus, visibility and child-widget checks behave as they do on screen.
        window->show();
    }
    // The destructor body runs before the members are destroyed, so the windows 联查 opened are
    // deleted while the navigator that lists them still exists.
    ~OpenList() {
        // Windows 联查 opened belong to no parent: close them with the list.
        for (QWidget* w : navigator->openWindows())
            delete w;
    }
};

// Runs " 查询 " with no condition and waits for the rows.
bool queryAll(ListWindow* list, DialogScript& script) {
    // The handler must be registered before the click, because the click runs the condition
    // builder modally inside the click itself. Without it the script would record the builder as
    // unexpected.
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), confirmAsIs);
    list->queryButton->click();
    return waitForQuery(list);
}

// Scans every result row and selects the row whose key equals number. With no match the selection
// is left as it was. With several matches each is selected in turn, so what remains depends on the
// grid's selection mode.
void selectNumber(ListWindow* list, const QString& number) {
    for (int row = 0; row < list->resultModel->rowCount(); ++row)
        if (list->resultModel->keyAt(row) == number)
            list->resultGrid->selectRow(row);
}

// A CSV line split into its fields as a spreadsheet program reads it.
QStringList csvFields(const QString& line) {
    // A small state machine. Outside quotes, a comma ends a field and a quote starts quoting.
    // Inside quotes, a doubled quote gives one quote and a single quote ends quoting. For example,
    // a,"b,""c""", splits into a, then b,"c", then an empty last field.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // The bounds check keeps a quote at the very end of the line from reading past it;
            // such a quote simply closes the field.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The field after the last comma is always pushed, so an empty line gives one empty field and
    // a trailing comma gives an empty last field.
    fields << field;
    return fields;
}

} // namespace

// initTestCase_data adds global rows, so Qt Test runs every test function below once per engine
// row. The slots run in the order they are declared.
class ListsUiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void desktopOpensListsEndToEnd();
    void openDocumentRefused_data();
    void openDocumentRefused();
    void voucherListOpensTheVoucher();
    void enterConfirmsOnlyTheListBuilder();
    void refusedRowKeepsBuilderOpen_data();
    void refusedRowKeepsBuilderOpen();
    void conditionRememberedWhileTheWindowIsOpen();
    void datePickedIntoTheRow();
    void titleClicksSortWithMarker();
    void exportWithHiddenColumn();
    void exportToUnwritableFile();
    void previewAndPrint();
    void everyListOnTheDemo();
    void longQueryShowsProgressAndCancels();
    void queryKey();

private:
    // A new fixture is made in init() for each test function and row. m_files lives for the whole
    // run; it is the documents folder and holds the exported and printed files.
    std::unique_ptr<liststest::ListFixture> m_fixture;
    QTemporaryDir m_files;
};

// Window classes must be registered before any route or 联查 can open them. Pointing the documents
// folder at the temporary directory is what the export test later expects the save dialog to
// propose.
void ListsUiTest::initTestCase() {
    reports::registerWindows();
    documents::registerWindows();
    funds::registerWindows();
    QVERIFY(m_files.isValid());
    frame::setDocumentsFolder(m_files.path());
}

void ListsUiTest::initTestCase_data() {
    // One global data row per engine; the fixture in init() is built on
    // testsupport::globalEngine() for the current row.
    testsupport::addEngineRows();
}

void ListsUiTest::init() {
    m_fixture = std::make_unique<liststest::ListFixture>(testsupport::globalEngine());
    // The test stops here when the fixture has no account set to work on.
    REQUIRE_ACCOUNT_SET(*m_fixture);
}

void ListsUiTest::cleanup() {
    // Several tests install pop-up runners whose lambdas capture their locals by reference.
    // Clearing the runner here keeps a later openRoute from calling into a finished test's stack.
    // It is done before the fixture goes.
    shell::Navigator::setPopupRunner(nullptr);
    m_fixture.reset();
}

void ListsUiTest::cleanupTestCase() {
    // Drops the shared instances of these two dialog classes once every test has run.
    TjsF::destroyInstance();
    TdateF::destroyInstance();
}

void ListsUiTest::desktopOpensListsEndToEnd() {
    testsupport::Workstation ws(m_fixture->set().location());
    QVERIFY(ws.logIn());
    DialogScript script;
    QString chosen = reports::kPurchaseInboundList;
    QStringList offered;
    // Stands in for the pop-up menu. It records every caption offered and returns the chosen
    // list's window class, as if the user had picked that entry.
    shell::Navigator::setPopupRunner([&](QMenu* menu, const QPoint&) {
        for (QAction* a : menu->actions())
            offered << a->text();
        return chosen;
    });
    shell::Navigator* nav = ws.window->navigator();
    QCOMPARE(nav->openRoute(QStringLiteral("purchaseQuery")), shell::OpenResult::Opened);
    // The pop-up must offer exactly these three lists, in this order.
    QCOMPARE(offered, (QStringList{"采购订单", "采购入库", "采购退货"}));
    auto* list = qobject_cast<ListWindow*>(nav->openWindows().last());
    QVERIFY(list);
    QCOMPARE(list->objectName(), reports::kPurchaseInboundList);
    QVERIFY(list->windowState() & Qt::WindowMaximized);
    QCOMPARE(list->titleLabel->text(), QStringLiteral("采购入库单列表"));
    QCOMPARE(list->productLabel->text(), QStringLiteral("Velmora商务管理软件（报表）"));
    QCOMPARE(list->conditionLabel->text(), QString());
    // A freshly opened list shows no rows and no condition until the first 查询.
    QCOMPARE(list->resultGrid->model()->rowCount(), 0);
    // Only buttons visible within the list count. The comparison takes them in the order
    // findChildren returns them.
    QStringList captions;
    for (QToolButton* b : list->findChildren<QToolButton*>())
        if (b->isVisibleTo(list))
            captions << b->text();
    QCOMPARE(captions,
             (QStringList{"打印", "预览", " 查询 ", "联查", "栏目", "刷新", "导出", "返回"}));

    // A second opening makes a second window.
    QCOMPARE(nav->openRoute(QStringLiteral("purchaseQuery")), shell::OpenResult::Opened);
    // Closed at once, so the later checks deal only with the first list.
    QVERIFY(nav->openWindows().last() != list);
    nav->openWindows().last()->close();

    QVERIFY(queryAll(list, script));
    QCOMPARE(liststest::keysOf(*list->resultModel), liststest::listedNumbers(inbound()));
    // With no condition the label holds only its prefix.
    QCOMPARE(list->conditionLabel->text(), QStringLiteral("查询条件: "));

    // 联查 opens the purchase inbound window on the chosen document.
    const QString number = liststest::numberOf(inbound(), 'c');
    selectNumber(list, number);
    list->openDocumentButton->click();
    auto* document = qobject_cast<TFrmcgrk*>(list->lastOpened());
    QVERIFY(document);
    QCOMPARE(document->numberEdit->text(), number);
    // The document window took the module lock when it opened on the document.
    QVERIFY(document->holdsLock());

    // While it is open the module is in use, also for its own user.
    script.clear();
    list->openDocumentButton->click();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().detail, QStringLiteral("注意： system  正在使用当前模块!"));
    QCOMPARE(script.prompts().first().main, QStringLiteral("请稍后再尝试使用!"));
    QCOMPARE(script.prompts().first().title, QStringLiteral("Quillmark提示 ！"));

    // Closed, the next 联查 opens a new window.
    document->close();
    // lastOpened() turns null only after the close has been processed, so the check is polled.
    QTRY_VERIFY(!list->lastOpened());
    selectNumber(list, liststest::numberOf(inbound(), 'b'));
    list->openDocumentButton->click();
    document = qobject_cast<TFrmcgrk*>(list->lastOpened());
    QVERIFY(document);
    QCOMPARE(document->numberEdit->text(), liststest::numberOf(inbound(), 'b'));
    document->close();

    // 刷新 runs the current query again and sees what was saved since.
    store::exec(m_fixture->db(), QStringLiteral("UPDATE rukudH SET RQ='2026-01-01' WHERE RKDID=?"),
                {liststest::numberOf(inbound(), 'a')});
    list->refreshButton->click();
    QVERIFY(waitForQuery(list));
    QCOMPARE(list->resultModel->keyAt(0), liststest::numberOf(inbound(), 'a'));

    // 返回 closes the list.
    QPointer<ListWindow> closing = list;
    list->closeButton->click();
    QTRY_VERIFY(!closing);
    // No dialog was shown without a handler during the whole walk.
    QVERIFY(script.unexpected().isEmpty());
}

void ListsUiTest::openDocumentRefused_data() {
    // The refusal column picks the setup that openDocumentRefused builds; the other three columns
    // are the prompt's expected texts.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::newRow("not enabled") << "enabled"
                                 << "Quillmark提示 ！"
                                 << "请单击欢迎使用-账套启用向导来启用帐套!"
                                 << "账套还未启用!";
    QTest::newRow("no right") << "right"
                              << "警告！"
                              << "请与您的系统管理员联系"
                              << "注意：您没有此项操作的权限!";
    QTest::newRow("held by another workstation") << "lock"
                                                 << "Quillmark提示 ！"
                                                 << "注意： 王五  正在使用当前模块!"
                                                 << "请稍后再尝试使用!";
}

void ListsUiTest::openDocumentRefused() {
    QFETCH(QString, refusal);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    store::LoginContext& ctx = m_fixture->ctx();
    std::unique_ptr<store::LoginContext> other;
    std::unique_ptr<shell::ModuleLock> held;
    // Marks the account set as not yet enabled in this login only.
    if (refusal == QLatin1String("enabled"))
        ctx.state.enabled = false;
    if (refusal == QLatin1String("right")) {
        // Adds user 009 to the database and makes the login that user, so the 联查 click is judged
        // against that user's rights instead of those of system.
        testsupport::Builder(m_fixture->db())
            .user(QStringLiteral("009"), QStringLiteral("李四"), QString(), true,
                  {QStringLiteral("102")});
        ctx.state.userId = QStringLiteral("009");
        ctx.state.userName = QStringLiteral("李四");
    }
    if (refusal == QLatin1String("lock")) {
        // A second login on the same account set, named 王五, takes the cgrk module lock. held keeps
        // that lock for as long as the pointer lives.
        other = m_fixture->set().connect();
        other->state.userName = QStringLiteral("王五");
        held = shell::ModuleLock::take(*other, QStringLiteral("cgrk"));
        QVERIFY(held);
    }
    DialogScript script;
    // Opened after the setup, so the list runs with the changed login state.
    OpenList open(ctx, reports::kPurchaseInboundList);
    QVERIFY(queryAll(open.window.get(), script));
    // Only the prompt from the 联查 click is counted.
    script.clear();
    open.window->openDocumentButton->click();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, title);
    QCOMPARE(script.prompts().first().detail, detail);
    QCOMPARE(script.prompts().first().main, main);
    QVERIFY(!open.window->lastOpened());
    QVERIFY(open.navigator->openWindows().isEmpty());
    // The list never takes the lock itself.
    QCOMPARE(
        store::scalar(m_fixture->db(), QStringLiteral("SELECT sy FROM netkey WHERE djmc='cgrk'"))
            .toBool(),
        refusal == QLatin1String("lock"));
    if (held) {
        // Once the other workstation has closed its window, the same click opens it.
        held.reset();
        script.clear();
        open.window->openDocumentButton->click();
        QVERIFY(script.prompts().isEmpty());
        QVERIFY(qobject_cast<TFrmcgrk*>(open.window->lastOpened()));
    }
}

// 联查 on a voucher list opens the voucher window on the chosen voucher, holding its lock.
void ListsUiTest::voucherListOpensTheVoucher() {
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPaymentList);
    QVERIFY(queryAll(open.window.get(), script));
    // The fixture holds three payment vouchers; the second one is selected.
    QCOMPARE(open.window->resultModel->rowCount(), 3);
    open.window->resultGrid->selectRow(1);
    script.clear();
    open.window->openDocumentButton->click();
    // On failure the message shows the main lines of any prompts that appeared.
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char(' '))));
    auto* voucher = qobject_cast<funds::VoucherWindow*>(open.window->lastOpened());
    QVERIFY(voucher);
    QCOMPARE(voucher->numberEdit->text(), open.window->resultModel->keyAt(1));
    // The voucher window holds the fkd module lock while it is open.
    QCOMPARE(
        store::scalar(m_fixture->db(), QStringLiteral("SELECT sy FROM netkey WHERE djmc='fkd'"))
            .toBool(),
        true);
    voucher->close();
}

void ListsUiTest::enterConfirmsOnlyTheListBuilder() {
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPurchaseInboundList);
    ListWindow* list = open.window.get();
    // The list builder: a value typed into the cell, then Enter in the cell runs the query.
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [](QDialog* dialog) {
        // Shown, so that focus and key events reach the grid's editor as they would on screen.
        auto* builder = static_cast<ConditionDialog*>(dialog);
        builder->show();
        fillRow(builder, 0, QStringLiteral("业务员"), QStringLiteral("等于"), QString());
        const QModelIndex value = builder->model()->index(0, ConditionModel::Value);
        // Making the value cell current in a focused grid is expected to open its valueEdit
        // editor. If no editor is found, Rejected leaves the list unqueried, so the key comparison
        // below fails instead of the handler crashing.
        builder->conditionGrid->setFocus();
        builder->conditionGrid->setCurrentIndex(value);
        auto* edit = builder->conditionGrid->findChild<QLineEdit*>(QStringLiteral("valueEdit"));
        if (!edit)
            return int(QDialog::Rejected);
        QTest::keyClicks(edit, QStringLiteral("O'Brien"));
        // Enter in the value editor both commits the typed text and confirms the builder, so the
        // dialog's result after the key press is what the list receives.
        QTest::keyClick(edit, Qt::Key_Return);
        return dialog->result();
    });
    list->queryButton->click();
    QVERIFY(waitForQuery(list));
    QCOMPARE(liststest::keysOf(*list->resultModel),
             QStringList{liststest::numberOf(inbound(), 'b')});
    // Each condition is shown as caption, comparison and value, followed by a semicolon and two
    // spaces.
    QCOMPARE(list->conditionLabel->text(), QStringLiteral("查询条件: 业务员 等于 O'Brien;  "));

    // The report builder: Enter does nothing of its own; 确定 runs.
    frame::ReportDescriptor report = *reports::findList(reports::kPurchaseInboundList);
    report.builder = frame::BuilderKind::Report;
    reports::TFcghzb_rp_sel builder(m_fixture->ctx(), reports::BuilderParts::of(report), {});
    builder.load();
    builder.show();
    QCOMPARE(builder.windowTitle(), QStringLiteral("查询条件"));
    builder.conditionGrid->setFocus();
    // Enter on the grid and on the 确定 button must leave the dialog open. Its result stays at
    // QDialog's initial value, Rejected.
    QTest::keyClick(builder.conditionGrid, Qt::Key_Return);
    QTest::keyClick(builder.okButton, Qt::Key_Return);
    QVERIFY(builder.isVisible());
    QCOMPARE(builder.result(), int(QDialog::Rejected));
    builder.okButton->click();
    QCOMPARE(builder.result(), int(QDialog::Accepted));
    // With no condition rows the built statement still begins with the descriptor's base query.
    QVERIFY(builder.built().statement.body.startsWith(report.baseQuery));
}

void ListsUiTest::refusedRowKeepsBuilderOpen_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("detail");
    // 第2行 names the builder's second row, which the test fills as model row 1: the prompt counts
    // rows from one.
    QTest::newRow("no such day") << "日期"
                                 << "大于等于"
                                 << "2026-02-30"
                                 << "注意：第2行“日期”的值“2026-02-30”不是日期";
    // Pasted text may hold a NUL, which SQLite's LIKE would take for the end of the value.
    QTest::newRow("NUL in a searched text")
        << "业务员"
        << "包含" << QStringLiteral("张") + QChar(0)
        << "注意：第2行“业务员”的值含有空字符（U+0000），不能用作查询条件";
}

void ListsUiTest::refusedRowKeepsBuilderOpen() {
    QFETCH(QString, field);
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    QFETCH(QString, detail);
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPurchaseInboundList);
    ListWindow* list = open.window.get();
    QVERIFY(queryAll(list, script));
    script.clear();
    bool stayedOpen = false;
    QString caption;
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [&](QDialog* dialog) -> int {
        auto* builder = static_cast<ConditionDialog*>(dialog);
        // The caption is checked outside the handler, since a failed check inside the lambda would
        // not stop the test.
        caption = builder->windowTitle();
        fillRow(builder, 1, field, comparison, value);
        builder->confirm();
        // The first confirm must be refused: the dialog is not accepted, and the refused row
        // becomes the grid's current row.
        stayedOpen = builder->result() != QDialog::Accepted;
        // The refused row is the current one.
        if (builder->conditionGrid->currentIndex().row() != 1)
            stayedOpen = false;
        // Replacing the refused row with a valid date condition lets the second confirm accept.
        // Only one prompt is expected over both attempts.
        fillRow(builder, 1, QStringLiteral("日期"), QStringLiteral("大于等于"),
                QStringLiteral("2026-01-06"));
        builder->confirm();
        return builder->result();
    });
    list->queryButton->click();
    QCOMPARE(caption, QStringLiteral("智能查询"));
    QVERIFY(stayedOpen);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().detail, detail);
    QVERIFY(waitForQuery(list));
    QCOMPARE(
        liststest::keysOf(*list->resultModel),
        (QStringList{liststest::numberOf(inbound(), 'c'), liststest::numberOf(inbound(), 'a')}));

    // Cancel keeps what the list showed.
    script.handleOnce(QStringLiteral("Tselect_cgrkF"),
                      [](QDialog*) { return int(QDialog::Rejected); });
    const QString label = list->conditionLabel->text();
    list->queryButton->click();
    QVERIFY(!list->resultModel->isRunning());
    QCOMPARE(list->resultModel->rowCount(), 2);
    QCOMPARE(list->conditionLabel->text(), label);
}

void ListsUiTest::conditionRememberedWhileTheWindowIsOpen() {
    // The next 查询 of a window starts from the conditions it shows: the rows of its last 确定
    // (a cancelled builder leaves them so); another window, or the same list opened anew,
    // starts from the stored rows.
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPurchaseInboundList);
    ListWindow* list = open.window.get();
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [](QDialog* dialog) {
        auto* builder = static_cast<ConditionDialog*>(dialog);
        // Amount above 100 leaves documents c and a, in that order.
        fillRow(builder, 1, QStringLiteral("金额"), QStringLiteral("大于"), QStringLiteral("100"));
        builder->confirm();
        return builder->result();
    });
    list->queryButton->click();
    QVERIFY(waitForQuery(list));
    const QStringList narrowed{liststest::numberOf(inbound(), 'c'),
                               liststest::numberOf(inbound(), 'a')};
    QCOMPARE(liststest::keysOf(*list->resultModel), narrowed);

    // Seen again, changed and cancelled: the window keeps the rows of its last 确定.
    QStringList seen;
    const auto readRow = [&seen](QDialog* dialog) {
        auto* model = static_cast<ConditionDialog*>(dialog)->model();
        // Records row 1 as field, comparison and value joined by bars, so an empty row reads "||".
        seen << model->fieldCaption(1) + QLatin1Char('|') + model->comparisonCaption(1) +
                    QLatin1Char('|') + model->conditionRow(1).value;
    };
    // Changes row 1 and then cancels without confirming. The next opening must still show the rows
    // of the last confirm.
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [&](QDialog* dialog) {
        readRow(dialog);
        fillRow(static_cast<ConditionDialog*>(dialog), 1, QStringLiteral("金额"),
                QStringLiteral("小于"), QStringLiteral("150"));
        return int(QDialog::Rejected);
    });
    list->queryButton->click();
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [&](QDialog* dialog) {
        readRow(dialog);
        static_cast<ConditionDialog*>(dialog)->confirm();
        return dialog->result();
    });
    list->queryButton->click();
    QVERIFY(waitForQuery(list));
    // Both readings show the confirmed row, so the cancelled change to 小于 150 was not kept.
    QCOMPARE(seen, (QStringList{"金额|大于|100", "金额|大于|100"}));
    QCOMPARE(liststest::keysOf(*list->resultModel), narrowed);

    // Another window of the same list starts from the stored rows.
    OpenList other(m_fixture->ctx(), reports::kPurchaseInboundList);
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [&](QDialog* dialog) {
        readRow(dialog);
        return int(QDialog::Rejected);
    });
    other.window->queryButton->click();
    // seen.value(2) gives an empty string if the third handler never ran, which does not equal
    // "||", so the check still fails instead of reading out of range.
    QCOMPARE(seen.value(2), QStringLiteral("||"));
    QVERIFY(script.unexpected().isEmpty());
}

void ListsUiTest::datePickedIntoTheRow() {
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPurchaseInboundList);
    QString value;
    // handle, unlike handleOnce, answers every date picker shown during the test, always with
    // 2026-01-10.
    script.handle(QStringLiteral("TdateF"), [](QDialog* dialog) {
        static_cast<TdateF*>(dialog)->setDate(QDate(2026, 1, 10));
        return int(QDialog::Accepted);
    });
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), [&](QDialog* dialog) {
        auto* builder = static_cast<ConditionDialog*>(dialog);
        builder->show();
        fillRow(builder, 0, QStringLiteral("日期"), QStringLiteral("等于"), QString());
        builder->conditionGrid->setFocus();
        // Making the value cell current is expected to show the cell's valueButton. If it is
        // missing, Rejected leaves the value empty and the comparison below fails.
        builder->conditionGrid->setCurrentIndex(builder->model()->index(0, ConditionModel::Value));
        auto* button =
            builder->conditionGrid->findChild<QToolButton*>(QStringLiteral("valueButton"));
        if (!button)
            return int(QDialog::Rejected);
        button->click();
        // Read straight after the picker closes, so it shows what the picker wrote into the row,
        // before any confirm.
        value = builder->model()->conditionRow(0).value;
        builder->confirm();
        return builder->result();
    });
    open.window->queryButton->click();
    QCOMPARE(value, QStringLiteral("2026-01-10"));
    QVERIFY(waitForQuery(open.window.get()));
    QCOMPARE(liststest::keysOf(*open.window->resultModel),
             QStringList{liststest::numberOf(inbound(), 'c')});
}

void ListsUiTest::titleClicksSortWithMarker() {
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPurchaseInboundList);
    ListWindow* list = open.window.get();
    QVERIFY(queryAll(list, script));
    QHeaderView* header = list->resultGrid->horizontalHeader();
    // The descriptor gives the grid column of the totalje field, and the header's section index is
    // taken from it.
    const int amount = list->descriptor().columnOf(QStringLiteral("totalje"));
    auto click = [&](int column) {
        // The click goes to the middle of the section, in viewport coordinates, so horizontal
        // scrolling does not move it off the title.
        const QPoint centre(header->sectionViewportPosition(column) +
                                header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        // A title click sorts by running a query, so it is waited for; the events that follow let
        // the header show its marker.
        QVERIFY(waitForQuery(list));
        QApplication::processEvents();
    };
    click(amount);
    QCOMPARE(liststest::columnTexts(*list->resultModel, QStringLiteral("totalje")),
             (QStringList{"100", "200", "300"}));
    QCOMPARE(header->sortIndicatorSection(), amount);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(amount);
    QCOMPARE(liststest::columnTexts(*list->resultModel, QStringLiteral("totalje")),
             (QStringList{"300", "200", "100"}));
    QCOMPARE(header->sortIndicatorSection(), amount);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The next query returns to date order, without a marker.
    QVERIFY(queryAll(list, script));
    QCOMPARE(liststest::keysOf(*list->resultModel), liststest::listedNumbers(inbound()));
    QCOMPARE(header->sortIndicatorSection(), -1);
}

void ListsUiTest::exportWithHiddenColumn() {
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPurchaseOrderList);
    ListWindow* list = open.window.get();
    QCOMPARE(list->windowTitle(), QStringLiteral("采购预定"));
    QVERIFY(queryAll(list, script));
    // 栏目: 仓库名称 unticked.
    script.handleOnce(QStringLiteral("TFlm"), [](QDialog* dialog) {
        // CLBlm lists the columns in grid order. Unticking item 2 must hide grid column 2, 仓库名称.
        auto* columns = dialog->findChild<QListWidget*>(QStringLiteral("CLBlm"));
        columns->item(2)->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    list->columnsButton->click();
    QVERIFY(list->resultGrid->isColumnHidden(2));

    const QString path = m_files.filePath(QStringLiteral("采购预定单.csv"));
    QString filter;
    QString proposed;
    // Records the filters and the proposed folder, then answers with the target path.
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        auto* sd = qobject_cast<QFileDialog*>(dialog);
        filter = sd->nameFilters().join(QLatin1Char(';'));
        proposed = sd->directory().absolutePath();
        sd->selectFile(path);
        return int(QDialog::Accepted);
    });
    list->exportButton->click();
    // CSV first (the type a name typed without a suffix gets), then the Excel workbook.
    QCOMPARE(filter, QStringLiteral("逗号分隔文件(*.CSV);Excel工作簿(*.xlsx)"));
    // The documents folder, as printing to a PDF file proposes, not the program's folder.
    QCOMPARE(proposed, QDir(frame::documentsFolder()).absolutePath());
    QVERIFY(proposed != QDir::currentPath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark, which the split below skips as its three
    // bytes.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6); // title, headings, three rows, the empty rest after the last
    QCOMPARE(lines[0], QStringLiteral("采购预定单列表"));
    // 仓库名称 is absent because it is hidden. The final empty field comes from the comma that ends
    // every line.
    QCOMPARE(csvFields(lines[1]), (QStringList{"单据号", "日期", "供应商", "状态", "业务员",
                                               "制单人", "数量", "金额", ""}));
    // The supplier's comma and quotes stay inside its field.
    const liststest::Kind& order = liststest::kinds().at(1);
    // The first data row is document b of the order kind. Its supplier's comma and doubled quotes
    // must come back as one field through csvFields.
    QCOMPARE(csvFields(lines[2]),
             (QStringList{liststest::numberOf(order, 'b'), "2026-01-05", "纸品,\"大\"公司", "作废",
                          "O'Brien", "system", "1", "100", ""}));
    // The file ends with CRLF, so splitting leaves an empty last element.
    QCOMPARE(lines[5], QString());
    QVERIFY(script.unexpected().isEmpty());
}

void ListsUiTest::exportToUnwritableFile() {
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kPurchaseInboundList);
    QVERIFY(queryAll(open.window.get(), script));
    // A folder where the file should be: nothing can be written there.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("folder.csv"));
    // mkpath makes a directory under the very name the export will try to write.
    QVERIFY(QDir().mkpath(path));
    script.clear();
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(path);
        return int(QDialog::Accepted);
    });
    open.window->exportButton->click();
    QCOMPARE(script.prompts().size(), 1);
    // The failure is reported through the error box, and its text begins with the could-not-write
    // message.
    QCOMPARE(script.prompts().first().dialog, QStringLiteral("errorBox"));
    QVERIFY2(script.prompts().first().main.startsWith(QStringLiteral("导出失败：无法写入文件")),
             qPrintable(script.prompts().first().main));
    QVERIFY(QFileInfo(path).isDir());
    // No half-written file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void ListsUiTest::previewAndPrint() {
    DialogScript script;
    OpenList open(m_fixture->ctx(), reports::kSalesOutboundList);
    ListWindow* list = open.window.get();
    QVERIFY(queryAll(list, script));
    list->previewButton->click();
    // lastPreview() returns the preview window the button opened; pageCount is polled because the
    // pages may be laid out after the window appears.
    auto* preview = qobject_cast<TFrm_Print_temp*>(list->lastPreview());
    QVERIFY(preview);
    QTRY_COMPARE(preview->pageCount(), 1);
    preview->close();
    // With any printer installed, the print dialog would not offer the PDF file, so the rest of
    // the test is skipped.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed: printing would not go to a PDF file");
    const QString file = m_files.filePath(QStringLiteral("销售出库单列表.pdf"));
    script.handleOnce(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(file);
        return int(QDialog::Accepted);
    });
    list->printButton->click();
    QVERIFY2(QFile::exists(file), qPrintable(file));
    // Reading the text back needs pdftotext. Without it the test ends after checking that the file
    // exists.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return;
    QProcess text;
    // -layout keeps the page's arrangement, and the final - sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(20000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(pages.contains(QStringLiteral("销售出库单列表")), qPrintable(pages));
    QVERIFY(pages.contains(QStringLiteral("查询条件:")));
    QVERIFY(pages.contains(QStringLiteral("第1页 共1页")));
    QVERIFY(pages.contains(QStringLiteral("打印日期:")));
    QVERIFY(pages.contains(QStringLiteral("\"大\"客户")));
}

void ListsUiTest::everyListOnTheDemo() {
    // Each list through the desktop on a copy of the demo: queried without and with a
    // condition, exported, printed and, where its document window exists, 联查. The files
    // go to VELMORA_LISTS_OUT when set, to be looked at.
    testsupport::TempAccountSet demo(testsupport::globalEngine(), testsupport::builtDemoPath());
    REQUIRE_ACCOUNT_SET(demo);
    // The start of the first period, by QJ, that is not closed, taken as the login date and the
    // condition's lower bound.
    const QDate periodStart =
        store::scalar(demo.db(), QStringLiteral("SELECT QSRQ FROM KJQJ WHERE JZ IS NULL OR JZ<>1 "
                                                "ORDER BY QJ LIMIT 1"))
            .toDate();
    QVERIFY(periodStart.isValid());
    const QString out = qEnvironmentVariableIsSet("VELMORA_LISTS_OUT")
                            ? qEnvironmentVariable("VELMORA_LISTS_OUT")
                            : m_files.path();
    testsupport::Workstation ws(demo.location());
    ws.loginDate = periodStart;
    QVERIFY(ws.logIn());
    shell::Navigator* nav = ws.window->navigator();
    DialogScript script;
    for (const frame::ReportDescriptor& d : reports::listDescriptors()) {
        QString routeId;
        // The last route whose pop-up offers the list's window class wins. With none, routeId
        // stays empty and the openRoute comparison fails.
        for (const shell::Route& route : shell::routes())
            for (const shell::PopupItem& item : route.popup)
                if (item.windowClass == d.windowClass)
                    routeId = route.id;
        // Captures d by reference, which is valid for this iteration. cleanup() clears the runner
        // afterwards.
        shell::Navigator::setPopupRunner([&d](QMenu*, const QPoint&) { return d.windowClass; });
        QCOMPARE(nav->openRoute(routeId), shell::OpenResult::Opened);
        auto* list = qobject_cast<ListWindow*>(nav->openWindows().last());
        QVERIFY(list);
        QCOMPARE(list->objectName(), d.windowClass);

        QVERIFY(queryAll(list, script));
        const int all = list->resultModel->resultRows();
        QVERIFY2(all > 0, qPrintable(d.windowClass));
        script.clear();
        list->resultGrid->selectRow(0);
        list->openDocumentButton->click();
        // With a registered document window, 联查 must open it on the first row. Otherwise the only
        // prompt must say the function is not yet provided.
        if (shell::Routes::isRegistered(d.documentWindowClass)) {
            QVERIFY(script.prompts().isEmpty());
            auto* document = qobject_cast<documents::EditWindow*>(list->lastOpened());
            QVERIFY(document);
            QCOMPARE(document->numberEdit->text(), list->resultModel->keyAt(0));
            document->close();
        } else {
            QCOMPARE(script.mainLines(), QStringList{QStringLiteral("该功能尚未提供!")});
        }
        script.clear();
        // An ISO date, yyyy-MM-dd, so the string comparison below orders dates correctly. For
        // example, 2026-01-05 is at least 2026-01-01.
        const QString from = periodStart.toString(Qt::ISODate);
        script.handleOnce(QStringLiteral("Tselect_cgrkF"), [&](QDialog* dialog) {
            auto* builder = static_cast<ConditionDialog*>(dialog);
            fillRow(builder, 0, QStringLiteral("日期"), QStringLiteral("大于等于"), from);
            return confirmAsIs(dialog);
        });
        list->queryButton->click();
        QVERIFY(waitForQuery(list));
        // The demo must hold rows dated before the period start, or the condition would not narrow
        // the list.
        QVERIFY(list->resultModel->resultRows() < all);
        for (const QString& date : liststest::columnTexts(*list->resultModel, QStringLiteral("rq")))
            QVERIFY(date >= from);

        const QString csv = QDir(out).filePath(d.exportTitle + QStringLiteral(".csv"));
        script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
            qobject_cast<QFileDialog*>(dialog)->selectFile(csv);
            return int(QDialog::Accepted);
        });
        list->exportButton->click();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Skips the three-byte mark and drops empty pieces. What remains is the title, the
        // headings and one line per row, so two more than resultRows().
        const QStringList lines = QString::fromUtf8(file.readAll().mid(3))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2 + list->resultModel->resultRows());
        QCOMPARE(lines.first(), d.exportTitle);

        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            const QString pdf = QDir(out).filePath(d.printTitle + QStringLiteral(".pdf"));
            // Removing an older file makes the size check prove that this print wrote the PDF.
            QFile::remove(pdf);
            script.handleOnce(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
                qobject_cast<QFileDialog*>(dialog)->selectFile(pdf);
                return int(QDialog::Accepted);
            });
            list->printButton->click();
            QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(pdf));
        }

        QPointer<ListWindow> closing = list;
        list->close();
        QTRY_VERIFY(!closing);
    }
    QVERIFY(script.unexpected().isEmpty());
}

void ListsUiTest::longQueryShowsProgressAndCancels() {
    // A hand-built descriptor with one number column, shown in a bare ReportWindow, so that only
    // the query machinery is exercised.
    frame::ReportDescriptor d;
    d.windowClass = QStringLiteral("TestReport");
    d.title = QStringLiteral("测试");
    frame::GridColumn x;
    x.field = QStringLiteral("x");
    x.title = QStringLiteral("x");
    x.kind = frame::CellKind::Number;
    d.columns = {x};
    frame::ReportWindow window(d, m_fixture->ctx());
    window.show();
    // Sorting fifty million numbers: far longer than the test waits.
    frame::ReportStatement endless;
    // The recursive query counts from 1 to fifty million. The descending order must see every
    // value before the first row can be returned.
    endless.body = QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c "
                                  "where x < 50000000) select x from c");
    endless.order = QStringLiteral("x desc");
    window.runStatement(endless, QStringLiteral("查询条件: "));
    // While a query runs, 查询 is disabled and 返回 stays usable.
    QVERIFY(!window.queryButton->isEnabled());
    QVERIFY(window.closeButton->isEnabled());
    // Polled, as the progress panel may appear only after the query has been running for a while.
    QTRY_VERIFY(window.progressPanel->isVisible());
    QVERIFY2(window.progressLabel->text().startsWith(QStringLiteral("正在查询")),
             qPrintable(window.progressLabel->text()));
    if (qEnvironmentVariableIsSet("VELMORA_LISTS_OUT"))
        window.grab().save(QDir(qEnvironmentVariable("VELMORA_LISTS_OUT"))
                               .filePath(QStringLiteral("progress.png")));
    // The spy is set up before the click, so a queryEnded sent during the click itself is not
    // missed.
    QSignalSpy ended(&window, &frame::ReportWindow::queryEnded);
    window.cancelQueryButton->click();
    QVERIFY(ended.wait(5000));
    QVERIFY(!window.progressPanel->isVisible());
    QVERIFY(window.queryButton->isEnabled());
    // A cancelled query leaves the grid empty.
    QCOMPARE(window.resultModel->rowCount(), 0);
}

// QTEST_MAIN needs only the class declaration, so queryKey, defined below it, still runs; it is
// the last declared slot and runs last.
QTEST_MAIN(ListsUiTest)
// Ctrl+F is 查询 in every report window: it opens the condition dialog as the button does,
// and the button's tool tip names it.
void ListsUiTest::queryKey() {
    OpenList open(m_fixture->ctx(), reports::kPurchaseInboundList);
    ListWindow* list = open.window.get();
    // Ctrl+F reaches the list only as a shortcut of the active window, so the test waits until the
    // window is active.
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list));
    QVERIFY2(list->queryButton->toolTip().contains(QStringLiteral("Ctrl+F")),
             qPrintable(list->queryButton->toolTip()));
    DialogScript script;
    script.handleOnce(QStringLiteral("Tselect_cgrkF"), confirmAsIs);
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(waitForQuery(list));
    // The shortcut opened the condition builder exactly once, as a click on 查询 would.
    QCOMPARE(script.shown(), QStringList{QStringLiteral("Tselect_cgrkF")});
}

#include "tst_lists_ui.moc"
