/*
 * Finds the table a write statement names and routes it either to the unit of work open on the
 * statement's driver or straight to the connection's observer. One process-wide registry, guarded
 * by a single mutex, holds observers by connection name and open units by driver pointer. A write
 * made after beginRecording and before endRecording on the same driver is handed to that unit. A
 * write with no open unit is reported at once to the connection whose name rememberConnection
 * stored on the driver as a property, so that name must already be on the driver when recordWrite
 * runs.
 */
#include "store/changes.h"

#include "store/sql.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <exception>

namespace store {
namespace {

// The connection name kept on a connection's driver, so that a write run outside a unit of
// work (known only by its query) can be told to that connection's observer.
constexpr char kConnectionProperty[] = "velmora.connectionName";

// Reads the leading words and the target name of a statement.
class StatementScanner {
public:
    // Keeps only a reference to `sql`, so the scanned string must outlive the scanner; scanning
    // starts at position 0.
    explicit StatementScanner(const QString& sql) : m_sql(sql) {}

    // The next bare word in lower case (empty at anything else).
    QString word() {
        // Consumes word characters only, so at a quote, dot or other punctuation it returns empty
        // and leaves the position there, after the skipped space and comments.
        skipSpace();
        const int begin = m_pos;
        while (m_pos < m_sql.size() && isWordChar(m_sql.at(m_pos)))
            ++m_pos;
        return m_sql.mid(begin, m_pos - begin).toLower();
    }

    // Consumes the next word when it is `keyword`.
    bool keyword(QLatin1String keyword) {
        // On a mismatch the position goes back to before the skipped space and comments. The match
        // is exact against the lower-cased word, so `keyword` must be given in lower case.
        const int start = m_pos;
        if (word() == keyword)
            return true;
        m_pos = start;
        return false;
    }

    // A possibly qualified, possibly quoted name; its last part in lower case.
    QString name() {
        // Only the last dotted part is kept: for main."Orders" the loop reads main, sees the dot,
        // reads Orders and returns orders. An empty part, such as an unterminated quote, stops the
        // loop and gives empty.
        QString part = identifier();
        skipSpace();
        while (!part.isEmpty() && m_pos < m_sql.size() && m_sql.at(m_pos) == QLatin1Char('.')) {
            ++m_pos;
            part = identifier();
            skipSpace();
        }
        return part.toLower();
    }

private:
    static bool isWordChar(QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    }

    void skipSpace() {
        while (m_pos < m_sql.size()) {
            if (m_sql.at(m_pos).isSpace()) {
                ++m_pos;
            } else if (m_sql.mid(m_pos, 2) == QLatin1String("--")) {
                const int end = m_sql.indexOf(QLatin1Char('\n'), m_pos);
                m_pos = end < 0 ? m_sql.size() : end + 1;
            } else if (m_sql.mid(m_pos, 2) == QLatin1String("/*")) {
                const int end = m_sql.indexOf(QLatin1String("*/"), m_pos + 2);
                m_pos = end < 0 ? m_sql.size() : end + 2;
            } else {
                return;
            }
        }
    }

    QString identifier() {
        skipSpace();
        if (m_pos >= m_sql.size())
            return {};
        const QChar open = m_sql.at(m_pos);
        // Only [ has a closer of its own; " and ` are closed by the same character.
        const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
        if (open != QLatin1Char('"') && open != QLatin1Char('`') && open != QLatin1Char('['))
            return word();
        QString text;
        for (++m_pos; m_pos < m_sql.size(); ++m_pos) {
            const QChar c = m_sql.at(m_pos);
            if (c != close) {
                text += c;
                continue;
            }
            // A doubled closing quote stands for itself.
            if (close != QLatin1Char(']') && m_pos + 1 < m_sql.size() &&
                m_sql.at(m_pos + 1) == close) {
                text += c;
                ++m_pos;
                continue;
            }
            ++m_pos;
            return text;
        }
        return {}; // unterminated
    }

