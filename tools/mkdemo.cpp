// Writes the demo account set, or a large account set for benchmarks.
// Usage: mkdemo [--date yyyy-MM-dd] [--seed N] [--documents N --lines M] [--template PATH]
//               <output.Kvz>

#include "documents/posting.h"
#include "documents/returnable.h"
#include "documents/stocktake.h"
#include "period/rebuild.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPair>
#include <QSqlQuery>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "mkdemo: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// A few returns of each kind on the business day, saved by the program's own posting as the
// user system would save them: a quarter (at least one) of the first line of the latest
// purchase inbound and sales outbound documents still open, linked to them. Answers how many
// were saved; throws std::runtime_error when the account set cannot be opened.
// Opens the account set at `path` logged in as the user system on `day`; throws
// std::runtime_error when it cannot be opened.
void logInAsSystem(store::LoginContext& ctx, const QString& path, const QDate& day) {
    QString error;
    if (!ctx.open(path, &error))
        throw std::runtime_error(error.toStdString());
    ctx.state.userId = QStringLiteral("001");
    ctx.state.userName = QStringLiteral("system");
    ctx.state.loginDate = day;
    ctx.state.period = period::currentPeriod(ctx.db());
    ctx.state.enabled = true;
    ctx.state.loggedIn = true;
}

int addReturns(const QString& path, const QDate& day) {
    store::LoginContext ctx;
    logInAsSystem(ctx, path, day);
    const QSqlDatabase db = ctx.db();
    int saved = 0;
    for (const documents::KindId id :
         {documents::KindId::PurchaseReturn, documents::KindId::SalesReturn}) {
        const documents::KindDescriptor& k = documents::kind(id);
        const documents::KindDescriptor& original = documents::kind(k.originalKind);
        // Two of the current month and one of an earlier one, dated as its original: the lists
        // and reports show returns before and in the current period.
        const QString start = store::scalar(db, QStringLiteral("SELECT QSRQ FROM KJQJ WHERE QJ=?"),
                                            {ctx.state.period})
                                  .toString()
                                  .left(10);
        QVector<QPair<QString, QDate>> originals;
        for (const auto& [comparison, count] : {std::pair{">=", 2}, std::pair{"<", 1}}) {
            QSqlQuery q = store::exec(
                db,
                QStringLiteral("SELECT RKDID, RQ FROM %1 WHERE LX=? AND ZT<>4 AND RQ%2? ORDER BY "
                               "RQ DESC, RKDID DESC LIMIT %3")
                    .arg(original.headerTable, QLatin1String(comparison), QString::number(count)),
                {original.lx, start});
            while (q.next())
                originals.append(
                    {q.value(0).toString(),
                     comparison[0] == '<'
                         ? QDate::fromString(q.value(1).toString().left(10), Qt::ISODate)
                         : day});
        }
        for (const auto& [number, date] : originals) {
            const std::optional<documents::OriginalData> from =
                documents::loadOriginal(db, k, number);
            if (!from || from->lines.isEmpty())
                continue;
            const documents::ReturnableLine& first = from->lines.first();
            double sl = std::max(1.0, std::floor(first.returnable() / 4));
            // Goods sent back must still be in the warehouse.
            if (id == documents::KindId::PurchaseReturn)
                sl = std::min(sl, std::floor(documents::stockOf(db, from->ckid, first.spid)));
            if (sl <= 0 || sl > first.returnable())
                continue;
            documents::Document doc;
            doc.header.lx = k.lx;
            doc.header.rq = date;
            // Entered in the month of its date, as the demo's other documents are.
            doc.header.kjqj = period::periodOfDate(db, date);
            doc.header.ckid = from->ckid;
            doc.header.gysid = from->gysid;
            doc.header.ywyid = from->ywyid;
            doc.header.ydid = from->number;
            doc.header.memo = QStringLiteral("质量问题退货");
            documents::DocumentLine line;
            line.hid = 1;
            line.kjqj = doc.header.kjqj;
            line.spid = first.spid;
            line.sl = sl;
            line.jg = first.jg;
            line.je = first.jg * sl;
            doc.lines << line;
            if (documents::saveDocument(ctx, k, doc).ok())
                ++saved;
        }
    }
    return saved;
}

