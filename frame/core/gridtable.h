#pragma once
// What a grid shows, as plain texts: the visible columns' titles in view order, each row's
// display texts and the footer row. The grid printer and the CSV export both read a grid
// into this form; building the CSV text needs no widgets.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace frame {

struct GridTable {
    QString title;
    QStringList titles; // the visible columns, in view order
    QVector<int> widths;
    QVector<int> alignments;   // their Qt::Alignment flags (0: left), in the same order
    QVector<QStringList> rows; // one text per visible column
    bool hasFooter = false;    // the grid shows a footer row
    QStringList footer;        // its texts, one per visible column
    // The footer's Qt::Alignment flags as the grid shows them ("合计:" centred), one per
    // visible column; empty: as the column's cells.
    QVector<int> footerAlignments;
};

// The CSV text of `table`: the title on the first line, the column titles on the second,
// then one line per row and, when the grid has a footer, the footer's texts. Every text is
// followed by "," and every line ends with CR LF. A text holding a comma, a double quote or a
// line break is quoted (doubling its quotes) so the columns stay in place.
QString csvText(const GridTable& table);

// The CSV file's bytes: csvText in UTF-8 after a byte-order mark, so spreadsheet programs
// read the Chinese texts as such.
QByteArray csvBytes(const GridTable& table);

// Writes csvBytes(table) to `path`, replacing the file only once it is written whole (a file
// that cannot be written leaves the old one, or none, and no half file). False with
// `error` set (the system's message) on failure.
bool writeCsvFile(const GridTable& table, const QString& path, QString* error = nullptr);

} // namespace frame
