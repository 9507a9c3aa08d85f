// The purchase inbound window driven as a user drives it: new, header through the pickers,
// lines through the grid, save, modify, void, settle, locate, print, close mid-edit, and the
// desktop route. Prompts are answered through the dialog script.

#include "documents/linemodel.h"
#include "documents/ui/digitgrid.h"
#include "documents/ui/purchaseinboundwindow.h"
#include "documents/ui/windows.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/printwindow.h"
#include "master/categorybrowser.h"
#include "master/pickers.h"
#include "period/rollover.h"
#include "shell/promptwindow.h"

#include "shell/navigator.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/documents/windowdriver.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using doctest::DocFixture;
using documents::LineModel;
using documents::SessionState;

using doctest::choose;
using doctest::enabledButtons;
using doctest::lockBusy;
using doctest::settle;
using doctest::snapshot;
using doctest::typeChinese;
using doctest::typeIntoCell;

namespace {

// The editors inside the grid's viewport that are still shown.
QList<QWidget*> shownEditors(documents::DocumentGrid* grid) {
    QList<QWidget*> shown;
    for (QWidget* child :
         grid->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible() &&
            (qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractSpinBox*>(child)))
            shown << child;
    return shown;
}

} // namespace

class DocWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void cleanup();

    void headerKeysOpenPickers_data();
    void headerKeysOpenPickers();
    void ctrlSSaves();
    void toolbarKeys();
    void footerReachesTheGridsEdge();
    void digitRules_data();
    void digitRules();
    void digitDisplay_data();
    void digitDisplay();
    void headerChecks_data();
    void headerChecks();
    void enterMovesToTheNextCell();
    void scanningAndLastPrice();
    void tabWalksTheInputCells();
    void refusedQuantityKeepsTheCursor_data();
    void refusedQuantityKeepsTheCursor();
    void cellEditorPassesFiguresOn_data();
    void cellEditorPassesFiguresOn();
    void newLinesSaveModifyVoidSettle();
    void carriedDocumentOnlySettles();
    void locateAndNavigate();
    void importAnOrder_data();
    void importAnOrder();
    void orderChooserShowsNamesNewestFirst();
    void closeInTheMiddleOfAnEdit();
    void committedChangesReachTheOpenWindow();
    void noEditorOutlivesTheEdit_data();
    void noEditorOutlivesTheEdit();
    void failedLookupIsShownAndChangesNothing();
    void refusedOrderLineIsToldOnce();
    void printAndPreview();
    void desktopRouteOpensTheWindow();

private:
    std::unique_ptr<TFrmcgrk> openWindow(DocFixture& fx);
    void enterHeader(TFrmcgrk& w, testsupport::DialogScript& script, const QString& supplier,
                     const QString& warehouse);

    QTemporaryDir m_pdfs;
};

void DocWindowTest::cellEditorPassesFiguresOn_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("passed");
    QTest::newRow("small") << "12.5" << 12.5;
    QTest::newRow("nine digits") << "999999999.99" << 999999999.99;
    QTest::newRow("ten digits") << "1234567890" << 1234567890.0;
    QTest::newRow("negative ten digits") << "-9876543210" << -9876543210.0;
}

// The quantity and price editor hands on the figure as typed; the line model decides whether
// it can be stored and says why not (the editor never cuts it to what fits).
void DocWindowTest::cellEditorPassesFiguresOn() {
    QFETCH(QString, typed);
    QFETCH(double, passed);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), 1.0);
    documents::DigitGridDelegate delegate({0}, {0}, -1);
    QWidget parent;
    QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0));
    auto* spin = qobject_cast<QDoubleSpinBox*>(editor);
    QVERIFY(spin);
    delegate.setEditorData(spin, model.index(0, 0));
    auto* text = spin->findChild<QLineEdit*>();
    text->selectAll();
    QTest::keyClicks(text, typed);
    delegate.setModelData(spin, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0)).toDouble(), passed);
}

// Every case runs on an account-set file and on a schema of the PostgreSQL server.
void DocWindowTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void DocWindowTest::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    frame::setDocumentsFolder(m_pdfs.path());
}

void DocWindowTest::cleanup() {
    master::destroyPickers();
    TjsF::destroyInstance();
}

std::unique_ptr<TFrmcgrk> DocWindowTest::openWindow(DocFixture& fx) {
    auto window = std::make_unique<TFrmcgrk>(fx.ctx(), nullptr, nullptr);
    window->show();
    window->activateWindow();
    settle();
    return window;
}

void DocWindowTest::enterHeader(TFrmcgrk& w, testsupport::DialogScript& script,
                                const QString& supplier, const QString& warehouse) {
    script.handleOnce(QStringLiteral("Tgyslf"), choose(supplier));
    script.handleOnce(QStringLiteral("Tfrmckl"), choose(warehouse));
    script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    w.pickPartner();
    w.pickWarehouse();
    w.pickSalesman();
}

// A header edit filled by a picker opens it from the keyboard, as its button does.
void DocWindowTest::headerKeysOpenPickers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("Down alone") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
}

void DocWindowTest::headerKeysOpenPickers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    w->newDocument();
    const QList<QPair<QLineEdit*, QString>> edits = {{w->partnerEdit, QStringLiteral("Tgyslf")},
                                                     {w->warehouseEdit, QStringLiteral("Tfrmckl")},
                                                     {w->salesmanEdit, QStringLiteral("Tywylf")}};
    for (const auto& [edit, picker] : edits) {
        script.handleOnce(picker,
                          choose(picker == QLatin1String("Tgyslf")    ? QStringLiteral("S1")
                                 : picker == QLatin1String("Tfrmckl") ? QStringLiteral("W1")
                                                                      : QStringLiteral("Y1")));
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(edit, &press);
        QCOMPARE(script.shown().count(picker), opens ? 1 : 0);
        QCOMPARE(edit->text().isEmpty(), !opens);
    }
    // In browse the pickers are off: the keys open nothing.
    script.clear();
    w->cancelEdit();
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::sendEvent(w->partnerEdit, &press);
    QCOMPARE(script.shown().count(QStringLiteral("Tgyslf")), 0);
}

// Ctrl+S saves where 保存 is enabled and does nothing in browse.
void DocWindowTest::ctrlSSaves() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(w->session().state(), SessionState::Browse);

    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    w->addLine();
    w->linesGrid->setCurrentIndex(w->session().lines()->index(0, LineModel::Spid));
    script.handleOnce(QStringLiteral("TsplF"), choose(QStringLiteral("P01")));
    w->pickProduct();
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 2.0));
    w->memoEdit->setFocus();
    settle();
    QTest::keyClick(w->memoEdit, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), 2.0);
}

