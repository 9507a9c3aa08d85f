#pragma once
// A light read-only table model holding the rows of one query in memory: for short result
// sets that a caller has already limited (the open orders of the order chooser).

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace frame {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowsModel(QObject* parent = nullptr);

    // Runs `sql` with `values` and keeps its columns and rows. Throws store::DbError, leaving
    // the model empty.
    void load(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    void clear();

    // Titles shown for the columns, by lower-case column name; a column without one shows its
    // name.
    void setCaptions(const QHash<QString, QString>& captions) { m_captions = captions; }
    const QStringList& columnNames() const { return m_names; }
    QVariant valueAt(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_names;
    QHash<QString, QString> m_captions;
    QVector<QVector<QVariant>> m_rows;
};

} // namespace frame
