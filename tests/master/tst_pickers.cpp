// The master pickers and the order chooser, driven through the modal seam.

#include "frame/core/pagedmodel.h"
#include "master/pickers.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace master;
using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;

namespace {

QString currentCode(MasterPicker* p) {
    return p->currentCode();
}

// Wrapper around the picker's own currentCode, used inside the script handlers to read the
// highlighted row's code after each step.
QStringList shownCodes(MasterPicker* p) {
    // Collects the key of every row the picker's model shows, in row order. The model is asked to
    // fetch more until it reports nothing left, so rows not yet loaded are included. Without that
    // loop, a long list would be compared on its first loaded batch only.
    QStringList codes;
    while (p->model()->canFetchMore(QModelIndex()))
        p->model()->fetchMore(QModelIndex());
    for (int row = 0; row < p->model()->rowCount(); ++row)
        codes << p->model()->keyAt(row);
    return codes;
}

MasterPicker* asPicker(QDialog* d) {
    // A handler bound to the wrong object name stops the whole run through qFatal, instead of
    // going on with a null pointer.
    auto* p = qobject_cast<MasterPicker*>(d);
    if (!p)
        qFatal("not a picker");
    return p;
}

} // namespace

// Every test function runs once per engine row added in initTestCase_data, each time against a
// fresh account set made in init.
class PickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void init();
    void cleanup();
    void cleanupTestCase();

    void eachPickerListsItsTable_data();
    void eachPickerListsItsTable();
    void partialSearch_data();
    void partialSearch();
    void searchBeyondFirstPage();
    void filterAndReset();
    void filterIsLiteral();
    void choiceSurvivesCancel();
    void emptyListCancels();
    void enterChooses_data();
    void enterChooses();
    void enterChoosesHighlightedRow_data();
    void enterChoosesHighlightedRow();
    void inputCodeSelectsSearchText();
    void orderChooser();
    void orderChooserWithoutRows();

private:
    // Created in init and dropped in cleanup, so rows written by one test function never reach the
    // next.
    std::unique_ptr<TempAccountSet> m_set;
};

void PickersTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void PickersTest::init() {
    m_set = std::make_unique<TempAccountSet>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_set);
    // The five warehouse codes sort as 0%, 001, 01, 02, 1, and the data tables below rely on that
    // order. The code 0% shows that a percent sign in the search text is matched as a plain
    // character.
    Builder(m_set->db())
        .warehouse(QStringLiteral("1"), QStringLiteral("总库"))
        .warehouse(QStringLiteral("001"), QStringLiteral("一号库"))
        .warehouse(QStringLiteral("01"), QStringLiteral("东库"))
        .warehouse(QStringLiteral("02"), QStringLiteral("西库"))
        .warehouse(QStringLiteral("0%"), QStringLiteral("百分库"))
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"))
        .supplier(QStringLiteral("S1"), QStringLiteral("纸厂"))
        .customer(QStringLiteral("K1"), QStringLiteral("学校"))
        .product(QStringLiteral("P1"), QStringLiteral("复印纸"));
}

void PickersTest::cleanup() {
    m_set.reset();
}

void PickersTest::cleanupTestCase() {
    // The picker dialogs are reached through instance accessors and keep their state between pick
    // calls, so they are torn down only once, after the last test function.
    destroyPickers();
    TjsF::destroyInstance();
}

void PickersTest::eachPickerListsItsTable_data() {
    // Each row gives the picker kind, the object name the modal script matches, the window title,
    // and the code and name of the first row in code order. For warehouses that first row is 0%,
    // which sorts before 001.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("warehouse") << int(PickerKind::Warehouse) << "Tfrmckl"
                               << "仓库"
                               << "0%"
                               << "百分库";
    QTest::newRow("salesman") << int(PickerKind::Salesman) << "Tywylf"
                              << "业务员档案"
                              << "Y1"
                              << "张三";
    QTest::newRow("supplier") << int(PickerKind::Supplier) << "Tgyslf"
                              << "供应商档案"
                              << "S1"
                              << "纸厂";
    QTest::newRow("product") << int(PickerKind::Product) << "TsplF"
                             << "商品档案"
                             << "P1"
                             << "复印纸";
    QTest::newRow("customer") << int(PickerKind::Customer) << "Tfkhlf"
                              << "客户档案"
                              << "K1"
                              << "学校";
}