// The rules of a digit-grid cell: every 6 pixels from right - 10, rule 2 red, 5, 8, 11 blue.
// The document window's keys click its tool buttons and are named in their tool tips:
// Ctrl+N 新增, F2 修改, Ctrl+D 作废 (its question first), Ctrl+Shift+P 预览; Esc closes the
// window only while nothing is edited.
void DocWindowTest::toolbarKeys() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    const QList<QPair<QToolButton*, QString>> tips = {
        {w->newButton, "Ctrl+N"},           {w->modifyButton, "F2"},    {w->voidButton, "Ctrl+D"},
        {w->saveButton, "Ctrl+S"},          {w->printButton, "Ctrl+P"}, {w->refreshButton, "F5"},
        {w->previewButton, "Ctrl+Shift+P"}, {w->closeButton, "Esc"}};
    for (const auto& [button, key] : tips)
        QVERIFY2(button->toolTip().endsWith(QStringLiteral("(%1)").arg(key)),
                 qPrintable(button->toolTip()));

    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->session().state(), SessionState::New);
    // While a document is edited Esc leaves the window open.
    QTest::keyClick(w->statusEdit, Qt::Key_Escape);
    settle();
    QVERIFY(w->isVisible());
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    QVERIFY(doctest::addLines(w->session(), {{QStringLiteral("P01"), 2}}).ok());
    QTest::keyClick(w->statusEdit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w->session().state(), SessionState::Browse);

    QTest::keyClick(w->statusEdit, Qt::Key_F2);
    QCOMPARE(w->session().state(), SessionState::Modify);
    w->cancelEdit();
    // Ctrl+D asks before it voids; 取消 keeps the document.
    script.answer(TjsF::Cancel);
    QTest::keyClick(w->statusEdit, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("真的要作废该单据吗？ 请确认!")});
    QCOMPARE(w->session().document().header.zt, 0);
    QTest::keyClick(w->statusEdit, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    QVERIFY(w->lastPreview());
    w->lastPreview()->close();
    settle();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->statusEdit, Qt::Key_Escape);
    settle();
    QVERIFY(!w->isVisible());
    QVERIFY(script.unexpected().isEmpty());
}

// With more lines than the grid shows, its vertical scroll bar appears: the footer's cells
// stay under their columns and the footer goes on below the scroll bar to the grid's edge,
// ruled like its cells, instead of stopping a scroll bar's width short of it.
void DocWindowTest::footerReachesTheGridsEdge() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    documents::DocumentGrid* grid = w->linesGrid;
    frame::GridStrip* footer = w->footerStrip;
    // Whether the footer's top rule reaches the grid's last pixel column inside its frame
    // and, below a scroll bar, a rule closes the footer there.
    const auto reachesTheEdge = [&](bool closed) {
        const QImage image = footer->grab().toImage();
        const int edge = footer
                             ->mapFromGlobal(grid->mapToGlobal(
                                 QPoint(grid->width() - 1 - grid->frameWidth(), 0)))
                             .x();
        return QColor(image.pixel(edge, 0)) == documents::kGridFrameColour &&
               (!closed ||
                QColor(image.pixel(edge, image.height() / 2)) == documents::kGridFrameColour);
    };
    QVERIFY(doctest::addLines(w->session(), {{QStringLiteral("P01"), 1}}).ok());
    settle();
    QVERIFY(!grid->verticalScrollBar()->isVisible());
    QVERIFY(reachesTheEdge(false));

    // Twenty lines of one product: with scan counting on they would add up on one line.
    w->session().lines()->setScanAddsToLine(false);
    QVector<doctest::LineInput> many;
    for (int i = 0; i < 20; ++i)
        many << doctest::LineInput{QStringLiteral("P01"), 1};
    QVERIFY(doctest::addLines(w->session(), many).ok());
    settle();
    QVERIFY(grid->verticalScrollBar()->isVisible());
    for (int c = 0; c < LineModel::ColumnCount; ++c)
        QCOMPARE(footer->cellRect(c).left(), footer
                                                 ->mapFromGlobal(grid->viewport()->mapToGlobal(
                                                     QPoint(grid->columnViewportPosition(c), 0)))
                                                 .x());
    QVERIFY(reachesTheEdge(true));
    QCOMPARE(footer->texts().value(LineModel::Sl), QStringLiteral("21"));
    w->cancelEdit();
    QVERIFY(script.unexpected().isEmpty());
}

void DocWindowTest::digitRules_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("rules"); // x:colour, colour p plain, r red, b blue

    QTest::newRow("narrow cell") << 0 << 20 << "10p 4r";
    QTest::newRow("rule on the left edge") << 4 << 20 << "10p 4r";
    QTest::newRow("price column 63")
        << 100 << 162 << "152p 146r 140p 134p 128b 122p 116p 110b 104p";
    QTest::newRow("quantity column 96")
        << 0 << 95 << "85p 79r 73p 67p 61b 55p 49p 43b 37p 31p 25b 19p 13p 7b 1p";
}

void DocWindowTest::digitRules() {
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QString, rules);
    QStringList got;
    for (const documents::DigitRule& rule :
         documents::digitGridRules(left, right, QColor(Qt::gray))) {
        const QChar colour = rule.colour == documents::kPointColour       ? QLatin1Char('r')
                             : rule.colour == documents::kThousandsColour ? QLatin1Char('b')
                                                                          : QLatin1Char('p');
        got << QString::number(rule.x) + colour;
    }
    QCOMPARE(got.join(QLatin1Char(' ')), rules);
    // The hundredths digit sits right of rule 1, each further digit one slot left.
    QCOMPARE(documents::digitSlotCentre(right, 0), right - 7);
    QCOMPARE(documents::digitSlotCentre(right, 2), right - 19);
}

// The grid shows digits only; the footers show the totals in shortest form.
void DocWindowTest::digitDisplay_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("footer");
    QTest::newRow("0.5") << 0.5 << "50"
                         << "0.5";
    QTest::newRow("1234.5") << 1234.5 << "123450"
                            << "1234.5";
    QTest::newRow("12.34") << 12.34 << "1234"
                           << "12.34";
}

void DocWindowTest::digitDisplay() {
    QFETCH(double, quantity);
    QFETCH(QString, cell);
    QFETCH(QString, footer);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    w->addLine();
    LineModel* lines = w->session().lines();
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Spid, QStringLiteral("P05")));
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, quantity));
    settle();
    QCOMPARE(lines->index(0, LineModel::Sl).data().toString(), cell);
    QCOMPARE(w->footerStrip->texts().value(LineModel::Sl), footer);
    // An empty price shows "00".
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Jg, 0.0));
    QCOMPARE(lines->index(0, LineModel::Jg).data().toString(), QStringLiteral("00"));
    QCOMPARE(lines->index(0, LineModel::Je).data().toString(), QStringLiteral("00"));
    QCOMPARE(w->footerStrip->texts().value(LineModel::Spid), QStringLiteral("合  计："));
    QCOMPARE(w->footerStrip->texts().value(LineModel::Je), QStringLiteral("0"));
    QVERIFY(script.unexpected().isEmpty());
    w->cancelEdit();
}

