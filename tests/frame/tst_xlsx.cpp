// The .xlsx export of a grid, read back through LibreOffice (soffice --convert-to csv): the
// title and condition line above, Chinese headings and texts intact, numbers stored as numbers
// with the grid's decimals, dates as dates, the footer row, and a file that cannot be written
// reported without leaving a half file. soffice comes from scripts/deps.sh: without it the
// test fails.

#include "frame/core/xlsxexport.h"
#include "tests/support/office.h"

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

QString writtenWorkbook(const QTemporaryDir& dir, QString* error) {
    const QString path = dir.filePath(QStringLiteral("库存.xlsx"));
    if (!frame::writeXlsxFile(stockTable(), QStringLiteral("截至2026-12-14 仓库:总库"), path,
                              error))
        return {};
    return path;
}

} // namespace

class XlsxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownAsInTheGrid();
    void cellsKeepTheirTypes();
    void unwritableFile();
};

// Read back as shown: title, condition, Chinese headings, the grid's decimals and dates in
// the grid's form, texts with commas and quotes whole.
void XlsxTest::shownAsInTheGrid() {
    QTemporaryDir dir;
    QString error;
    const QString path = writtenWorkbook(dir, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // Only the workbook is left in the folder (no temporary file beside it).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("库存.xlsx")});
    const QStringList lines = testsupport::officeCsvLines(path, &error);
    QVERIFY2(!lines.isEmpty(), qPrintable(error));
    QCOMPARE(lines,
             (QStringList{
                 QStringLiteral("库存查询,,,,"), QStringLiteral("截至2026-12-14 仓库:总库,,,,"),
                 QStringLiteral("商品编号,商品名称,日期,数量,金额"),
                 QStringLiteral("0101,\"复印纸“A4”, 500张\",2026-12-14,12.50,1234.50"),
                 QStringLiteral("0102,圆珠笔,2026-01-02,-3.00,0.00"),
                 QStringLiteral("0103,=SUM(A1),,,7.25"), QStringLiteral("合计:,,,9.50,1241.75")}));
}

// The cells' types as LibreOffice reads them (its flat XML): numbers are numbers with the
// grid's decimals as their format, dates are dates, codes that look like numbers stay text
// and a text starting with "=" is no formula.
void XlsxTest::cellsKeepTheirTypes() {
    QTemporaryDir dir;
    QString error;
    const QString path = writtenWorkbook(dir, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QString xml =
        testsupport::officeConvert(path, QStringLiteral("fods"), QStringLiteral(".fods"), &error);
    QVERIFY2(!xml.isEmpty(), qPrintable(error));
    for (const QString& fragment :
         {QStringLiteral("office:value-type=\"float\" office:value=\"12.5\""),
          QStringLiteral("office:value-type=\"float\" office:value=\"1234.5\""),
          QStringLiteral("office:value-type=\"float\" office:value=\"-3\""),
          QStringLiteral("office:value-type=\"float\" office:value=\"1241.75\""),
          QStringLiteral("office:value-type=\"date\" office:date-value=\"2026-12-14\""),
          QStringLiteral("office:value-type=\"date\" office:date-value=\"2026-01-02\""),
          QStringLiteral("<text:p>0101</text:p>"), QStringLiteral("<text:p>=SUM(A1)</text:p>")})
        QVERIFY2(xml.contains(fragment), qPrintable(fragment));
    QVERIFY(!xml.contains(QStringLiteral("table:formula")));
    QVERIFY(!xml.contains(QStringLiteral("office:value=\"101\"")));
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
