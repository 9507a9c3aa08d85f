/*
 * Small helpers of the report descriptor, its chart spec and the assembled statement.
 */
#include "frame/core/reportdescriptor.h"

namespace frame {

int ReportDescriptor::columnOf(const QString& field) const {
    // The first column whose field matches case-insensitively, else -1.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString ChartSpec::valueAxisTitle() const {
    QString title = values.size() == 1 ? values.constFirst().title : QString();
    if (!unit.isEmpty())
        title += QStringLiteral("（") + unit + QStringLiteral("）");
    return title;
}

// Body "B", no tail, order "rq" give "B\n order by rq".
QString ReportStatement::text() const {
    QStringList lines{body};
    if (!tail.isEmpty())
        lines << tail;
    if (!order.isEmpty())
        lines << QStringLiteral(" order by ") + order;
    return lines.join(QLatin1Char('\n'));
}

} // namespace frame