// One stocktake of the warehouse whose code `pick` (MIN or MAX) chooses, dated `date`, saved by
// the program's own posting, and posted when `post` says so: one product counted one more
// than booked, another one less, so that its other inbound (盘盈入库) and other outbound (盘亏出库)
// are in the lists too. Answers whether it was saved (and posted).
bool countAndPost(const store::LoginContext& ctx, const QDate& date, const QString& pick,
                  bool post) {
    const QSqlDatabase db = ctx.db();
    documents::Document doc;
    doc.header.lx = documents::kind(documents::KindId::Stocktake).lx;
    doc.header.rq = date;
    doc.header.kjqj = period::periodOfDate(db, date);
    doc.header.ckid =
        store::scalar(db, QStringLiteral("SELECT %1(CKID) FROM CHANGKU").arg(pick)).toString();
    doc.header.ywyid =
        store::scalar(db, QStringLiteral("SELECT MIN(ywyiD) FROM YEWUYUAN")).toString();
    doc.header.memo = QStringLiteral("月末盘点");
    doc.lines = documents::generateStocktakeLines(db, doc.header.ckid, QString(), doc.header.kjqj);
    int surplus = -1;
    int shortage = -1;
    for (int i = 0; i < doc.lines.size(); ++i) {
        if (surplus < 0)
            surplus = i;
        else if (shortage < 0 && doc.lines[i].zmsl >= 1)
            shortage = i;
    }
    if (surplus < 0 || shortage < 0)
        return false;
    documents::setCounted(doc.lines[surplus], doc.lines[surplus].zmsl + 1);
    documents::setCounted(doc.lines[shortage], doc.lines[shortage].zmsl - 1);
    const frame::Valued<documents::SavedAs> saved =
        documents::saveDocument(ctx, documents::kind(documents::KindId::Stocktake), doc);
    return saved.ok() && (!post || documents::postStocktake(ctx, saved.value.number).result.ok());
}

// Two stocktakes, so that the list has rows before and in the current period: the last
// warehouse counted on the last day of the month before the current one and not yet posted
// (its documents would be posted in the current period), and the first warehouse counted and
// posted on the business day. Answers how many were saved; throws std::runtime_error when
// the account set cannot be opened.
int addStocktakes(const QString& path, const QDate& day) {
    store::LoginContext ctx;
    logInAsSystem(ctx, path, day);
    const QDate start = QDate::fromString(
        store::scalar(ctx.db(), QStringLiteral("SELECT QSRQ FROM KJQJ WHERE QJ=?"),
                      {ctx.state.period})
            .toString()
            .left(10),
        Qt::ISODate);
    int saved = 0;
    if (countAndPost(ctx, start.addDays(-1), QStringLiteral("MAX"), false))
        ++saved;
    if (countAndPost(ctx, day, QStringLiteral("MIN"), true))
        ++saved;
    return saved;
}