void PickersTest::eachPickerListsItsTable() {
    QFETCH(int, kind);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(QString, code);
    QFETCH(QString, name);
    MasterPicker* p = picker(PickerKind(kind));
    QCOMPARE(p->objectName(), objectName);
    QCOMPARE(p->windowTitle(), caption);
    // The script catches the modal dialog by its object name and runs the handler in place of a
    // person. The handler's return value is what pick receives as the dialog result.
    DialogScript script;
    script.handle(objectName, [](QDialog* d) {
        MasterPicker* p = asPicker(d);
        p->chooseButton->click(); // the first row
        // The click closes the dialog as accepted, so this result makes pick return true.
        return d->result();
    });
    QVERIFY(p->pick(m_set->db()));
    QCOMPARE(p->ChosenCode(), code);
    QCOMPARE(p->ChosenName(), name);
    // An empty unexpected list shows that no dialog opened other than those the script handles.
    QVERIFY(script.unexpected().isEmpty());
}

// Each text is set in turn and the highlighted code is read after it. "0" lands on 0%, the first
// code starting with 0, and "01" then lands on 01. Clearing the box goes back to the first row.
// "19" matches nothing, so the highlight stays on 1. "00" finds 001, and "0%" finds the row 0%
// itself.
void PickersTest::partialSearch_data() {
    QTest::addColumn<QStringList>("typed");   // successive texts of the search box
    QTest::addColumn<QStringList>("current"); // current code after each
    // Codes in order: 0%, 001, 01, 02, 1.
    QTest::newRow("0 then 01") << QStringList{"0", "01"} << QStringList{"0%", "01"};
    QTest::newRow("cleared goes to first row") << QStringList{"02", ""} << QStringList{"02", "0%"};
    QTest::newRow("no match stays") << QStringList{"1", "19"} << QStringList{"1", "1"};
    QTest::newRow("percent is literal") << QStringList{"00", "0%"} << QStringList{"001", "0%"};
}

void PickersTest::partialSearch() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, current);
    DialogScript script;
    QStringList seen;
    script.handle(QStringLiteral("Tfrmckl"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        for (const QString& text : typed) {
            // Setting the text alone moves the highlight, with no key press. The dialog is
            // cancelled afterwards, so only the movement is checked and pick returns false.
            p->searchEdit->setText(text);
            seen << currentCode(p);
        }
        p->cancelButton->click();
        return d->result();
    });
    QVERIFY(!Tfrmckl::instance()->pick(m_set->db()));
    QCOMPARE(seen, current);
}

void PickersTest::searchBeyondFirstPage() {
    {
        store::UnitOfWork work(m_set->db());
        Builder b(m_set->db());
        // Adds 700 products, Q0000 to Q0699, in one unit of work that commits at the end. The arg
        // call pads to four digits, so 600 becomes Q0600. With P1 first, Q0600 sits at row 601,
        // far below the top of the list.
        for (int i = 0; i < 700; ++i)
            b.product(QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0')),
                      QStringLiteral("商品"));
        work.commit();
    }
    DialogScript script;
    script.handle(QStringLiteral("TsplF"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        // keyClicks types one character at a time, so the search runs for Q, Q0 and Q06 in turn
        // and has to reach a row well down the list.
        QTest::keyClicks(p->searchEdit, QStringLiteral("Q06"));
        p->chooseButton->click();
        return d->result();
    });
    QVERIFY(TsplF::instance()->pick(m_set->db()));
    QCOMPARE(TsplF::instance()->ChosenCode(), QStringLiteral("Q0600"));
}

