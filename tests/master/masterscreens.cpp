// Saves pictures of the master windows and pickers on a copy of the demo account set, for
// looking at them: master_screens <folder>. Not a test; run it under Xvfb.

#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "master/categorybrowser.h"
#include "master/categorydialogs.h"
#include "master/editsheet.h"
#include "master/importwindow.h"
#include "master/pickers.h"
#include "master/registration.h"
#include "master/warehousewindow.h"
#include "shell/datamodule.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "tests/support/fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

namespace {

// Opens the master browsers, their edit sheets, the pickers, the search window, a prompt and the
// import window on a temporary copy of the demo account set, and saves a PNG of each into the
// folder given as the first argument (the current folder when none is given), printing each file's
// path. Dialogs never wait for a user: one modal script callback pictures the browsers, edit
// sheets and tree pickers itself and hands any other dialog to `other`, which main reassigns
// before each step so the dialog that step opens is pictured and closed. g_folder is set once,
// before the first picture, and read by save.
QString g_folder;

// Pending events are processed first so the layout and painting queued by the calls just made take
// effect before the grab; the file is the name plus .png inside g_folder, and its path goes to
// standard output.
void save(QWidget* w, const QString& name) {
    QApplication::processEvents();
    const QString file = QDir(g_folder).filePath(name + QStringLiteral(".png"));
    w->grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    frame::applyTheme(app);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(g_folder);
    // The account set is a copy of the built demo books; when it cannot be made, the error goes to
    // standard error and the program ends with 1.
    testsupport::TempAccountSet set(testsupport::builtDemoPath());
    if (!set.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(set.errorString()));
        return 1;
    }
    store::LoginContext& ctx = set.ctx();
    Tdm* dm = nullptr;

    // Everything modal is answered here: each dialog is pictured, then closed.
    QString browserShot;
    // browserShot and browserCategory are written by the browser lambda before each route opens,
    // because the modal callback reads them when that browser's dialog arrives.
    QString browserCategory;
    // other is empty until the warehouse step; the callback forwards to it every dialog that none
    // of its own branches handles.
    std::function<int(QDialog*)> other;
    frame::ScopedModalScript scoped([&](QDialog* d) -> int {
        // A category browser is moved to the category, pictured, and then asked for the edit sheet
        // of its current record and of a new record, which this callback answers in the EditSheet
        // branch.
        if (auto* b = qobject_cast<master::CategoryBrowser*>(d)) {
            b->selectCategory(browserCategory);
            save(b, browserShot);
            // The edit window in modify mode, then in new mode.
            b->modifyCurrentRecord();
            b->addRecord();
            // Only the product browser also pictures the two tree pickers: TFdafl is set up on the
            // product category table at the browser's current node and run, then TsplLF picks from
            // the browser's category tree, and both arrive at the branch for those classes below.
            if (b->kind().id == QLatin1String("product")) {
                master::TFdafl::instance()->setUp(ctx.db(), b->kind().categoryTable, b->NodeCode(),
                                                  QString(), QString(), true);
                master::TFdafl::instance()->run();
                master::TsplLF::instance()->pick([b] { return b->categoryTree(); });
            }
            // Each dialog handled here is answered with Rejected, so nothing is chosen or kept.
            return QDialog::Rejected;
        }
        if (auto* sheet = qobject_cast<master::EditSheet*>(d)) {
            // Modify mode activates the name row before the picture; new mode types NEW01 into the
            // code row, so the picture shows a code being entered.
            if (sheet->mode() == master::EditSheet::Mode::Modify) {
                sheet->activateRow(sheet->kind().nameColumn);
                save(sheet, sheet->objectName() + QStringLiteral("_modify"));
            } else {
                sheet->rowEdit(sheet->kind().codeColumn)->setText(QStringLiteral("NEW01"));
                save(sheet, sheet->objectName() + QStringLiteral("_new"));
            }
            return QDialog::Rejected;
        }
        if (qobject_cast<master::TsplLF*>(d) || qobject_cast<master::TFdafl*>(d)) {
            save(d, d->objectName());
            return QDialog::Rejected;
        }
        return other(d);
    });