// CheckHeader: the first missing field is prompted and gets the focus; nothing changes state.
void DocWindowTest::headerChecks_data() {
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<bool>("salesman");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("focus");

    QTest::newRow("no supplier") << ""
                                 << "W1" << true << "注意：缺少供应商!"
                                 << "请问供应商是谁？!"
                                 << "DBEdit2";
    QTest::newRow("no warehouse") << "S1"
                                  << "" << true << "注意：缺少仓库!"
                                  << "存放在哪个仓库里？"
                                  << "DBEdit3";
    QTest::newRow("no salesman") << "S1"
                                 << "W1" << false << "注意：缺少业务员!"
                                 << "没有业务员吗？"
                                 << "DBEdit5";
    QTest::newRow("nothing") << ""
                             << "" << false << "注意：缺少供应商!"
                             << "请问供应商是谁？!"
                             << "DBEdit2";
}

void DocWindowTest::headerChecks() {
    QFETCH(QString, supplier);
    QFETCH(QString, warehouse);
    QFETCH(bool, salesman);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(QString, focus);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    w->newDocument();
    if (!supplier.isEmpty()) {
        script.handleOnce(QStringLiteral("Tgyslf"), choose(supplier));
        w->pickPartner();
    }
    if (!warehouse.isEmpty()) {
        script.handleOnce(QStringLiteral("Tfrmckl"), choose(warehouse));
        w->pickWarehouse();
    }
    if (salesman) {
        script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
        w->pickSalesman();
    }
    // 增行 and 保存 both stop at the header.
    const QString differs = doctest::headerRefusal(*w, script, detail, main, focus);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    w->cancelEdit();
}

// Enter walks code, quantity, price, then the next line's code; at the end a line is added,
// and an untouched added line disappears when the focus leaves the grid.
// Tab and Shift+Tab typed in the cell editors skip the looked-up columns (name, unit,
// amount), so what is typed after a Tab lands in the next input cell.
void DocWindowTest::tabWalksTheInputCells() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    documents::DocumentGrid* grid = w->linesGrid;
    grid->setFocus();
    settle();
    const auto typeThen = [&](const QString& text, Qt::Key key,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* editor = grid->openEditor();
        QVERIFY2(editor, "no editor open");
        QWidget* target = editor;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
            target = spin->findChild<QLineEdit*>();
        if (auto* line = qobject_cast<QLineEdit*>(target))
            line->selectAll();
        QTest::keyClicks(target, text);
        QTest::keyClick(target, key, modifiers);
        settle();
    };
    typeThen(QStringLiteral("P02"), Qt::Key_Tab);
    QCOMPARE(grid->currentIndex().column(), int(LineModel::Sl));
    typeThen(QStringLiteral("3"), Qt::Key_Tab);
    QCOMPARE(grid->currentIndex().column(), int(LineModel::Jg));
    typeThen(QStringLiteral("2.5"), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(grid->currentIndex().column(), int(LineModel::Sl));
    const documents::DocumentLine& line = w->session().document().lines.at(0);
    QCOMPARE(line.spid, QStringLiteral("P02"));
    QCOMPARE(line.sl, 3.0);
    QCOMPARE(line.jg, 2.5);
    QCOMPARE(line.je, 7.5);
    // Tab past the last input cell of the last line stays there (Enter adds lines).
    typeThen(QStringLiteral("4"), Qt::Key_Tab);
    typeThen(QStringLiteral("2"), Qt::Key_Tab);
    QCOMPARE(grid->currentIndex(), w->session().lines()->index(0, LineModel::Jg));
    QCOMPARE(w->session().lines()->rowCount(), 1);
    QCOMPARE(w->session().document().lines.at(0).je, 8.0);
    w->cancelEdit();
}

void DocWindowTest::refusedQuantityKeepsTheCursor_data() {
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Tab") << "tab";
    QTest::newRow("the focus goes to the header") << "focus";
}

// A quantity the stock refuses keeps the cursor in the quantity cell: the editor stays open
// there with the kept quantity selected, so the next figure typed replaces the quantity and
// never lands in the price.
void DocWindowTest::refusedQuantityKeepsTheCursor() {
    QFETCH(QString, leaveBy);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    documents::DocumentGrid* grid = w->linesGrid;
    LineModel* lines = w->session().lines();
    grid->setFocus();
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("P02")));
    QVERIFY(typeIntoCell(grid, QStringLiteral("3")));
    QVERIFY(typeIntoCell(grid, QStringLiteral("20")));
    grid->setCurrentIndex(lines->index(0, LineModel::Sl));
    settle();

    // A return of 5 with 3 in stock.
    auto* spin = qobject_cast<QAbstractSpinBox*>(grid->openEditor());
    QVERIFY(spin);
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("-5"));
    if (leaveBy == QLatin1String("enter"))
        QTest::keyClick(edit, Qt::Key_Return);
    else if (leaveBy == QLatin1String("tab"))
        QTest::keyClick(edit, Qt::Key_Tab);
    else
        w->memoEdit->setFocus(Qt::MouseFocusReason);
    settle();
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("库存数量不够!")});
    QCOMPARE(w->session().document().lines.at(0).sl, 3.0);
    QCOMPARE(grid->currentIndex(), lines->index(0, LineModel::Sl));
    QVERIFY(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
    spin = qobject_cast<QAbstractSpinBox*>(grid->openEditor());
    QVERIFY2(spin, "no editor open on the quantity");
    edit = spin->findChild<QLineEdit*>();
    QCOMPARE(edit->text(), QStringLiteral("3.00"));
    QCOMPARE(edit->selectedText(), edit->text());

    // What the typist keys next goes into the quantity.
    QTest::keyClicks(edit, QStringLiteral("2"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    QCOMPARE(w->session().document().lines.at(0).sl, 2.0);
    QCOMPARE(w->session().document().lines.at(0).jg, 20.0);
    QCOMPARE(w->session().document().lines.at(0).je, 40.0);
    QCOMPARE(grid->currentIndex(), lines->index(0, LineModel::Jg));
    QCOMPARE(script.prompts().size(), 1);
    w->cancelEdit();
    QVERIFY(script.unexpected().isEmpty());
}

void DocWindowTest::enterMovesToTheNextCell() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    w->addLine();
    QCOMPARE(w->session().state(), SessionState::New); // 增行 leaves the header editable
    QVERIFY(!w->memoEdit->isReadOnly());

    documents::DocumentGrid* grid = w->linesGrid;
    grid->setFocus();
    settle();
    QCOMPARE(w->session().state(), SessionState::Line);
    QVERIFY(w->memoEdit->isReadOnly());
    QCOMPARE(grid->currentIndex().column(), int(LineModel::Spid));
    QVERIFY(typeIntoCell(grid, QStringLiteral("P02")));
    QCOMPARE(grid->currentIndex().column(), int(LineModel::Sl));
    QCOMPARE(w->session().document().lines.at(0).spm, QStringLiteral("墨水"));
    QCOMPARE(w->session().document().lines.at(0).jg, 20.0);
    QVERIFY(typeIntoCell(grid, QStringLiteral("3")));
    QCOMPARE(grid->currentIndex().column(), int(LineModel::Jg));
    QCOMPARE(w->session().document().lines.at(0).je, 60.0);
    QVERIFY(typeIntoCell(grid, QStringLiteral("2.5")));
    QCOMPARE(w->session().document().lines.at(0).je, 7.5);
    QCOMPARE(w->footerStrip->texts().value(LineModel::Je), QStringLiteral("7.5"));
    snapshot(w.get(), QStringLiteral("entering"));
    // Past the last cell: a new line, at its code.
    QCOMPARE(w->session().lines()->rowCount(), 2);
    QCOMPARE(grid->currentIndex(), w->session().lines()->index(1, LineModel::Spid));

    // An unknown code is cleared when the column is left.
    QVERIFY(typeIntoCell(grid, QStringLiteral("NOPE")));
    QCOMPARE(w->session().document().lines.at(1).spid, QString());

    // A return larger than the stock is refused with the error box; the value stays.
    grid->setCurrentIndex(w->session().lines()->index(0, LineModel::Sl));
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("-5")));
    settle();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).dialog, QStringLiteral("errorBox"));
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("库存数量不够!"));
    QCOMPARE(w->session().document().lines.at(0).sl, 3.0);

    // Leaving the grid drops the untouched line that Enter added.
    w->memoEdit->setFocus();
    settle();
    QCOMPARE(w->session().lines()->rowCount(), 1);
    w->cancelEdit();
    QVERIFY(script.unexpected().isEmpty());
}

