#pragma once
// The pieces the list and report descriptors (reports/lists.h, reports/summaries.h) are
// built from.

#include "frame/core/reportdescriptor.h"

#include <QString>
#include <QVector>
#include <initializer_list>

namespace reports {

// A grid column: `title` in UTF-8, `width` in pixels.
frame::GridColumn reportColumn(const char* field, const char* title, frame::CellKind kind,
                               int width, frame::FooterKind footer = frame::FooterKind::None);

// The columns of a base query that conditions may test: the date rq, then the text columns,
// then the number columns.
QVector<frame::ConditionColumn> conditionColumns(std::initializer_list<const char*> texts,
                                                 std::initializer_list<const char*> numbers);

// The descriptor of `windowClass` among `descriptors`, or nullptr.
const frame::ReportDescriptor* findDescriptor(const QVector<frame::ReportDescriptor>& descriptors,
                                              const QString& windowClass);

} // namespace reports