    const QString& m_sql;
    int m_pos = 0;
};

// Both maps are read and changed only while `mutex` is held. Because openUnits is keyed by driver,
// each driver has at most one open unit.
struct Registry {
    QMutex mutex;
    QHash<QString, ChangeObserver> observers;        // by connection name
    QHash<const QSqlDriver*, UnitOfWork*> openUnits; // by the connection's driver
};

Registry& registry() {
    // Built once, on the first call, and shared by every thread.
    static Registry r;
    return r;
}

} // namespace

// Example: "UPDATE OR IGNORE ONLY s.T SET ..." reads update, consumes OR and IGNORE, consumes
// ONLY, and returns t. INSERT, REPLACE and DELETE give empty without their INTO or FROM; any other
// leading word, such as SELECT or WITH, gives empty.
QString writtenTable(const QString& sql) {
    StatementScanner scan(sql);
    const QString verb = scan.word();
    if (verb == QLatin1String("insert")) {
        if (scan.keyword(QLatin1String("or")))
            scan.word(); // the conflict clause: REPLACE, IGNORE, ...
        if (!scan.keyword(QLatin1String("into")))
            return {};
    } else if (verb == QLatin1String("replace")) {
        if (!scan.keyword(QLatin1String("into")))
            return {};
    } else if (verb == QLatin1String("update")) {
        if (scan.keyword(QLatin1String("or")))
            scan.word();
        // ONLY is optional; when absent the scanner is rewound, so the next word is read as the
        // table.
        scan.keyword(QLatin1String("only"));
    } else if (verb == QLatin1String("delete")) {
        if (!scan.keyword(QLatin1String("from")))
            return {};
        scan.keyword(QLatin1String("only"));
    } else {
        return {};
    }
    return scan.name();
}

void setChangeObserver(const QString& connectionName, ChangeObserver observer) {
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    // insert replaces any observer already registered under this name.
    r.observers.insert(connectionName, std::move(observer));
}

void removeChangeObserver(const QString& connectionName) {
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    r.observers.remove(connectionName);
}

void forgetConnection(const QString& connectionName) {
    ChangeObserver observer;
    {
        Registry& r = registry();
        const QMutexLocker lock(&r.mutex);
        // take removes the entry. An unknown name yields a default observer whose closed is empty,
        // so nothing is called, and closed always runs after the lock is released.
        observer = r.observers.take(connectionName);
    }
    if (observer.closed)
        observer.closed();
}

void notifyChanges(const QString& connectionName, const QSet<QString>& tables) {
    if (tables.isEmpty())
        return;
    std::function<void(const QSet<QString>&)> changed;
    {
        Registry& r = registry();
        const QMutexLocker lock(&r.mutex);
        // An unknown name yields a default observer, so `changed` is empty and the function
        // returns below.
        changed = r.observers.value(connectionName).changed;
    }
    // Called outside the lock: an observer may register observers or write again.
    if (!changed)
        return;
    try {
        changed(tables);
    } catch (const std::exception& e) {
        qWarning("change observer of %s failed: %s", qPrintable(connectionName), e.what());
    }
}

void beginRecording(UnitOfWork* work, const QSqlDatabase& db) {
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    // A second beginRecording on the same driver replaces the unit recorded first.
    r.openUnits.insert(db.driver(), work);
}

void endRecording(UnitOfWork* work, const QSqlDatabase& db) {
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    // Erases only while the entry still points at this unit, so ending a unit that was replaced
    // leaves the newer unit recording.
    const auto it = r.openUnits.constFind(db.driver());
    if (it != r.openUnits.constEnd() && it.value() == work)
        r.openUnits.erase(it);
}

void rememberConnection(const QSqlDatabase& db, const QString& sql) {
    QSqlDriver* driver = db.driver();
    // Only write statements stamp the driver, and the property is set only when it differs, so
    // later writes on the same connection just read it.
    if (!driver || writtenTable(sql).isEmpty())
        return;
    if (driver->property(kConnectionProperty).toString() != db.connectionName())
        driver->setProperty(kConnectionProperty, db.connectionName());
}

// With a unit open on the same driver, the table is handed to touch while the registry lock is
// held and is reported by the unit later. With no unit, the observer is told outside the lock
// through notifyChanges.
void recordWrite(const QSqlQuery& query) {
    const QString table = writtenTable(query.lastQuery());
    if (table.isEmpty())
        return;
    const QSqlDriver* driver = query.driver();
    {
        Registry& r = registry();
        const QMutexLocker lock(&r.mutex);
        if (UnitOfWork* work = r.openUnits.value(driver)) {
            work->touch(table);
            return;
        }
    }
    // No unit of work: the statement committed on its own.
    if (driver)
        notifyChanges(driver->property(kConnectionProperty).toString(), {table});
}

} // namespace store
