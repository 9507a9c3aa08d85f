/*
 * Runs LibreOffice's soffice without a window to convert a file in a temporary folder and returns
 * the converted bytes as text. officeCsvLines builds on officeConvert to turn the first sheet of a
 * workbook into CSV lines. Both signal failure by returning empty and writing the reason through
 * `error`, which is dereferenced without a check, so callers must pass a valid pointer.
 */
#include "tests/support/office.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testsupport {

QString officeConvert(const QString& path, const QString& filter, const QString& suffix,
                      QString* error, const QString& outPath) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *error = QStringLiteral("soffice not found (scripts/deps.sh installs libreoffice-calc)");
        return {};
    }
    // This folder holds both the private profile and the output, and it is deleted on return, so
    // the bytes are read first and any lasting copy goes to outPath.
    QTemporaryDir out;
    QProcess p;
    // A profile of its own, so that no other LibreOffice of the user is joined or changed.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                          out.filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                      QStringLiteral("--outdir"), out.path(), path});
    // Waits up to 180000 ms, which is three minutes. A timeout or a nonzero exit code counts as
    // failure, with soffice's stderr as the reason.
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        *error =
            QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    // soffice names its output after the input's complete base name plus the new suffix. For
    // example, book.xlsx with ".csv" becomes book.csv in the output folder.
    const QString converted = out.filePath(QFileInfo(path).completeBaseName() + suffix);
    QFile file(converted);
    // A zero exit code that leaves no expected file still fails, and soffice's stdout is given as
    // the reason.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("nothing converted: ") +
                 QString::fromLocal8Bit(p.readAllStandardOutput());
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (!outPath.isEmpty()) {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(outPath);
        QFile::copy(converted, outPath);
    }
    return QString::fromUtf8(bytes);
}

QStringList officeCsvLines(const QString& path, QString* error) {
    // Filter options: comma, double quote, UTF-8, from line 1; token 9 saves cells as shown.
    QString text = officeConvert(
        path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
        QStringLiteral(".csv"), error);
    // Carriage returns and one trailing newline are dropped so that split yields one entry per row
    // with no empty last entry. Empty text, including the empty result on failure, gives an empty
    // list.
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace testsupport
