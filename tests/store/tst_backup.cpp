// The backup file format and the backup and restore of an account-set file: the length field
// and zstd frame (and the zlib stream of older backups), a restore that gives back the backed-up
// rows with a new restore mark, refusal of damaged, truncated, foreign and oversized content with
// the account set untouched byte for byte, the 2 GiB limit, and a consistent copy while another
// workstation writes.

#include "store/accountset.h"
#include "store/auditlog.h"
#include "store/backup.h"
#include "store/restoremark.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>
#include <QtTest>
#include <zlib.h>
#include <zstd.h>

using testsupport::Builder;
using testsupport::TempAccountSet;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray zlibCompress(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

QByteArray zstdCompress(const QByteArray& data) {
    QByteArray out(int(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    const size_t size =
        ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), 3);
    if (ZSTD_isError(size))
        return QByteArray();
    out.resize(int(size));
    return out;
}

QByteArray zstdUncompress(const QByteArray& frame, qint64 length) {
    QByteArray out(int(length), Qt::Uninitialized);
    const size_t size =
        ZSTD_decompress(out.data(), size_t(out.size()), frame.constData(), size_t(frame.size()));
    if (ZSTD_isError(size))
        return QByteArray("<decompress failed>");
    out.resize(int(size));
    return out;
}

// A backup's stream as the program writes it (zstd) or as older programs wrote it (zlib).
QByteArray packed(const QByteArray& data, bool zlib) {
    return zlib ? zlibCompress(data) : zstdCompress(data);
}

QByteArray lengthField(qint32 length) {
    QByteArray field(4, '\0');
    qToLittleEndian<qint32>(length, field.data());
    return field;
}

// Content that compresses, with some variety.
QByteArray sampleContent(int size) {
    QByteArray data;
    data.reserve(size);
    quint32 x = 12345;
    while (data.size() < size) {
        x = x * 1103515245u + 12345u;
        data.append(QByteArray::number(x % 1000)).append(" 商品 ");
    }
    data.resize(size);
    return data;
}

// Every row of every table but ZTXX (whose restore mark a restore changes), in rowid order:
// equal texts mean the same content.
QString contentOf(const QString& path) {
    const QString name = QStringLiteral("tst-backup-content");
    QString out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return QStringLiteral("<cannot open>");
        for (const store::Table& table : store::schemaTables()) {
            if (table.name == QLatin1String("ZTXX"))
                continue;
            QSqlQuery rows(db);
            if (!rows.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid")
                               .arg(store::quoteIdent(table.name))))
                return QStringLiteral("<cannot read %1>").arg(table.name);
            out += table.name + QLatin1Char('\n');
            while (rows.next()) {
                for (int c = 0; c < rows.record().count(); ++c)
                    out += rows.value(c).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The zlib stream of `size` zero bytes, deflated chunk by chunk: a small backup that would
// inflate to a large file.
QByteArray deflatedZeros(qint64 size, const QByteArray& head = {}) {
    z_stream zs{};
    deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    QByteArray out;
    QByteArray chunk(1 << 20, '\0');
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        QByteArray in = chunk.left(int(qMin<qint64>(chunk.size(), size - done)));
        if (done == 0)
            in.replace(0, head.size(), head);
        done += in.size();
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(in.size());
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            deflate(&zs, flush);
            out.append(buffer.constData(), buffer.size() - int(zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

// The same as a zstd frame, compressed chunk by chunk.
QByteArray zstdZeros(qint64 size, const QByteArray& head = {}) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    QByteArray chunk(1 << 20, '\0');
    QByteArray out;
    QByteArray buffer(int(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    for (qint64 offset = 0; offset < size;) {
        QByteArray piece = chunk.left(int(qMin<qint64>(chunk.size(), size - offset)));
        if (offset == 0)
            piece.replace(0, head.size(), head);
        offset += piece.size();
        const ZSTD_EndDirective mode = offset == size ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer input{piece.constData(), size_t(piece.size()), 0};
        size_t left = 0;
        do {
            ZSTD_outBuffer output{buffer.data(), size_t(buffer.size()), 0};
            left = ZSTD_compressStream2(cctx, &output, &input, mode);
            out.append(buffer.constData(), int(output.pos));
        } while (mode == ZSTD_e_end ? left != 0 : input.pos < input.size);
    }
    ZSTD_freeCCtx(cctx);
    return out;
}

// An SQLite file that carries the account sets' application id and format but other tables.
QByteArray otherSchemaFile(const QString& folder) {
    const QString path = folder + QStringLiteral("/other.Kvz");
    const QString name = QStringLiteral("tst-backup-other");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA page_size=4096"));
            q.exec(QStringLiteral("PRAGMA application_id=%1").arg(store::kApplicationId));
            q.exec(QStringLiteral("PRAGMA user_version=%1").arg(store::kFormatVersion));
            q.exec(QStringLiteral("CREATE TABLE GSXX (x TEXT)"));
            q.exec(QStringLiteral("INSERT INTO GSXX VALUES ('帐套')"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    const QByteArray bytes = readAll(path);
    QFile::remove(path);
    return bytes;
}

// `content` changed by SQL: each group of statements runs on a connection of its own, so
// that a schema edited under writable_schema is read anew by the next group. Empty when a
// statement fails.
QByteArray changedBySql(const QString& folder, const QByteArray& content,
                        const QList<QStringList>& groups) {
    const QString path = folder + QStringLiteral("/changed.Kvz");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return {};
    f.close();
    bool ok = true;
    for (const QStringList& group : groups) {
        const QString name = QStringLiteral("tst-backup-changed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ok = ok && db.open();
            QSqlQuery q(db);
            for (const QString& statement : group)
                ok = ok && q.exec(statement);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QByteArray bytes = ok ? readAll(path) : QByteArray();
    QFile::remove(path);
    return bytes;
}

// The one explicit index of KJQJ's periods, or of any table with rows, as its schema row
// (name, table, root page, SQL); empty when the file has none.
QStringList indexOfFilledTable(const QString& folder, const QByteArray& content) {
    const QString path = folder + QStringLiteral("/look.Kvz");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return {};
    f.close();
    QStringList found;
    const QString name = QStringLiteral("tst-backup-look");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT name, tbl_name, rootpage, sql FROM sqlite_schema WHERE "
                                  "type='index' AND sql IS NOT NULL ORDER BY tbl_name, name"));
            QList<QStringList> indexes;
            while (q.next())
                indexes.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()});
            for (const QStringList& index : indexes) {
                QSqlQuery rows(db);
                if (rows.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(index.at(1))) &&
                    rows.next() && rows.value(0).toInt() > 0) {
                    found = index;
                    break;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    QFile::remove(path);
    return found;
}

// Writes `bytes` to a file of its own in `folder` and answers its path.
QString copyOf(const QByteArray& bytes, const QString& folder) {
    const QString path = folder + QStringLiteral("/original-copy.Kvz");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// Files in the folder other than the ones named: a restore must leave no temporary file.
QStringList strayFiles(const QString& folder, const QStringList& known) {
    QStringList stray;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!known.contains(name))
            stray << name;
    return stray;
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatInMemory_data();
    void formatInMemory();
    void backupFileOfAccountSet();
    void restoreGivesBackedUpContent();
    void restoreKeepsTheBackupsLogAndAddsItsOwn();
    void restoreRepairsDamagedAccountSet();
    void restoreDropsStaleJournal();
    void restoreRefusedWhileAnotherWorkstationWrites();
    void newAccountSetOverOneInUse();
    void badBackupRefused_data();
    void badBackupRefused();
    void bytesAfterTheStreamIgnored_data();
    void bytesAfterTheStreamIgnored();
    void tooLargeRefused();
    void backupOntoAccountSetRefused();
    void consistentWhileAnotherWorkstationWrites();
    void proposedFileName();
};

void BackupTest::formatInMemory_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("text") << QByteArray("帐套 backup 帐套 backup 帐套 backup");
    QTest::newRow("several chunks") << sampleContent(900 * 1024);
}

void BackupTest::formatInMemory() {
    QFETCH(QByteArray, content);
    QByteArray backup;
    QString error;
    QVERIFY2(store::encodeBackup(content, &backup, &error), qPrintable(error));
    QCOMPARE(qFromLittleEndian<qint32>(backup.constData()), qint32(content.size()));
    // The stream is one zstd frame that zstd itself decodes, with the content's size in it.
    QCOMPARE(backup.mid(4, 4), QByteArray("\x28\xB5\x2F\xFD"));
    QCOMPARE(ZSTD_getFrameContentSize(backup.constData() + 4, size_t(backup.size() - 4)),
             quint64(content.size()));
    QCOMPARE(zstdUncompress(backup.mid(4), content.size()), content);
    QByteArray decoded;
    QVERIFY2(store::decodeBackup(backup, &decoded, &error), qPrintable(error));
    QCOMPARE(decoded, content);
    // A backup of an older program: the zlib stream of one compress2 call.
    decoded.clear();
    QVERIFY2(
        store::decodeBackup(lengthField(content.size()) + zlibCompress(content), &decoded, &error),
        qPrintable(error));
    QCOMPARE(decoded, content);
}

void BackupTest::backupFileOfAccountSet() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    Builder(set.db()).product(QStringLiteral("P1"), QStringLiteral("面粉"));
    const QString file = set.folder() + QStringLiteral("/2003年05月01日.dbk");
    QString error;
    QVector<qint64> steps;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error,
                                     [&](qint64 done, qint64) {
                                         steps << done;
                                         return true;
                                     }),
             qPrintable(error));
    const QByteArray original = readAll(set.path());
    const QByteArray backup = readAll(file);
    QCOMPARE(qFromLittleEndian<qint32>(backup.constData()), qint32(original.size()));
    QCOMPARE(backup.mid(4, 4), QByteArray("\x28\xB5\x2F\xFD"));
    QCOMPARE(zstdUncompress(backup.mid(4), original.size()), original);
    // The progress goes from 0 to the whole file.
    QVERIFY(steps.size() >= 2);
    QCOMPARE(steps.first(), qint64(0));
    QCOMPARE(steps.last(), qint64(original.size()));
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
}

void BackupTest::restoreGivesBackedUpContent() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    Builder(set.db()).product(QStringLiteral("P1"), QStringLiteral("面粉"));
    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error), qPrintable(error));
    const QByteArray original = readAll(set.path());
    const QString originalContent = contentOf(set.path());
    const QString mark = store::readRestoreMark(set.db());

    // Work goes on after the backup: the file changes and grows.
    for (int i = 0; i < 300; ++i)
        Builder(set.db()).product(QStringLiteral("N%1").arg(i), QStringLiteral("新商品%1").arg(i));
    QVERIFY(readAll(set.path()) != original);
    set.ctx().close();

    QVERIFY2(store::restoreAccountSet(file, set.path(), {}, &error), qPrintable(error));
    // The rows of the backup, with a new restore mark; the file shrank back to the size of
    // the state backed up.
    QCOMPARE(contentOf(set.path()), originalContent);
    QCOMPARE(QFileInfo(set.path()).size(), qint64(original.size()));
    QCOMPARE(
        strayFiles(set.folder(), {QFileInfo(set.path()).fileName(), QStringLiteral("backup.dbk")}),
        QStringList());
    QCOMPARE(QDir(set.folder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // And it opens as the account set it was.
    QVERIFY(store::checkAccountSetFile(set.path()).isEmpty());
    store::LoginContext ctx;
    QVERIFY2(ctx.open(set.path(), &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM ShangPin")).toInt(), 1);
    QVERIFY(store::readRestoreMark(ctx.db()) != mark);
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

// The log of a restored account set is the backup's, then the restore's own entry: what was
// logged after the backup went with the state it described.
void BackupTest::restoreKeepsTheBackupsLogAndAddsItsOwn() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const auto log = [](const QSqlDatabase& db, const store::AuditActor& actor,
                        const QString& action) {
        store::UnitOfWork work(db);
        store::writeAudit(db, actor,
                          {action, QStringLiteral("商品"), QStringLiteral("P1"), {}, {}});
        work.commit();
    };
    const store::AuditActor clerk{QStringLiteral("009"), QStringLiteral("clerk"),
                                  QStringLiteral("pc-1")};
    log(set.db(), clerk, QStringLiteral("保存"));
    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error), qPrintable(error));
    log(set.db(), clerk, QStringLiteral("修改"));
    set.ctx().close();

    const store::AuditActor boss{QStringLiteral("001"), QStringLiteral("system"),
                                 QStringLiteral("pc-2")};
    QVERIFY2(store::restoreAccountSet(file, set.path(), {}, &error, {}, &boss), qPrintable(error));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(set.path(), &error), qPrintable(error));
    QCOMPARE(store::column(ctx.db(),
                           QStringLiteral("SELECT ID || ' ' || USERM || ' ' || HOST || ' ' || DZ "
                                          "|| ' ' || BZ FROM CZRZ ORDER BY ID")),
             (QStringList{QStringLiteral("1 clerk pc-1 保存 "),
                          QStringLiteral("2 system pc-2 恢复 backup.dbk")}));
}

void BackupTest::restoreRepairsDamagedAccountSet() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error), qPrintable(error));
    const QByteArray original = readAll(set.path());
    set.ctx().close();
    QByteArray damaged = original;
    damaged.replace(0, 100, QByteArray(100, 'Z'));
    QVERIFY(writeAll(set.path(), damaged));
    QVERIFY(!store::checkAccountSetFile(set.path()).isEmpty());

    QVERIFY2(store::restoreAccountSet(file, set.path(), {}, &error), qPrintable(error));
    QCOMPARE(contentOf(set.path()), contentOf(copyOf(original, set.folder())));
}