// Codes from a scanner in the product cell: a barcode puts its product on the line with one
// piece and the cursor goes on to the next line's code; the same product again counts on its
// line and the cursor stays; an unknown code is told in the status bar, without a box that
// would swallow the next scans, and the cursor stays. The strip shows the last purchase price
// from the supplier, and F8 takes it into the line.
void DocWindowTest::scanningAndLastPrice() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    store::exec(fx.db(),
                QStringLiteral("UPDATE ShangPin SET TXM='6901234567892' WHERE SpID='P01'"));
    testsupport::DocumentSpec bought;
    bought.number = QStringLiteral("cgrk100000");
    bought.date = QDate(2026, 1, 5);
    bought.ckid = QStringLiteral("W1");
    bought.gysid = QStringLiteral("S1");
    bought.ywyid = QStringLiteral("Y1");
    bought.lines = {{QStringLiteral("P01"), 4, 8.5}};
    testsupport::Builder(fx.db()).document(bought);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    LineModel* lines = w->session().lines();
    lines->setScanAddsToLine(true); // the workstation's setting, whatever this machine's says
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    documents::DocumentGrid* grid = w->linesGrid;
    grid->setFocus();
    settle();
    QCOMPARE(grid->currentIndex(), lines->index(0, LineModel::Spid));

    QVERIFY(typeIntoCell(grid, QStringLiteral("6901234567892")));
    QCOMPARE(w->session().document().lines.at(0).spid, QStringLiteral("P01"));
    QCOMPARE(w->session().document().lines.at(0).sl, 1.0);
    QCOMPARE(grid->currentIndex(), lines->index(1, LineModel::Spid));
    QVERIFY(typeIntoCell(grid, QStringLiteral("6901234567892")));
    QCOMPARE(w->session().document().lines.at(0).sl, 2.0);
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(grid->currentIndex(), lines->index(1, LineModel::Spid));
    QVERIFY(grid->openEditor());

    // Three scans of an unknown code: told in the status bar, no box.
    for (int i = 0; i < 3; ++i)
        QVERIFY(typeIntoCell(grid, QStringLiteral("6900000000000")));
    QCOMPARE(w->statusBar->currentMessage(),
             QStringLiteral("没有编号或条码为“6900000000000”的商品!"));
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(grid->currentIndex(), lines->index(1, LineModel::Spid));
    QCOMPARE(w->session().document().lines.at(1).spid, QString());

    // The last price of P01 from S1, then F8 on its line.
    grid->setCurrentIndex(lines->index(0, LineModel::Jg));
    settle();
    QCOMPARE(w->lastPriceLabel->text(), QStringLiteral("上次进价："));
    QCOMPARE(w->lastPriceValue->text(), QStringLiteral("8.50 (2026-01-05)"));
    snapshot(w.get(), QStringLiteral("last-price"));
    QVERIFY(w->findChild<QAction*>(QStringLiteral("LastPriceAction")));
    QVERIFY(grid->openEditor());
    QTest::keyClick(grid->openEditor(), Qt::Key_F8);
    settle();
    QCOMPARE(w->session().document().lines.at(0).jg, 8.5);
    QCOMPARE(w->session().document().lines.at(0).je, 17.0);
    // The editor shows the price taken, and Enter keeps it.
    QVERIFY(typeIntoCell(grid, QString()));
    QCOMPARE(w->session().document().lines.at(0).jg, 8.5);
    QVERIFY(script.unexpected().isEmpty());
    w->cancelEdit();
}

// While the purchase window is open, what other windows commit reaches it: a product saved
// in the product window is found by the next line lookup, and a document saved elsewhere
// shows in the information strip.
void DocWindowTest::committedChangesReachTheOpenWindow() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::Builder(fx.db()).category(QStringLiteral("Splei"), QStringLiteral("01"),
                                           QStringLiteral("文具"), 1);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    w->addLine();
    QCOMPARE(w->unsettledValue->text(), QStringLiteral("0.00"));
    documents::DocumentGrid* grid = w->linesGrid;
    LineModel* lines = w->session().lines();
    grid->setFocus();
    settle();
    // Not a product yet: the code is cleared.
    QVERIFY(typeIntoCell(grid, QStringLiteral("P09")));
    QCOMPARE(w->session().document().lines.at(0).spid, QString());

    master::TFrmspdaB products(fx.ctx(), nullptr);
    products.setAttribute(Qt::WA_DontShowOnScreen, true);
    products.show();
    QVERIFY(products.selectCategory(QStringLiteral("01")));
    script.handleOnce(QStringLiteral("Tfrmspda_ed"), [](QDialog* d) {
        auto* sheet = static_cast<master::EditSheet*>(d);
        const QStringList typed{QStringLiteral("SpID"), QStringLiteral("P09"),
                                QStringLiteral("SPM"),  QStringLiteral("橡皮"),
                                QStringLiteral("JLDW"), QStringLiteral("块"),
                                QStringLiteral("JG"),   QStringLiteral("1.5")};
        for (int i = 0; i < typed.size(); i += 2) {
            sheet->activateRow(typed.at(i));
            sheet->rowEdit(typed.at(i))->selectAll();
            typeChinese(sheet->rowEdit(typed.at(i)), typed.at(i + 1));
        }
        sheet->saveButton->click();
        sheet->exitButton->click();
        return d->result();
    });
    products.addRecord();
    products.closeBrowser();
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char('|'))));

    // The same line typed again: the new product with its name, unit and price.
    grid->setCurrentIndex(lines->index(0, LineModel::Spid));
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("P09")));
    QCOMPARE(w->session().document().lines.at(0).spid, QStringLiteral("P09"));
    QCOMPARE(lines->index(0, LineModel::Spm).data().toString(), QStringLiteral("橡皮"));
    QCOMPARE(w->session().document().lines.at(0).jg, 1.5);

    // Another window of this workstation saves a document for the supplier:
    // the strip shows the new unsettled amount without any action here.
    documents::DocumentSession other(w->kind(), fx.ctx());
    other.open();
    QVERIFY(doctest::saveNew(other, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 2}})
                .ok());
    QCOMPARE(w->unsettledValue->text(), QStringLiteral("20.00"));
    w->memoEdit->setFocus();
    settle();
    w->cancelEdit();
    QVERIFY(script.unexpected().isEmpty());
}

