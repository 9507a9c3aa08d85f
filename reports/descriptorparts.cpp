/*
 * Small helpers the list and report descriptors are built from: a grid column made from a Latin-1
 * field name and a UTF-8 title, the condition columns of a base query with rq always placed first
 * as a date, and a lookup of a descriptor by its window class.
 */
#include "reports/descriptorparts.h"

namespace reports {

frame::GridColumn reportColumn(const char* field, const char* title, frame::CellKind kind,
                               int width, frame::FooterKind footer) {
    frame::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.width = width;
    c.footer = footer;
    return c;
}

QVector<frame::ConditionColumn> conditionColumns(std::initializer_list<const char*> texts,
                                                 std::initializer_list<const char*> numbers) {
    // rq leads every result, so callers never pass it. For example, conditionColumns({"a"}, {"b"})
    // yields rq as Date, a as Text, then b as Number.
    QVector<frame::ConditionColumn> columns{{QStringLiteral("rq"), frame::ValueKind::Date}};
    for (const char* name : texts)
        columns.append({QString::fromLatin1(name), frame::ValueKind::Text});
    for (const char* name : numbers)
        columns.append({QString::fromLatin1(name), frame::ValueKind::Number});
    return columns;
}

const frame::ReportDescriptor* findDescriptor(const QVector<frame::ReportDescriptor>& descriptors,
                                              const QString& windowClass) {
    // The first match wins, and nullptr means no match. The returned pointer points into
    // `descriptors` and stays valid only as long as that vector does.
    for (const frame::ReportDescriptor& d : descriptors)
        if (d.windowClass == windowClass)
            return &d;
    return nullptr;
}

} // namespace reports