// A damaged account set with the rollback journal of an interrupted write beside it: the
// restored file must not have that journal played back into it when it is next opened.
void BackupTest::restoreDropsStaleJournal() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    for (int i = 0; i < 50; ++i)
        Builder(set.db()).product(QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i));
    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error), qPrintable(error));
    const QByteArray original = readAll(set.path());

    // A write interrupted half way: the journal of an open transaction that spilled pages to
    // the file, taken as a crash would leave it.
    const QString journal = set.path() + QStringLiteral("-journal");
    QByteArray hotJournal;
    {
        QSqlDatabase db = set.db();
        store::exec(db, QStringLiteral("PRAGMA cache_size=2"));
        store::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
        store::exec(db, QStringLiteral("DELETE FROM ShangPin"));
        hotJournal = readAll(journal);
        store::exec(db, QStringLiteral("ROLLBACK"));
    }
    QVERIFY(hotJournal.size() > 512);
    // Its header names a page size the file cannot have: SQLite can neither play it back nor
    // open the file past it.
    hotJournal.replace(24, 4, QByteArray("\x00\x00\x00\x07", 4));
    set.ctx().close();
    QByteArray damaged = original;
    damaged.replace(0, 100, QByteArray(100, 'Z'));
    QVERIFY(writeAll(set.path(), damaged));
    QVERIFY(writeAll(journal, hotJournal));

    QVERIFY2(store::restoreAccountSet(file, set.path(), {}, &error), qPrintable(error));
    QVERIFY(!QFile::exists(journal));
    QCOMPARE(contentOf(set.path()), contentOf(copyOf(original, set.folder())));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(set.path(), &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM ShangPin")).toInt(), 50);
}