// Whatever ends an edit (保存, 取消, 作废, moving to another document, 预定), no editor stays
// over the grid: the grid shows the stored lines, and a later 修改 types into the cell the
// user chose.
void DocWindowTest::noEditorOutlivesTheEdit_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("save") << QStringLiteral("save");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("void") << QStringLiteral("void");
    QTest::newRow("navigate") << QStringLiteral("navigate");
    QTest::newRow("import") << QStringLiteral("import");
}

void DocWindowTest::noEditorOutlivesTheEdit() {
    QFETCH(QString, action);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    fx.order(QStringLiteral("cgyd100001"), QStringLiteral("S2"), QStringLiteral("W1"),
             {{QStringLiteral("P03"), 4, 2}});
    {
        documents::DocumentSession s(documents::kind(documents::KindId::PurchaseInbound), fx.ctx());
        s.open();
        QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                                 {{QStringLiteral("P02"), 6}})
                    .ok());
    }
    testsupport::DialogScript script;
    script.handle(QStringLiteral("TserchF"), [](QDialog* d) {
        qobject_cast<master::TserchF*>(d)->okButton->click();
        return d->result();
    });
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    documents::DocumentGrid* grid = w->linesGrid;
    LineModel* lines = w->session().lines();

    // A document typed key by key, left with the editor open on its quantity.
    w->newDocument();
    if (action == QLatin1String("import")) {
        w->importOrderButton->click();
        QCOMPARE(lines->rowCount(), 1);
        grid->setFocus();
        settle();
        grid->setCurrentIndex(lines->index(0, LineModel::Sl));
        settle();
        QVERIFY(grid->openEditor());
        w->saveButton->click();
    } else {
        enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
        grid->setFocus();
        settle();
        QVERIFY(typeIntoCell(grid, QStringLiteral("P01")));
        QVERIFY(typeIntoCell(grid, QStringLiteral("5")));
        // Enter past the price: the next line's code, where a clerk presses 保存.
        QVERIFY(typeIntoCell(grid, QStringLiteral("10")));
        QCOMPARE(grid->currentIndex(), lines->index(1, LineModel::Spid));
        QVERIFY(grid->openEditor());
        if (action == QLatin1String("save")) {
            w->saveButton->click();
        } else if (action == QLatin1String("cancel")) {
            w->cancelButton->click();
        } else {
            w->saveButton->click();
            settle();
            if (action == QLatin1String("void")) {
                script.answer(TjsF::OK);
                w->voidButton->click();
                QCOMPARE(script.mainLines(),
                         QStringList{QStringLiteral("真的要作废该单据吗？ 请确认!")});
                script.clear();
            } else {
                w->previousButton->click();
            }
        }
    }
    settle();
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(w->session().state(), SessionState::Browse);
    QVERIFY(!grid->openEditor());
    QCOMPARE(shownEditors(grid).size(), 0);

    // Every document shows its own stored lines.
    w->showFirst();
    settle();
    QCOMPARE(shownEditors(grid).size(), 0);
    QCOMPARE(lines->index(0, LineModel::Spid).data().toString(), QStringLiteral("P02"));
    w->showLast();
    settle();
    QCOMPARE(shownEditors(grid).size(), 0);

    // 修改 the first document: a click on its quantity and typing change that quantity.
    w->showFirst();
    settle();
    w->modifyButton->click();
    QCOMPARE(w->session().state(), SessionState::Modify);
    grid->setFocus();
    settle();
    grid->setCurrentIndex(lines->index(0, LineModel::Sl));
    settle();
    QCOMPARE(shownEditors(grid).size(), 1);
    QVERIFY(typeIntoCell(grid, QStringLiteral("8")));
    QCOMPARE(w->session().document().lines.at(0).sl, 8.0);
    QCOMPARE(w->session().document().lines.at(0).spid, QStringLiteral("P02"));
    w->saveButton->click();
    settle();
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P02")), 8.0);
    QCOMPARE(shownEditors(grid).size(), 0);

    // A new document typed after it gets its product.
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W2"));
    grid->setFocus();
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("P04")));
    QVERIFY(typeIntoCell(grid, QStringLiteral("2")));
    w->saveButton->click();
    settle();
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(fx.stock(QStringLiteral("W2"), QStringLiteral("P04")), 2.0);
    QCOMPARE(lines->index(0, LineModel::Spid).data().toString(), QStringLiteral("P04"));
    QCOMPARE(shownEditors(grid).size(), 0);
    QVERIFY(script.unexpected().isEmpty());
}

// A database error inside a line lookup is shown in the error box; the line stays as it was
// and the window goes on working.
void DocWindowTest::failedLookupIsShownAndChangesNothing() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    documents::DocumentGrid* grid = w->linesGrid;
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    grid->setFocus();
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("P01")));
    QVERIFY(typeIntoCell(grid, QStringLiteral("2")));

    auto other = fx.workstation();
    store::exec(other->db(), QStringLiteral("ALTER TABLE ShangPin RENAME TO ShangPinGone"));
    grid->setCurrentIndex(w->session().lines()->index(0, LineModel::Spid));
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("P02")));
    settle();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).dialog, QStringLiteral("errorBox"));
    QVERIFY2(script.prompts().at(0).main.startsWith(QStringLiteral("数据库操作失败：")),
             qPrintable(script.prompts().at(0).main));
    const documents::DocumentLine& line = w->session().document().lines.at(0);
    QCOMPARE(line.spid, QStringLiteral("P01"));
    QCOMPARE(line.spm.isEmpty(), false);
    QCOMPARE(line.sl, 2.0);
    QCOMPARE(line.je, 20.0);

    store::exec(other->db(), QStringLiteral("ALTER TABLE ShangPinGone RENAME TO ShangPin"));
    w->saveButton->click();
    settle();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), 2.0);
    QVERIFY(script.unexpected().isEmpty());
}

