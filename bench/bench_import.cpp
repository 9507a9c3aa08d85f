// Cost of importing 10,000 products against the raw inserts of the same rows.
//
// On a working copy of the account set a CSV text of 10,000 new products (code, category,
// name, unit, two prices) is read and checked once (timed apart: 读入检查). Then, program and
// raw rounds taking turns (median of the rounds):
//   导入 - writeImport of the checked rows (one transaction, progress told every 50 rows),
//          against the raw inserts of the same values with the same statement text
//          (importInsertStatement) in one transaction.
// After each round the rows are taken out again (not timed). It prints program, raw and
// program / raw (the goal is at most 1.3), and the peak memory of the process.
// Usage: bench_import [documents [lines]] | bench_import --large FILE [--empty FILE]
//        [--csv FILE] (the convention in benchsupport.h; the benchmark works on a copy).

#include "bench/benchsupport.h"
#include "master/masterimport.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>

using namespace master;

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 5;

QString fileText() {
    QString text = QStringLiteral("商品编码,商品分类,商品名称,计量单位,采购价格,销售价格\n");
    for (int i = 0; i < kRows; ++i)
        text += QStringLiteral("IMP%1,IMPB,导入商品%1,个,%2,%3\n")
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(1 + i % 100 * 0.25)
                    .arg(2 + i % 100 * 0.5);
    return text;
}

void removeImported(const QSqlDatabase& db) {
    store::UnitOfWork work(db);
    store::exec(db, QStringLiteral("DELETE FROM ShangPin WHERE SPLID = 'IMPB'"));
    work.commit();
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int measure(const QString& path, const QString& set, bench::Csv& csv, const QStringList&) {
    QTemporaryDir dir;
    const QString copy = bench::workingCopy(path, dir.path(), QStringLiteral("import.Kvz"));
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(store::AccountSetAccess{copy, {}}, &error))
        throw std::runtime_error(error.toStdString());
    const QSqlDatabase db = ctx.db();
    {
        store::UnitOfWork work(db);
        store::exec(db, QStringLiteral("INSERT INTO Splei (SPLID, SPLM, JB) VALUES ('IMPB', "
                                       "'导入测试', 1)"));
        work.commit();
    }

    const MasterKind& kind = productKind();
    const QString text = fileText();
    CheckedImport checked;
    const double check = bench::millis([&] {
        const QVector<CsvRow> rows = parseCsv(text);
        checked = checkImport(db, kind, rows, guessMapping(importFields(kind), rows), {});
    });
    if (checked.rows.size() != kRows || !checked.refused.isEmpty())
        throw std::runtime_error("the file did not check whole");

    const QString statement = importInsertStatement(kind);
    std::vector<double> program, raw;
    for (int round = 0; round < kRounds; ++round) {
        program.push_back(bench::millis([&] {
            int told = 0;
            const frame::Result result =
                writeImport(db, kind, checked, [&](int done, int) { return (told = done) > 0; });
            if (!result.ok() || told != kRows)
                throw std::runtime_error("import failed: " + result.technical.toStdString());
        }));
        removeImported(db);
        raw.push_back(bench::millis([&] {
            store::UnitOfWork work(db);
            QSqlQuery insert = store::prepare(db, statement);
            for (const ImportRow& row : checked.rows) {
                const QVariantList values = importInsertValues(kind, row.record);
                for (int v = 0; v < values.size(); ++v)
                    insert.bindValue(v, values[v]);
                store::execPrepared(insert);
            }
            work.commit();
        }));
        removeImported(db);
    }
    const double p = bench::median(program), r = bench::median(raw);
    std::printf("%s: %d products\n%-10s %10s %10s %8s\n", qPrintable(set), kRows, "action",
                "program", "raw", "ratio");
    std::printf("%-10s %10.1f\n", "读入检查", check);
    std::printf("%-10s %10.1f %10.1f %8.2f\n", "导入", p, r, p / r);
    std::printf("peak memory %ld kB\n", peakKilobytes());
    csv.row(QStringLiteral("读入检查 10000"), set, check);
    csv.row(QStringLiteral("导入 10000"), set, p, r);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::largeSetMain("bench_import", app.arguments(), measure);
}
