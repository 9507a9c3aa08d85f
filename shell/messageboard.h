#pragma once
// The message board: one notice (subject, text, publisher, time) in the single row of the
// table mess, which every workstation polls. Free of widgets; the window TFmess and the
// desktop's welcome page show what these functions read.

#include "frame/core/result.h"
#include "store/logincontext.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace shell {

struct BoardMessage {
    QString subject;   // mesid
    QString text;      // mesmemo
    QDateTime time;    // mestime; invalid when the board is clear
    QString publisher; // userm
};

// The longest subject the board keeps (the width of mesid).
constexpr int kMessageSubjectLength = 50;
// The longest text the window accepts.
constexpr int kMessageTextLength = 4000;

// The stored message. Throws store::DbError.
BoardMessage currentMessage(const QSqlDatabase& db);

// Whether a new message may be published: refused with a prompt when both subject and text
// are empty or blank (it would replace the current message with nothing), or when the text
// is longer than kMessageTextLength.
frame::Result checkNewMessage(const QString& subject, const QString& text);

// Rewrites the one row with a new message published by `publisher` at `when` (kept to the
// second). Empty subject and text are stored as empty texts. Throws store::DbError.
void publishMessage(const QSqlDatabase& db, const QString& subject, const QString& text,
                    const QString& publisher, const QDateTime& when);

// Sets all four columns to null. Throws store::DbError.
void clearMessage(const QSqlDatabase& db);

// The poll's decision: a stored time that is set and differs from the last one seen
// (earlier or later) means a message this workstation has not shown yet.
bool shouldShowMessage(const QDateTime& stored, const QDateTime& lastSeen);

// One poll on `ctx`: reads the stored message (into *current when given) and, when
// shouldShowMessage() says so, records its time as the last seen time and returns true.
// Throws store::DbError.
bool pollMessageBoard(store::LoginContext& ctx, BoardMessage* current = nullptr);

// How the board writes and reads times.
QString formatMessageTime(const QDateTime& time);
QDateTime parseMessageTime(const QVariant& value);

} // namespace shell