// 预定 of an order whose quantity the stock refuses: one error box, the lines before it kept.
void DocWindowTest::refusedOrderLineIsToldOnce() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    fx.order(QStringLiteral("cgyd100001"), QStringLiteral("S2"), QStringLiteral("W1"),
             {{QStringLiteral("P02"), 4, 19.5}, {QStringLiteral("P03"), -5, 2}});
    testsupport::DialogScript script;
    script.handle(QStringLiteral("TserchF"), [](QDialog* d) {
        qobject_cast<master::TserchF*>(d)->okButton->click();
        return d->result();
    });
    auto w = openWindow(fx);
    w->newDocument();
    w->importOrderButton->click();
    settle();
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("库存数量不够!")});
    QCOMPARE(w->session().lines()->rowCount(), 1);
    w->cancelEdit();
    QVERIFY(script.unexpected().isEmpty());
}

// A purchase of last year carried by the year-end rollover opens in the new year's window
// with its totals, no lines and the mark 上年结转; 修改 and 作废 are off, 结算 settles it.
void DocWindowTest::carriedDocumentOnlySettles() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    if (fx.set().engine() != testsupport::Engine::SQLite)
        QSKIP("the rollover of a server account set is tested in tst_rollover");
    fx.moveToPeriod(12);
    fx.pay(QStringLiteral("S1"), 100);
    testsupport::DialogScript script;
    {
        auto old = openWindow(fx);
        old->newDocument();
        enterHeader(*old, script, QStringLiteral("S1"), QStringLiteral("W1"));
        QVERIFY(doctest::addLines(old->session(), {{QStringLiteral("P01"), 3}}).ok());
        old->saveDocument();
        QCOMPARE(old->session().state(), SessionState::Browse);
        QVERIFY(!old->carriedMark->isVisible());
        QCOMPARE(enabledButtons(*old, QStringLiteral("新增 修改 作废")),
                 QStringLiteral("新增 修改 作废"));
    }
    const QString target = fx.set().folder() + QStringLiteral("/next.Kvz");
    QVERIFY(period::rollOverYear(fx.ctx(), target, false).ok());

    testsupport::TempAccountSet next(target);
    QVERIFY2(next.isValid(), qPrintable(next.errorString()));
    store::LoginContext& ctx = next.ctx();
    testsupport::logInAsSystem(ctx, QDate(2027, 1, 15), 1);
    auto w = std::make_unique<TFrmcgrk>(ctx, nullptr, nullptr);
    w->show();
    settle();
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100000"));
    QCOMPARE(w->session().lines()->rowCount(), 0);
    QCOMPARE(w->footerStrip->texts().value(LineModel::Je), QStringLiteral("30"));
    QVERIFY(w->carriedMark->isVisible());
    QCOMPARE(w->carriedMark->text(), QStringLiteral("上年结转"));
    // 打印 预览 | 新增 修改 作废 刷新 ... 结算 定位.
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 新增 刷新 结算 定位"));
    w->modifyDocument();
    w->voidDocument();
    QCOMPARE(script.prompts().size(), 0);
    QCOMPARE(w->session().state(), SessionState::Browse);

    script.answer(TjsF::OK);
    w->settleDocument();
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("结算金额为  30元 请确认!")});
    QCOMPARE(w->session().document().header.zt, 1);
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("70.00"));
    QVERIFY(w->carriedMark->isVisible());
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 新增 刷新 定位"));
    QVERIFY(script.unexpected().isEmpty());
    w->close();
}

// The main road: new, header, lines, save; modify 5 -> 3 and save; void; settle.
void DocWindowTest::newLinesSaveModifyVoidSettle() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QVERIFY(lockBusy(fx.db(), QStringLiteral("cgrk")));
    QCOMPARE(w->objectName(), QStringLiteral("TFrmcgrk"));
    QCOMPARE(w->windowTitle(), QStringLiteral("采购入库"));
    // An empty kind: only 新增, 刷新 and 定位.
    QCOMPARE(enabledButtons(*w), QStringLiteral("新增 刷新 定位"));
    QVERIFY(!w->warehousePickerButton->isVisible());

    // 新增: the first number, the login date, status edit focused.
    w->newDocument();
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100000"));
    QCOMPARE(w->yearLabel->text() + w->monthLabel->text() + w->dayLabel->text(),
             QStringLiteral("20260115"));
    QCOMPARE(w->focusWidget(), w->statusEdit);
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 保存 取消 增行 删行 预定"));

    // Saving without lines is refused.
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    QCOMPARE(w->partnerEdit->text(), QStringLiteral("文具一厂"));
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("一号库"));
    QCOMPARE(w->salesmanEdit->text(), QStringLiteral("张三"));
    typeChinese(w->memoEdit, QStringLiteral("首批"));
    w->saveDocument();
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("您的单据忘记输入商品了!")});
    QCOMPARE(w->session().state(), SessionState::New);

    // Lines through the product picker and the model.
    script.clear();
    w->addLine();
    w->linesGrid->setCurrentIndex(w->session().lines()->index(0, LineModel::Spid));
    script.handleOnce(QStringLiteral("TsplF"), choose(QStringLiteral("P01")));
    w->pickProduct();
    QCOMPARE(w->session().document().lines.at(0).spid, QStringLiteral("P01"));
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 5.0));
    w->addLine(); // a blank line, dropped silently at save
    settle();
    QCOMPARE(w->footerStrip->texts().value(LineModel::Sl), QStringLiteral("5"));
    QCOMPARE(w->footerStrip->texts().value(LineModel::Je), QStringLiteral("50"));

    w->saveDocument();
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(w->session().lines()->rowCount(), 1);
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), 5.0);
    QCOMPARE(fx.unsettled(QStringLiteral("S1")), 50.0);
    QCOMPARE(w->memoEdit->text(), QStringLiteral("首批"));
    QCOMPARE(w->makerEdit->text(), QStringLiteral("system"));
    QCOMPARE(w->unsettledValue->text(), QStringLiteral("50.00"));
    snapshot(w.get(), QStringLiteral("saved"));
    QCOMPARE(w->focusWidget(), w->statusEdit);
    // Browse on the only document: no navigation, 修改 作废 结算 on.
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 新增 修改 作废 刷新 结算 定位"));

    // 修改 5 -> 3 and save: stock and balance follow.
    w->modifyDocument();
    QCOMPARE(w->session().state(), SessionState::Modify);
    QVERIFY(w->memoEdit->isReadOnly());
    // Inert: the header is read-only while modifying (the handler stays queued unused).
    script.handleOnce(QStringLiteral("Tgyslf"), choose(QStringLiteral("S1")));
    w->pickPartner();
    QCOMPARE(script.shown().count(QStringLiteral("Tgyslf")), 0);
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 3.0));
    w->saveDocument();
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), 3.0);
    QCOMPARE(fx.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rksl")),
             3.0);
    QCOMPARE(fx.unsettled(QStringLiteral("S1")), 30.0);

    // A second document to void: 作废 asks; 取消 keeps it.
    w->newDocument();
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100001"));
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W1"));
    w->addLine();
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Spid, QStringLiteral("P04")));
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 1.0));
    w->saveDocument();
    QVERIFY2(script.prompts().isEmpty(), qPrintable(script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(fx.unsettled(QStringLiteral("S1")), 130.0);
    script.clear();
    script.answer(TjsF::Cancel);
    w->voidDocument();
    QCOMPARE(script.prompts().at(0).title, QStringLiteral("警告！"));
    QCOMPARE(script.prompts().at(0).detail, QStringLiteral("注意：作废后该单据再不能修改!"));
    QCOMPARE(fx.status(QStringLiteral("cgrk100001")), 0);
    script.answer(TjsF::OK);
    w->voidDocument();
    QCOMPARE(fx.status(QStringLiteral("cgrk100001")), 4);
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P04")), 0.0);
    QCOMPARE(fx.unsettled(QStringLiteral("S1")), 30.0);
    // Void: no 修改, 作废, 结算; navigation back on.
    QCOMPARE(enabledButtons(*w), QStringLiteral("首条 前条 打印 预览 新增 刷新 定位"));

    // 结算 of the first document (30.00): refused at 29.99 prepaid, done at 30.00.
    w->showFirst();
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100000"));
    fx.pay(QStringLiteral("S1"), 29.99);
    w->refreshDocument(); // 刷新 reads the new prepaid amount
    script.clear();
    w->settleDocument();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).title, QStringLiteral("Orvanta提示 ！"));
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("余额少于0!"));
    QCOMPARE(fx.status(QStringLiteral("cgrk100000")), 0);
    fx.pay(QStringLiteral("S1"), 0.01);
    script.clear();
    script.answer(TjsF::OK);
    w->settleDocument();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).title, QStringLiteral("结算确认！"));
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("结算金额为  30元 请确认!"));
    QCOMPARE(fx.status(QStringLiteral("cgrk100000")), 1);
    QCOMPARE(fx.unsettled(QStringLiteral("S1")), 0.0);
    QVERIFY(qAbs(fx.prepaid(QStringLiteral("S1"))) < 1e-9);
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("0.00"));
    QCOMPARE(enabledButtons(*w), QStringLiteral("后条 末条 打印 预览 新增 刷新 定位"));
    QVERIFY(script.unexpected().isEmpty());

    // 返回 closes and frees the kind.
    w->closeButton->click();
    QVERIFY(!lockBusy(fx.db(), QStringLiteral("cgrk")));
}

