#include "store/backup.h"

#include "store/accountset.h"
#include "store/dialect.h"
#include "store/restoremark.h"
#include "store/schema.h"
#include "store/serverset.h"
#include "store/sql.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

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

// The first bytes of a zstd frame (little-endian 0xFD2FB528); a zlib stream never starts so
// (its first byte is 0x78 for the windows zlib writes, and never 0x28).
const char kZstdMagic[4] = {'\x28', '\xB5', '\x2F', '\xFD'};

// Writes the length field and the zstd frame of `length` bytes to `out`: level 3, the
// content's size and a checksum in the frame, compressed by two threads. `what` names the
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

    std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!cctx || ZSTD_isError(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, 3)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1)) ||
        ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(cctx.get(), quint64(length))))
        return fail(QStringLiteral("无法启动数据压缩。"));
    // A library built without threads refuses workers and compresses in this thread.
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_nbWorkers, 2);
    QByteArray in(kChunk, Qt::Uninitialized);
    QByteArray compressed(int(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    qint64 offset = 0;
    if (!report(progress, 0, length))
        return fail(QStringLiteral("备份已取消。"));
    do {
        const int n = int(qMin<qint64>(kChunk, length - offset));
        if (n > 0 && !read(offset, in.data(), n))
            return fail(QStringLiteral("读取帐套文件“%1”失败。").arg(fileName(what)));
        offset += n;
        const ZSTD_EndDirective mode = offset == length ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer input{in.constData(), size_t(n), 0};
        bool finished = false;
        while (!finished) {
            ZSTD_outBuffer output{compressed.data(), size_t(compressed.size()), 0};
            const size_t left = ZSTD_compressStream2(cctx.get(), &output, &input, mode);
            if (ZSTD_isError(left))
                return fail(QStringLiteral("数据压缩失败。"));
            if (output.pos > 0 &&
                out->write(compressed.constData(), qint64(output.pos)) != qint64(output.pos))
                return fail(QStringLiteral("写入备份文件失败：%1").arg(out->errorString()));
            finished = mode == ZSTD_e_end ? left == 0 : input.pos == input.size;
        }
        if (!report(progress, offset, length))
            return fail(QStringLiteral("备份已取消。"));
    } while (offset < length);
    return true;
}

// Judges the first kHeaderBytes of a backup's content and its declared length; an empty
// answer lets the decoding go on.
using HeadCheck = std::function<QString(const QByteArray& head, qint64 length)>;

// The decompression of a backup's stream: fed the compressed bytes as they are read, it
// hands on the content it decodes. One for the zstd frame the program writes, one for the
// zlib stream of older backups.
class Inflater {
public:
    enum class Step { More, End, Damaged };
    virtual ~Inflater() = default;
    virtual bool start() = 0;
    // Decodes from `data` as far as it goes, calling `take` with each piece of content (false
    // from it stops); Step::End once the stream is complete (bytes after it are ignored).
    virtual Step feed(const char* data, qint64 size,
                      const std::function<bool(const char*, qint64)>& take) = 0;
};

class ZlibInflater final : public Inflater {
public:
    ~ZlibInflater() override {
        if (m_started)
            inflateEnd(&m_zs);
    }
    bool start() override { return m_started = inflateInit(&m_zs) == Z_OK; }
    Step feed(const char* data, qint64 size,
              const std::function<bool(const char*, qint64)>& take) override {
        m_zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_zs.avail_in = uInt(size);
        while (m_zs.avail_in > 0 || m_zs.avail_out == 0) {
            m_zs.next_out = reinterpret_cast<Bytef*>(m_output.data());
            m_zs.avail_out = uInt(m_output.size());
            const int rc = inflate(&m_zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return Step::Damaged;
            const qint64 got = m_output.size() - qint64(m_zs.avail_out);
            if (got > 0 && !take(m_output.constData(), got))
                return Step::Damaged;
            if (rc == Z_STREAM_END)
                return Step::End;
            if (rc == Z_BUF_ERROR) // no progress possible with this input: more is needed
                break;
        }
        return Step::More;
    }

private:
    z_stream m_zs{};
    bool m_started = false;
    QByteArray m_output{kChunk, Qt::Uninitialized};
};

class ZstdInflater final : public Inflater {
public:
    ~ZstdInflater() override { ZSTD_freeDCtx(m_dctx); }
    bool start() override { return (m_dctx = ZSTD_createDCtx()) != nullptr; }
    Step feed(const char* data, qint64 size,
              const std::function<bool(const char*, qint64)>& take) override {
        ZSTD_inBuffer input{data, size_t(size), 0};
        for (;;) {
            ZSTD_outBuffer output{m_output.data(), size_t(m_output.size()), 0};
            const size_t hint = ZSTD_decompressStream(m_dctx, &output, &input);
            if (ZSTD_isError(hint))
                return Step::Damaged;
            if (output.pos > 0 && !take(m_output.constData(), qint64(output.pos)))
                return Step::Damaged;
            if (hint == 0)
                return Step::End;
            // All input taken and the output not full: the rest of the frame is still to come.
            if (input.pos == input.size && output.pos < output.size)
                return Step::More;
        }
    }

private:
    ZSTD_DCtx* m_dctx = nullptr;
    QByteArray m_output{int(ZSTD_DStreamOutSize()), Qt::Uninitialized};
};

// Reads a backup from `in`, checks it completely and writes the content to `out`. The first
// bytes of the content go to *head. `what` names the backup file in messages. `checkHead`,
// when given, judges the head as soon as it is decoded, so that content that is no account
// set is refused before more of it is written. The stream is a zstd frame or, in backups of
// older programs, a zlib stream; its first bytes tell which.
bool decodeFrom(QIODevice* in, QIODevice* out, QByteArray* head, const QString& what,
                const BackupProgress& progress, QString* error, const HeadCheck& checkHead = {}) {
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
    QByteArray input(kChunk, Qt::Uninitialized);
    qint64 n = in->read(input.data(), input.size());
    std::unique_ptr<Inflater> inflater;
    if (n >= 4 && std::memcmp(input.constData(), kZstdMagic, 4) == 0)
        inflater = std::make_unique<ZstdInflater>();
    else
        inflater = std::make_unique<ZlibInflater>();
    if (!inflater->start())
        return fail(QStringLiteral("无法启动数据解压。"));

    // What is done with each piece of content: the length kept to, the head judged, the
    // bytes written.
    qint64 produced = 0;
    QString problem;
    const auto take = [&](const char* data, qint64 got) {
        if (produced + got > length) {
            problem = QStringLiteral("备份文件“%1”的长度记录与内容不符，不能恢复。").arg(name);
            return false;
        }
        if (head && head->size() < kHeaderBytes) {
            head->append(data, int(qMin<qint64>(got, kHeaderBytes - head->size())));
            if (checkHead && head->size() == kHeaderBytes) {
                problem = checkHead(*head, length);
                if (!problem.isEmpty())
                    return false;
            }
        }
        if (out && got > 0 && out->write(data, got) != got) {
            problem = QStringLiteral("写入帐套文件失败：%1").arg(out->errorString());
            return false;
        }
        produced += got;
        return true;
    };
    for (bool ended = false; !ended; n = in->read(input.data(), input.size())) {
        if (n < 0)
            return fail(QStringLiteral("读取备份文件“%1”失败：%2").arg(name, in->errorString()));
        if (n == 0)
            return fail(QStringLiteral("备份文件“%1”不完整（数据提前结束），不能恢复。").arg(name));
        switch (inflater->feed(input.constData(), n, take)) {
        case Inflater::Step::Damaged:
            return fail(problem.isEmpty()
                            ? QStringLiteral("备份文件“%1”已损坏，不能恢复。").arg(name)
                            : problem);
        case Inflater::Step::End:
            ended = true;
            break;
        case Inflater::Step::More:
            break;
        }
        if (!report(progress, in->pos(), total))
            return fail(QStringLiteral("恢复已取消。"));
    }
    if (produced != length)
        return fail(QStringLiteral("备份文件“%1”的长度记录与内容不符，不能恢复。").arg(name));
    if (checkHead && head && head->size() < kHeaderBytes) {
        const QString problem = checkHead(*head, length);
        if (!problem.isEmpty())
            return fail(problem);
    }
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

// The head check of a restore: the content must start as an account set of this program
// and be as long as its header says, so that a stream that inflates to something else (a
// foreign file, a compression bomb) is refused at its first bytes.
QString accountSetHeadProblem(const QByteArray& head, qint64 length, const QString& backupName) {
    if (!looksLikeAccountSet(head))
        return QStringLiteral("备份文件“%1”中的内容不是本程序的帐套文件，不能恢复。")
            .arg(backupName);
    const uchar* h = reinterpret_cast<const uchar*>(head.constData());
    qint64 pageSize = qFromBigEndian<quint16>(h + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pageCount = qFromBigEndian<quint32>(h + 28);
    const bool countValid = qFromBigEndian<quint32>(h + 92) == qFromBigEndian<quint32>(h + 24);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || length % pageSize != 0 ||
        (countValid && qint64(pageCount) * pageSize != length))
        return QStringLiteral("备份文件“%1”的长度记录与内容不符（帐套文件头记录的长度与它不同），"
                              "不能恢复。")
            .arg(backupName);
    return {};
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
    bool snapshotTo(QFile* out, qint64* size, QString* error, quint32* changeCounter = nullptr) {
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
            if (ok && offset == 0 && changeCounter && n >= kHeaderBytes)
                *changeCounter = qFromBigEndian<quint32>(buffer.constData() + 24);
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

namespace {

auto failWith(QString* error) {
    return [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
}

bool backupFile(const QString& accountSetPath, const QString& backupPath, QString* error,
                const BackupProgress& progress, BackupOrigin* origin) {
    const auto fail = failWith(error);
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
    quint32 changeCounter = 0;
    if (!snapshot.open() || !connection.snapshotTo(&snapshot, &size, &driverText, &changeCounter))
        return fail(
            QStringLiteral("无法读取帐套文件“%1”：%2").arg(fileName(accountSetPath), driverText));
    if (size > kMaxBackupSourceBytes)
        return fail(tooLarge(accountSetPath, size));
    if (!writeBackup(snapshot, size, backupPath, accountSetPath, progress, error))
        return false;
    if (origin)
        *origin = BackupOrigin{true, changeCounter};
    return true;
}

// Compresses the account-set file `source` of `size` bytes into the backup `backupPath`,
// which is replaced only once the backup is complete. `what` names the account set.
bool writeBackup(QFile& source, qint64 size, const QString& backupPath, const QString& what,
                 const BackupProgress& progress, QString* error) {
    const auto fail = failWith(error);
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

// An SQLite connection of the engine's own API, closed when it goes. The restore writes
// through it with the online backup, which QtSql does not offer.
class RawConnection {
public:
    RawConnection() = default;
    ~RawConnection() { sqlite3_close_v2(m_handle); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Opens the existing file `path`; false with the engine's text in *error.
    bool open(const QString& path, bool readOnly, QString* error) {
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, flags, nullptr) ==
            SQLITE_OK)
            return true;
        if (error)
            *error = text();
        return false;
    }
    sqlite3* handle() const { return m_handle; }
    QString text() const {
        return m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QStringLiteral("内存不足");
    }
    bool run(const char* sql) {
        return sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The change counter in the file's header as it is on disk (the last commit's).
    bool changeCounter(quint32* counter) const {
        sqlite3_file* f = nullptr;
        if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK ||
            !f || !f->pMethods)
            return false;
        uchar bytes[4];
        if (f->pMethods->xRead(f, bytes, 4, 24) != SQLITE_OK)
            return false;
        *counter = qFromBigEndian<quint32>(bytes);
        return true;
    }

private:
    sqlite3* m_handle = nullptr;
};

// The engine's full integrity check of the file `path`, shared by two connections in two
// threads. PRAGMA integrity_check makes two kinds of checks, and so is split into parts
// that together make every one of them:
//  - quick_check over the whole file: the structure of every b-tree, the free list, and
//    every page used exactly once (what a check of single tables leaves out);
//  - integrity_check(T) for every table T: T's b-tree and those of its indexes, every index
//    entry against its row and the count of entries, NOT NULL, CHECK and UNIQUE.
// The parts are handed out largest first (a table's size guessed from its largest rowid,
// one look-up), the whole-file part second, so the two threads finish close together. Each
// connection maps the file into memory, which spares copying every page into its cache.
// Returns the problems found (about `limit` at most); empty when the file passed. A
// connection that cannot be made or a part that cannot run is a problem too.
QStringList fullIntegrityCheck(const QString& path, int limit) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray mmap =
        "PRAGMA mmap_size=" + QByteArray::number(QFileInfo(path).size() + 65536);
    QStringList problems;
    std::mutex problemsLock;
    const auto report = [&](const QString& text) {
        std::lock_guard<std::mutex> guard(problemsLock);
        if (problems.size() < limit)
            problems << text;
    };

    // The parts, from the schema as the file holds it.
    std::vector<std::pair<qint64, QByteArray>> tables;
    {
        RawConnection first;
        QString error;
        if (!first.open(path, true, &error))
            return {QStringLiteral("无法打开帐套文件：%1").arg(error)};
        sqlite3_stmt* list = nullptr;
        if (sqlite3_prepare_v2(first.handle(),
                               "SELECT name FROM sqlite_schema WHERE type='table' AND rootpage>0",
                               -1, &list, nullptr) != SQLITE_OK)
            return {QStringLiteral("无法读取帐套文件的结构：%1").arg(first.text())};
        while (sqlite3_step(list) == SQLITE_ROW) {
            const QByteArray name(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
            QByteArray quoted = name;
            quoted.replace('"', "\"\"");
            quoted = '"' + quoted + '"';
            qint64 size = 0;
            sqlite3_stmt* largest = nullptr;
            // WITHOUT ROWID tables have no rowid to ask: they count as small.
            if (sqlite3_prepare_v2(first.handle(), "SELECT max(rowid) FROM " + quoted, -1, &largest,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(largest) == SQLITE_ROW)
                size = sqlite3_column_int64(largest, 0);
            sqlite3_finalize(largest);
            tables.emplace_back(size, "PRAGMA integrity_check(" + quoted + ")");
        }
        const int rc = sqlite3_finalize(list);
        if (rc != SQLITE_OK)
            return {QStringLiteral("无法读取帐套文件的结构：%1").arg(first.text())};
    }
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<QByteArray> parts;
    for (const auto& table : tables)
        parts.push_back(table.second);
    parts.insert(parts.begin() + std::min<std::size_t>(1, parts.size()),
                 QByteArray("PRAGMA quick_check(") + QByteArray::number(limit) + ')');

    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        RawConnection connection;
        QString error;
        if (!connection.open(path, true, &error)) {
            report(QStringLiteral("无法打开帐套文件：%1").arg(error));
            return;
        }
        connection.run(mmap.constData());
        for (std::size_t i = next++; i < parts.size(); i = next++) {
            {
                std::lock_guard<std::mutex> guard(problemsLock);
                if (problems.size() >= limit)
                    return;
            }
            sqlite3_stmt* check = nullptr;
            if (sqlite3_prepare_v2(connection.handle(), parts[i].constData(), -1, &check,
                                   nullptr) != SQLITE_OK) {
                report(QStringLiteral("无法检查帐套文件：%1").arg(connection.text()));
                return;
            }
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
                const QString row =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
                if (row != QLatin1String("ok"))
                    report(row);
            }
            if (rc != SQLITE_DONE)
                report(QStringLiteral("无法检查帐套文件：%1").arg(connection.text()));
            sqlite3_finalize(check);
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    return problems;
}

QString inUseText() {
    return QStringLiteral("帐套正被其他工作站使用，请确保网络中只有您一人在使用当前帐套后再恢复。");
}

QString committedSinceText() {
    return QStringLiteral("自从本次备份以来，已有工作站在帐套中保存了数据；恢复会丢失这些数据，"
                          "因此没有恢复。请重新备份后再恢复。");
}

// How the content of a live account-set file is replaced.
enum class WriteOutcome { Done, Refused, Damaged };

// Writes the account-set file `source` into the existing account-set file `target` with
// SQLite's online backup: one write transaction on `target` under its exclusive lock, so
// every connection to it - other workstations' too - sees the old content or the new,
// through the same file and lock. A journal a crashed writer left is rolled back first,
// under SQLite's own locks. With `since` valid, the change counter on disk is compared
// under that lock and nothing is written when another commit came after it.
// Damaged: SQLite cannot read `target` as a database at all (nothing written).
WriteOutcome writeInPlace(const QString& source, const QString& target, const BackupOrigin& since,
                          QString* error) {
    const auto refuse = [error](const QString& message) {
        if (error)
            *error = message;
        return WriteOutcome::Refused;
    };
    RawConnection in;
    RawConnection out;
    QString text;
    if (!in.open(source, true, &text))
        return refuse(QStringLiteral("无法读取文件“%1”：%2").arg(source, text));
    if (!out.open(target, false, &text))
        return refuse(QStringLiteral("无法写入帐套文件“%1”：%2").arg(target, text));
    sqlite3_busy_timeout(out.handle(), Dialect::kLockWaitMs);
    // As every connection of the program (configureConnection): the folder is synced after
    // the journal is deleted, so that a power cut cannot bring the journal back and undo the
    // restore after it was reported done.
    out.run("PRAGMA synchronous=EXTRA");
    sqlite3_backup* backup = sqlite3_backup_init(out.handle(), "main", in.handle(), "main");
    if (!backup)
        return refuse(QStringLiteral("无法写入帐套文件“%1”：%2").arg(target, out.text()));
    // The first page takes the exclusive lock on the target and keeps it to the end.
    int rc = sqlite3_backup_step(backup, 1);
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        sqlite3_backup_finish(backup);
        return WriteOutcome::Damaged;
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        sqlite3_backup_finish(backup);
        return refuse(inUseText());
    }
    if (rc != SQLITE_OK) {
        sqlite3_backup_finish(backup);
        return refuse(
            QStringLiteral("写入帐套文件“%1”失败，原帐套未被改动：%2").arg(target, out.text()));
    }
    if (since.valid) {
        quint32 counter = 0;
        if (!out.changeCounter(&counter) || qint64(counter) != since.commits) {
            sqlite3_backup_finish(backup); // rolls the target's transaction back
            return refuse(committedSinceText());
        }
    }
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        const int code = (rc != SQLITE_DONE ? rc : finished) & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return refuse(inUseText());
        return refuse(
            QStringLiteral("写入帐套文件“%1”失败，原帐套未被改动：%2").arg(target, out.text()));
    }
    return WriteOutcome::Done;
}

// Makes the file `path` durable before it is renamed into place (false when it cannot).
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes a rename in the folder of `path` durable.
void syncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces a file that SQLite cannot read as a database at all (the damaged account set a
// restore is meant to repair; nobody can work on it) by renaming `source` over it. A
// rollback journal left beside it belongs to that old file: played back into the new one it
// would corrupt it, so it is moved aside while the file is replaced, and put back if the
// rename fails.
bool replaceDamaged(const QString& source, const QString& target, QString* error) {
    const auto fail = failWith(error);
    const QString journal = target + QStringLiteral("-journal");
    const QString movedJournal = journal + QStringLiteral(".replaced");
    const bool journalMoved = QFileInfo::exists(journal) &&
                              (QFile::remove(movedJournal) || !QFileInfo::exists(movedJournal)) &&
                              QFile::rename(journal, movedJournal);
    if (QFileInfo::exists(journal))
        return fail(QStringLiteral("帐套文件旁的日志文件“%1”无法移开，原帐套未被改动。")
                        .arg(fileName(journal)));
    if (!syncFile(source) || std::rename(QFile::encodeName(source).constData(),
                                         QFile::encodeName(target).constData()) != 0) {
        if (journalMoved)
            QFile::rename(movedJournal, journal);
        return fail(QStringLiteral("写入帐套文件“%1”失败，原帐套未被改动。").arg(target));
    }
    syncFolderOf(target);
    if (journalMoved)
        QFile::remove(movedJournal);
    return true;
}

// Puts the judged account-set file `content` (in a temporary folder beside `target`) in
// place of the account set `target`: written into it in place when it exists, renamed to
// it when it does not.
bool putInPlace(const QString& content, const QString& target, const BackupOrigin& since,
                QString* error) {
    if (!QFileInfo::exists(target)) {
        if (!syncFile(content) || !QFile::rename(content, target))
            return failWith(error)(QStringLiteral("无法建立帐套文件“%1”。").arg(target));
        syncFolderOf(target);
        return true;
    }
    switch (writeInPlace(content, target, since, error)) {
    case WriteOutcome::Done:
        return true;
    case WriteOutcome::Refused:
        return false;
    case WriteOutcome::Damaged:
        break;
    }
    return replaceDamaged(content, target, error);
}

// Decodes the backup `backupPath` into the new file `content`, refusing content whose first
// bytes are no account set and a declared length the disk has no room for.
bool decodeToFile(const QString& backupPath, const QString& content, QString* error,
                  const BackupProgress& progress) {
    const auto fail = failWith(error);
    QFile in(backupPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取备份文件“%1”：%2").arg(backupPath, in.errorString()));
    const QByteArray field = in.peek(4);
    if (field.size() == 4) {
        const qint64 length = qFromLittleEndian<qint32>(field.constData());
        const QStorageInfo disk(QFileInfo(content).absolutePath());
        // Room for the content and its journal's first pages.
        if (length > 0 && disk.isValid() && disk.bytesAvailable() >= 0 &&
            disk.bytesAvailable() < length + (qint64(1) << 20))
            return fail(QStringLiteral("磁盘空间不足：恢复备份文件“%1”需要%2 MB，"
                                       "“%3”所在的磁盘只有%4 MB可用。")
                            .arg(fileName(backupPath))
                            .arg((length >> 20) + 1)
                            .arg(QFileInfo(content).absolutePath())
                            .arg(disk.bytesAvailable() >> 20));
    }
    QFile out(content);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(content, out.errorString()));
    QByteArray head;
    const QString backupName = fileName(backupPath);
    const HeadCheck check = [&backupName](const QByteArray& h, qint64 length) {
        return accountSetHeadProblem(h, length, backupName);
    };
    if (!decodeFrom(&in, &out, &head, backupPath, progress, error, check))
        return false;
    if (!out.flush())
        return fail(QStringLiteral("写入文件“%1”失败：%2").arg(content, out.errorString()));
    out.close();
    return true;
}

// Decodes and judges the backup, then gives the content a new restore mark and no locks
// (store/restoremark.h), ready to replace an account set.
bool prepareContent(const QString& backupPath, const QString& content, QString* error,
                    const BackupProgress& progress, const AuditActor* actor) {
    if (!decodeToFile(backupPath, content, error, progress))
        return false;
    const QString problem = judgeAccountSetContent(content);
    if (!problem.isEmpty())
        return failWith(error)(QStringLiteral("备份文件“%1”中的帐套不完好，不能恢复。\n%2")
                                   .arg(fileName(backupPath), problem));
    if (!actor)
        return stampFile(content, error);
    const RestoreStamp restored{*actor, fileName(backupPath)};
    return stampFile(content, error, &restored);
}

} // namespace

bool stampFile(const QString& path, QString* error, const RestoreStamp* restored) {
    const QString name =
        QStringLiteral("velmora-stamp-%1").arg(connectionCounter.fetchAndAddOrdered(1));
    QString failure;
    {
        QSqlDatabase db = openAccountSet(path, name, &failure);
        if (db.isValid()) {
            try {
                UnitOfWork work(db);
                stampReplacement(db);
                if (restored)
                    writeAudit(db, restored->actor,
                               {audit::kRestore,
                                QStringLiteral("帐套"),
                                QString(),
                                {},
                                restored->backupName});
                work.commit();
            } catch (const DbError& e) {
                failure = QStringLiteral("无法写入文件“%1”：%2").arg(path, e.driverText());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return failure.isEmpty() || failWith(error)(failure);
}

QString judgeAccountSetContent(const QString& path) {
    const QString atRest = checkAccountSetFile(path);
    if (!atRest.isEmpty())
        return atRest;
    const QString name =
        QStringLiteral("velmora-judge-%1").arg(connectionCounter.fetchAndAddOrdered(1));
    QString problem;
    {
        QSqlDatabase db = openAccountSet(path, name, &problem);
        if (db.isValid()) {
            try {
                // The full check: every page, every index against its table.
                const QStringList found = fullIntegrityCheck(path, 10);
                if (!found.isEmpty())
                    problem = QStringLiteral("帐套文件的完整性检查未通过：%1")
                                  .arg(found.join(QStringLiteral("；")));
                for (const Table& table : schemaTables()) {
                    if (!problem.isEmpty())
                        break;
                    QSet<QString> present;
                    QSqlQuery columns = exec(
                        db, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table.name)));
                    while (columns.next())
                        present.insert(columns.value(1).toString().toLower());
                    for (const Column& c : table.columns)
                        if (!present.contains(c.name.toLower())) {
                            problem = QStringLiteral("数据表 %1 缺少列 %2，不是本程序的帐套。")
                                          .arg(table.name, c.name);
                            break;
                        }
                }
                // The rows every account set has from its template on.
                if (problem.isEmpty() &&
                    (scalar(db, QStringLiteral("SELECT count(*) FROM GSXX")).toInt() != 1 ||
                     scalar(db, QStringLiteral("SELECT count(*) FROM KJQJ")).toInt() != 12))
                    problem = QStringLiteral("缺少公司信息或会计期间，不是完整的帐套。");
            } catch (const DbError& e) {
                problem = QStringLiteral("读取帐套失败：%1").arg(e.driverText());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

bool backupAccountSet(const AccountSetAccess& access, const QString& backupPath, QString* error,
                      const BackupProgress& progress, BackupOrigin* origin) {
    if (!access.isServer())
        return backupFile(access.location, backupPath, error, progress, origin);
    ServerConnection server(access, error);
    if (!server.isOpen())
        return false;
    // The server's rows are copied into an account-set file first, as one state of the
    // account set; that file is then backed up as any account-set file is. The count of
    // commits it holds tells which state that was.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("snapshot.Kvz"));
    if (!folder.isValid() || !copyServerToFile(server.db(), copy, error, half(progress, 0)))
        return false;
    qint64 commits = 0;
    {
        RawConnection snapshot;
        QString text;
        sqlite3_stmt* statement = nullptr;
        if (!snapshot.open(copy, true, &text) ||
            sqlite3_prepare_v2(snapshot.handle(), "SELECT tjcs FROM ZTXX", -1, &statement,
                               nullptr) != SQLITE_OK)
            return failWith(error)(QStringLiteral("无法读取文件“%1”：%2").arg(copy, text));
        if (sqlite3_step(statement) == SQLITE_ROW)
            commits = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    QFile source(copy);
    if (!source.open(QIODevice::ReadOnly))
        return failWith(error)(
            QStringLiteral("无法读取文件“%1”：%2").arg(copy, source.errorString()));
    if (source.size() > kMaxBackupSourceBytes)
        return failWith(error)(tooLarge(locationDisplayName(access.location), source.size()));
    if (!writeBackup(source, source.size(), backupPath, locationDisplayName(access.location),
                     half(progress, 1), error))
        return false;
    if (origin)
        *origin = BackupOrigin{true, commits};
    return true;
}

bool restoreAccountSet(const QString& backupPath, const AccountSetAccess& access,
                       const BackupOrigin& since, QString* error, const BackupProgress& progress,
                       const AuditActor* actor) {
    const auto fail = failWith(error);
    if (access.isServer()) {
        QTemporaryDir folder;
        if (!folder.isValid())
            return fail(QStringLiteral("无法建立临时文件夹：%1").arg(folder.errorString()));
        const QString content = folder.filePath(QStringLiteral("restore.Kvz"));
        if (!prepareContent(backupPath, content, error, half(progress, 0), actor))
            return false;
        ServerConnection server(access, error);
        if (!server.isOpen())
            return false;
        return replaceServerFromFile(server.db(), content, error, half(progress, 1),
                                     since.valid ? since.commits : -1);
    }
    const QString& accountSetPath = access.location;
    if (sameFile(accountSetPath, backupPath))
        return fail(
            QStringLiteral("文件“%1”是帐套文件本身，不是备份文件。").arg(fileName(backupPath)));
    // The content is decoded beside the account set: the disk the account set lives on must
    // hold it anyway, and a new account set is renamed into place on the same disk.
    QTemporaryDir folder(QDir(QFileInfo(accountSetPath).absolutePath())
                             .filePath(QStringLiteral(".velmora-restore-XXXXXX")));
    if (!folder.isValid())
        return fail(
            QStringLiteral("无法在帐套所在的文件夹中建立临时文件夹：%1").arg(folder.errorString()));
    const QString content =
        folder.filePath(QFileInfo(backupPath).completeBaseName() + QStringLiteral(".Kvz"));
    return prepareContent(backupPath, content, error, progress, actor) &&
           putInPlace(content, accountSetPath, since, error);
}

bool replaceAccountSetFile(const QString& source, const QString& accountSetPath, QString* error) {
    const auto fail = failWith(error);
    if (sameFile(source, accountSetPath))
        return fail(QStringLiteral("新帐套不能是帐套文件本身。"));
    QTemporaryDir folder(QDir(QFileInfo(accountSetPath).absolutePath())
                             .filePath(QStringLiteral(".velmora-new-XXXXXX")));
    if (!folder.isValid())
        return fail(
            QStringLiteral("无法在帐套所在的文件夹中建立临时文件夹：%1").arg(folder.errorString()));
    const QString content = folder.filePath(QStringLiteral("new.Kvz"));
    if (!QFile::copy(source, content))
        return fail(QStringLiteral("无法复制文件“%1”。").arg(source));
    QFile::setPermissions(content, QFile::ReadOwner | QFile::WriteOwner);
    if (!stampFile(content, error))
        return false;
    if (QFileInfo::exists(accountSetPath)) {
        // Users logged in to the old content would lose their place: the replacement waits
        // until nobody is. (A login between this look and the write finds the new restore
        // mark at its next step and logs in again.)
        const QString name =
            QStringLiteral("velmora-replace-%1").arg(connectionCounter.fetchAndAddOrdered(1));
        QStringList users;
        {
            QString ignored;
            QSqlDatabase db = openAccountSet(accountSetPath, name, &ignored);
            if (db.isValid()) {
                try {
                    users = column(db, QStringLiteral("SELECT USERM FROM Useright WHERE dl <> 0 "
                                                      "ORDER BY USERID"));
                } catch (const DbError&) {
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        if (!users.isEmpty())
            return fail(QStringLiteral("帐套“%1”正有用户登录使用（%2），不能覆盖。"
                                       "请等他们退出后再试；若确实无人使用，可在该帐套中"
                                       "清除登录锁定。")
                            .arg(fileName(accountSetPath), users.join(QStringLiteral("、"))));
    }
    return putInPlace(content, accountSetPath, BackupOrigin{}, error);
}

bool copyAccountSet(const QString& accountSetPath, const QString& copyPath, QString* error) {
    const auto fail = failWith(error);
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
    QTemporaryDir folder(QDir(QFileInfo(backupPath).absolutePath())
                             .filePath(QStringLiteral(".velmora-verify-XXXXXX")));
    if (!folder.isValid())
        return failWith(error)(QStringLiteral("无法建立临时文件夹：%1").arg(folder.errorString()));
    const QString content =
        folder.filePath(QFileInfo(backupPath).completeBaseName() + QStringLiteral(".Kvz"));
    if (!decodeToFile(backupPath, content, error, {}))
        return false;
    const QString problem = judgeAccountSetContent(content);
    if (problem.isEmpty())
        return true;
    return failWith(error)(
        QStringLiteral("备份文件“%1”中的帐套不完好。\n%2").arg(fileName(backupPath), problem));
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
