#include "store/conditionrows.h"

namespace store {

void writeConditionBuilderRows(const QSqlDatabase&) {}

} // namespace store
