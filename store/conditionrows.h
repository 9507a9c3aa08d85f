#pragma once
// The condition-builder rows of the template (sel_mysql, sel_field, sel_OP, sel_log).

#include <QSqlDatabase>

namespace store {

// Inserts the rows of the four condition-builder tables for every query family.
void writeConditionBuilderRows(const QSqlDatabase& db);

} // namespace store
