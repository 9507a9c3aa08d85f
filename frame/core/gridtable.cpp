/*
 * Turns a GridTable into CSV text, bytes and a file: each text is quoted only when needed, each
 * line's texts are each followed by a comma and end in CR LF, and the title, column titles, rows
 * and optional footer are stacked in that order.
 */
#include "frame/core/gridtable.h"

#include <QSaveFile>

namespace frame {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // For example, a"b becomes "a""b", with its quote doubled and the whole text quoted.
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList& texts) {
    QString line;
    for (const QString& text : texts)
        line += csvField(text) + QLatin1Char(',');
    // Even the last text keeps its comma: a row of a, b and c gives "a,b,c," followed by CR LF.
    return line + kLineEnd;
}

} // namespace

QString csvText(const GridTable& table) {
    QString text = csvField(table.title) + kLineEnd;
    text += csvLine(table.titles);
    for (const QStringList& row : table.rows)
        text += csvLine(row);
    if (table.hasFooter)
        text += csvLine(table.footer);
    return text;
}

QByteArray csvBytes(const GridTable& table) {
    return QByteArray("\xEF\xBB\xBF") + csvText(table).toUtf8();
}

bool writeCsvFile(const GridTable& table, const QString& path, QString* error) {
    const QByteArray bytes = csvBytes(table);
    QSaveFile file(path);
    // A short write counts as a failure, and only commit() replaces the file at `path`.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace frame
