// Writes the demo account set, or a large account set for benchmarks.
// Usage: mkdemo [--date yyyy-MM-dd] [--seed N] [--documents N --lines M] [--template PATH]
//               <output.Kvz>

#include "store/paths.h"
#include "tools/demo/demogen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <exception>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "mkdemo: %s\n", message.toLocal8Bit().constData());
    return 1;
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
        std::printf("%s: %d products, %d suppliers, %d customers, %d warehouses, %d salesmen; "
                    "%d documents with %lld lines (%d transfers), %d opening-stock documents "
                    "with %lld lines, %d vouchers, %d voided, %d settled; current period %d; "
                    "%.1f s, %.1f MB\n",
                    QFileInfo(positional[0]).fileName().toLocal8Bit().constData(), s.products,
                    s.suppliers, s.customers, s.warehouses, s.salesmen, s.documents,
                    static_cast<long long>(s.lines), s.transfers, s.openingDocuments,
                    static_cast<long long>(s.openingLines), s.vouchers, s.voided, s.settled,
                    s.currentPeriod, s.milliseconds / 1000.0,
                    QFileInfo(positional[0]).size() / 1048576.0);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
