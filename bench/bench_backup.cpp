// Cost of backup and restore on a large account set against two floors of the same work.
//
//   backup  - the program's backup of the account set (snapshot, zstd on two threads, the
//             backup file replaced), as the closing and the backup window run it;
//   restore - the program's restore of the account set's own backup into a working copy of
//             it (decoded beside it, judged - opener, full integrity check, tables and
//             columns - given a new restore mark, and written into the live file by SQLite's
//             online backup under the exclusive lock);
//   verify  - the judgement alone of the same backup (what the backup window and the closing
//             run after writing one);
//   inflate - the first floor: the backup's zstd frame decompressed into a file of the same
//             folder, chunk by chunk;
//   engine  - the second floor: the inflate, then the engine's own full check of that file
//             (PRAGMA integrity_check on one connection, as it comes) and SQLite's online
//             backup of it into another file: what a restore cannot do without.
// Program and floor rounds alternate. Usage: the convention of bench/benchsupport.h.

#include "bench/benchsupport.h"
#include "store/backup.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>
#include <zstd.h>

namespace {

constexpr int kRounds = 3;

// The first floor: the backup's content decompressed into `target`, as plainly as zstd's
// streaming decoder does it; the file is removed again unless `keep`.
void inflateRaw(const QString& backupPath, const QString& target, bool keep = false) {
    QFile in(backupPath);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot open the raw files");
    in.read(4);
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    QByteArray input(1 << 18, Qt::Uninitialized);
    QByteArray output(int(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    size_t hint = 1;
    while (hint != 0) {
        const qint64 n = in.read(input.data(), input.size());
        if (n <= 0)
            break;
        ZSTD_inBuffer source{input.constData(), size_t(n), 0};
        while (hint != 0 && source.pos < source.size) {
            ZSTD_outBuffer sink{output.data(), size_t(output.size()), 0};
            hint = ZSTD_decompressStream(dctx, &sink, &source);
            if (ZSTD_isError(hint))
                throw std::runtime_error("the raw decompression failed");
            out.write(output.constData(), qint64(sink.pos));
        }
    }
    ZSTD_freeDCtx(dctx);
    out.close();
    if (!keep)
        QFile::remove(target);
}

// The second floor: the decompression, the engine's own full check of the inflated file and its
// online backup into `copy`; both files are removed again.
void engineRaw(const QString& backupPath, const QString& target, const QString& copy) {
    inflateRaw(backupPath, target, true);
    sqlite3* source = nullptr;
    sqlite3* destination = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &source, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK ||
        sqlite3_open_v2(QFile::encodeName(copy).constData(), &destination,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the raw files");
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(source, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK ||
        sqlite3_step(check) != SQLITE_ROW ||
        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") != 0)
        throw std::runtime_error("the raw integrity check failed");
    sqlite3_finalize(check);
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
        throw std::runtime_error("the raw online backup failed");
    sqlite3_backup_finish(backup);
    sqlite3_close_v2(source);
    sqlite3_close_v2(destination);
    QFile::remove(target);
    QFile::remove(copy);
}

// Medians of `work` in milliseconds, every one run once a round, in turns.
std::vector<double> turns(int rounds, const std::vector<std::function<void()>>& work) {
    std::vector<std::vector<double>> times(work.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < work.size(); ++i)
            times[i].push_back(bench::millis(work[i]));
    std::vector<double> medians;
    for (std::vector<double>& t : times)
        medians.push_back(bench::median(t));
    return medians;
}

int run(const QString& path, const QString& set, bench::Csv& csv, const QStringList&) {
    QTemporaryDir folder;
    const QString live = bench::workingCopy(path, folder.path(), QStringLiteral("live.Kvz"));
    const QString backup = folder.filePath(QStringLiteral("live.dbk"));
    QString error;
    // The backup itself (snapshot, compression, the file replaced), as the closing runs it.
    std::vector<double> backingUp;
    for (int round = 0; round < kRounds; ++round)
        backingUp.push_back(bench::millis([&] {
            if (!store::backupAccountSet(live, backup, &error))
                throw std::runtime_error(error.toStdString());
        }));
    const QString raw = folder.filePath(QStringLiteral("raw.Kvz"));
    const QString copy = folder.filePath(QStringLiteral("copy.Kvz"));
    const auto restore = [&] {
        if (!store::restoreAccountSet(backup, live, {}, &error))
            throw std::runtime_error(error.toStdString());
    };
    const auto verify = [&] {
        if (!store::verifyBackup(backup, &error))
            throw std::runtime_error(error.toStdString());
    };
    const auto inflate = [&] { inflateRaw(backup, raw); };
    const auto engine = [&] { engineRaw(backup, raw, copy); };
    const std::vector<double> restoring = turns(kRounds, {restore, inflate, engine});
    const std::vector<double> verifying = turns(kRounds, {verify, inflate, engine});
    std::printf("%s set, %.1f MB, backup %.1f MB\n", qPrintable(set), QFile(live).size() / 1e6,
                QFile(backup).size() / 1e6);
    const auto line = [](const char* what, const std::vector<double>& t) {
        std::printf("%-8s %9.1f ms   inflate %9.1f ms   %.2f   engine %9.1f ms   %.2f\n", what,
                    t[0], t[1], t[0] / t[1], t[2], t[0] / t[2]);
    };
    std::printf("%-8s %9.1f ms\n", "backup", bench::median(backingUp));
    line("restore", restoring);
    line("verify", verifying);
    csv.row(QStringLiteral("backup"), set, bench::median(backingUp), -1);
    csv.row(QStringLiteral("restore"), set, restoring[0], restoring[1]);
    csv.row(QStringLiteral("restore/engine"), set, restoring[0], restoring[2]);
    csv.row(QStringLiteral("verify"), set, verifying[0], verifying[1]);
    csv.row(QStringLiteral("verify/engine"), set, verifying[0], verifying[2]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::largeSetMain("bench_backup", app.arguments(), run);
}
