#pragma once
// The fixed rows of a new account set.

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace store {

// Periods of a fresh template: period 1 spans every plausible login date, so that a new
// account set can be logged into on any day; the enabling wizard rewrites all twelve.
constexpr int kPeriodCount = 12;
QDate templatePeriodStart(int period);
QDate templatePeriodEnd(int period);

// The built-in users. Both have every right and an empty password.
struct BuiltInUser {
    const char* userId;
    const char* userName;
    const char* type;
};
extern const BuiltInUser kBuiltInUsers[2];

// The module-lock kinds, one netkey row each.
extern const char* const kModuleLockKinds[9];

// Captions of the status codes and of the kinds of other inbound and outbound.
struct CodeCaption {
    int code;
    const char* caption;
};
extern const CodeCaption kCodeCaptions[7];

// Writes every fixed row into an account set whose tables are empty: the company row, the
// twelve periods, the module locks, the message row, the built-in users, the code captions
// and the condition-builder rows.
void writeTemplateRows(const QSqlDatabase& db);

// Creates a complete template at `path` (replacing any file there). Throws DbError or
// std::runtime_error on failure.
void buildTemplateFile(const QString& path);

} // namespace store