// 定位 finds a number of this kind only; navigation follows the numbers.
void DocWindowTest::locateAndNavigate() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    {
        documents::DocumentSession s(documents::kind(documents::KindId::PurchaseInbound), fx.ctx());
        s.open();
        for (int i = 0; i < 3; ++i)
            QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                                     {{QStringLiteral("P01"), 1.0 + i}})
                        .ok());
    }
    testsupport::DocumentSpec other;
    other.number = QStringLiteral("qtrk100000");
    other.lx = 2;
    testsupport::Builder(fx.db()).document(other);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100002")); // opens at the last
    QCOMPARE(enabledButtons(*w, QStringLiteral("首条 前条 后条 末条")),
             QStringLiteral("首条 前条"));
    w->showPrevious();
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100001"));
    QCOMPARE(enabledButtons(*w, QStringLiteral("首条 前条 后条 末条")),
             QStringLiteral("首条 前条 后条 末条"));

    const auto locate = [&](const QString& number) {
        script.handleOnce(QStringLiteral("locateInput"), [number](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            if (!input || input->windowTitle() != QStringLiteral("请输入单据号！"))
                return int(QDialog::Rejected);
            input->setTextValue(number);
            return int(QDialog::Accepted);
        });
        w->locateDocument();
    };
    locate(QStringLiteral("cgrk100000"));
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100000"));
    QCOMPARE(enabledButtons(*w, QStringLiteral("首条 前条 后条 末条")),
             QStringLiteral("后条 末条"));
    locate(QStringLiteral("qtrk100000")); // another kind's number: nothing found
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100000"));
    locate(QStringLiteral("cgrk100000' OR '1'='1"));
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100000"));
    locate(QString()); // empty: nothing
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100000"));
    QVERIFY(script.prompts().isEmpty());
    w->showLast();
    QCOMPARE(w->numberEdit->text(), QStringLiteral("cgrk100002"));
    QCOMPARE(w->session().lines()->index(0, LineModel::Sl).data().toString(),
             QStringLiteral("300"));
    QVERIFY(script.unexpected().isEmpty());
}

// 预定 through the order chooser: the order's header and lines come in; the order is taken
// over (ZT 3) when the document is saved and stays open when it is cancelled.
// 预定's chooser lists the open orders newest first (by date, then number) and shows the
// partner, warehouse and salesman by name, not by code.
void DocWindowTest::orderChooserShowsNamesNewestFirst() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    fx.order(QStringLiteral("cgyd100007"), QStringLiteral("S1"), QStringLiteral("W1"),
             {{QStringLiteral("P01"), 1, 10}});
    fx.order(QStringLiteral("cgyd100001"), QStringLiteral("S2"), QStringLiteral("W3"),
             {{QStringLiteral("P02"), 4, 19.5}});
    fx.order(QStringLiteral("cgyd100002"), QStringLiteral("S1"), QStringLiteral("W2"),
             {{QStringLiteral("P02"), 1, 20}});
    store::exec(fx.db(), QStringLiteral("UPDATE YuRuKuH SET RQ=? WHERE RKDID=?"),
                {QStringLiteral("2026-01-02"), QStringLiteral("cgyd100007")});
    store::exec(
        fx.db(), QStringLiteral("UPDATE YuRuKuH SET RQ=? WHERE RKDID IN (?, ?)"),
        {QStringLiteral("2026-01-14"), QStringLiteral("cgyd100001"), QStringLiteral("cgyd100002")});
    testsupport::DialogScript script;
    QStringList headers;
    QStringList rows;
    script.handle(QStringLiteral("TserchF"), [&](QDialog* d) {
        auto* chooser = qobject_cast<master::TserchF*>(d);
        if (!chooser)
            return int(QDialog::Rejected);
        const QAbstractItemModel* m = chooser->orderView->model();
        for (int c = 0; c < m->columnCount(); ++c)
            headers << m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        chooser->cancelButton->click();
        return d->result();
    });
    auto w = openWindow(fx);
    w->newDocument();
    w->importOrderButton->click();
    QCOMPARE(headers.mid(0, 5), (QStringList{QStringLiteral("单据号"), QStringLiteral("日期"),
                                             QStringLiteral("单位名称"), QStringLiteral("仓库"),
                                             QStringLiteral("业务员")}));
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows.at(0).startsWith(QStringLiteral("cgyd100002|2026-01-14|文具一厂|二号库|张三|")),
             qPrintable(rows.at(0)));
    QVERIFY2(rows.at(1).startsWith(QStringLiteral("cgyd100001|2026-01-14|文具二厂|三号库|张三|")),
             qPrintable(rows.at(1)));
    QVERIFY2(rows.at(2).startsWith(QStringLiteral("cgyd100007|2026-01-02|")),
             qPrintable(rows.at(2)));
    QVERIFY(!rows.join(QLatin1Char('|')).contains(QStringLiteral("|S2|")));
    QCOMPARE(w->session().lines()->rowCount(), 0);
    w->cancelEdit();
    QVERIFY(script.unexpected().isEmpty());
}