void BackupTest::restoreRefusedWhileAnotherWorkstationWrites() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error), qPrintable(error));
    Builder(set.db()).product(QStringLiteral("P1"), QStringLiteral("面粉"));
    const QByteArray current = readAll(set.path());

    // A workstation in the middle of a write holds the lock: the restore waits out its busy
    // timeout, recognises the busy error by its code and replaces nothing.
    {
        store::UnitOfWork writing(set.db());
        QVERIFY(!store::restoreAccountSet(file, set.path(), {}, &error));
        QCOMPARE(error, QStringLiteral("帐套正被其他工作站使用，请确保网络中只有您一人在使用"
                                       "当前帐套后再恢复。"));
        writing.commit();
    }
    QCOMPARE(readAll(set.path()), current);
    QCOMPARE(
        strayFiles(set.folder(), {QFileInfo(set.path()).fileName(), QStringLiteral("backup.dbk")}),
        QStringList());
}

// 新建帐套 over an existing account set: refused, byte for byte unchanged, while a user is
// logged in to it; written in place once nobody is, so a workstation that still has it open
// reads the new content and writes nothing more.
void BackupTest::newAccountSetOverOneInUse() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    Builder(set.db()).product(QStringLiteral("P1"), QStringLiteral("面粉"));
    store::exec(set.db(), QStringLiteral("UPDATE Useright SET dl = 1 WHERE USERM = 'orvanta'"));
    const QByteArray before = readAll(set.path());
    QString error;
    QVERIFY(!store::replaceAccountSetFile(testsupport::builtTemplatePath(), set.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("正有用户登录使用（orvanta）")), qPrintable(error));
    QCOMPARE(readAll(set.path()), before);

    store::exec(set.db(), QStringLiteral("UPDATE Useright SET dl = 0"));
    QVERIFY2(store::replaceAccountSetFile(testsupport::builtTemplatePath(), set.path(), &error),
             qPrintable(error));
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM ShangPin")).toInt(), 0);
    QVERIFY(store::restoredSinceOpen(set.db()));
    QVERIFY_THROWS_EXCEPTION(store::DbError, store::UnitOfWork(set.db()));
    QCOMPARE(strayFiles(set.folder(), {QFileInfo(set.path()).fileName()}), QStringList());
    QCOMPARE(store::scalar(set.db(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

void BackupTest::badBackupRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("older"); // the stream as older programs wrote it (zlib)
    const struct {
        const char* row;
        const char* kind;
        const char* message;
    } cases[] = {
        {"cut in the middle", "half", "不完整"},
        {"cut before the checksum", "noChecksum", "不完整"},
        {"only the length field", "lengthOnly", "不完整"},
        {"shorter than the length field", "threeBytes", "不是备份文件"},
        {"empty file", "empty", "不是备份文件"},
        {"byte changed in the stream", "flip", "损坏"},
        {"checksum changed", "checksum", "损坏"},
        {"length one too large", "lengthPlus", "长度记录与内容不符"},
        {"length one too small", "lengthMinus", "长度记录与内容不符"},
        {"negative length", "negative", "长度记录无效"},
        {"neither zstd nor zlib", "random", "损坏"},
        {"a text file packed", "foreignText", "不是本程序的帐套文件"},
        {"another SQLite file packed", "foreignSqlite", "不是本程序的帐套文件"},
        {"no such file", "missing", "无法读取备份文件"},
        // Content that decodes and carries the marks of an account set, but is not one whole.
        {"content cut to half its pages", "halfPages", "长度记录与内容不符"},
        {"another schema under the same application id", "otherSchema", "不完好"},
        {"a header that says WAL", "wal", "不完好"},
        {"one page of garbage", "garbagePage", "不完好"},
        // Damage that only one half of the full check sees: entries of an index that no longer
        // match its table (the check of each table against its indexes), and pages that
        // belong to nothing (the check of every page of the whole file).
        {"an index that does not match its table", "staleIndex", "完整性检查未通过"},
        {"pages that belong to nothing", "orphanPages", "完整性检查未通过"},
        {"1 GiB of zeros", "bomb", "不是本程序的帐套文件"},
        {"1 GiB of zeros behind a real header", "bombWithHeader", "长度记录与内容不符"},
    };
    for (const bool older : {false, true})
        for (const auto& c : cases)
            QTest::newRow(qPrintable(QString::fromUtf8(c.row) +
                                     (older ? QStringLiteral(" (zlib)") : QString())))
                << QString::fromLatin1(c.kind) << QString::fromUtf8(c.message) << older;
}

void BackupTest::badBackupRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, older);
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    Builder(set.db()).product(QStringLiteral("P1"), QStringLiteral("面粉"));
    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error), qPrintable(error));
    // The account set moves on after the backup; a refused restore must keep this state.
    Builder(set.db()).product(QStringLiteral("P2"), QStringLiteral("大米"));
    const QByteArray current = readAll(set.path());

    QByteArray bytes = readAll(file);
    const qint32 length = qFromLittleEndian<qint32>(bytes.constData());
    if (older) {
        QByteArray content;
        QVERIFY(store::decodeBackup(bytes, &content, &error));
        bytes = lengthField(length) + zlibCompress(content);
    }
    if (kind == QLatin1String("half")) {
        bytes.truncate(bytes.size() / 2);
    } else if (kind == QLatin1String("noChecksum")) {
        bytes.chop(4);
    } else if (kind == QLatin1String("lengthOnly")) {
        bytes.truncate(4);
    } else if (kind == QLatin1String("threeBytes")) {
        bytes.truncate(3);
    } else if (kind == QLatin1String("empty")) {
        bytes.clear();
    } else if (kind == QLatin1String("flip")) {
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x55);
    } else if (kind == QLatin1String("checksum")) {
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x01);
    } else if (kind == QLatin1String("lengthPlus")) {
        bytes.replace(0, 4, lengthField(length + 1));
    } else if (kind == QLatin1String("lengthMinus")) {
        bytes.replace(0, 4, lengthField(length - 1));
    } else if (kind == QLatin1String("negative")) {
        bytes.replace(0, 4, lengthField(-5));
    } else if (kind == QLatin1String("random")) {
        bytes = lengthField(4096) + sampleContent(3000);
    } else if (kind == QLatin1String("foreignText")) {
        const QByteArray text = sampleContent(5000);
        bytes = lengthField(text.size()) + packed(text, older);
    } else if (kind == QLatin1String("halfPages")) {
        const QByteArray half = current.left(current.size() / 4096 / 2 * 4096);
        bytes = lengthField(half.size()) + packed(half, older);
    } else if (kind == QLatin1String("otherSchema")) {
        const QByteArray other = otherSchemaFile(set.folder());
        QVERIFY(!other.isEmpty());
        bytes = lengthField(other.size()) + packed(other, older);
    } else if (kind == QLatin1String("wal")) {
        QByteArray wal = current;
        wal[18] = 2;
        wal[19] = 2;
        bytes = lengthField(wal.size()) + packed(wal, older);
    } else if (kind == QLatin1String("garbagePage")) {
        // A page in the middle of the tables, overwritten; the header stays right, so only
        // SQLite's own check can tell.
        QByteArray garbage = current;
        garbage.replace(current.size() / 4096 / 2 * 4096, 4096, sampleContent(4096));
        bytes = lengthField(garbage.size()) + packed(garbage, older);
    } else if (kind == QLatin1String("staleIndex")) {
        // The index is hidden from the schema while its table's rows go, then put back.
        const QStringList index = indexOfFilledTable(set.folder(), current);
        QCOMPARE(index.size(), 4);
        const QByteArray stale = changedBySql(
            set.folder(), current,
            {{QStringLiteral("PRAGMA writable_schema=ON"),
              QStringLiteral("DELETE FROM sqlite_schema WHERE name='%1'").arg(index.at(0))},
             {QStringLiteral("DELETE FROM \"%1\"").arg(index.at(1))},
             {QStringLiteral("PRAGMA writable_schema=ON"),
              QStringLiteral("INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) "
                             "VALUES ('index', '%1', '%2', %3, '%4')")
                  .arg(index.at(0), index.at(1), index.at(2), index.at(3))}});
        QVERIFY(!stale.isEmpty());
        bytes = lengthField(stale.size()) + packed(stale, older);
    } else if (kind == QLatin1String("orphanPages")) {
        // A table filled over several pages, then dropped from the schema alone.
        const QByteArray orphans =
            changedBySql(set.folder(), current,
                         {{QStringLiteral("CREATE TABLE spare (x BLOB)"),
                           QStringLiteral("INSERT INTO spare SELECT zeroblob(3000) FROM KJQJ")},
                          {QStringLiteral("PRAGMA writable_schema=ON"),
                           QStringLiteral("DELETE FROM sqlite_schema WHERE name='spare'")}});
        QVERIFY(!orphans.isEmpty());
        bytes = lengthField(orphans.size()) + packed(orphans, older);
    } else if (kind == QLatin1String("bomb")) {
        bytes = lengthField(1 << 30) + (older ? deflatedZeros(1 << 30) : zstdZeros(1 << 30));
    } else if (kind == QLatin1String("bombWithHeader")) {
        bytes = lengthField(1 << 30) + (older ? deflatedZeros(1 << 30, current.left(100))
                                              : zstdZeros(1 << 30, current.left(100)));
    } else if (kind == QLatin1String("foreignSqlite")) {
        // A SQLite file that is not an account set (no format marker).
        QByteArray plain = current;
        plain.replace(68, 4, QByteArray(4, '\0'));
        bytes = lengthField(plain.size()) + packed(plain, older);
    }
    if (kind == QLatin1String("missing"))
        QVERIFY(QFile::remove(file));
    else
        QVERIFY(writeAll(file, bytes));

    // The check of the backup written before a closing refuses it as the restore does.
    QVERIFY(!store::verifyBackup(file, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    error.clear();
    set.ctx().close();
    QVERIFY(!store::restoreAccountSet(file, set.path(), {}, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(readAll(set.path()), current);
    QStringList known{QFileInfo(set.path()).fileName()};
    if (kind != QLatin1String("missing"))
        known << QStringLiteral("backup.dbk");
    QCOMPARE(strayFiles(set.folder(), known), QStringList());
}

void BackupTest::bytesAfterTheStreamIgnored_data() {
    QTest::addColumn<bool>("older");
    QTest::newRow("zstd frame") << false;
    QTest::newRow("zlib stream of an older program") << true;
}

// A backup restores whichever stream it holds, and what a copy tool appended is ignored.
void BackupTest::bytesAfterTheStreamIgnored() {
    QFETCH(bool, older);
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error), qPrintable(error));
    const QByteArray original = readAll(set.path());
    QByteArray bytes = readAll(file);
    if (older)
        bytes = bytes.left(4) + zlibCompress(original);
    QVERIFY(writeAll(file, bytes + QByteArray("appended by a copy tool")));
    Builder(set.db()).product(QStringLiteral("P2"), QStringLiteral("大米"));
    set.ctx().close();
    QVERIFY2(store::restoreAccountSet(file, set.path(), {}, &error), qPrintable(error));
    QCOMPARE(contentOf(set.path()), contentOf(copyOf(original, set.folder())));
}

void BackupTest::tooLargeRefused() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    set.ctx().close();
    // A sparse file one byte over the limit: no disk space is used.
    const QString big = set.folder() + QStringLiteral("/big.Kvz");
    QVERIFY(QFile::copy(set.path(), big));
    {
        QFile f(big);
        QVERIFY(f.resize(store::kMaxBackupSourceBytes + 1));
    }
    const QString file = set.folder() + QStringLiteral("/big.dbk");
    QString error;
    QVERIFY(!store::backupAccountSet(big, file, &error));
    QVERIFY2(error.contains(QStringLiteral("2GB")), qPrintable(error));
    QVERIFY(!QFile::exists(file));
    QFile::remove(big);
}

