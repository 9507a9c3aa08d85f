#pragma once
// The condition builder of the lists and reports, free of widgets: the condition rows of one
// query family (sel_mysql, with the offered columns of sel_field, the comparisons of sel_OP
// and the logic words of sel_log) as an editable table, and the statement they make.
//
// A filled row - column, comparison and value all given - becomes one line
//
//     prefix + logic + "(" + sql_name + sql_op + fieldb + ? + opend + fielde + ")"
//
// after the caller's base query, where the first used row's prefix is the builder's first
// WHERE word (" where " for the lists, "where  " for the reports) and later rows start with
// the logic word of the used row before them. The value typed or picked is bound to the
// placeholder, never written into the statement: a quote, a percent sign or SQL text in it
// is a value like any other. A query with a second part (the UNION half of a reconciliation)
// gets the same lines again after it, starting with "where  ", with the values bound again.
// Rows are used in the order of their number (sql_bm).
//
// Before anything runs, the filled rows are checked: a row that tests a column the caller's
// query does not offer, a date that is not a date (yyyy-mm-dd), a number that is not a
// number and a value holding U+0000 (with any comparison) are refused with a prompt naming
// the row. A row joined to the next used row by an empty logic word joins it with "and", as
// an empty word would otherwise break the query.
// Comparisons that search for a text (like) take any text, on any column.
//
// Nothing the user does here writes to the account set; every load starts from the stored
// rows.

#include "frame/core/reportdescriptor.h"
#include "frame/core/result.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace store {
class Dialect;
}

namespace reports {

// What a list or report hands its builder.
struct BuilderParts {
    QString firstPart;                       // the base query
    QString secondPart;                      // the UNION half; empty for most
    QString tail;                            // after the conditions (GROUP BY); empty for the lists
    QString order;                           // the output columns the rows are ordered by ("rq")
    QString family;                          // sel_type of the rows
    QVector<frame::ConditionColumn> columns; // what the base query offers to conditions

    static BuilderParts of(const frame::ReportDescriptor& descriptor);
};

enum class BuilderStyle {
    List,   // Tselect_cgrkF: " where "
    Report, // TFcghzb_rp_sel: "where  "
};

// The first WHERE word of a builder.
QString firstWhereWord(BuilderStyle style);

// One row of sel_mysql as the builder holds it.
struct ConditionRow {
    int bm = 0;
    QString sqlName;
    QString fieldb;
    QString fielde;
    QString sqlOp;
    QString opend;
    QString value;
    QString valueMeaning;
    QString sqlLog;
};

struct FieldChoice {
    QString sql;    // field_sql
    QString before; // field_b
    QString after;  // field_e
    QString caption;
};

struct ComparisonChoice {
    QString caption;
    QString before; // opmean
    QString after;  // opmeanend
};

struct LogicChoice {
    QString caption;
    QString sql;
};

// The builder's result: the statement to run and the summary for the condition label.
struct BuiltQuery {
    frame::ReportStatement statement;
    QString condition;
};

class ConditionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid's columns: 选项, 比较, 值, 值说明, 逻辑.
    enum Column { Field, Comparison, Value, Meaning, Logic, ColumnCount };
    // The captions a lookup column offers (a QStringList), asked of any index of the column.
    static constexpr int ChoicesRole = Qt::UserRole + 1;

    explicit ConditionModel(QObject* parent = nullptr);

    // Reads the rows of `family` in sql_bm order and the choices of the lookup columns.
    // Throws store::DbError.
    void load(const QSqlDatabase& db, const QString& family);
    // The same, offering in 选项 only the columns of `offered` (the caller's query): a list
    // is not offered a column of the family that its own query lacks (the transfer list no
    // 客户/供应商, a voucher list no 仓库). Rows already naming another column keep it and
    // are refused by build() as before.
    void load(const QSqlDatabase& db, const QString& family,
              const QVector<frame::ConditionColumn>& offered);

    // Puts back rows remembered from an earlier query of the same window (rows()), matched by
    // their number (sql_bm); rows of other numbers are left as loaded.
    void restoreRows(const QVector<ConditionRow>& rows);

    const QVector<ConditionRow>& conditionRows() const { return m_rows; }
    const ConditionRow& conditionRow(int row) const { return m_rows[row]; }

    // A picker's choice: the code as value, the record's name as its meaning.
    void setPicked(int row, const QString& code, const QString& name);
    // The date picker's choice, written yyyy-mm-dd.
    void setDate(int row, const QDate& date);
    // A date written into a row before the builder shows (the login date into the sales
    // summary's date row): the value yyyy-mm-dd, compared with " =" (等于), the row's column
    // kept.
    void prefillDate(int row, const QDate& date);

    // Names the partner of every used row that tests a supplier or customer code (gysid,
    // khid) with 等于 or 不等于 and holds a typed code: the condition text then shows the
    // partner's name, as it does for a partner picked with the picker, so a reconciliation
    // reads as that partner's statement. A code that names no partner stays as it is.
    // Throws store::DbError.
    void namePartners(const QSqlDatabase& db);

    // Checks the filled rows and assembles the statement and the summary (see above). A
    // refusal carries the prompt, with `row` the offending row and `column` Value or Field.
    frame::Valued<BuiltQuery> build(BuilderStyle style, const BuilderParts& parts) const;

    QString fieldCaption(int row) const;
    QString comparisonCaption(int row) const;
    QString logicCaption(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    bool isUsed(const ConditionRow& row) const;
    frame::Result checkRow(int row, const BuilderParts& parts) const;
    QString conditionLine(const ConditionRow& row) const;
    void changed(int row);

    QVector<ConditionRow> m_rows;
    QVector<FieldChoice> m_fields;
    QVector<ComparisonChoice> m_comparisons;
    QVector<LogicChoice> m_logic;
    const store::Dialect* m_dialect = nullptr; // of the connection the rows were loaded from
};

} // namespace reports
