/*
 * The message board lives in the table mess: publishMessage() and clearMessage() rewrite its row
 * through writeRow(), and currentMessage() reads it back, parsing mestime with parseMessageTime().
 * pollMessageBoard() compares that time with ctx.state.lastMessageTime, which login seeds, and
 * stores the new time when it differs, so each distinct publication is reported once per
 * workstation.
 */
#include "shell/messageboard.h"

#include "store/sql.h"

#include <QSqlQuery>
#include <QVariant>

namespace shell {
namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

void writeRow(const QSqlDatabase& db, const QVariantList& values) {
    // No row condition: the table holds the one message.
    store::UnitOfWork work(db);
    store::exec(db,
                QStringLiteral("UPDATE mess SET mesid = ?, mesmemo = ?, mestime = ?, userm = ?"),
                values);
    work.commit();
}
} // namespace

QString formatMessageTime(const QDateTime& time) {
    return time.toString(kTimeFormat);
}

// A native date-time value is returned as it is; text is trimmed and tried first as "yyyy-MM-dd
// HH:mm:ss", then as ISO with a 'T' separator. Anything else stays invalid.
QDateTime parseMessageTime(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.userType() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    QDateTime time = QDateTime::fromString(text, kTimeFormat);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

BoardMessage currentMessage(const QSqlDatabase& db) {
    BoardMessage message;
    // If several rows exist, the one with the latest mestime is read; with no row every field
    // stays empty and time invalid.
    QSqlQuery q = store::exec(
        db,
        QStringLiteral("SELECT mesid, mesmemo, mestime, userm FROM mess ORDER BY mestime DESC"));
    if (q.next()) {
        message.subject = q.value(0).toString();
        message.text = q.value(1).toString();
        message.time = parseMessageTime(q.value(2));
        message.publisher = q.value(3).toString();
    }
    return message;
}

void publishMessage(const QSqlDatabase& db, const QString& subject, const QString& text,
                    const QString& publisher, const QDateTime& when) {
    // Empty texts are stored as '' rather than null, so a published empty message is still
    // a message.
    writeRow(db, {subject.isNull() ? QString(QLatin1String("")) : subject,
                  text.isNull() ? QString(QLatin1String("")) : text, formatMessageTime(when),
                  publisher});
}

void clearMessage(const QSqlDatabase& db) {
    // A null typed as a string; once read back, the null time parses invalid, so polls report
    // nothing.
    const QVariant null(QMetaType::fromType<QString>());
    writeRow(db, {null, null, null, null});
}

frame::Result checkNewMessage(const QString& subject, const QString& text) {
    frame::Prompt prompt;
    prompt.title = QStringLiteral("提示！");
    // Blank-only counts as empty: a subject of spaces with no text is refused.
    if (subject.trimmed().isEmpty() && text.trimmed().isEmpty()) {
        prompt.detail = QStringLiteral("注意：主题和内容不能都为空，请先输入要发布的消息");
        prompt.main = QStringLiteral("消息内容为空!");
        return frame::Result::refused(prompt);
    }
    // The length is counted in QString units, and the subject is not measured here.
    if (text.size() > kMessageTextLength) {
        prompt.detail = QStringLiteral("注意：内容最多%1个字").arg(kMessageTextLength);
        prompt.main = QStringLiteral("消息内容太长!");
        return frame::Result::refused(prompt);
    }
    return frame::Result::done();
}

bool shouldShowMessage(const QDateTime& stored, const QDateTime& lastSeen) {
    return stored.isValid() && stored != lastSeen;
}

bool pollMessageBoard(store::LoginContext& ctx, BoardMessage* current) {
    const BoardMessage message = currentMessage(ctx.db());
    if (current)
        *current = message;
    if (!shouldShowMessage(message.time, ctx.state.lastMessageTime))
        return false;
    ctx.state.lastMessageTime = message.time;
    return true;
}

} // namespace shell
