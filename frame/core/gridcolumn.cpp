#include "frame/core/gridcolumn.h"

#include "frame/core/money.h"

#include <QDate>

namespace frame {

GridColumn textColumn(const QString& field, const QString& title, int width) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    return c;
}

QString cellText(CellKind kind, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QString();
    switch (kind) {
    case CellKind::Text:
        return value.toString();
    case CellKind::Date: {
        // Dates are stored as ISO text; a date-time shows its day.
        const QString text = value.toString();
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : text;
    }
    case CellKind::Number: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? QString::number(number, 'g', 15) : value.toString();
    }
    case CellKind::Fixed2:
        // Two decimals as written in decimal, rounded as amounts are: 2.675 shows 2.68 here
        // as in every other window, not 2.67 from the double just below it.
        return money::text(value.toDouble());
    case CellKind::Fixed4:
        return QString::number(value.toDouble(), 'f', 4);
    case CellKind::Money:
        return money::text(value.toDouble());
    }
    return value.toString();
}

bool alignsRight(CellKind kind) {
    return kind != CellKind::Text && kind != CellKind::Date;
}

} // namespace frame
