/*
 * Writes a GridTable to an .xlsx workbook through libxlsxwriter, first into a temporary file in
 * the target's directory, which is renamed over the target only after the workbook closes without
 * error. Each column first gets a ColumnForm: a right-aligned column whose non-blank texts all
 * parse as numbers is written as numbers, sharing one cached number format for each decimal count
 * and weight. Every cell's text widens its column's estimate, and the widths are set last.
 * Workbook owns the library handle, so leaving the block without close() still closes it.
 */
#include "frame/core/xlsxexport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>
#include <xlsxwriter.h>

namespace frame {
namespace {

// How a column's cells go into the sheet.
struct ColumnForm {
    // Set only for a right-aligned column whose non-blank cells all parse as numbers.
    bool numbers = false; // right-aligned with number texts
    // The largest decimal count among the cells, so a column holding 1.5 and 2.25 prints every
    // number with two decimals.
    int decimals = 0;     // the most decimals a cell of the column shows
};

// Trims the text and drops thousands separators before parsing; decimals counts the digits after
// the point, so "1,234.50" gives 1234.5 and 2.
bool numberText(const QString& text, double* value, int* decimals) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    *value = t.toDouble(&ok);
    if (!ok || t.isEmpty())
        return false;
    const int point = t.indexOf(QLatin1Char('.'));
    *decimals = point < 0 ? 0 : int(t.size() - point - 1);
    return true;
}

bool dateText(const QString& text, QDate* date) {
    // The pattern admits only the exact yyyy-MM-dd shape; fromString then rejects impossible
    // values such as a thirteenth month, which are written as text.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!iso.match(text).hasMatch())
        return false;
    *date = QDate::fromString(text, Qt::ISODate);
    return date->isValid();
}

ColumnForm formOf(const GridTable& table, int c) {
    ColumnForm form;
    // A column that is not right-aligned never holds numbers, whatever its texts.
    if (!(table.alignments.value(c) & Qt::AlignRight))
        return form;
    form.numbers = true;
    for (const QStringList& row : table.rows) {
        const QString text = row.value(c);
        double value = 0;
        int decimals = 0;
        // Blank cells neither disqualify the column nor add decimals.
        if (text.trimmed().isEmpty())
            continue;
        if (!numberText(text, &value, &decimals))
            return ColumnForm{};
        form.decimals = qMax(form.decimals, decimals);
    }
    return form;
}

// Width in the sheet's character units: a Chinese character is about two.
double textWidth(const QString& text) {
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2.1 : 1.1;
    return width;
}

class Workbook {
public:
    explicit Workbook(const QByteArray& path) : m_book(workbook_new(path.constData())) {}
    ~Workbook() {
        if (m_book)
            workbook_close(m_book); // only on an error path: close() below takes it over
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    lxw_workbook* get() const { return m_book; }
    // Ownership is dropped before closing, so the destructor never closes the same workbook a
    // second time, whatever workbook_close returns.
    lxw_error close() {
        lxw_workbook* book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook* m_book;
};

lxw_format* numberFormat(lxw_workbook* book, QHash<int, lxw_format*>& formats, int decimals,
                         bool bold) {
    // The key packs decimals and weight: two decimals bold is 5 and plain is 4, so each pair gets
    // one shared format.
    const int key = decimals * 2 + (bold ? 1 : 0);
    if (lxw_format* f = formats.value(key))
        return f;
    lxw_format* f = workbook_add_format(book);
    // Two decimals give the pattern "0.00"; none gives "0".
    const QByteArray pattern = decimals > 0 ? "0." + QByteArray(decimals, '0') : QByteArray("0");
    format_set_num_format(f, pattern.constData());
    if (bold)
        format_set_bold(f);
    formats.insert(key, f);
    return f;
}

} // namespace

bool writeXlsxFile(const GridTable& table, const QString& condition, const QString& path,
                   QString* error) {
    const QFileInfo target(path);
    // Written beside the target under a name of its own, then put in its place.
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral("XXXXXX.xlsx.part")));
    if (!temporary.open()) {
        if (error)
            *error = temporary.errorString();
        return false;
    }
    const QString written = temporary.fileName();
    // Only the name is kept: libxlsxwriter writes the file itself.
    temporary.close();

