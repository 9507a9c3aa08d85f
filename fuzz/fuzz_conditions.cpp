// libFuzzer target: the condition builder's assembly (reports/conditionbuilder.h) with rows
// filled from the input, on every document list of an account set made from the template.
//
// The input's first byte picks the list and the builder's style; the rest is split at 0x1e
// into one part per condition row (in the rows' order, the last rows left empty when the
// parts run out): the part's first three bytes pick the column, the comparison and the
// logic word among the grid's choices (one past the last: an empty cell; 0xff: the value's
// text taken as a caption, which must be refused unless it is one), the remaining bytes are
// the value as typed (UTF-8).
//
// Whatever the rows hold: a refusal names a row and carries a prompt; a statement that is
// built prepares and runs with its values; and its text depends only on the rows' choices,
// never on the values - the same rows with other values of the same kind give the same
// text, and the values reach the engine only as bound values.

#include "fuzz/fuzzfile.h"
#include "reports/conditionbuilder.h"
#include "reports/lists.h"
#include "store/accountset.h"
#include "store/paths.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdint>
#include <cstdlib>

namespace {

using fuzzing::fuzzFile;

QSqlDatabase database() {
    return QSqlDatabase::database(QStringLiteral("fuzz"));
}

// A value of the row's kind that passes the builder's checks, standing in for the typed one.
QString twinValue(const reports::ConditionRow& row, const frame::ReportDescriptor& list) {
    if (row.sqlOp.contains(QLatin1String("like"), Qt::CaseInsensitive))
        return QStringLiteral("x");
    for (const frame::ConditionColumn& c : list.conditionColumns)
        if (c.name.compare(row.sqlName.trimmed(), Qt::CaseInsensitive) == 0) {
            if (c.kind == frame::ValueKind::Date)
                return QStringLiteral("2026-01-01");
            if (c.kind == frame::ValueKind::Number)
                return QStringLiteral("1");
        }
    return QStringLiteral("x");
}

// Sets a lookup cell from a choice byte; false when an unknown caption was taken.
bool choose(reports::ConditionModel& model, int row, int column, uint8_t pick,
            const QString& text) {
    const QModelIndex index = model.index(row, column);
    const QStringList choices =
        model.data(index, reports::ConditionModel::ChoicesRole).toStringList();
    if (pick == 0xff) {
        const bool taken = model.setData(index, text);
        return taken == (text.isEmpty() || choices.contains(text));
    }
    const int at = pick % (choices.size() + 1);
    return model.setData(index, at < choices.size() ? choices.at(at) : QString());
}

uint8_t byteOf(const QByteArray& part, int at) {
    return at < part.size() ? uint8_t(part.at(at)) : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    fuzzing::removeFuzzFileAtExit();
    QFile::remove(fuzzFile());
    if (!QFile::copy(store::templatePath(), fuzzFile()))
        std::abort();
    QFile(fuzzFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    if (!store::openAccountSet(fuzzFile(), QStringLiteral("fuzz"), &error).isOpen())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    const QVector<frame::ReportDescriptor>& lists = reports::listDescriptors();
    const frame::ReportDescriptor& list = lists.at(data[0] % lists.size());
    const reports::BuilderStyle style =
        data[0] / lists.size() % 2 ? reports::BuilderStyle::Report : reports::BuilderStyle::List;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data) + 1, int(size) - 1);
    const QList<QByteArray> parts = input.split('\x1e');

    const QSqlDatabase db = database();
    try {
        reports::ConditionModel model;
        model.load(db, list.family);
        for (int row = 0; row < model.rowCount() && row < parts.size(); ++row) {
            const QByteArray& part = parts.at(row);
            const QString value = QString::fromUtf8(part.mid(3));
            if (!choose(model, row, reports::ConditionModel::Field, byteOf(part, 0), value) ||
                !choose(model, row, reports::ConditionModel::Comparison, byteOf(part, 1), value) ||
                !choose(model, row, reports::ConditionModel::Logic, byteOf(part, 2), value))
                std::abort(); // a caption not offered was taken, or an offered one refused
            if (!model.setData(model.index(row, reports::ConditionModel::Value), value) ||
                model.conditionRow(row).value != value)
                std::abort();
        }
        const reports::BuilderParts builderParts = reports::BuilderParts::of(list);
        const auto built = model.build(style, builderParts);
        if (!built.ok()) {
            const frame::Prompt& prompt = built.result.prompt;
            if (prompt.main.isEmpty() || prompt.row < 0 || prompt.row >= model.rowCount())
                std::abort();
            return 0;
        }
        const frame::ReportStatement& statement = built.value.statement;
        // The statement prepares and runs with its values (the engine checks their number).
        QSqlQuery q = store::exec(db, statement.text(), statement.values);
        while (q.next()) {
        }
        // The same rows with other values of the same kind give the same text.
        for (int row = 0; row < model.rowCount(); ++row) {
            const reports::ConditionRow& r = model.conditionRow(row);
            if (!r.value.trimmed().isEmpty())
                model.setData(model.index(row, reports::ConditionModel::Value), twinValue(r, list));
        }
        const auto twin = model.build(style, builderParts);
        if (!twin.ok() || twin.value.statement.text() != statement.text() ||
            twin.value.statement.values.size() != statement.values.size())
            std::abort();
    } catch (const store::DbError&) {
        std::abort();
    }
    return 0;
}
