// Where the program's files go: in a build tree beside the program, as always; for an
// installed program's per-user demo, the backups and the next year's account set go into the
// user's documents folder instead of the hidden data folder the demo lives in.

#include "store/location.h"
#include "store/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// HOME points at a fresh folder, and no XDG variable moves the user's folders elsewhere.
class TempHome {
public:
    TempHome() {
        for (const char* name : kNames) {
            m_saved.append(qgetenv(name));
            qunsetenv(name);
        }
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    ~TempHome() {
        for (int i = 0; i < int(std::size(kNames)); ++i) {
            if (m_saved[i].isNull())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], m_saved[i]);
        }
    }
    QString path() const { return m_home.path(); }

private:
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    QTemporaryDir m_home;
    QList<QByteArray> m_saved;
};

} // namespace

class PathsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buildTree();
    void locationFolder_data();
    void locationFolder();
};

void PathsTest::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
}

// The tests run from the build tree: the template beside the executable marks it, and the
// account-set dialogs start in the program folder as they always have.
void PathsTest::buildTree() {
    QVERIFY(store::runsFromBuildTree());
    QCOMPARE(store::templatePath(), store::programFolder() + QStringLiteral("/kvztmp.dat"));
    QCOMPARE(store::accountSetFolder(), store::programFolder());
    QCOMPARE(store::installedDataFolder(),
             QDir::cleanPath(store::programFolder() + QStringLiteral("/../share/velmora")));
}

void PathsTest::locationFolder_data() {
    // The account set's location relative to the home folder (a server location as it is),
    // and the folder expected relative to the home folder.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("folder");
    QTest::newRow("the per-user demo") << "/.local/share/velmora/演示帐套.Kvz"
                                       << "/Documents";
    QTest::newRow("the per-user data folder, written oddly")
        << "/.local/share/velmora/../velmora/./演示帐套.Kvz"
        << "/Documents";
    QTest::newRow("a folder below the data folder") << "/.local/share/velmora/old/a.Kvz"
                                                    << "/.local/share/velmora/old";
    QTest::newRow("another program's data folder") << "/.local/share/other/a.Kvz"
                                                   << "/.local/share/other";
    QTest::newRow("a folder of the user's own") << "/books/2026/公司.Kvz"
                                                << "/books/2026";
    QTest::newRow("the documents folder") << "/Documents/公司.Kvz"
                                          << "/Documents";
    QTest::newRow("a server") << "postgresql://clerk@host/books"
                              << "/Documents";
}

// Backups and the next year's account set are proposed beside the account set, except where
// the user would never find them.
void PathsTest::locationFolder() {
    QFETCH(QString, location);
    QFETCH(QString, folder);
    TempHome home;
    if (!store::isServerLocation(location)) {
        location.prepend(home.path());
        QVERIFY(QDir().mkpath(QFileInfo(location).absolutePath()));
    }
    QCOMPARE(QDir::cleanPath(store::userDataFolder()),
             home.path() + QStringLiteral("/.local/share/velmora"));
    const QString proposed = store::locationFolder(location);
    QCOMPARE(QDir::cleanPath(proposed), home.path() + folder);
    QVERIFY2(QFileInfo(proposed).isDir(), qPrintable(proposed));
}

QTEST_GUILESS_MAIN(PathsTest)
#include "tst_paths.moc"