void BackupTest::backupOntoAccountSetRefused() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QByteArray original = readAll(set.path());
    QString error;
    QVERIFY(!store::backupAccountSet(set.path(), set.path(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(set.path()), original);
    QVERIFY(!store::restoreAccountSet(set.path(), set.path(), {}, &error));
    QCOMPARE(readAll(set.path()), original);
}

void BackupTest::consistentWhileAnotherWorkstationWrites() {
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    for (int i = 0; i < 200; ++i)
        Builder(set.db()).product(QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i));
    // A second workstation that does not wait for locks.
    std::unique_ptr<store::LoginContext> other = set.connect();
    QVERIFY(other);
    const QSqlDatabase writer = other->db();
    store::exec(writer, QStringLiteral("PRAGMA busy_timeout=0"));

    const QString file = set.folder() + QStringLiteral("/backup.dbk");
    QString error;
    bool tried = false;
    bool commitRefused = false;
    QVERIFY2(store::backupAccountSet(set.path(), file, &error,
                                     [&](qint64 done, qint64) {
                                         if (tried || done == 0)
                                             return true;
                                         tried = true;
                                         // While the backup compresses, the other workstation
                                         // writes and commits.
                                         QSqlQuery q(writer);
                                         q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                                         q.exec(QStringLiteral("DELETE FROM ShangPin"));
                                         commitRefused = !q.exec(QStringLiteral("COMMIT"));
                                         return true;
                                     }),
             qPrintable(error));
    QVERIFY(tried);
    // The compression works on a snapshot and holds no lock: the commit goes through at once.
    QVERIFY(!commitRefused);
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM ShangPin")).toInt(), 0);

    // The backup holds the state before the write, whole and sound.
    const QString copy = set.folder() + QStringLiteral("/copy.Kvz");
    QVERIFY2(store::restoreAccountSet(file, copy, {}, &error), qPrintable(error));
    store::LoginContext restored;
    QVERIFY2(restored.open(copy, &error), qPrintable(error));
    QCOMPARE(store::scalar(restored.db(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    QCOMPARE(store::scalar(restored.db(), QStringLiteral("SELECT count(*) FROM ShangPin")).toInt(),
             200);
}

void BackupTest::proposedFileName() {
    QCOMPARE(store::defaultBackupFileName(QDate(2003, 5, 1)), QStringLiteral("2003年05月01日.dbk"));
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
