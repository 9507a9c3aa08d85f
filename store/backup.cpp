#include "store/backup.h"

#include "store/dialect.h"
#include "store/schema.h"
#include "store/serverset.h"
#include "store/sql.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariant>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <zlib.h>

namespace store {
namespace {

constexpr int kChunk = 1 << 18;
constexpr int kHeaderBytes = 100; // the SQLite file header

QAtomicInt connectionCounter;

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString tooLarge(const QString& path, qint64 size) {
    return QStringLiteral("帐套文件“%1”有%2字节，超过备份文件格式所能保存的2147483647字节（2GB），"
                          "无法备份。")
        .arg(fileName(path))
        .arg(size);
}

bool report(const BackupProgress& progress, qint64 done, qint64 total) {
    return !progress || progress(done, total);
}

// Produces the bytes to back up, chunk by chunk.
using ReadChunk = std::function<bool(qint64 offset, char* buffer, int length)>;

// Writes the length field and the zlib stream of `length` bytes to `out`. `what` names the
// source in messages.
bool encodeTo(QIODevice* out, qint64 length, const ReadChunk& read, const QString& what,
              const BackupProgress& progress, QString* error) {
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (length < 0 || length > kMaxBackupSourceBytes)
        return fail(tooLarge(what, length));

    uchar field[4];
    qToLittleEndian<qint32>(qint32(length), field);
    if (out->write(reinterpret_cast<const char*>(field), 4) != 4)
        return fail(QStringLiteral("写入备份文件失败：%1").arg(out->errorString()));

    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return fail(QStringLiteral("无法启动数据压缩。"));
    QByteArray in(kChunk, Qt::Uninitialized);
    QByteArray compressed(kChunk, Qt::Uninitialized);
    bool ok = true;
    qint64 offset = 0;
    if (!report(progress, 0, length)) {
        deflateEnd(&zs);
        return fail(QStringLiteral("备份已取消。"));
    }
    do {
        const int n = int(qMin<qint64>(kChunk, length - offset));
        if (n > 0 && !read(offset, in.data(), n)) {
            ok = fail(QStringLiteral("读取帐套文件“%1”失败。").arg(fileName(what)));
            break;
        }
        offset += n;
        const int flush = offset == length ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(n);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(compressed.data());
            zs.avail_out = uInt(compressed.size());
            const int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) {
                ok = fail(QStringLiteral("数据压缩失败。"));
                break;
            }
            const qint64 produced = compressed.size() - qint64(zs.avail_out);
            if (produced > 0 && out->write(compressed.constData(), produced) != produced) {
                ok = fail(QStringLiteral("写入备份文件失败：%1").arg(out->errorString()));
                break;
            }
        } while (zs.avail_out == 0);
        if (!ok)
            break;
        if (!report(progress, offset, length)) {
            ok = fail(QStringLiteral("备份已取消。"));
            break;
        }
    } while (offset < length);
    deflateEnd(&zs);
    return ok;
}

