// libFuzzer target: the account-set opener (store/accountset.h) on mutated files. The bytes
// are written to a file which checkAccountSetFile and openAccountSet then judge. Neither may
// crash, a refusal must carry a message, and a refused file must be left byte for byte as it
// was (the opener writes nothing to a file it does not accept).

#include "store/accountset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdint>
#include <cstdlib>

namespace {

QString fuzzFile() {
    static const QString path = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        return QDir(base).filePath(
            QStringLiteral("velmora-fuzz-%1.Kvz").arg(QCoreApplication::applicationPid()));
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // The name is made first, so that it is destroyed only after the exit handler removed the
    // file (exit handlers run in the reverse order of their registration).
    fuzzFile();
    std::atexit([] {
        QFile::remove(fuzzFile());
        QFile::remove(fuzzFile() + QStringLiteral("-journal"));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    // A file whose header says WAL (file format versions 2) is written to by the opener's
    // connection settings before it is judged, also when it is then refused: a known fault
    // that tst_faults keeps in view, skipped so that the fuzzer looks for others.
    if (size >= 20 && (data[18] == 2 || data[19] == 2))
        return 0;
    const QString path = fuzzFile();
    QFile::remove(path + QStringLiteral("-journal"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(input) != input.size())
            std::abort();
    }
    store::checkAccountSetFile(path);
    QString error;
    bool opened = false;
    {
        QSqlDatabase db = store::openAccountSet(path, QStringLiteral("fuzz"), &error);
        opened = db.isValid() && db.isOpen();
        if (opened) {
            // What the login reads first.
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT USERID, USERM FROM Useright"));
            while (q.next()) {
            }
            db.close();
        }
    }
    if (opened) {
        QSqlDatabase::removeDatabase(QStringLiteral("fuzz"));
        return 0;
    }
    if (error.isEmpty())
        std::abort();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != input)
        std::abort(); // a refused file was changed
    return 0;
}
