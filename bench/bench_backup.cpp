// Cost of backup and restore on a large account set against the floor of the same work:
// inflating the backup's stream into a file with zlib, which a restore cannot do without.
//
//   restore - the program's restore of the account set's own backup into a working copy of
//             it (decoded beside it, judged - opener, full integrity check, tables and
//             columns - given a new restore mark, and written into the live file by SQLite's
//             online backup under the exclusive lock);
//   verify  - the judgement alone of the same backup (what the backup window and the closing
//             run after writing one);
//   raw     - the backup's stream inflated into a file of the same folder, chunk by chunk.
// Program and raw rounds alternate. Usage: the convention of bench/benchsupport.h.

#include "bench/benchsupport.h"
#include "store/backup.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <stdexcept>
#include <zlib.h>

namespace {

constexpr int kRounds = 3;

// The floor: the backup's content inflated into `target`, as plainly as zlib does it.
void inflateRaw(const QString& backupPath, const QString& target) {
    QFile in(backupPath);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot open the raw files");
    in.read(4);
    z_stream zs{};
    inflateInit(&zs);
    QByteArray input(1 << 18, Qt::Uninitialized);
    QByteArray output(1 << 18, Qt::Uninitialized);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qint64 n = in.read(input.data(), input.size());
        if (n <= 0)
            break;
        zs.next_in = reinterpret_cast<Bytef*>(input.data());
        zs.avail_in = uInt(n);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(output.data());
            zs.avail_out = uInt(output.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            out.write(output.constData(), output.size() - qint64(zs.avail_out));
        } while (zs.avail_out == 0 && rc == Z_OK);
    }
    inflateEnd(&zs);
    out.close();
    QFile::remove(target);
}

int run(const QString& path, const QString& set, bench::Csv& csv, const QStringList&) {
    QTemporaryDir folder;
    const QString live = bench::workingCopy(path, folder.path(), QStringLiteral("live.Kvz"));
    const QString backup = folder.filePath(QStringLiteral("live.dbk"));
    QString error;
    if (!store::backupAccountSet(live, backup, &error))
        throw std::runtime_error(error.toStdString());
    const QString raw = folder.filePath(QStringLiteral("raw.Kvz"));
    const auto [restore, floor] = bench::pairedMedians(
        kRounds, 0,
        [&] {
            if (!store::restoreAccountSet(backup, live, {}, &error))
                throw std::runtime_error(error.toStdString());
        },
        [&] { inflateRaw(backup, raw); });
    const auto [verify, floorAgain] = bench::pairedMedians(
        kRounds, 0,
        [&] {
            if (!store::verifyBackup(backup, &error))
                throw std::runtime_error(error.toStdString());
        },
        [&] { inflateRaw(backup, raw); });
    std::printf("%s set, %.1f MB, backup %.1f MB\n", qPrintable(set), QFile(live).size() / 1e6,
                QFile(backup).size() / 1e6);
    std::printf("%-8s %9.1f ms   inflate %9.1f ms   %.2f\n", "restore", restore, floor,
                restore / floor);
    std::printf("%-8s %9.1f ms   inflate %9.1f ms   %.2f\n", "verify", verify, floorAgain,
                verify / floorAgain);
    csv.row(QStringLiteral("restore"), set, restore, floor);
    csv.row(QStringLiteral("verify"), set, verify, floorAgain);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::largeSetMain("bench_backup", app.arguments(), run);
}