// Reads a backup from `in`, checks it completely and writes the content to `out`. The first
// bytes of the content go to *head. `what` names the backup file in messages.
bool decodeFrom(QIODevice* in, QIODevice* out, QByteArray* head, const QString& what,
                const BackupProgress& progress, QString* error) {
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const QString name = fileName(what);
    uchar field[4];
    if (in->read(reinterpret_cast<char*>(field), 4) != 4)
        return fail(QStringLiteral("文件“%1”不是备份文件（文件太短），不能恢复。").arg(name));
    const qint64 length = qFromLittleEndian<qint32>(field);
    if (length < 0)
        return fail(QStringLiteral("文件“%1”不是备份文件（长度记录无效），不能恢复。").arg(name));

    const qint64 total = in->size();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return fail(QStringLiteral("无法启动数据解压。"));
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(kChunk, Qt::Uninitialized);
    qint64 produced = 0;
    bool ended = false;
    bool ok = true;
    while (ok && !ended) {
        const qint64 n = in->read(input.data(), input.size());
        if (n < 0) {
            ok = fail(QStringLiteral("读取备份文件“%1”失败：%2").arg(name, in->errorString()));
            break;
        }
        if (n == 0) {
            ok = fail(QStringLiteral("备份文件“%1”不完整（数据提前结束），不能恢复。").arg(name));
            break;
        }
        zs.next_in = reinterpret_cast<Bytef*>(input.data());
        zs.avail_in = uInt(n);
        while (ok && !ended && (zs.avail_in > 0 || zs.avail_out == 0)) {
            zs.next_out = reinterpret_cast<Bytef*>(output.data());
            zs.avail_out = uInt(output.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended = true;
            } else if (rc == Z_BUF_ERROR) {
                // No progress possible with this input: more input is needed.
                break;
            } else if (rc != Z_OK) {
                ok = fail(QStringLiteral("备份文件“%1”已损坏，不能恢复。").arg(name));
                break;
            }
            const qint64 got = output.size() - qint64(zs.avail_out);
            if (produced + got > length) {
                ok = fail(QStringLiteral("备份文件“%1”的长度记录与内容不符，不能恢复。").arg(name));
                break;
            }
            if (head && head->size() < kHeaderBytes)
                head->append(output.constData(),
                             int(qMin<qint64>(got, kHeaderBytes - head->size())));
            if (out && got > 0 && out->write(output.constData(), got) != got) {
                ok = fail(QStringLiteral("写入帐套文件失败：%1").arg(out->errorString()));
                break;
            }
            produced += got;
        }
        if (ok && !report(progress, in->pos(), total))
            ok = fail(QStringLiteral("恢复已取消。"));
    }
    inflateEnd(&zs);
    if (!ok)
        return false;
    if (produced != length)
        return fail(QStringLiteral("备份文件“%1”的长度记录与内容不符，不能恢复。").arg(name));
    return true;
}

// True when `head` (the first bytes) starts an account set of this program.
bool looksLikeAccountSet(const QByteArray& head) {
    static const char magic[] = "SQLite format 3";
    if (head.size() < kHeaderBytes || !head.startsWith(QByteArray(magic, sizeof magic)))
        return false;
    const uchar* h = reinterpret_cast<const uchar*>(head.constData());
    const qint32 version = qFromBigEndian<qint32>(h + 60);
    return qFromBigEndian<qint32>(h + 68) == kApplicationId && version >= 1 &&
           version <= kFormatVersion;
}

