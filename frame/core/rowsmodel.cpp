/*
 * Keeps one query's column names and rows in memory and serves them read-only to Qt views. load()
 * copies every row into local lists first and only then swaps them in within one model reset.
 * valueAt() checks bounds for data(), which formats doubles to two decimals and right-aligns them.
 * headerData() maps column names through the captions by lower-case name and numbers rows from
 * one.
 */
#include "frame/core/rowsmodel.h"

#include "store/sql.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace frame {

RowsModel::RowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowsModel::clear() {
    beginResetModel();
    m_names.clear();
    m_rows.clear();
    endResetModel();
}

void RowsModel::load(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    // Emptied before the query runs, so when store::exec throws the header's store::DbError the
    // model is left empty instead of keeping the previous result.
    clear();
    QSqlQuery query = store::exec(db, sql, values);
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    QVector<QVector<QVariant>> rows;
    while (query.next()) {
        QVector<QVariant> row;
        row.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            row << query.value(i);
        rows << row;
    }
    // Every row has been copied out by now, so the query's result set can be released.
    query.finish();
    beginResetModel();
    m_names = names;
    m_rows = rows;
    endResetModel();
}

QVariant RowsModel::valueAt(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_names.size())
        return QVariant();
    return m_rows.at(row).at(column);
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const QVariant value = valueAt(index.row(), index.column());
    // Only values held as double count as numbers; an integer column shows as plain text,
    // left-aligned.
    const bool number = value.userType() == QMetaType::Double;
    if (role == Qt::DisplayRole)
        return number ? QString::number(value.toDouble(), 'f', 2) : value.toString();
    if (role == Qt::TextAlignmentRole)
        return QVariant((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_names.size()
                   ? m_captions.value(m_names.at(section).toLower(), m_names.at(section))
                   : QVariant();
    // Vertical headers number the rows from 1.
    return section + 1;
}

} // namespace frame