void DocWindowTest::importAnOrder_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("orderStatus");
    QTest::newRow("import then save") << true << 3;
    QTest::newRow("import then cancel") << false << 0;
}

void DocWindowTest::importAnOrder() {
    QFETCH(bool, save);
    QFETCH(int, orderStatus);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    fx.order(QStringLiteral("cgyd100001"), QStringLiteral("S2"), QStringLiteral("W3"),
             {{QStringLiteral("P02"), 4, 19.5}, {QStringLiteral("P03"), 10, 2}});
    testsupport::DialogScript script;
    QString listed;
    script.handle(QStringLiteral("TserchF"), [&](QDialog* d) {
        auto* chooser = qobject_cast<master::TserchF*>(d);
        if (!chooser)
            return int(QDialog::Rejected);
        listed = chooser->ChosenCode();
        chooser->okButton->click();
        return d->result();
    });
    auto w = openWindow(fx);
    QVERIFY(!w->importOrderButton->isEnabled()); // not while browsing
    w->newDocument();
    QVERIFY(w->importOrderButton->isEnabled());
    w->importOrderButton->click();
    QCOMPARE(listed, QStringLiteral("cgyd100001"));
    QCOMPARE(w->partnerEdit->text(), QStringLiteral("文具二厂"));
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("三号库"));
    QCOMPARE(w->session().lines()->rowCount(), 2);
    QCOMPARE(w->session().lines()->index(0, LineModel::Je).data().toString(),
             QStringLiteral("7800"));
    QCOMPARE(w->footerStrip->texts().value(LineModel::Je), QStringLiteral("98"));
    if (save)
        w->saveButton->click();
    else
        w->cancelButton->click();
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(store::scalar(fx.db(), QStringLiteral("SELECT zt FROM YuRuKuH WHERE rkdid=?"),
                           {QStringLiteral("cgyd100001")})
                 .toInt(),
             orderStatus);
    QCOMPARE(fx.stock(QStringLiteral("W3"), QStringLiteral("P02")), save ? 4.0 : 0.0);
    QVERIFY(script.prompts().isEmpty());
    QVERIFY(script.unexpected().isEmpty());
}

// Closing in the middle of 修改 cancels it: nothing of the document's effects is lost, and
// the module lock is released.
void DocWindowTest::closeInTheMiddleOfAnEdit() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S1"), QStringLiteral("W2"));
    w->addLine();
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Spid, QStringLiteral("P03")));
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 4.0));
    w->saveDocument();
    QCOMPARE(fx.stock(QStringLiteral("W2"), QStringLiteral("P03")), 4.0);

    w->modifyDocument();
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 9.0));
    QVERIFY(w->cancelButton->isEnabled());
    w->close();
    QVERIFY(!lockBusy(fx.db(), QStringLiteral("cgrk")));
    QCOMPARE(fx.stock(QStringLiteral("W2"), QStringLiteral("P03")), 4.0);
    QCOMPARE(fx.ledger(1, QStringLiteral("W2"), QStringLiteral("P03"), QStringLiteral("rksl")),
             4.0);
    QCOMPARE(fx.unsettled(QStringLiteral("S1")), 10.0);

    // The document is as stored when the kind is opened again.
    auto again = openWindow(fx);
    QCOMPARE(again->session().document().lines.at(0).sl, 4.0);
    QVERIFY(lockBusy(fx.db(), QStringLiteral("cgrk")));
    again.reset(); // destroyed without close: the lock still goes
    QVERIFY(!lockBusy(fx.db(), QStringLiteral("cgrk")));
}

// 预览 opens the print window on the document; 打印 prints it at once (to PDF here).
void DocWindowTest::printAndPreview() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::DialogScript script;
    auto w = openWindow(fx);
    w->newDocument();
    enterHeader(*w, script, QStringLiteral("S3"), QStringLiteral("W1"));
    typeChinese(w->memoEdit, QStringLiteral("打印测试"));
    w->addLine();
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Spid, QStringLiteral("P04")));
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 2.0));
    w->saveDocument();

    w->previewButton->click();
    auto* preview = qobject_cast<TFrm_Print_temp*>(w->lastPreview());
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 1);
    settle();
    snapshot(preview, QStringLiteral("preview"));
    QCOMPARE(preview->pagePosition(), QStringLiteral(" 第 1 页  总 1 页"));
    preview->close();
    settle();

    // Without a printer 打印 asks where the PDF goes, proposing the document's name.
    QString proposed;
    script.handle(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
        proposed = qobject_cast<QFileDialog*>(dialog)->selectedFiles().value(0);
        return int(QDialog::Accepted);
    });
    w->printButton->click();
    const QString file = QDir(m_pdfs.path()).filePath(QStringLiteral("采购入库单 cgrk100000.pdf"));
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        QCOMPARE(proposed, file);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            QVERIFY(p.waitForFinished(30000));
            QString text = QString::fromUtf8(p.readAllStandardOutput());
            text.remove(QRegularExpression(QStringLiteral("\\s")));
            for (const char* expected : {"采购入库单", "cgrk100000", "纸品公司", "一号库",
                                         "打印测试", "计算器", "200.00元", "￥200.00元", "张三"})
                QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        }
    }
    QVERIFY(script.unexpected().isEmpty());
}

// The desktop route 102 opens the window under the module lock; a second workstation is
// refused while it is open.
void DocWindowTest::desktopRouteOpensTheWindow() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    documents::registerWindows();
    testsupport::DialogScript script;
    shell::Navigator navigator(fx.ctx(), nullptr, nullptr);
    QCOMPARE(navigator.openRoute(QStringLiteral("purchaseInbound")), shell::OpenResult::Opened);
    QPointer<QWidget> window;
    for (QWidget* open : navigator.openWindows())
        if (open->objectName() == QLatin1String("TFrmcgrk"))
            window = open;
    QVERIFY(window);
    QVERIFY(qobject_cast<TFrmcgrk*>(window.data())->holdsLock());
    QVERIFY(lockBusy(fx.db(), QStringLiteral("cgrk")));

    auto other = fx.workstation();
    other->state.userName = QStringLiteral("王五");
    shell::Navigator second(*other, nullptr, nullptr);
    QCOMPARE(second.openRoute(QStringLiteral("purchaseInbound")), shell::OpenResult::Refused);
    QCOMPARE(script.prompts().last().detail, QStringLiteral("注意： system  正在使用当前模块!"));

    window->close();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window); // deleted on close
    QVERIFY(!lockBusy(fx.db(), QStringLiteral("cgrk")));
    shell::Routes::unregisterWindow(QStringLiteral("TFrmcgrk"));
}

QTEST_MAIN(DocWindowTest)
#include "tst_docwindow.moc"
