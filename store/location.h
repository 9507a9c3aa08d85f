#pragma once
// Where an account set lives, written as one text (the login settings, the login dialog, the
// backup window): the path of an account-set file, or a database on a PostgreSQL server as
//
//     postgresql://user@host:port/database
//     postgresql://user@host:port/database/schema
//
// The second form keeps the account set in a schema of the database, so that one database
// can hold several account sets (a schema name is lower-case letters, digits and '_').
// The text never holds a password. The database user's password is asked for when the
// account set is opened and kept only in memory, in an AccountSetAccess.

#include <QString>
#include <utility>

namespace store {

// A database on a PostgreSQL server and the database user the program logs in as.
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString schema; // empty: the database's default schema

    // Host, database and user given, the port in 1..65535, the schema empty or a plain name.
    bool isValid() const;
    bool operator==(const ServerAddress& o) const {
        return host == o.host && port == o.port && database == o.database && user == o.user &&
               schema == o.schema;
    }
};

// True when `location` names a server account set (the form above), false for a file path.
bool isServerLocation(const QString& location);
// Reads the server form into *address. False (and *address untouched) for a file path or a
// server text that lacks a part.
bool parseServerLocation(const QString& location, ServerAddress* address);
// The text of a server account set's location.
QString serverLocation(const ServerAddress& address);
// The account set's name as people see it: a file's name without its extension, a server
// database's name with its server ("database（host）", "database/schema（host）").
QString locationDisplayName(const QString& location);

// The folder for the files that go beside the account set (backups, the next year's account
// set): a file's own folder; for a server account set, and for a file in the program's
// per-user data folder (the installed program's copy of the demo, in a hidden folder the user
// never looks into), the user's documents folder, made when it is missing (the home folder
// when it cannot be made).
QString locationFolder(const QString& location);
// The stem of those files' names: a file's name without its extension, a server database's
// name (with "_schema" for an account set in a schema).
QString locationStem(const QString& location);

// What opens an account set: its location and, for a server, the database user's password.
struct AccountSetAccess {
    AccountSetAccess() = default;
    // A file's path or a server location (implicit: a file's path is all a file needs).
    AccountSetAccess(QString location, QString password = {})
        : location(std::move(location)), password(std::move(password)) {}

    QString location;
    QString password; // server only; never written anywhere

    bool isServer() const { return isServerLocation(location); }
};

} // namespace store
