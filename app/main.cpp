// The program: splash, the long-lived windows, the login dialog, then the main window's
// event loop.

#include "company/ui/companywindows.h"
#include "desktop/endrequests.h"
#include "desktop/logindialog.h"
#include "desktop/mainwindow.h"
#include "desktop/navigationdesktop.h"
#include "desktop/pictures.h"
#include "desktop/splashwindow.h"
#include "documents/ui/windows.h"
#include "frame/ui/theme.h"
#include "funds/ui/windows.h"
#include "master/registration.h"
#include "period/ui/periodwindows.h"
#include "reports/ui/windows.h"
#include "shell/datamodule.h"
#include "shell/locks.h"
#include "shell/loginrules.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/paths.h"
#include "store/sql.h"
#include "users/userswindows.h"
#include "velmora/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace {

// Every window that a route opens registers its factory here, once, before the first login
// (see shell/routes.h). Each subsystem contributes one call.
void registerWindows(TFrmmain& mainWindow) {
    // The message board TFmess registers itself with the main window that owns it.
    Q_UNUSED(mainWindow);
    companyui::registerWindows();
    usersui::registerWindows();
    master::registerWindows();
    documents::registerWindows();
    funds::registerWindows();
    reports::registerWindows();
    periodui::registerWindows();
}