    // The browsers open through the desktop routes, as user system.
    ctx.state.userId = QStringLiteral("001");
    ctx.state.userName = QStringLiteral("system");
    ctx.state.loggedIn = true;
    ctx.state.enabled = true;
    // The master windows are registered before the navigator opens any route; destroyWindows at
    // the end undoes this.
    master::registerWindows();
    shell::Navigator navigator(ctx, dm, nullptr);
    // Sets the name and category the modal callback will use, then opens the route; a route that
    // fails to open is reported on standard error and the run continues.
    auto browser = [&](const QString& route, const QString& name, const QString& category) {
        browserShot = name;
        browserCategory = category;
        if (navigator.openRoute(route) != shell::OpenResult::Opened)
            std::fprintf(stderr, "route %s did not open\n", qPrintable(route));
    };
    // Products and customers start at a category (0102 and 01); suppliers and salesmen pass an
    // empty category to selectCategory.
    browser(QStringLiteral("products"), QStringLiteral("TFrmspdaB"), QStringLiteral("0102"));
    browser(QStringLiteral("suppliers"), QStringLiteral("TFgysdaB"), QString());
    browser(QStringLiteral("customers"), QStringLiteral("TFkhdaB"), QStringLiteral("01"));
    browser(QStringLiteral("salesmen"), QStringLiteral("TfywydaB"), QString());

    // The warehouse window reaches other and is cast without a check: it is pictured, put into
    // editing, pictured again, and the edit is cancelled before the window is rejected.
    other = [&](QDialog* d) {
        auto* warehouses = static_cast<master::TFckdaB*>(d);
        save(warehouses, QStringLiteral("TFckdaB"));
        warehouses->modifyWarehouse();
        save(warehouses, QStringLiteral("TFckdaB_editing"));
        warehouses->cancelEdit();
        return int(QDialog::Rejected);
    };
    navigator.openRoute(QStringLiteral("warehouses"));

    // Each picker kind is opened in turn; other is replaced inside the loop and captures kind by
    // reference, which is still the current kind when pick runs. Only the product picker gets 0102
    // typed into its search box before the picture.
    for (master::PickerKind kind :
         {master::PickerKind::Warehouse, master::PickerKind::Salesman, master::PickerKind::Supplier,
          master::PickerKind::Product, master::PickerKind::Customer}) {
        other = [&](QDialog* d) {
            auto* p = static_cast<master::MasterPicker*>(d);
            if (kind == master::PickerKind::Product)
                QTest::keyClicks(p->searchEdit, QStringLiteral("0102"));
            save(p, p->objectName());
            return int(QDialog::Rejected);
        };
        master::picker(kind)->pick(ctx.db());
    }
    // The search window gets its query over yurukuh first; pick then opens it and other pictures
    // it.
    master::TserchF::instance()->openQuery(ctx.db(), QStringLiteral("SELECT * FROM yurukuh"));
    other = [&](QDialog* d) {
        save(d, QStringLiteral("TserchF"));
        return int(QDialog::Rejected);
    };
    master::TserchF::instance()->pick();

    // A refusal, as the prompt window shows it.
    other = [&](QDialog* d) {
        save(d, QStringLiteral("prompt"));
        return int(QDialog::Accepted);
    };
    shell::tell(QStringLiteral("Orvanta提示 ！"), QStringLiteral("注意:当前商品不存在或已做业务!"),
                QStringLiteral("不能删除记录!"));

    // 导入: a GBK file of products with three bad rows, checked (the unknown category
    // created), before 导入.
    {
        // The CSV is written next to the pictures: twenty good rows IM001 to IM020 with prices
        // i*1.25 and i*2 (IM004 costs 5 and sells for 8), then four more: no code, a code
        // repeating IM005, the price 一元 in the unknown category 新分类, and a row in the new category
        // XF.
        const QString file = QDir(g_folder).filePath(QStringLiteral("products-gbk.csv"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            QString text =
                QStringLiteral("商品编码,商品名称,商品分类,计量单位,采购价格,销售价格\n");
            for (int i = 1; i <= 20; ++i)
                text += QStringLiteral("IM%1,导入商品%1,办公用品,个,%2,%3\n")
                            .arg(i, 3, 10, QLatin1Char('0'))
                            .arg(i * 1.25)
                            .arg(i * 2);
            text +=
                QStringLiteral(",无编码,办公用品,个,1,2\nIM005,重复编码,办公用品,个,1,2\n"
                               "IM999,价格不对,新分类,个,一元,2\nIM998,新分类的商品,XF,个,3,4\n");
            // For these characters GB18030 gives the same bytes as GBK.
            out.write(QStringEncoder("GB18030").encode(text));
            out.close();
        }
        master::TFdr window(master::productKind(), ctx);
        // While the file is loaded and checked, a TjsF dialog is accepted and any other dialog is
        // rejected.
        other = [&](QDialog* d) {
            return int(d->objectName() == QLatin1String("TjsF") ? QDialog::Accepted
                                                                : QDialog::Rejected);
        };
        window.loadFile(file);
        window.checkRows();
        // The import window is not modal: it is sized, shown and pictured here rather than through
        // the callback.
        window.resize(980, 680);
        window.show();
        save(&window, QStringLiteral("TFdr"));
    }

    // The master windows and the TjsF instance are torn down while the application object still
    // exists.
    master::destroyWindows();
    TjsF::destroyInstance();
    return 0;
}
