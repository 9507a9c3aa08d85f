// libFuzzer target: the account-set opener (store/accountset.h) on mutated files. The bytes
// are written to a file which checkAccountSetFile and openAccountSet then judge. Neither may
// crash, a refusal must carry a message, and a refused file must be left byte for byte as it
// was (the opener writes nothing to a file it does not accept).

#include "fuzz/fuzzfile.h"
#include "store/accountset.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdint>
#include <cstdlib>

namespace {

using fuzzing::fuzzFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    fuzzing::removeFuzzFileAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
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