void printLine(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

void settle(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Logs in as system (empty password) on `path`, shows the main window at `size` on desktop
// page `page`, saves a picture of it to `file`, and logs out again.
int takeScreenshot(const QString& file, const QString& path, const QSize& size, int page) {
    Tdm dm;
    QString error;
    if (!dm.connectTo(path, &error)) {
        printLine(QStringLiteral("velmora: %1").arg(error));
        return 1;
    }
    TFrmmain mainWindow(&dm);
    registerWindows(mainWindow);
    try {
        frame::Valued<shell::LoginAttempt> result =
            shell::login(dm.ctx(), QStringLiteral("system"), QString(), QDate::currentDate());
        if (result.value.outcome == shell::LoginOutcome::DateOutOfRange)
            result = shell::login(dm.ctx(), QStringLiteral("system"), QString(),
                                  result.value.period.start);
        if (!result.ok()) {
            const frame::Prompt& p = result.result.prompt;
            printLine(QStringLiteral("velmora: %1 %2").arg(p.detail.trimmed(), p.main));
            return 1;
        }
    } catch (const store::DbError& e) {
        printLine(QStringLiteral("velmora: %1").arg(e.driverText()));
        return 1;
    }
    mainWindow.resize(size);
    mainWindow.show();
    // Nothing under the pointer: the picture shows no hover highlight.
    QCursor::setPos(mainWindow.mapToGlobal(QPoint(size.width() - 2, size.height() / 2)));
    mainWindow.afterLogin();
    if (page >= 0)
        mainWindow.desktop()->setPage(page);
    mainWindow.tick();
    mainWindow.tick();
    settle(600);
    const bool saved = mainWindow.grab().save(file);
    try {
        shell::releaseUserLocks(dm.db(), dm.ctx().state.userName);
    } catch (const store::DbError& e) {
        printLine(QStringLiteral("velmora: %1").arg(e.driverText()));
    }
    if (!saved) {
        printLine(QStringLiteral("velmora: cannot write %1").arg(file));
        return 1;
    }
    printLine(QStringLiteral("velmora: saved %1").arg(QFileInfo(file).absoluteFilePath()));
    return 0;
}

bool hasArgument(int argc, char** argv, std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i)
        for (const char* name : names)
            if (qstrcmp(argv[i], name) == 0 ||
                (qstrncmp(argv[i], name, qstrlen(name)) == 0 && argv[i][qstrlen(name)] == '='))
                return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Usage and version need no screen; a screenshot needs none either.
    std::unique_ptr<QCoreApplication> application;
    if (hasArgument(argc, argv, {"-h", "--help", "-?", "--help-all", "-v", "--version"})) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        if (hasArgument(argc, argv, {"--screenshot"}) && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    if (auto* gui = qobject_cast<QApplication*>(&app)) {
        QGuiApplication::setApplicationDisplayName(TFrmmain::applicationTitle());
        // The desktop entry and the icon the package installs under the same name.
        QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
        QIcon icon;
        for (int side : {16, 24, 32, 48, 64, 128, 256})
            icon.addPixmap(desktop::picture(QStringLiteral("product"), QSize(side, side), 1.0));
        QGuiApplication::setWindowIcon(icon);
        frame::applyTheme(*gui);
    }
    // Qt's own dialogs (print, file, message-box buttons) speak Chinese like the rest.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Velmora商务管理软件" VELMORA_PRODUCT_VERSION " — purchase, sales and stock bookkeeping.\n"
        "Without options the program shows the login dialog."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Log in as system (empty password), save a picture of the main window "
                       "to <file> and exit."),
        QStringLiteral("file"));
    const QCommandLineOption accountSet(
        QStringLiteral("account-set"),
        QStringLiteral("Account-set file for --screenshot (default: the demo account set)."),
        QStringLiteral("path"));
    const QCommandLineOption size(
        QStringLiteral("size"), QStringLiteral("Window size for --screenshot (default 1280x800)."),
        QStringLiteral("WxH"), QStringLiteral("1280x800"));
    const QCommandLineOption page(
        QStringLiteral("page"),
        QStringLiteral("Desktop page for --screenshot, 0 to 7 (default 5, 欢迎使用)."),
        QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({screenshot, accountSet, size, page});
    parser.process(app);

    if (parser.isSet(screenshot)) {
        const QStringList wh = parser.value(size).split(QLatin1Char('x'));
        const QSize windowSize = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
        bool pageOk = false;
        const int desktopPage = parser.value(page).toInt(&pageOk);
        if (!windowSize.isValid() || windowSize.isEmpty() || !pageOk || desktopPage < 0 ||
            desktopPage >= shell::kDesktopPageCount) {
            printLine(QStringLiteral("velmora: invalid --size or --page"));
            return 2;
        }
        const QString path =
            parser.isSet(accountSet) ? parser.value(accountSet) : store::demoAccountSetPath();
        const int rc = takeScreenshot(parser.value(screenshot), path, windowSize, desktopPage);
        TjsF::destroyInstance();
        return rc;
    }

    // Start-up: the splash first, then the long-lived windows, then the login.
    auto* splash = new TshapeF;
    splash->showAndPaint();

    Tdm dm;
    TFrmmain mainWindow(&dm);
    TjsF::instance();
    registerWindows(mainWindow);

    Tlogin login(&dm);
    login.setExitConfirmation([&mainWindow] { return mainWindow.confirmExit(); });
    mainWindow.setLoginRunner([&login] { return login.run(); });

    const bool loggedIn = login.run();
    delete splash;
    if (!loggedIn) {
        TjsF::destroyInstance();
        return 0;
    }

    // The message board and other always-on-top windows must not keep the program alive
    // once the main window has closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&mainWindow, &TFrmmain::exited, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Fill the screen first: without a window manager (a bare X server) maximising alone
    // leaves the window at its minimum size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow.setGeometry(screen->availableGeometry());
    mainWindow.showMaximized();
    mainWindow.afterLogin();
    // From here on the user holds locks in the account set: a logout or shutdown ends the
    // session in order instead of killing the program with them set.
    EndRequests endRequests;
    QObject::connect(&endRequests, &EndRequests::requested, &mainWindow, &TFrmmain::endSession);
    const int rc = app.exec();
    // A login that succeeded while the end was under way took its lock after the release.
    if (mainWindow.sessionEnding())
        mainWindow.releaseLocksQuietly();
    TjsF::destroyInstance();
    return rc;
}
