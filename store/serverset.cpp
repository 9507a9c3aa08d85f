#include "store/serverset.h"

#include "store/accountset.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/templatedata.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <initializer_list>
#include <libpq-fe.h>

namespace store {
namespace {

QAtomicInt connectionCounter;

// The table that marks a database as an account set, with what a file's header holds.
const QString kMarkTable = QStringLiteral("kvzformat");

const Dialect& server() {
    return Dialect::forDriver(QStringLiteral("QPSQL"));
}

const Dialect& file() {
    return Dialect::forDriver(QStringLiteral("QSQLITE"));
}

QString databaseName(const AccountSetAccess& access) {
    ServerAddress address;
    return parseServerLocation(access.location, &address) ? address.database : access.location;
}

// A connection of its own, closed and removed when it goes.
class OwnConnection {
public:
    OwnConnection()
        : m_name(QStringLiteral("velmora-server-%1").arg(connectionCounter.fetchAndAddOrdered(1))) {
    }
    ~OwnConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    const QString& name() const { return m_name; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Opens a second connection to the database of `like`, with its settings and password.
    bool cloneOf(const QSqlDatabase& like, QString* error) {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(like, m_name);
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        try {
            configureServerConnection(db);
        } catch (const DbError& e) {
            *error = e.driverText();
            return false;
        }
        return true;
    }
    // Opens the account-set file `path` (checked and brought to the current format).
    bool openFile(const QString& path, QString* error) {
        return openAccountSet(path, m_name, error).isValid();
    }

private:
    QString m_name;
};

QStringList namesOf(const QVector<Column>& columns, const Dialect& dialect) {
    QStringList names;
    for (const Column& c : columns)
        names << dialect.schemaName(c.name);
    return names;
}

// A value read from the server as an account-set file stores it: dates and times as ISO
// text, as the program writes them.
QVariant forFile(const Column& column, const QVariant& value) {
    if (value.isNull())
        return value;
    switch (column.type) {
    case ColumnType::Date:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ColumnType::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value;
    }
}

// A value read from an account-set file as the server takes it: a date or time left empty
// is no date (the server refuses empty text for one).
QVariant forServer(const Column& column, const QVariant& value) {
    if ((column.type == ColumnType::Date || column.type == ColumnType::DateTime) &&
        !value.isNull() && value.toString().trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return value;
}

QString placeholders(int count) {
    QStringList marks;
    marks.reserve(count);
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("(%1)").arg(marks.join(QLatin1Char(',')));
}

bool report(const BackupProgress& progress, qint64 done, qint64 total) {
    return !progress || progress(done, total);
}

bool fail(QString* error, const QString& message) {
    if (error)
        *error = message;
    return false;
}

// Why a connection to `address` failed, from the server's answer to a ping (which needs
// no password) and the driver's text. The texts matched are PostgreSQL's own, in English
// and in its Chinese translation; what is not recognised keeps the driver's text behind a
// Chinese sentence.
ServerProblem connectProblem(const ServerAddress& address, const QString& driverText) {
    const QByteArray host = address.host.toUtf8();
    const QByteArray port = QByteArray::number(address.port);
    const QByteArray database = address.database.toUtf8();
    const QByteArray user = address.user.toUtf8();
    const char* const keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char* const values[] = {
        host.constData(), port.constData(), database.constData(), user.constData(), "10", nullptr};
    switch (PQpingParams(keys, values, 0)) {
    case PQPING_NO_RESPONSE:
        return ServerProblem::NotReached;
    case PQPING_REJECT:
        return ServerProblem::Unavailable;
    default:
        break;
    }
    const auto says = [&driverText](std::initializer_list<const char*> texts) {
        for (const char* text : texts)
            if (driverText.contains(QString::fromUtf8(text), Qt::CaseInsensitive))
                return true;
        return false;
    };
    if (says({"password authentication failed", "no password supplied", "authentication failed",
              "认证失败", "没有提供口令", "没有提供密码"}))
        return ServerProblem::PasswordRefused;
    if (says({"no pg_hba.conf entry", "permission denied for database", "pg_hba.conf"}))
        return ServerProblem::NotAllowed;
    if (driverText.contains(QStringLiteral("\"%1\"").arg(address.database)) &&
        says({"does not exist", "不存在"}))
        return ServerProblem::DatabaseMissing;
    return ServerProblem::Other;
}

QString connectMessage(ServerProblem problem, const ServerAddress& address,
                       const QString& driverText) {
    const QString server = QStringLiteral("%1:%2").arg(address.host).arg(address.port);
    switch (problem) {
    case ServerProblem::NotReached:
        return QStringLiteral("无法连接数据库服务器“%1”：服务器没有回应。请检查服务器名称和端口，"
                              "以及服务器是否已启动、网络是否通畅。")
            .arg(server);
    case ServerProblem::Unavailable:
        return QStringLiteral("无法连接数据库服务器“%1”：服务器暂时不接受连接（正在启动或关闭，"
                              "或连接数已满），请稍后再试。")
            .arg(server);
    case ServerProblem::PasswordRefused:
        return QStringLiteral("无法连接数据库服务器“%1”：服务器拒绝了用户“%2”的口令。"
                              "请检查用户名和口令（区分大小写）。")
            .arg(server, address.user);
    case ServerProblem::NotAllowed:
        return QStringLiteral("无法连接数据库服务器“%1”：服务器不允许用户“%2”从本机使用数据库"
                              "“%3”。请数据库管理员检查服务器的访问设置。")
            .arg(server, address.user, address.database);
    case ServerProblem::DatabaseMissing:
        return QStringLiteral("无法连接数据库服务器“%1”：服务器上没有数据库“%2”。请检查数据库"
                              "名称，或请数据库管理员先建立这个数据库。")
            .arg(server, address.database);
    default:
        return QStringLiteral("无法连接数据库服务器“%1”上的数据库“%2”。服务器的回答：%3")
            .arg(server, address.database, driverText);
    }
}

// Whether the connection's user may create objects: tables in `schema` (the connection's
// current one when empty), or schemas in the database. Throws DbError.
bool mayCreateTables(const QSqlDatabase& db) {
    return scalar(db, QStringLiteral("SELECT CASE WHEN current_schema() IS NOT NULL AND "
                                     "has_schema_privilege(current_schema(), 'CREATE') THEN 1 "
                                     "ELSE 0 END"))
               .toInt() == 1;
}
bool mayCreateSchemas(const QSqlDatabase& db) {
    return scalar(db, QStringLiteral("SELECT CASE WHEN has_database_privilege(current_database(), "
                                     "'CREATE') THEN 1 ELSE 0 END"))
               .toInt() == 1;
}
bool schemaExists(const QSqlDatabase& db, const QString& schema) {
    return scalar(db, QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = ?"),
                  {schema})
               .toInt() > 0;
}

} // namespace

QSqlDatabase connectToServer(const AccountSetAccess& access, const QString& connectionName,
                             QString* error, ServerProblem* problem) {
    if (problem)
        *problem = ServerProblem::None;
    ServerAddress address;
    if (!parseServerLocation(access.location, &address)) {
        if (error)
            *error = QStringLiteral("“%1”不是数据库服务器上帐套的地址。").arg(access.location);
        return {};
    }
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        db.setUserName(address.user);
        db.setPassword(access.password);
        // The schema is set as the connection's search path in its options, which every
        // further connection made like this one (a background reader, a backup) copies.
        db.setConnectOptions(address.schema.isEmpty()
                                 ? QStringLiteral("connect_timeout=10")
                                 : QStringLiteral("connect_timeout=10;options=-csearch_path=%1")
                                       .arg(address.schema));
        if (!db.open()) {
            const QString driverText = db.lastError().text().trimmed();
            const ServerProblem why = connectProblem(address, driverText);
            failure = connectMessage(why, address, driverText);
            if (problem)
                *problem = why;
        } else {
            try {
                configureServerConnection(db);
            } catch (const DbError& e) {
                failure = QStringLiteral("无法使用数据库“%1”，服务器的回答：%2")
                              .arg(address.database, e.driverText().trimmed());
                if (problem)
                    *problem = ServerProblem::Other;
            }
        }
        if (failure.isEmpty())
            return db;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (error)
        *error = failure;
    return {};
}

void configureServerConnection(const QSqlDatabase& db) {
    Dialect::of(db).setLockWait(db);
    exec(db, QStringLiteral("SET DateStyle = 'ISO, YMD'"));
    exec(db, QStringLiteral("SET client_encoding = 'UTF8'"));
}

ServerContent serverContent(const QSqlDatabase& db) {
    const QStringList tables =
        column(db, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                  "table_schema = current_schema()"));
    if (tables.isEmpty())
        return ServerContent::Empty;
    if (!tables.contains(kMarkTable))
        return ServerContent::Other;
    QSqlQuery mark = exec(db, QStringLiteral("SELECT appid, version FROM %1").arg(kMarkTable));
    if (!mark.next() || mark.value(0).toLongLong() != kApplicationId)
        return ServerContent::Other;
    return mark.value(1).toInt() > kFormatVersion ? ServerContent::Newer
                                                  : ServerContent::AccountSet;
}

namespace {

// The format of the server account set of `db` (its mark). Throws DbError.
int formatOf(const QSqlDatabase& db) {
    return scalar(db, QStringLiteral("SELECT version FROM %1").arg(kMarkTable)).toInt();
}

// Brings a server account set of an older format up to kFormatVersion in one transaction, as
// a file is upgraded when it is opened: every step and the new format in the mark commit
// together or not at all. The format is read again once the transaction has the write turn,
// so an account set another workstation upgraded meanwhile is left as it is. Server account
// sets began with format 2. Throws DbError.
void upgradeServerFormat(const QSqlDatabase& db) {
    UnitOfWork work(db);
    const int version = formatOf(db);
    if (version >= kFormatVersion)
        return;
    if (version < 3)
        upgradeTo3(db);
    if (version < 4)
        upgradeTo4(db);
    if (version < 5)
        upgradeTo5(db);
    if (version < 6)
        upgradeTo6(db);
    exec(db, QStringLiteral("UPDATE %1 SET version = ?").arg(kMarkTable), {kFormatVersion});
    work.commit();
}

} // namespace

namespace {

// What keeps the server account set of `db` from being opened: its schema missing, no
// account set, one of a newer format or one missing tables; empty when it can be opened.
// *version gets the account set's format. Throws DbError.
QString contentFailure(const QSqlDatabase& db, const AccountSetAccess& access, int* version,
                       ServerProblem* problem) {
    const QString name = databaseName(access);
    *version = kFormatVersion;
    *problem = ServerProblem::NoAccountSet;
    ServerAddress address;
    if (parseServerLocation(access.location, &address) && !address.schema.isEmpty() &&
        !schemaExists(db, address.schema)) {
        *problem = ServerProblem::SchemaMissing;
        return QStringLiteral("数据库“%1”中没有模式“%2”。请检查模式名；要在这个模式中建立新帐套，"
                              "请用“新建帐套”。")
            .arg(name, address.schema);
    }
    switch (serverContent(db)) {
    case ServerContent::Empty:
        return QStringLiteral("数据库“%1”中还没有帐套。请先用“新建帐套”在其中建立帐套。").arg(name);
    case ServerContent::Other:
        return QStringLiteral("数据库“%1”中不是本程序的帐套，无法打开。").arg(name);
    case ServerContent::Newer:
        return QStringLiteral(
                   "数据库“%1”中的帐套由更新版本的程序建立，本程序无法打开。请升级程序。")
            .arg(name);
    case ServerContent::AccountSet:
        break;
    }
    const QStringList tables =
        column(db, QStringLiteral("SELECT table_name FROM information_schema.tables "
                                  "WHERE table_schema = current_schema()"));
    const QSet<QString> present(tables.cbegin(), tables.cend());
    // A table of a later format than the account set's is made by the upgrade.
    *version = formatOf(db);
    QStringList missing;
    for (const Table& t : schemaTables())
        if (t.sinceFormat <= *version && !present.contains(t.name.toLower()))
            missing << t.name;
    if (!missing.isEmpty())
        return QStringLiteral("数据库“%1”中的帐套已损坏，无法打开。请用备份恢复。"
                              "（缺少数据表：%2）")
            .arg(name, missing.join(QStringLiteral(", ")));
    *problem = ServerProblem::None;
    return {};
}

} // namespace

QSqlDatabase openServerAccountSet(const AccountSetAccess& access, const QString& connectionName,
                                  QString* error) {
    QSqlDatabase db = connectToServer(access, connectionName, error);
    if (!db.isValid())
        return db;
    const QString name = databaseName(access);
    QString failure;
    int version = kFormatVersion;
    try {
        ServerProblem problem = ServerProblem::None;
        failure = contentFailure(db, access, &version, &problem);
    } catch (const DbError& e) {
        failure = QStringLiteral("无法读取数据库“%1”：%2").arg(name, e.driverText().trimmed());
    }
    if (failure.isEmpty() && version < kFormatVersion) {
        try {
            upgradeServerFormat(db);
        } catch (const DbError& e) {
            failure = server().isBusy(e.nativeCode())
                          ? QStringLiteral("数据库“%1”正被其他工作站使用，请稍后再试。").arg(name)
                          : QStringLiteral("数据库“%1”中的帐套无法升级到本程序的格式：%2")
                                .arg(name, e.driverText().trimmed());
        }
    }
    if (failure.isEmpty())
        return db;
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    if (error)
        *error = failure;
    return {};
}

ServerProblem checkServerAccountSet(const AccountSetAccess& access, QString* message) {
    OwnConnection own;
    ServerProblem problem = ServerProblem::None;
    QString text;
    const QSqlDatabase db = connectToServer(access, own.name(), &text, &problem);
    if (db.isValid()) {
        ServerAddress address;
        parseServerLocation(access.location, &address);
        try {
            int version = kFormatVersion;
            text = contentFailure(db, access, &version, &problem);
            // Where no account set is, say whether this user can build one there.
            if (problem == ServerProblem::SchemaMissing && !mayCreateSchemas(db)) {
                problem = ServerProblem::NoCreateRight;
                text = QStringLiteral("数据库“%1”中没有模式“%2”，而数据库用户“%3”无权建立模式。"
                                      "请检查模式名，或请数据库管理员先建立这个模式并交给该用户"
                                      "（CREATE SCHEMA %2 AUTHORIZATION %3）。")
                           .arg(address.database, address.schema, address.user);
            } else if (problem == ServerProblem::NoAccountSet &&
                       serverContent(db) == ServerContent::Empty && !mayCreateTables(db)) {
                problem = ServerProblem::NoCreateRight;
                text = QStringLiteral("%1中还没有帐套，而数据库用户“%2”无权在其中建立数据表。"
                                      "请数据库管理员授予该用户建表的权限后再用“新建帐套”。")
                           .arg(address.schema.isEmpty()
                                    ? QStringLiteral("数据库“%1”").arg(address.database)
                                    : QStringLiteral("数据库“%1”的模式“%2”")
                                          .arg(address.database, address.schema),
                                address.user);
            }
        } catch (const DbError& e) {
            problem = ServerProblem::Other;
            text = QStringLiteral("无法读取数据库“%1”，服务器的回答：%2")
                       .arg(address.database, e.driverText().trimmed());
        }
    }
    if (message)
        *message = problem == ServerProblem::None ? QString() : text;
    return problem;
}

bool createServerAccountSet(const AccountSetAccess& access, bool replace, QString* error,
                            bool* holdsAccountSet) {
    if (holdsAccountSet)
        *holdsAccountSet = false;
    OwnConnection own;
    const QSqlDatabase db = connectToServer(access, own.name(), error);
    if (!db.isValid())
        return false;
    const QString name = databaseName(access);
    try {
        UnitOfWork work(db);
        ServerAddress address;
        // A schema made beforehand (by an administrator who gave the user only that schema)
        // is used as it is: creating one needs a right on the whole database, which such a
        // user need not have, and the server checks it even when the schema exists.
        if (parseServerLocation(access.location, &address) && !address.schema.isEmpty() &&
            scalar(db, QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = ?"),
                   {address.schema})
                    .toInt() == 0)
            exec(db, QStringLiteral("CREATE SCHEMA %1").arg(address.schema));
        const ServerContent content = serverContent(db);
        if (content == ServerContent::Other)
            return fail(error, QStringLiteral("数据库“%1”中已有其他数据，不能在其中建立帐套。"
                                              "请使用一个空数据库。")
                                   .arg(name));
        if (content != ServerContent::Empty && !replace) {
            if (holdsAccountSet)
                *holdsAccountSet = true;
            return fail(error, QStringLiteral("数据库“%1”中已有帐套。").arg(name));
        }
        if (content != ServerContent::Empty) {
            QStringList tables{kMarkTable};
            for (const Table& t : schemaTables())
                tables << server().schemaName(t.name);
            exec(db, QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE")
                         .arg(tables.join(QStringLiteral(", "))));
        }
        for (const QString& statement : schemaStatements(server()))
            exec(db, statement);
        writeTemplateRows(db);
        exec(db, QStringLiteral("CREATE TABLE %1 (appid INTEGER NOT NULL, version INTEGER NOT "
                                "NULL)")
                     .arg(kMarkTable));
        exec(db, QStringLiteral("INSERT INTO %1 (appid, version) VALUES (?, ?)").arg(kMarkTable),
             {kApplicationId, kFormatVersion});
        work.commit();
    } catch (const DbError& e) {
        if (server().isBusy(e.nativeCode()))
            return fail(error,
                        QStringLiteral("数据库“%1”正被其他工作站使用，请稍后再试。").arg(name));
        // 42501: insufficient privilege, to create the schema or a table in it.
        if (e.nativeCode() == QLatin1String("42501")) {
            ServerAddress address;
            parseServerLocation(access.location, &address);
            return fail(error,
                        QStringLiteral("数据库用户“%1”无权在数据库“%2”%3中建立帐套的数据表。"
                                       "请数据库管理员授予该用户建表的权限，或为它建立一个模式"
                                       "（CREATE SCHEMA 模式名 AUTHORIZATION %1）。")
                            .arg(address.user, name,
                                 address.schema.isEmpty()
                                     ? QString()
                                     : QStringLiteral("的模式“%1”").arg(address.schema)));
        }
        return fail(error, QStringLiteral("无法在数据库“%1”中建立帐套，服务器的回答：%2")
                               .arg(name, e.driverText().trimmed()));
    }
    return true;
}

bool copyServerToFile(const QSqlDatabase& db, const QString& path, QString* error,
                      const BackupProgress& progress) {
    if (QFileInfo::exists(path) && QFileInfo(path).size() > 0)
        return fail(error, QStringLiteral("文件“%1”已经存在。").arg(path));
    bool done = false;
    auto removeUnlessDone = [&] {
        if (!done)
            QFile::remove(path);
    };
    QString failure;
    {
        OwnConnection source;
        if (!source.cloneOf(db, &failure))
            return fail(error, QStringLiteral("无法连接数据库服务器：%1").arg(failure));
        OwnConnection target;
        {
            QSqlDatabase out = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), target.name());
            out.setDatabaseName(path);
            if (!out.open()) {
                removeUnlessDone();
                return fail(
                    error,
                    QStringLiteral("无法写入文件“%1”：%2").arg(path, out.lastError().text()));
            }
        }
        const QSqlDatabase in = source.db();
        const QSqlDatabase out = target.db();
        try {
            prepareNewFile(out);
            createSchema(out);
            setBulkLoading(out, true);
            // One state of the whole account set: every table is read in one transaction
            // that sees no commit made after it began.
            exec(in, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            exec(out, QStringLiteral("BEGIN"));
            const QVector<Table>& tables = schemaTables();
            for (int t = 0; t < tables.size(); ++t) {
                const Table& table = tables[t];
                QSqlQuery rows(in);
                rows.setForwardOnly(true);
                // In the rows' order on the server, which the file keeps as its own: tables
                // such as the condition builder's choices are read in the order they were
                // written, on a file and on a server alike.
                const QString select =
                    QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                        .arg(namesOf(table.columns, server()).join(QStringLiteral(", ")),
                             server().schemaName(table.name), server().insertionOrder({}));
                if (!rows.exec(select))
                    throw DbError(select, rows.lastError().text(),
                                  rows.lastError().nativeErrorCode());
                QSqlQuery insert =
                    prepare(out, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                     .arg(quoteIdent(table.name),
                                          namesOf(table.columns, file()).join(QStringLiteral(", ")),
                                          placeholders(int(table.columns.size()))));
                while (rows.next()) {
                    for (int c = 0; c < table.columns.size(); ++c)
                        insert.bindValue(c, forFile(table.columns[c], rows.value(c)));
                    execPrepared(insert);
                }
                if (rows.lastError().isValid())
                    throw DbError(select, rows.lastError().text(),
                                  rows.lastError().nativeErrorCode());
                if (!report(progress, t + 1, tables.size())) {
                    failure = QStringLiteral("已取消。");
                    break;
                }
            }
            QSqlQuery(in).exec(QStringLiteral("ROLLBACK"));
            if (failure.isEmpty()) {
                exec(out, QStringLiteral("COMMIT"));
                setBulkLoading(out, false);
            }
        } catch (const DbError& e) {
            QSqlQuery(in).exec(QStringLiteral("ROLLBACK"));
            failure = e.driverText().trimmed();
        }
        done = failure.isEmpty();
    }
    removeUnlessDone();
    if (!done)
        return fail(error, QStringLiteral("无法复制数据库服务器上的帐套：%1").arg(failure));
    return true;
}

bool replaceServerFromFile(const QSqlDatabase& db, const QString& path, QString* error,
                           const BackupProgress& progress, qint64 sinceCommits) {
    OwnConnection source;
    QString failure;
    if (!source.openFile(path, &failure))
        return fail(error, failure);
    OwnConnection target;
    if (!target.cloneOf(db, &failure))
        return fail(error, QStringLiteral("无法连接数据库服务器：%1").arg(failure));
    const QSqlDatabase in = source.db();
    const QSqlDatabase out = target.db();
    try {
        if (serverContent(out) != ServerContent::AccountSet)
            return fail(error, QStringLiteral("数据库中不是本程序的帐套，不能恢复到其中。"));
        UnitOfWork work(out);
        // The count of commits, read under the write turn: nobody commits before this
        // transaction ends.
        const qint64 commits = scalar(out, QStringLiteral("SELECT tjcs FROM ZTXX")).toLongLong();
        if (sinceCommits >= 0 && commits != sinceCommits)
            return fail(error, QStringLiteral("自从本次备份以来，已有工作站在帐套中保存了数据；"
                                              "恢复会丢失这些数据，因此没有恢复。请重新备份后"
                                              "再恢复。"));
        // Every table at once: the rows go in one transaction, and the locks are taken
        // together, so a workstation holding one is waited for (the lock wait) before
        // anything is written.
        QStringList names;
        for (const Table& t : schemaTables())
            names << server().schemaName(t.name);
        exec(out, QStringLiteral("TRUNCATE %1").arg(names.join(QStringLiteral(", "))));
        const QVector<Table>& tables = schemaTables();
        for (int t = 0; t < tables.size(); ++t) {
            const Table& table = tables[t];
            const int width = int(table.columns.size());
            // Many rows a statement: each statement is a trip to the server.
            const int perStatement = std::max(1, std::min(500, 30000 / std::max(width, 1)));
            const QString head =
                QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                    .arg(server().schemaName(table.name),
                         namesOf(table.columns, server()).join(QStringLiteral(", ")));
            auto statementFor = [&](int rows) {
                QStringList tuples;
                const QString tuple = placeholders(width);
                for (int r = 0; r < rows; ++r)
                    tuples << tuple;
                return head + tuples.join(QLatin1Char(','));
            };
            QSqlQuery full = prepare(out, statementFor(perStatement));
            QSqlQuery rows(in);
            rows.setForwardOnly(true);
            const QString select =
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(namesOf(table.columns, file()).join(QStringLiteral(", ")),
                         quoteIdent(table.name));
            if (!rows.exec(select))
                throw DbError(select, rows.lastError().text(), rows.lastError().nativeErrorCode());
            QVariantList batch;
            int pending = 0;
            auto flush = [&](QSqlQuery& query) {
                for (int i = 0; i < batch.size(); ++i)
                    query.bindValue(i, batch[i]);
                execPrepared(query);
                batch.clear();
                pending = 0;
            };
            while (rows.next()) {
                for (int c = 0; c < width; ++c)
                    batch << forServer(table.columns[c], rows.value(c));
                if (++pending == perStatement)
                    flush(full);
            }
            if (rows.lastError().isValid())
                throw DbError(select, rows.lastError().text(), rows.lastError().nativeErrorCode());
            if (pending > 0) {
                QSqlQuery last = prepare(out, statementFor(pending));
                flush(last);
            }
            // A numbered column goes on from the highest number restored.
            for (const Column& c : table.columns)
                if (c.type == ColumnType::Auto)
                    exec(out,
                         QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                        "COALESCE(MAX(%1), 0) + 1, false) FROM %2")
                             .arg(server().schemaName(c.name), server().schemaName(table.name)),
                         {table.name.toLower(), c.name.toLower()});
            if (!report(progress, t + 1, tables.size()))
                return fail(error, QStringLiteral("已取消，帐套未被改动。"));
        }
        // The count goes on from the replaced account set's, so that a backup taken before
        // the replacement is never taken for one of the new content.
        exec(out, QStringLiteral("UPDATE ZTXX SET tjcs = ?"), {commits + 1});
        work.commit();
        // The server plans its statements from statistics of each table, which it gathers
        // on its own only a while after a bulk write. Until then, a look-up such as the next
        // document number scans a whole table instead of reading one index entry. They are
        // gathered now, so that the restored account set is fast from its first use. The
        // restore has been committed: a failure here costs speed for a while, not rows.
        QSqlQuery(out).exec(QStringLiteral("ANALYZE %1").arg(names.join(QStringLiteral(", "))));
    } catch (const DbError& e) {
        if (server().isBusy(e.nativeCode()))
            return fail(error, QStringLiteral("帐套正被其他工作站使用，请确保网络中只有您一人"
                                              "在使用当前帐套后再恢复。"));
        return fail(error, QStringLiteral("恢复到数据库服务器失败，原帐套未被改动：%1")
                               .arg(e.driverText().trimmed()));
    }
    return true;
}

} // namespace store
