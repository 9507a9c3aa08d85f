/*
 * Holds a fully read copy of one query's result as a read-only table. load runs the SQL, copies
 * the field names and every row into memory, then swaps them in with one model reset. data shows
 * double values with two decimals, right-aligned, and everything else as left-aligned text.
 * Headers use columnCaption for field names and 1-based numbers for rows.
 */
#include "master/rowsmodel.h"

#include "store/sql.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace master {

RowsModel::RowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowsModel::clear() {
    beginResetModel();
    m_names.clear();
    m_rows.clear();
    endResetModel();
}

// clear() runs before the query, so if store::exec throws, the views show an empty table rather
// than the previous rows.
void RowsModel::load(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    clear();
    QSqlQuery query = store::exec(db, sql, values);
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    // Rows are gathered into locals and published only after the read ends, so attached views
    // never see a half-filled model.
    QVector<QVector<QVariant>> rows;
    while (query.next()) {
        QVector<QVariant> row;
        row.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            row << query.value(i);
        rows << row;
    }
    // The result set is released before the reset, since every value has already been copied.
    query.finish();
    beginResetModel();
    m_names = names;
    m_rows = rows;
    endResetModel();
}

QVariant RowsModel::valueAt(int row, int column) const {
    // An out-of-range row or column gives an invalid QVariant, which data() then shows as empty
    // text.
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
    // Only a Double-typed value counts as a number: 1234.5 shows as "1234.50", right-aligned,
    // while an int 7 shows as "7", left-aligned.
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
        return section >= 0 && section < m_names.size() ? columnCaption(m_names.at(section))
                                                        : QVariant();
    // Vertical headers number rows from 1, so section 0 shows 1.
    return section + 1;
}

QString columnCaption(const QString& column) {
    static const QHash<QString, QString> captions = {
        {QStringLiteral("rkdid"), QStringLiteral("单据号")},
        {QStringLiteral("lx"), QStringLiteral("类型")},
        {QStringLiteral("rq"), QStringLiteral("日期")},
        {QStringLiteral("kjqj"), QStringLiteral("会计期间")},
        {QStringLiteral("ckid"), QStringLiteral("仓库")},
        {QStringLiteral("cckid"), QStringLiteral("调出仓库")},
        {QStringLiteral("gysid"), QStringLiteral("单位编号")},
        {QStringLiteral("ywyid"), QStringLiteral("业务员")},
        {QStringLiteral("zdrid"), QStringLiteral("制单人")},
        {QStringLiteral("shrid"), QStringLiteral("审核人")},
        {QStringLiteral("zt"), QStringLiteral("状态")},
        {QStringLiteral("sfjs"), QStringLiteral("结算")},
        {QStringLiteral("memo"), QStringLiteral("备注")},
        {QStringLiteral("totalsl"), QStringLiteral("总数量")},
        {QStringLiteral("totalje"), QStringLiteral("总金额")},
    };
    // Lookup uses the lower-cased name, so "TOTALJE" and "totalje" get the same caption; unknown
    // names come back unchanged.
    return captions.value(column.toLower(), column);
}

} // namespace master