void PickersTest::filterAndReset() {
    DialogScript script;
    QStringList filtered, unfiltered, nextCall;
    // Starts at a value the handler never writes, so the comparison fails if the second handler
    // does not run.
    QString searchAtNextCall = QStringLiteral("?");
    // Two one-shot handlers, used in order by the two pick calls below.
    script.handleOnce(QStringLiteral("Tfrmckl"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        // Filtering on 0 keeps the four codes that start with 0. An empty box brings all five
        // back. Filtering on 02 leaves one row, which choose then takes.
        p->searchEdit->setText(QStringLiteral("0"));
        p->filterButton->click(); // 过滤
        filtered = shownCodes(p);
        p->searchEdit->setText(QString());
        p->filterButton->click(); // 过滤 with an empty box: everything again
        unfiltered = shownCodes(p);
        p->searchEdit->setText(QStringLiteral("02"));
        p->filterButton->click();
        p->chooseButton->click();
        return d->result();
    });
    script.handleOnce(QStringLiteral("Tfrmckl"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        searchAtNextCall = p->searchEdit->text();
        nextCall = shownCodes(p);
        p->cancelButton->click();
        return d->result();
    });
    QVERIFY(Tfrmckl::instance()->pick(m_set->db()));
    QCOMPARE(Tfrmckl::instance()->ChosenCode(), QStringLiteral("02"));
    QCOMPARE(filtered, (QStringList{"0%", "001", "01", "02"}));
    QCOMPARE(unfiltered, (QStringList{"0%", "001", "01", "02", "1"}));
    // The second call is cancelled, so it returns false while the choice of 02 from the first call
    // is kept.
    QVERIFY(!Tfrmckl::instance()->pick(m_set->db()));
    // The next call shows an empty search box and the whole list, and the last choice stays.
    QCOMPARE(searchAtNextCall, QString());
    QCOMPARE(nextCall, unfiltered);
    QCOMPARE(Tfrmckl::instance()->ChosenCode(), QStringLiteral("02"));
}

void PickersTest::filterIsLiteral() {
    DialogScript script;
    QStringList filtered;
    script.handle(QStringLiteral("Tfrmckl"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        // If the percent sign worked as a wildcard, filtering on 0% would keep all four codes
        // starting with 0; only the row 0% may remain. The text with quotes must give zero rows
        // rather than alter the query. Its row count is appended to the same list as text.
        p->searchEdit->setText(QStringLiteral("0%"));
        p->filterButton->click();
        filtered = shownCodes(p);
        p->searchEdit->setText(QStringLiteral("x' OR '1'='1"));
        p->filterButton->click();
        filtered << QString::number(p->model()->rowCount());
        p->cancelButton->click();
        return d->result();
    });
    // The result is ignored because the handler always cancels.
    Tfrmckl::instance()->pick(m_set->db());
    QCOMPARE(filtered, (QStringList{"0%", "0"}));
    QVERIFY(script.unexpected().isEmpty());
}

void PickersTest::choiceSurvivesCancel() {
    DialogScript script;
    // Y0 sorts before Y1, so the first row differs from the earlier choice, and the second call's
    // start position tells the two apart.
    Builder(m_set->db()).salesman(QStringLiteral("Y0"), QStringLiteral("王五"));
    QString startedAt;
    script.handleOnce(QStringLiteral("Tywylf"), [](QDialog* d) {
        asPicker(d)->searchEdit->setText(QStringLiteral("Y1"));
        asPicker(d)->chooseButton->click();
        return d->result();
    });
    // The next call starts at the first row, not at the last choice.
    script.handleOnce(QStringLiteral("Tywylf"), [&](QDialog* d) {
        startedAt = currentCode(asPicker(d));
        asPicker(d)->cancelButton->click();
        return d->result();
    });
    QVERIFY(Tywylf::instance()->pick(m_set->db()));
    QVERIFY(!Tywylf::instance()->pick(m_set->db()));
    QCOMPARE(startedAt, QStringLiteral("Y0"));
    QCOMPARE(Tywylf::instance()->ChosenCode(), QStringLiteral("Y1"));
    QCOMPARE(Tywylf::instance()->ChosenName(), QStringLiteral("张三"));
}

