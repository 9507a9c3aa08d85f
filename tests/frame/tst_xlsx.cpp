// The .xlsx export of a grid, read back through LibreOffice (soffice --convert-to csv): the
// title and condition line above, Chinese headings and texts intact, numbers stored as numbers
// with the grid's decimals, dates as dates, the footer row, and a file that cannot be written
// reported without leaving a half file. soffice comes from scripts/deps.sh: without it the
// test fails.

#include "frame/core/xlsxexport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using frame::GridTable;

namespace {

// A stock report as the grid shows it: codes that look like numbers but are left-aligned
// text, quantities with two decimals, a date column, a footer with sums.
GridTable stockTable() {
    GridTable t;
    t.title = QStringLiteral("库存查询");
    t.titles = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("日期"),
                QStringLiteral("数量"), QStringLiteral("金额")};
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    t.alignments = {0, 0, 0, right, right};
    t.rows = {{QStringLiteral("0101"), QStringLiteral("复印纸“A4”, 500张"),
               QStringLiteral("2026-12-14"), QStringLiteral("12.50"), QStringLiteral("1,234.50")},
              {QStringLiteral("0102"), QStringLiteral("圆珠笔"), QStringLiteral("2026-01-02"),
               QStringLiteral("-3.00"), QStringLiteral("0.00")},
              {QStringLiteral("0103"), QStringLiteral("=SUM(A1)"), QString(), QString(),
               QStringLiteral("7.25")}};
    t.hasFooter = true;
    t.footer = {QStringLiteral("合计:"), QString(), QString(), QStringLiteral("9.50"),
                QStringLiteral("1,241.75")};
    return t;
}

// The sheet as LibreOffice reads it, one line per row: cells as shown (`shown`) or their
// stored values (numbers without format, dates as day numbers). Empty on failure, with the
// reason in `error`.
QStringList readBack(const QString& xlsx, bool shown, QString* error) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *error = QStringLiteral("soffice not found (scripts/deps.sh installs libreoffice-calc)");
        return {};
    }
    QTemporaryDir out;
    // Token 9 of the CSV filter: save cell contents as shown.
    const QString filter = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,"
                                          "true,%1")
                               .arg(shown ? QStringLiteral("true") : QStringLiteral("false"));
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + out.filePath("profile"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                      QStringLiteral("--outdir"), out.path(), xlsx});
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        *error =
            QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    QFile csv(out.filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("no CSV written: ") + QString::fromLocal8Bit(p.readAllStandardOutput());
        return {};
    }
    QString text = QString::fromUtf8(csv.readAll());
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

class XlsxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readBackThroughLibreOffice_data();
    void readBackThroughLibreOffice();
    void unwritableFile();
};

void XlsxTest::readBackThroughLibreOffice_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("expected");
    // As shown: the grid's decimals and dates in the grid's form.
    QTest::newRow("as shown")
        << true
        << QStringList{QStringLiteral("库存查询,,,,"),
                       QStringLiteral("截至2026-12-14 仓库:总库,,,,"),
                       QStringLiteral("商品编号,商品名称,日期,数量,金额"),
                       QStringLiteral("0101,\"复印纸“A4”, 500张\",2026-12-14,12.50,1234.50"),
                       QStringLiteral("0102,圆珠笔,2026-01-02,-3.00,0.00"),
                       QStringLiteral("0103,=SUM(A1),,,7.25"),
                       QStringLiteral("合计:,,,9.50,1241.75")};
    // Stored values: numbers are numbers (no trailing zeros), dates are day numbers, codes
    // that look like numbers stay text and a text starting with "=" is no formula.
    QTest::newRow("stored values")
        << false
        << QStringList{QStringLiteral("库存查询,,,,"),
                       QStringLiteral("截至2026-12-14 仓库:总库,,,,"),
                       QStringLiteral("商品编号,商品名称,日期,数量,金额"),
                       QStringLiteral("0101,\"复印纸“A4”, 500张\",46370,12.5,1234.5"),
                       QStringLiteral("0102,圆珠笔,46024,-3,0"),
                       QStringLiteral("0103,=SUM(A1),,,7.25"),
                       QStringLiteral("合计:,,,9.5,1241.75")};
}

void XlsxTest::readBackThroughLibreOffice() {
    QFETCH(bool, shown);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("库存.xlsx"));
    QString error;
    QVERIFY2(frame::writeXlsxFile(stockTable(), QStringLiteral("截至2026-12-14 仓库:总库"), path,
                                  &error),
             qPrintable(error));
    // Only the workbook is left in the folder (no temporary file beside it).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("库存.xlsx")});
    const QStringList lines = readBack(path, shown, &error);
    QVERIFY2(!lines.isEmpty(), qPrintable(error));
    QCOMPARE(lines, expected);
}

void XlsxTest::unwritableFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("无此目录/库存.xlsx"));
    QString error;
    QVERIFY(!frame::writeXlsxFile(stockTable(), QString(), path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(XlsxTest)
#include "tst_xlsx.moc"
