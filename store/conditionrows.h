#pragma once
// The condition-builder rows of the template (sel_mysql, sel_field, sel_OP, sel_log).

#include <QSqlDatabase>
#include <QString>

namespace store {

// Inserts the rows of the four condition-builder tables for every query family.
void writeConditionBuilderRows(const QSqlDatabase& db);
// Adds to an older account set the comparisons (sel_OP) and offered columns (sel_field) that
// the account-set format `format` added to the template, leaving any already there; part of
// the upgrade to that format (store/accountset.h). Throws DbError.
void addConditionBuilderRowsOf(const QSqlDatabase& db, int format);

class Dialect;

// One condition as the builder writes it from a row's texts: "(" + name + op + fieldb + "?"
// + opend + fielde + ")", in the words of `dialect`'s engine. SQLite: as stored. Another
// engine: 包含 through Dialect::containsText, and the value of a number column ("0+?") as
// a number of any precision (PostgreSQL would take 0+? for a whole number).
QString conditionClause(const Dialect& dialect, const QString& name, const QString& op,
                        const QString& opend, const QString& fieldb, const QString& fielde);

} // namespace store