    {
        Workbook book(QFile::encodeName(written));
        if (!book.get()) {
            if (error)
                *error = QStringLiteral("无法创建文件");
            return false;
        }
        // A null name leaves the sheet name to the library.
        lxw_worksheet* sheet = workbook_add_worksheet(book.get(), nullptr);
        lxw_format* titleFormat = workbook_add_format(book.get());
        format_set_bold(titleFormat);
        format_set_font_size(titleFormat, 14);
        lxw_format* headingFormat = workbook_add_format(book.get());
        format_set_bold(headingFormat);
        format_set_align(headingFormat, LXW_ALIGN_CENTER);
        format_set_bottom(headingFormat, LXW_BORDER_THIN);
        lxw_format* dateFormat = workbook_add_format(book.get());
        format_set_num_format(dateFormat, "yyyy-mm-dd");
        lxw_format* footerFormat = workbook_add_format(book.get());
        format_set_bold(footerFormat);
        QHash<int, lxw_format*> numberFormats;

        // The column count comes from the titles; row cells beyond it are ignored, and missing
        // ones read as empty through value().
        const int columns = table.titles.size();
        QVector<ColumnForm> forms;
        QVector<double> widths;
        for (int c = 0; c < columns; ++c) {
            forms << formOf(table, c);
            widths << textWidth(table.titles[c]);
        }

        lxw_row_t row = 0;
        // Rows 0 and 1 hold the title and condition, row 2 the headings, and data starts at row 3.
        worksheet_write_string(sheet, row++, 0, table.title.toUtf8().constData(), titleFormat);
        worksheet_write_string(sheet, row++, 0, condition.toUtf8().constData(), nullptr);
        for (int c = 0; c < columns; ++c)
            worksheet_write_string(sheet, row, lxw_col_t(c), table.titles[c].toUtf8().constData(),
                                   headingFormat);
        ++row;

        auto writeCell = [&](lxw_row_t r, int c, const QString& text, bool bold) {
            double value = 0;
            int decimals = 0;
            QDate date;
            // The width counts the shown text even for cells written as numbers or dates.
            widths[c] = qMax(widths[c], textWidth(text));
            if (text.isEmpty())
                return;
            // A number takes the column's common decimals, not the cell's own, so 1.5 in a column
            // that also holds 2.25 shows as 1.50.
            if (forms[c].numbers && numberText(text, &value, &decimals)) {
                worksheet_write_number(
                    sheet, r, lxw_col_t(c), value,
                    numberFormat(book.get(), numberFormats, forms[c].decimals, bold));
            } else if (dateText(text, &date)) {
                // Dates are tried in any column, numeric or not, and are stored at midnight.
                lxw_datetime when = {date.year(), date.month(), date.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, r, lxw_col_t(c), &when, dateFormat);
            } else {
                // Text in the footer row is bold; other text cells use the default format.
                worksheet_write_string(sheet, r, lxw_col_t(c), text.toUtf8().constData(),
                                       bold ? footerFormat : nullptr);
            }
        };
        for (const QStringList& texts : table.rows) {
            for (int c = 0; c < columns; ++c)
                writeCell(row, c, texts.value(c), false);
            ++row;
        }
        if (table.hasFooter) {
            for (int c = 0; c < columns; ++c)
                writeCell(row, c, table.footer.value(c), true);
            ++row;
        }
        for (int c = 0; c < columns; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMin(widths[c] + 2, 60.0),
                                 nullptr);

        // The file is written on close, so its result decides success.
        const lxw_error closed = book.close();
        if (closed != LXW_NO_ERROR) {
            // The partial file is removed, which leaves any old target untouched.
            QFile::remove(written);
            if (error)
                *error = QString::fromUtf8(lxw_strerror(closed));
            return false;
        }
    }
    // rename() puts the new file in place of the old one in one step.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) !=
        0) {
        // Here the workbook is complete but could not replace the target, so it is discarded.
        QFile::remove(written);
        if (error)
            *error = QStringLiteral("无法写入文件");
        return false;
    }
    return true;
}

} // namespace frame
