#include "store/location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace store {
namespace {

const QString kScheme = QStringLiteral("postgresql");

} // namespace

bool ServerAddress::isValid() const {
    return !host.trimmed().isEmpty() && !database.isEmpty() && !user.isEmpty() && port > 0 &&
           port <= 65535;
}

bool isServerLocation(const QString& location) {
    return location.startsWith(kScheme + QStringLiteral("://"), Qt::CaseInsensitive);
}

bool parseServerLocation(const QString& location, ServerAddress* address) {
    if (!isServerLocation(location))
        return false;
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    ServerAddress a;
    a.host = url.host();
    a.port = url.port(5432);
    a.user = url.userName();
    // The database's name is the one part of the path; a '/' in the name is written %2F.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')) || path.indexOf(QLatin1Char('/'), 1) >= 0)
        return false;
    a.database = QUrl::fromPercentEncoding(path.mid(1).toLatin1());
    if (!a.isValid())
        return false;
    *address = a;
    return true;
}

QString serverLocation(const ServerAddress& address) {
    QUrl url;
    url.setScheme(kScheme);
    url.setUserName(address.user);
    url.setHost(address.host);
    url.setPort(address.port);
    url.setPath(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(address.database)),
                QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QString locationDisplayName(const QString& location) {
    if (location.isEmpty())
        return {};
    ServerAddress address;
    if (parseServerLocation(location, &address))
        return QStringLiteral("%1（%2）").arg(address.database, address.host);
    return QFileInfo(location).completeBaseName();
}

QString locationFolder(const QString& location) {
    if (isServerLocation(location)) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return documents.isEmpty() ? QDir::homePath() : documents;
    }
    return QFileInfo(location).absolutePath();
}

QString locationStem(const QString& location) {
    ServerAddress address;
    if (parseServerLocation(location, &address))
        return address.database;
    return QFileInfo(location).completeBaseName();
}

} // namespace store