// The day's work of the clerk lisi beside system's, so that the audit log shows two users:
// the newest open purchase order gets a new price in its first line and a memo, saved by the
// program's own posting as lisi would save it. Answers whether it was saved.
bool addWorkOfLisi(const QString& path, const QDate& day) {
    store::LoginContext ctx;
    logInAsSystem(ctx, path, day);
    ctx.state.userId = QStringLiteral("003");
    ctx.state.userName = QStringLiteral("lisi");
    const documents::KindDescriptor& k = documents::kind(documents::KindId::PurchaseOrder);
    const QString number =
        store::scalar(ctx.db(),
                      QStringLiteral("SELECT RKDID FROM YuRuKuH WHERE ZT=0 ORDER BY RQ DESC, "
                                     "RKDID DESC LIMIT 1"))
            .toString();
    std::optional<documents::Document> order = documents::loadDocument(ctx.db(), k, number);
    if (!order || order->lines.isEmpty())
        return false;
    documents::DocumentLine& line = order->lines.first();
    line.jg += 1;
    line.je = line.jg * line.sl;
    order->header.totalJE = 0;
    for (const documents::DocumentLine& l : order->lines)
        order->header.totalJE += l.je;
    order->header.memo = QStringLiteral("供应商调价");
    return documents::saveDocument(ctx, k, *order).ok();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the demo account set, or with --documents and --lines a large "
                       "account set for benchmarks."));
    parser.addHelpOption();
    const QCommandLineOption dateOption(QStringLiteral("date"),
                                        QStringLiteral("Business day (default: today)."),
                                        QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"), QStringLiteral("Seed of the random choices."), QStringLiteral("N"));
    const QCommandLineOption documentsOption(QStringLiteral("documents"),
                                             QStringLiteral("Number of business documents."),
                                             QStringLiteral("N"));
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Number of their lines in total."),
                                         QStringLiteral("M"));
    const QCommandLineOption templateOption(
        QStringLiteral("template"),
        QStringLiteral("Account-set template (default: kvztmp.dat beside the program)."),
        QStringLiteral("PATH"));
    parser.addOptions({dateOption, seedOption, documentsOption, linesOption, templateOption});
    parser.addPositionalArgument(QStringLiteral("output"),
                                 QStringLiteral("The .Kvz file to write."));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        std::fprintf(stderr, "usage: mkdemo [--date yyyy-MM-dd] [--seed N] [--documents N "
                             "--lines M] [--template PATH] <output.Kvz>\n");
        return 2;
    }

    demogen::Options options;
    if (parser.isSet(dateOption)) {
        options.date = QDate::fromString(parser.value(dateOption), Qt::ISODate);
        if (!options.date.isValid())
            return fail(
                QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(parser.value(dateOption)));
    }
    bool ok = true;
    if (parser.isSet(seedOption)) {
        options.seed = parser.value(seedOption).toULongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("种子“%1”不是非负整数。").arg(parser.value(seedOption)));
    }
    if (parser.isSet(documentsOption)) {
        options.documents = parser.value(documentsOption).toInt(&ok);
        if (!ok || options.documents <= 0)
            return fail(
                QStringLiteral("单据数“%1”不是正整数。").arg(parser.value(documentsOption)));
    }
    if (parser.isSet(linesOption)) {
        options.lines = parser.value(linesOption).toLongLong(&ok);
        if (!ok || options.lines <= 0)
            return fail(QStringLiteral("明细行数“%1”不是正整数。").arg(parser.value(linesOption)));
    }
    if (options.documents > 0 && options.lines == 0)
        options.lines = qint64(options.documents) * 10;
    const QString problem = demogen::checkOptions(options);
    if (!problem.isEmpty())
        return fail(problem);

    const QString templatePath =
        parser.isSet(templateOption) ? parser.value(templateOption) : store::templatePath();
    try {
        const demogen::Summary s = demogen::generate(templatePath, positional[0], options);
        // The demo shows returns and a posted stocktake too; the large account sets of the
        // benchmarks do not need them.
        const QDate day = options.date.isValid() ? options.date : QDate::currentDate();
        const bool demo = options.documents == 0;
        const int returns = demo ? addReturns(positional[0], day) : 0;
        const int stocktakes = demo ? addStocktakes(positional[0], day) : 0;
        if (demo && !addWorkOfLisi(positional[0], day))
            return fail(QStringLiteral("演示帐套中没有可修改的采购预定单。"));
        std::printf("%s: %d products, %d suppliers, %d customers, %d warehouses, %d salesmen; "
                    "%d documents with %lld lines (%d transfers), %d opening-stock documents "
                    "with %lld lines, %d vouchers, %d voided, %d settled, %d returns, %d "
                    "stocktakes; current period %d; %.1f s, %.1f MB\n",
                    QFileInfo(positional[0]).fileName().toLocal8Bit().constData(), s.products,
                    s.suppliers, s.customers, s.warehouses, s.salesmen, s.documents,
                    static_cast<long long>(s.lines), s.transfers, s.openingDocuments,
                    static_cast<long long>(s.openingLines), s.vouchers, s.voided, s.settled,
                    returns, stocktakes, s.currentPeriod, s.milliseconds / 1000.0,
                    QFileInfo(positional[0]).size() / 1048576.0);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
