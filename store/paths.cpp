/*
 * Finds the program's files from the executable's folder, in two layouts: the build tree, marked
 * by the template kvztmp.dat beside the executable, and an installation with a separate data
 * folder. documentsFolder creates the documents folder if needed and falls back to home.
 * demoAccountSetPath prefers a writable demo beside the program. Otherwise it uses or makes a
 * per-user copy of the installed demo, and it falls back to the installed file when the copy
 * fails.
 */
#include "store/paths.h"

#include "store/accountset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef VELMORA_DATA_FROM_BIN
// Relative to the program folder and replaceable at build time. From /usr/bin it resolves, after
// cleanPath, to /usr/share/velmora.
#define VELMORA_DATA_FROM_BIN "../share/velmora"
#endif

namespace store {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

QString installedDataFolder() {
    return QDir::cleanPath(programFolder() + QStringLiteral("/" VELMORA_DATA_FROM_BIN));
}

bool runsFromBuildTree() {
    return QFileInfo::exists(programFolder() + QStringLiteral("/kvztmp.dat"));
}

QString userDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also returns true when the folder already exists. Home is used when no documents
    // location is known or the folder cannot be made.
    return !documents.isEmpty() && QDir().mkpath(documents) ? documents : QDir::homePath();
}

QString accountSetFolder() {
    return runsFromBuildTree() ? programFolder() : documentsFolder();
}

QString templatePath() {
    const QString beside = programFolder() + QStringLiteral("/kvztmp.dat");
    if (QFileInfo::exists(beside))
        return beside;
    return installedDataFolder() + QStringLiteral("/kvztmp.dat");
}

QString demoFileName() {
    return QStringLiteral("演示帐套.Kvz");
}

QString demoAccountSetPath() {
    const QString beside = programFolder() + QLatin1Char('/') + demoFileName();
    const QFileInfo besideInfo(beside);
    // The beside copy is used only when both the file and the program folder are writable.
    if (besideInfo.exists() && besideInfo.isWritable() && QFileInfo(programFolder()).isWritable())
        return beside;

    const QString userFolder = userDataFolder();
    const QString userCopy = userFolder + QLatin1Char('/') + demoFileName();
    // Once this copy exists, later starts return it without copying again.
    if (QFileInfo::exists(userCopy))
        return userCopy;
    const QString installed =
        besideInfo.exists() ? beside : installedDataFolder() + QLatin1Char('/') + demoFileName();
    if (!QFileInfo::exists(installed))
        return beside;
    QDir().mkpath(userFolder);
    QString error;
    // If copying fails, the installed file is offered as is.
    if (!copyFileAtomically(installed, userCopy, &error))
        return installed;
    QFile::setPermissions(userCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
    return userCopy;
}

} // namespace store
