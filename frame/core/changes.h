#pragma once
// Change notification: views hear which tables a connection wrote, after the writes were
// committed, and refresh what they show from them. A rolled-back unit of work tells nothing.
//
//     frame::onTablesChanged(ctx.connectionName(), {QStringLiteral("ShangPin")}, this,
//                            [this] { reloadProducts(); });
//
// The store records the tables (store/changes.h); ChangeNotifier is the connection's
// observer, one per connection name, created on demand. It lives as long as the name: it is
// dropped when the login context that owns the name goes away, or by drop().
//
// changed() is emitted on the thread that committed, while the writer's call is still on
// the stack: a listener that rebuilds widgets the writing handler may still hold (a tree
// item, a row) asks for a queued connection.

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlDatabase;

namespace frame {

// The tables one commit wrote, in lower case.
class Changes {
public:
    Changes() = default;
    explicit Changes(QSet<QString> tables) : m_tables(std::move(tables)) {}

    const QSet<QString>& tables() const { return m_tables; }
    bool isEmpty() const { return m_tables.isEmpty(); }
    // Whether `table` (any case) was written.
    bool touches(const QString& table) const { return m_tables.contains(table.toLower()); }
    // Whether any of `tables` (any case; empty names ignored) was written.
    bool touchesAny(const QStringList& tables) const;

private:
    QSet<QString> m_tables;
};

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    // The notifier of a connection (by its name), created on the first call.
    static ChangeNotifier* of(const QSqlDatabase& db);
    static ChangeNotifier* of(const QString& connectionName);
    // Drops the notifier of `connectionName` (its listeners are disconnected); the next
    // of() makes a new one.
    static void drop(const QString& connectionName);

    const QString& connectionName() const { return m_connectionName; }

Q_SIGNALS:
    void changed(const frame::Changes& changes);

private:
    explicit ChangeNotifier(const QString& connectionName);
    ~ChangeNotifier() override;

    QString m_connectionName;
};

// Calls `refresh` on `receiver`'s behalf whenever a commit on `connectionName` wrote one of
// `tables`; the connection ends with `receiver` or when disconnected.
QMetaObject::Connection onTablesChanged(const QString& connectionName, const QStringList& tables,
                                        QObject* receiver, std::function<void()> refresh,
                                        Qt::ConnectionType type = Qt::AutoConnection);

} // namespace frame

Q_DECLARE_METATYPE(frame::Changes)
