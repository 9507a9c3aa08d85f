#include "store/paths.h"

#include "store/accountset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace store {

QString programFolder() { return QCoreApplication::applicationDirPath(); }

QString installedDataFolder() {
    return QDir::cleanPath(programFolder() + QStringLiteral("/../share/velmora"));
}

QString templatePath() {
    const QString beside = programFolder() + QStringLiteral("/kvztmp.dat");
    if (QFileInfo::exists(beside))
        return beside;
    return installedDataFolder() + QStringLiteral("/kvztmp.dat");
}

QString demoFileName() { return QStringLiteral("演示帐套.Kvz"); }

QString demoAccountSetPath() {
    const QString beside = programFolder() + QLatin1Char('/') + demoFileName();
    const QFileInfo besideInfo(beside);
    if (besideInfo.exists() && besideInfo.isWritable() && QFileInfo(programFolder()).isWritable())
        return beside;

    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString userCopy = userFolder + QLatin1Char('/') + demoFileName();
    if (QFileInfo::exists(userCopy))
        return userCopy;
    const QString installed = besideInfo.exists()
                                  ? beside
                                  : installedDataFolder() + QLatin1Char('/') + demoFileName();
    if (!QFileInfo::exists(installed))
        return beside;
    QDir().mkpath(userFolder);
    QString error;
    if (!copyFileAtomically(installed, userCopy, &error))
        return installed;
    QFile::setPermissions(userCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
    return userCopy;
}

} // namespace store