void PickersTest::emptyListCancels() {
    DialogScript script;
    script.handleOnce(QStringLiteral("Tgyslf"), [](QDialog* d) {
        asPicker(d)->chooseButton->click();
        return d->result();
    });
    QVERIFY(Tgyslf::instance()->pick(m_set->db()));
    QCOMPARE(Tgyslf::instance()->ChosenCode(), QStringLiteral("S1"));

    // Empties the supplier table, so the next call opens on zero rows.
    store::exec(m_set->db(), QStringLiteral("DELETE FROM GonYinShang"));
    bool closedByChoose = false;
    // The value -1 shows that the handler has not run.
    int rowsShown = -1;
    script.handleOnce(QStringLiteral("Tgyslf"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        rowsShown = p->model()->rowCount();
        // Choose on an empty list still closes the dialog. pick returns false, and the earlier
        // choice S1 stays.
        p->chooseButton->click();
        closedByChoose = !p->isVisible();
        return d->result();
    });
    QVERIFY(!Tgyslf::instance()->pick(m_set->db()));
    QCOMPARE(rowsShown, 0);
    QVERIFY(closedByChoose);
    QCOMPARE(Tgyslf::instance()->ChosenCode(), QStringLiteral("S1"));
}

void PickersTest::enterChooses_data() {
    QTest::addColumn<QString>("widget");
    // Return in any of these widgets chooses the highlighted row, even in the cancel button. The
    // strings are the object names that findChild looks up.
    QTest::newRow("search box") << "Edit1";
    QTest::newRow("grid") << "DBGrid1";
    QTest::newRow("cancel button") << "BitBtn4";
}

void PickersTest::enterChooses() {
    QFETCH(QString, widget);
    DialogScript script;
    script.handle(QStringLiteral("Tfrmckl"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        p->searchEdit->setText(QStringLiteral("01"));
        // Setting 01 highlights the row 01, so Return must pick that code and its name whichever
        // widget gets the key.
        QTest::keyClick(p->findChild<QWidget*>(widget), Qt::Key_Return);
        return d->result();
    });
    QVERIFY(Tfrmckl::instance()->pick(m_set->db()));
    QCOMPARE(Tfrmckl::instance()->ChosenCode(), QStringLiteral("01"));
    QCOMPARE(Tfrmckl::instance()->ChosenName(), QStringLiteral("东库"));
}

void PickersTest::enterChoosesHighlightedRow_data() {
    QTest::addColumn<QString>("moveIn");
    QTest::addColumn<QString>("enterIn");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("chosen");
    // Rows in code order: 0%, 001, 01, 02, 1.
    QTest::newRow("down twice, enter in grid")
        << "DBGrid1"
        << "DBGrid1" << QList<int>{Qt::Key_Down, Qt::Key_Down} << "01";
    QTest::newRow("down, enter in search box") << "DBGrid1"
                                               << "Edit1" << QList<int>{Qt::Key_Down} << "001";
    QTest::newRow("down thrice, up, enter in search box")
        << "DBGrid1"
        << "Edit1" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "01";
    QTest::newRow("down from the search box") << "Edit1"
                                              << "Edit1" << QList<int>{Qt::Key_Down} << "001";
}

void PickersTest::enterChoosesHighlightedRow() {
    QFETCH(QString, moveIn);
    QFETCH(QString, enterIn);
    QFETCH(QList<int>, keys);
    QFETCH(QString, chosen);
    DialogScript script;
    QString highlighted;
    script.handle(QStringLiteral("Tfrmckl"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        auto* mover = p->findChild<QWidget*>(moveIn);
        mover->setFocus();
        for (int key : keys)
            QTest::keyClick(mover, Qt::Key(key));
        // The highlighted code is read before Return. This shows that the chosen row is the
        // highlighted one, whichever widget has focus when Return arrives.
        highlighted = p->currentCode();
        auto* target = p->findChild<QWidget*>(enterIn);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        return d->result();
    });
    QVERIFY(Tfrmckl::instance()->pick(m_set->db()));
    QCOMPARE(highlighted, chosen);
    QCOMPARE(Tfrmckl::instance()->ChosenCode(), chosen);
}

