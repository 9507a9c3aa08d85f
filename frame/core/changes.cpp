/*
 * Keeps one ChangeNotifier per connection name in a process-wide registry, guarded by a recursive
 * mutex, and ties each new notifier to the store's observer for that name. When the store reports
 * committed tables, the observer finds the notifier by name and emits changed() under the lock,
 * counting the emit in progress. When the store reports the connection closed, drop() takes the
 * notifier out and deletes it, at once or later. onTablesChanged connects a receiver to that
 * signal, passing on only changes that touch its tables.
 */
#include "frame/core/changes.h"

#include "store/changes.h"

#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QThread>

namespace frame {
namespace {

// Recursive: a listener may ask for a notifier (or connect to one) while being told.
QRecursiveMutex& registryMutex() {
    static QRecursiveMutex mutex;
    return mutex;
}

QHash<QString, ChangeNotifier*>& notifiers() {
    static QHash<QString, ChangeNotifier*> byName;
    return byName;
}

// Notifiers being emitted from; one dropped meanwhile is deleted later, not under its emit.
QHash<ChangeNotifier*, int>& emitting() {
    static QHash<ChangeNotifier*, int> depth;
    return depth;
}

} // namespace

bool Changes::touchesAny(const QStringList& tables) const {
    for (const QString& table : tables)
        if (!table.isEmpty() && touches(table))
            return true;
    return false;
}

ChangeNotifier::ChangeNotifier(const QString& connectionName) : m_connectionName(connectionName) {}

ChangeNotifier::~ChangeNotifier() = default;

ChangeNotifier* ChangeNotifier::of(const QSqlDatabase& db) {
    return of(db.connectionName());
}

ChangeNotifier* ChangeNotifier::of(const QString& connectionName) {
    const QMutexLocker lock(&registryMutex());
    // A second call for the same name returns the first notifier, so every listener of a
    // connection shares one signal.
    if (ChangeNotifier* existing = notifiers().value(connectionName))
        return existing;
    qRegisterMetaType<frame::Changes>();
    auto* notifier = new ChangeNotifier(connectionName);
    notifiers().insert(connectionName, notifier);
    store::ChangeObserver observer;
    observer.changed = [connectionName](const QSet<QString>& tables) {
        const QMutexLocker told(&registryMutex());
        // Looked up by name at each report, not captured: after drop() the name maps to nothing or
        // to a newer notifier, so a deleted one is never emitted from.
        ChangeNotifier* n = notifiers().value(connectionName);
        if (!n)
            return;
        // A count, not a flag: a listener whose own commit reports again nests a second emit, and
        // only the outermost exit removes the entry.
        ++emitting()[n];
        Q_EMIT n->changed(Changes(tables));
        if (--emitting()[n] == 0)
            emitting().remove(n);
    };
    observer.closed = [connectionName] { drop(connectionName); };
    store::setChangeObserver(connectionName, std::move(observer));
    return notifier;
}

void ChangeNotifier::drop(const QString& connectionName) {
    const QMutexLocker lock(&registryMutex());
    ChangeNotifier* notifier = notifiers().take(connectionName);
    // The store's observer is removed even when no notifier is registered.
    store::removeChangeObserver(connectionName);
    if (!notifier)
        return;
    // A notifier still emitting, or living on another thread, is deleted later by its own event
    // loop; otherwise it is deleted at once.
    if (emitting().contains(notifier) || notifier->thread() != QThread::currentThread())
        notifier->deleteLater();
    else
        delete notifier;
}

QMetaObject::Connection onTablesChanged(const QString& connectionName, const QStringList& tables,
                                        QObject* receiver, std::function<void()> refresh,
                                        Qt::ConnectionType type) {
    return QObject::connect(
        ChangeNotifier::of(connectionName), &ChangeNotifier::changed, receiver,
        [tables, refresh = std::move(refresh)](const Changes& changes) {
            if (changes.touchesAny(tables))
                refresh();
        },
        type);
}

} // namespace frame
