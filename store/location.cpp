/*
 * Converts between the text of an account set's location and a ServerAddress, and derives from
 * either form the name, folder and file stem used for files that go beside the account set.
 * serverLocation writes the form that parseServerLocation reads: user, host, port, and a path of
 * one or two segments with the database's name percent-encoded. locationDisplayName,
 * locationFolder and locationStem try the server form first and otherwise treat the text as a file
 * path.
 */
#include "store/location.h"

#include "store/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace store {
namespace {

// isServerLocation compares it case-insensitively; serverLocation writes it as is.
const QString kScheme = QStringLiteral("postgresql");

} // namespace

bool ServerAddress::isValid() const {
    // A schema is named in the connection's options, where only a plain name is safe.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // The host is trimmed before the check, so "  " is refused. A schema must start with a
    // lower-case letter or '_' and have at most 63 characters: "shop_2" passes, "Shop" fails.
    return !host.trimmed().isEmpty() && !database.isEmpty() && !user.isEmpty() && port > 0 &&
           port <= 65535 && (schema.isEmpty() || plain.match(schema).hasMatch());
}

bool isServerLocation(const QString& location) {
    return location.startsWith(kScheme + QStringLiteral("://"), Qt::CaseInsensitive);
}

bool parseServerLocation(const QString& location, ServerAddress* address) {
    if (!isServerLocation(location))
        return false;
    const QUrl url(location, QUrl::StrictMode);
    // StrictMode makes a malformed text invalid rather than corrected. A password, query or
    // fragment refuses the whole text, so a password never comes out of a parsed location.
    if (!url.isValid() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    ServerAddress a;
    a.host = url.host();
    // Gives 5432 when the text names no port.
    a.port = url.port(5432);
    a.user = url.userName();
    // The path is the database's name and, after a '/', the schema's; a '/' in the
    // database's name is written %2F.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    // "/db/s" gives {"db", "s"}. "/db/s/x" has three parts and "/db/" has an empty second part;
    // both are refused. "/" gives {""}, which isValid then refuses for the empty database.
    if (parts.size() > 2 || (parts.size() == 2 && parts[1].isEmpty()))
        return false;
    // Only the database's segment is decoded. The schema's is taken as written, and isValid then
    // holds it to the plain-name pattern.
    a.database = QUrl::fromPercentEncoding(parts[0].toLatin1());
    a.schema = parts.value(1);
    // *address is written only after every check has passed.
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
    // toPercentEncoding encodes '/', so a database called "a/b" stays one segment, "a%2Fb".
    QString path =
        QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(address.database));
    if (!address.schema.isEmpty())
        path += QLatin1Char('/') + address.schema;
    url.setPath(path, QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QString locationDisplayName(const QString& location) {
    if (location.isEmpty())
        return {};
    ServerAddress address;
    if (parseServerLocation(location, &address))
        return QStringLiteral("%1（%2）")
            .arg(address.schema.isEmpty() ? address.database
                                          : address.database + QLatin1Char('/') + address.schema,
                 address.host);
    // completeBaseName drops only the last suffix: "a.b.Kvz" gives "a.b".
    return QFileInfo(location).completeBaseName();
}

QString locationFolder(const QString& location) {
    // The documents folder need not exist yet (a new user's home): it is made, so that a
    // backup written there does not fail for want of its folder.
    if (isServerLocation(location))
        return documentsFolder();
    const QString folder = QFileInfo(location).absolutePath();
    const QString userData = userDataFolder();
    // canonicalFilePath resolves links but is empty for a path that does not exist; cleanPath is
    // the fallback then.
    const auto canonical = [](const QString& path) {
        const QString real = QFileInfo(path).canonicalFilePath();
        return real.isEmpty() ? QDir::cleanPath(path) : real;
    };
    // The empty check keeps an unknown user-data folder from matching an empty folder.
    if (!userData.isEmpty() && canonical(folder) == canonical(userData))
        return documentsFolder();
    return folder;
}

QString locationStem(const QString& location) {
    ServerAddress address;
    if (parseServerLocation(location, &address))
        return address.schema.isEmpty() ? address.database
                                        : address.database + QLatin1Char('_') + address.schema;
    return QFileInfo(location).completeBaseName();
}

} // namespace store