void PickersTest::inputCodeSelectsSearchText() {
    DialogScript script;
    QString selected;
    script.handle(QStringLiteral("Tfrmckl"), [&](QDialog* d) {
        MasterPicker* p = asPicker(d);
        p->searchEdit->setText(QStringLiteral("02"));
        // Focus moves to the grid first, so the button has to bring the search box back with 02
        // selected and ready to be typed over.
        p->recordView->setFocus();
        p->typeCodeButton->click();
        selected = p->searchEdit->selectedText();
        p->cancelButton->click();
        return d->result();
    });
    Tfrmckl::instance()->pick(m_set->db());
    QCOMPARE(selected, QStringLiteral("02"));
}

void PickersTest::orderChooser() {
    testsupport::DocumentSpec order;
    order.headerTable = QStringLiteral("YuRuKuH");
    order.lineTable = QStringLiteral("YuRuKud");
    order.gysid = QStringLiteral("S1");
    // Two orders for S1 that differ only in their number.
    order.number = QStringLiteral("cgyd100000");
    Builder(m_set->db()).document(order);
    order.number = QStringLiteral("cgyd100001");
    Builder(m_set->db()).document(order);
    TserchF* chooser = TserchF::instance();
    QCOMPARE(chooser->windowTitle(), QStringLiteral("选择预定单"));
    // The supplier is bound as a parameter. Once the query is open, the first row, cgyd100000, is
    // already the chosen code before any pick.
    chooser->openQuery(m_set->db(),
                       QStringLiteral("SELECT * FROM yurukuh WHERE gysid = ? ORDER BY rkdid"),
                       {QStringLiteral("S1")});
    QCOMPARE(chooser->ChosenCode(), QStringLiteral("cgyd100000"));
    QCOMPARE(chooser->chosenCaptionLabel->text(), QStringLiteral("所选单据:"));
    DialogScript script;
    script.handleOnce(QStringLiteral("TserchF"), [](QDialog* d) {
        auto* c = static_cast<TserchF*>(d);
        // Row 1, column 2 makes the second order current. The chosen code follows the row, not the
        // column.
        c->orderView->setCurrentIndex(c->orderView->model()->index(1, 2));
        c->okButton->click();
        return d->result();
    });
    QVERIFY(chooser->pick());
    QCOMPARE(chooser->ChosenCode(), QStringLiteral("cgyd100001"));
    QCOMPARE(chooser->chosenNumberLabel->text(), QStringLiteral("cgyd100001"));
    script.handleOnce(QStringLiteral("TserchF"), [](QDialog* d) {
        static_cast<TserchF*>(d)->cancelButton->click();
        return d->result();
    });
    QVERIFY(!chooser->pick());
    // A query on a missing table throws store::DbError, and afterwards no code is chosen.
    QVERIFY_THROWS_EXCEPTION(
        store::DbError, chooser->openQuery(m_set->db(), QStringLiteral("SELECT * FROM nosuch")));
    QCOMPARE(chooser->ChosenCode(), QString());
}

void PickersTest::orderChooserWithoutRows() {
    TserchF* chooser = TserchF::instance();
    // The fresh account set has no rows for this query, so the chooser opens empty.
    chooser->openQuery(m_set->db(), QStringLiteral("SELECT * FROM yucukuh WHERE gysid = ?"),
                       {QStringLiteral("K1")});
    DialogScript script;
    script.handle(QStringLiteral("TserchF"), [](QDialog* d) {
        static_cast<TserchF*>(d)->okButton->click();
        return d->result();
    });
    // Unlike the master picker, OK on an empty list returns true, with an empty code and an empty
    // label.
    QVERIFY(chooser->pick());
    QCOMPARE(chooser->ChosenCode(), QString());
    QCOMPARE(chooser->chosenNumberLabel->text(), QString());
}

QTEST_MAIN(PickersTest)
#include "tst_pickers.moc"