// A connection of its own to the account set, opened without any check that would open the
// file outside SQLite: closing such a handle would drop the locks SQLite holds on the file
// in this process.
class OwnConnection {
public:
    explicit OwnConnection(const QString& path)
        : m_name(QStringLiteral("velmora-backup-%1").arg(connectionCounter.fetchAndAddOrdered(1))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=8000"));
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=rw"));
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~OwnConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    bool isOpen() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs `sql`; false with the driver's text in *error and its native error code in
    // *nativeCode.
    bool run(const QString& sql, QString* error, QString* nativeCode = nullptr) {
        QSqlQuery q(db());
        if (q.exec(sql)) {
            while (q.next()) {
            }
            return true;
        }
        if (error)
            *error = q.lastError().text();
        if (nativeCode)
            *nativeCode = q.lastError().nativeErrorCode();
        return false;
    }

    // The file object SQLite reads the main database through.
    sqlite3_file* file() const {
        const QVariant handle = db().driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return nullptr;
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
        sqlite3_file* f = nullptr;
        if (!connection ||
            sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK)
            return nullptr;
        return f && f->pMethods ? f : nullptr;
    }

    // Copies the bytes of one committed state of the database into `out`, inside a read
    // transaction that lasts only for the copy: a plain copy at disk speed, byte for byte, so
    // that a restore gives back the very file (SQLite's own backup API would rewrite the
    // header's change counter). An unfinished write of a stopped workstation is rolled back
    // by SQLite before the first read.
    bool snapshotTo(QFile* out, qint64* size, QString* error) {
        if (!run(QStringLiteral("BEGIN"), error) ||
            !run(QStringLiteral("SELECT count(*) FROM sqlite_master"), error))
            return false;
        sqlite3_file* f = file();
        sqlite3_int64 length = 0;
        bool ok = f && f->pMethods->xFileSize(f, &length) == SQLITE_OK;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (qint64 offset = 0; ok && offset < length && length <= kMaxBackupSourceBytes;) {
            const int n = int(qMin<qint64>(buffer.size(), length - offset));
            ok = f->pMethods->xRead(f, buffer.data(), n, offset) == SQLITE_OK &&
                 out->write(buffer.constData(), n) == n;
            offset += n;
        }
        run(QStringLiteral("ROLLBACK"), nullptr);
        if (!ok && error)
            *error = out->error() != QFileDevice::NoError ? out->errorString()
                                                          : QStringLiteral("读取失败");
        *size = length;
        return ok && out->flush();
    }

private:
    QString m_name;
    QString m_error;
};

bool writeBackup(QFile& source, qint64 size, const QString& backupPath, const QString& what,
                 const BackupProgress& progress, QString* error);

bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString defaultBackupFileName(const QDate& date) {
    return date.toString(QStringLiteral("yyyy'年'MM'月'dd'日'")) + QStringLiteral(".dbk");
}

bool backupAccountSet(const QString& accountSetPath, const QString& backupPath, QString* error,
                      const BackupProgress& progress) {
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const QFileInfo info(accountSetPath);
    if (!info.exists() || !info.isFile())
        return fail(QStringLiteral("帐套文件“%1”不存在。").arg(accountSetPath));
    if (info.size() > kMaxBackupSourceBytes)
        return fail(tooLarge(accountSetPath, info.size()));
    if (sameFile(accountSetPath, backupPath))
        return fail(QStringLiteral("备份文件不能是帐套文件本身，请另选文件名。"));

    OwnConnection connection(accountSetPath);
    if (!connection.isOpen())
        return fail(QStringLiteral("无法打开帐套文件“%1”：%2")
                        .arg(fileName(accountSetPath), connection.error()));
    // The snapshot: the committed state is copied into a temporary file under a read lock
    // held only while copying. The compression then reads the snapshot and holds no
    // lock on the account set, so other workstations keep saving meanwhile.
    QTemporaryFile snapshot(QDir::temp().filePath(QStringLiteral("velmora-backup-XXXXXX.Kvz")));
    QString driverText;
    qint64 size = 0;
    if (!snapshot.open() || !connection.snapshotTo(&snapshot, &size, &driverText))
        return fail(
            QStringLiteral("无法读取帐套文件“%1”：%2").arg(fileName(accountSetPath), driverText));
    if (size > kMaxBackupSourceBytes)
        return fail(tooLarge(accountSetPath, size));
    return writeBackup(snapshot, size, backupPath, accountSetPath, progress, error);
}

namespace {

// Compresses the account-set file `source` of `size` bytes into the backup `backupPath`,
// which is replaced only once the backup is complete. `what` names the account set.
bool writeBackup(QFile& source, qint64 size, const QString& backupPath, const QString& what,
                 const BackupProgress& progress, QString* error) {
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    QSaveFile out(backupPath);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入备份文件“%1”：%2").arg(backupPath, out.errorString()));
    const ReadChunk read = [&source](qint64 offset, char* buffer, int length) {
        return source.seek(offset) && source.read(buffer, length) == length;
    };
    if (!encodeTo(&out, size, read, what, progress, error)) {
        out.cancelWriting();
        return false;
    }
    // commit() renames the file into place even when writing out the last buffered bytes
    // fails (Qt 6.4 checks only the writes it saw fail), so they are written and checked here.
    if (!out.flush()) {
        out.cancelWriting();
        return fail(QStringLiteral("写入备份文件“%1”失败：%2").arg(backupPath, out.errorString()));
    }
    if (!out.commit())
        return fail(QStringLiteral("写入备份文件“%1”失败：%2").arg(backupPath, out.errorString()));
    return true;
}

// A connection to a server account set for one backup or restore, removed when it goes.
class ServerConnection {
public:
    ServerConnection(const AccountSetAccess& access, QString* error)
        : m_name(QStringLiteral("velmora-backup-%1").arg(connectionCounter.fetchAndAddOrdered(1))) {
        m_open = connectToServer(access, m_name, error).isValid();
    }
    ~ServerConnection() {
        if (m_open) {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;
    bool isOpen() const { return m_open; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
};

// Progress of one of two steps: the first half of the bar, or the second.
BackupProgress half(const BackupProgress& progress, int step) {
    if (!progress)
        return {};
    return [progress, step](qint64 done, qint64 total) {
        const qint64 base = 1000 * step;
        return progress(base + (total > 0 ? done * 1000 / total : 1000), 2000);
    };
}

bool backupServerAccountSet(const AccountSetAccess& access, const QString& backupPath,
                            QString* error, const BackupProgress& progress) {
    ServerConnection server(access, error);
    if (!server.isOpen())
        return false;
    // The server's rows are copied into an account-set file first, as one state of the
    // account set; that file is then backed up as any account-set file is.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("snapshot.Kvz"));
    if (!folder.isValid() || !copyServerToFile(server.db(), copy, error, half(progress, 0)))
        return false;
    QFile source(copy);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”：%2").arg(copy, source.errorString());
        return false;
    }
    if (source.size() > kMaxBackupSourceBytes) {
        if (error)
            *error = tooLarge(locationDisplayName(access.location), source.size());
        return false;
    }
    return writeBackup(source, source.size(), backupPath, locationDisplayName(access.location),
                       half(progress, 1), error);
}

bool restoreServerAccountSet(const QString& backupPath, const AccountSetAccess& access,
                             QString* error, const BackupProgress& progress) {
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    QFile in(backupPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取备份文件“%1”：%2").arg(backupPath, in.errorString()));
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("无法建立临时文件夹：%1").arg(folder.errorString()));
    const QString content = folder.filePath(QStringLiteral("restore.Kvz"));
    {
        QFile out(content);
        if (!out.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("无法写入文件“%1”：%2").arg(content, out.errorString()));
        QByteArray head;
        if (!decodeFrom(&in, &out, &head, backupPath, half(progress, 0), error))
            return false;
        if (!out.flush())
            return fail(QStringLiteral("写入文件“%1”失败：%2").arg(content, out.errorString()));
        if (!looksLikeAccountSet(head))
            return fail(QStringLiteral("备份文件“%1”中的内容不是本程序的帐套文件，不能恢复。")
                            .arg(fileName(backupPath)));
    }
    ServerConnection server(access, error);
    if (!server.isOpen())
        return false;
    return replaceServerFromFile(server.db(), content, error, half(progress, 1));
}

} // namespace

bool backupAccountSet(const AccountSetAccess& access, const QString& backupPath, QString* error,
                      const BackupProgress& progress) {
    if (access.isServer())
        return backupServerAccountSet(access, backupPath, error, progress);
    return backupAccountSet(access.location, backupPath, error, progress);
}

bool restoreAccountSet(const QString& backupPath, const AccountSetAccess& access, QString* error,
                       const BackupProgress& progress) {
    if (access.isServer())
        return restoreServerAccountSet(backupPath, access, error, progress);
    return restoreAccountSet(backupPath, access.location, error, progress);
}

bool restoreAccountSet(const QString& backupPath, const QString& accountSetPath, QString* error,
                       const BackupProgress& progress) {
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (sameFile(accountSetPath, backupPath))
        return fail(
            QStringLiteral("文件“%1”是帐套文件本身，不是备份文件。").arg(fileName(backupPath)));
    QFile in(backupPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取备份文件“%1”：%2").arg(backupPath, in.errorString()));

    // The new content goes to a temporary file beside the account set; the account set itself
    // is only replaced by the rename of commit().
    QSaveFile out(accountSetPath);
    if (!out.open(QIODevice::WriteOnly))
        return fail(
            QStringLiteral("无法写入帐套文件“%1”：%2").arg(accountSetPath, out.errorString()));
    QByteArray head;
    if (!decodeFrom(&in, &out, &head, backupPath, progress, error)) {
        out.cancelWriting();
        return false;
    }
    // As for the backup: the last buffered bytes must be written before commit() renames.
    if (!out.flush()) {
        out.cancelWriting();
        return fail(QStringLiteral("写入帐套文件“%1”失败，原帐套未被改动：%2")
                        .arg(accountSetPath, out.errorString()));
    }
    if (!looksLikeAccountSet(head)) {
        out.cancelWriting();
        return fail(QStringLiteral("备份文件“%1”中的内容不是本程序的帐套文件，不能恢复。")
                        .arg(fileName(backupPath)));
    }

    // Hold the write lock of the old file while it is replaced, so that no workstation is in
    // the middle of writing it. A file that SQLite cannot open (the damaged account set a
    // restore is meant to repair) is replaced without.
    std::unique_ptr<OwnConnection> guard;
    bool locked = false;
    if (QFileInfo::exists(accountSetPath)) {
        guard = std::make_unique<OwnConnection>(accountSetPath);
        QString nativeCode;
        locked =
            guard->isOpen() && guard->run(QStringLiteral("BEGIN EXCLUSIVE"), nullptr, &nativeCode);
        if (!locked && Dialect::forDriver(QStringLiteral("QSQLITE")).isBusy(nativeCode)) {
            out.cancelWriting();
            return fail(QStringLiteral("帐套正被其他工作站使用，请确保网络中只有您一人在使用"
                                       "当前帐套后再恢复。"));
        }
        // Otherwise not a usable database: replaced without the lock.
    }
    // A rollback journal left beside a file SQLite could not lock belongs to that old file
    // (a write interrupted before it was damaged); played back into the restored file on its
    // next open it would corrupt it. It is moved aside only here, while the file it belongs
    // to is being replaced, and put back if the replacement fails. With the lock held, SQLite
    // has already dealt with any journal itself.
    const QString journal = accountSetPath + QStringLiteral("-journal");
    const QString movedJournal = journal + QStringLiteral(".replaced");
    const bool journalMoved = !locked && QFileInfo::exists(journal) &&
                              (QFile::remove(movedJournal) || !QFileInfo::exists(movedJournal)) &&
                              QFile::rename(journal, movedJournal);
    if (!locked && QFileInfo::exists(journal)) {
        out.cancelWriting();
        return fail(QStringLiteral("帐套文件旁的日志文件“%1”无法移开，原帐套未被改动。")
                        .arg(fileName(journal)));
    }
    if (!out.commit()) {
        if (journalMoved)
            QFile::rename(movedJournal, journal);
        return fail(QStringLiteral("写入帐套文件“%1”失败，原帐套未被改动：%2")
                        .arg(accountSetPath, out.errorString()));
    }
    if (journalMoved)
        QFile::remove(movedJournal);
    return true;
}

bool copyAccountSet(const QString& accountSetPath, const QString& copyPath, QString* error) {
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (sameFile(accountSetPath, copyPath))
        return fail(QStringLiteral("新文件不能是帐套文件本身，请另选文件名。"));
    OwnConnection connection(accountSetPath);
    if (!connection.isOpen())
        return fail(QStringLiteral("无法打开帐套文件“%1”：%2")
                        .arg(fileName(accountSetPath), connection.error()));
    QFile out(copyPath);
    QString driverText;
    qint64 size = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !connection.snapshotTo(&out, &size, &driverText))
        return fail(QStringLiteral("无法复制帐套文件“%1”：%2")
                        .arg(fileName(accountSetPath),
                             driverText.isEmpty() ? out.errorString() : driverText));
    // The snapshot reads no further than the largest file the backup format holds.
    if (size > kMaxBackupSourceBytes)
        return fail(tooLarge(accountSetPath, size));
    return true;
}

qint64 commitsSeen(const QSqlDatabase& db) {
    return scalar(db, QStringLiteral("PRAGMA data_version")).toLongLong();
}

bool verifyBackup(const QString& backupPath, QString* error) {
    QFile in(backupPath);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取备份文件“%1”：%2").arg(backupPath, in.errorString());
        return false;
    }
    // The content is decompressed into a sink that keeps nothing but its first bytes.
    class Sink : public QIODevice {
    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64 length) override { return length; }
    } sink;
    sink.open(QIODevice::WriteOnly);
    QByteArray head;
    if (!decodeFrom(&in, &sink, &head, backupPath, {}, error))
        return false;
    if (!looksLikeAccountSet(head)) {
        if (error)
            *error = QStringLiteral("备份文件“%1”中的内容不是本程序的帐套文件。")
                         .arg(fileName(backupPath));
        return false;
    }
    return true;
}

bool encodeBackup(const QByteArray& content, QByteArray* backup, QString* error) {
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    const ReadChunk read = [&content](qint64 offset, char* buffer, int length) {
        memcpy(buffer, content.constData() + offset, size_t(length));
        return true;
    };
    if (!encodeTo(&out, content.size(), read, QStringLiteral("memory"), {}, error))
        return false;
    if (backup)
        *backup = result;
    return true;
}

bool decodeBackup(const QByteArray& backup, QByteArray* content, QString* error) {
    QByteArray copy = backup;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    if (!decodeFrom(&in, &out, nullptr, QStringLiteral("memory"), {}, error))
        return false;
    if (content)
        *content = result;
    return true;
}

} // namespace store
