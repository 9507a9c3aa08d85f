/*
 * Turns a CSV file into master records. It guesses the byte encoding, splits the text into rows,
 * matches file columns to the kind's fields by heading, checks every data row against the
 * database, and writes the accepted rows. Data flows from detectEncoding and decodeText to
 * parseCsv, then importFields and guessMapping, then checkImport, then writeImport, each step
 * taking the previous one's output. checkImport only reads. writeImport does all the writing, new
 * categories first, inside one unit of work, and commits only after every row and the audit entry
 * went through.
 */
#include "master/masterimport.h"

#include "frame/core/figures.h"
#include "master/categorytree.h"
#include "shell/routes.h"
#include "store/auditlog.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace master {
namespace {

// The UTF-8 byte order mark: detectEncoding recognises it, decodeText strips it and refusedCsv
// writes it first.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Every table and column name placed in the SQL built in this file passes through the dialect's
// portable name.
QString q(const QString& identifier) {
    return store::Dialect::portableName(identifier);
}

// Wraps a value in Chinese quotation marks for refusal and error messages.
QString quoted(const QString& value) {
    return QStringLiteral("“") + value + QStringLiteral("”");
}

// A heading as typed in a spreadsheet: without blanks, the required mark and a closing colon.
QString normalHeading(QString text) {
    // Trims the text, drops every '*' and ASCII space, strips trailing ASCII or full-width colons,
    // then lowercases. Example: " 商品编码*：" becomes "商品编码", and "SpID:" becomes "spid".
    text = text.trimmed();
    text.remove(QLatin1Char('*'));
    text.remove(QLatin1Char(' '));
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.toLower();
}

// Returns the first field one of whose headings normalises to the same text. A blank cell
// normalises to empty and returns -1, so it never matches a field.
int fieldOfHeading(const QVector<ImportField>& fields, const QString& heading) {
    const QString wanted = normalHeading(heading);
    if (wanted.isEmpty())
        return -1;
    for (int f = 0; f < fields.size(); ++f)
        for (const QString& h : fields[f].headings)
            if (normalHeading(h) == wanted)
                return f;
    return -1;
}

// Parses a number cell; accepts a leading plus and thousands separators as a spreadsheet
// shows them ("1,234.50").
bool parseNumber(const QString& text, double* value) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

struct Category {
    QString code;
    int level = 1;
};

// What the category cells of the file name: a category code or a category name (a name held
// by one category only).
class CategoryLookup {
public:
    // Codes map to their tree level. A trimmed name maps to its code only while exactly one row
    // holds it. The second row with that name removes the entry, and later rows find the count
    // already past 1, so the name never returns.
    CategoryLookup(const QSqlDatabase& db, const QString& table) {
        QHash<QString, int> nameCount;
        for (const CategoryRow& row : readCategoryRows(db, table)) {
            m_byCode.insert(row.code, row.level);
            const QString name = row.name.trimmed();
            if (++nameCount[name] == 1)
                m_byName.insert(name, row.code);
            else
                m_byName.remove(name);
        }
    }
    // The code `text` names, empty when none.
    QString resolve(const QString& text) const {
        // An exact, case-sensitive code match wins over a name match.
        if (m_byCode.contains(text))
            return text;
        return m_byName.value(text);
    }
    // Where a new category `code` goes: below the known category with the longest code
    // that begins it, at the top otherwise.
    int levelOf(const QString& code) const {
        // Example: with "05" known at level 1, levelOf("0501") tries "050", then "05", and returns
        // 2. The result never exceeds kMaxCategoryLevel, and a one-character code always gets
        // level 1.
        for (int n = code.size() - 1; n > 0; --n)
            if (m_byCode.contains(code.left(n)))
                return qMin(m_byCode.value(code.left(n)) + 1, kMaxCategoryLevel);
        return 1;
    }
    // Records a category created by this import, so a later code in the same import can sit below
    // it.
    void add(const QString& code, int level) { m_byCode.insert(code, level); }

private:
    QHash<QString, int> m_byCode;
    QHash<QString, QString> m_byName;
};

// Number fields compare as doubles, and a null stored number never equals a given one. Every other
// kind compares as text.
bool sameValue(const ImportField& field, const QVariant& stored, const QVariant& given) {
    if (field.kind == FieldKind::Number)
        return !stored.isNull() && stored.toDouble() == given.toDouble();
    return stored.toString() == given.toString();
}

// An unset Number is bound as 0.0. Every other kind is bound as its text, so an unset text goes in
// as an empty string.
QVariant boundValue(const FieldSpec& field, const QVariant& value) {
    if (field.kind == FieldKind::Number)
        return value.isValid() ? value.toDouble() : 0.0;
    return value.toString();
}

} // namespace

// --- Reading the file -----------------------------------------------------------------------

TextEncoding detectEncoding(const QByteArray& bytes) {
    // A BOM settles the choice. Otherwise the whole file is decoded as UTF-8, and any decoding
    // error or U+FFFD in the result picks GB18030.
    if (bytes.startsWith(kUtf8Bom))
        return TextEncoding::Utf8;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    return utf8.hasError() || decoded.contains(QChar::ReplacementCharacter) ? TextEncoding::Gb18030
                                                                            : TextEncoding::Utf8;
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        // The BOM is dropped so it does not end up inside the first heading cell, where it would
        // stop that heading from matching.
        const QByteArray body = bytes.startsWith(kUtf8Bom) ? bytes.mid(kUtf8Bom.size()) : bytes;
        return QString::fromUtf8(body);
    }
    QStringDecoder gb("GB18030");
    if (!gb.isValid()) // a Qt without the encoding: read what ASCII there is
        return QString::fromLatin1(bytes);
    return gb.decode(bytes);
}

QString encodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8")
                                          : QStringLiteral("GB18030 (GBK)");
}

QVector<CsvRow> parseCsv(const QString& text) {
    QVector<CsvRow> rows;
    CsvRow row;
    QString field;
    bool quotedField = false; // inside quotes
    bool rowHasText = false;
    int line = 1;
    row.line = 1;
    // A blank cell still counts as a field, keeping later cells in their columns. Only a non-blank
    // cell makes the row worth keeping.
    auto endField = [&] {
        row.fields << field;
        if (!field.trimmed().isEmpty())
            rowHasText = true;
        field.clear();
    };
    auto endRow = [&] {
        endField();
        if (rowHasText)
            rows << row;
        // Each caller sets row.line right after endRow, to the line the next row starts on.
        row = CsvRow();
        rowHasText = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quotedField) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quotedField = false;
                }
            } else {
                // A line break inside quotes stays in the cell but still advances the count, so
                // later rows keep their true line numbers.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted cell only when the cell so far is blank, and those blanks are
        // dropped. A quote anywhere else is kept as text, and characters after a closing quote are
        // appended to the same cell.
        if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            field.clear();
            quotedField = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            // part of CR LF; a lone CR ends the row as LF does
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue;
            endRow();
            row.line = ++line;
        } else if (c == QLatin1Char('\n')) {
            endRow();
            row.line = ++line;
        } else {
            field += c;
        }
    }
    // Flushes a last row that has no line break after it. An unclosed quoted cell keeps whatever
    // was read up to the end.
    if (!field.isEmpty() || !row.fields.isEmpty() || quotedField)
        endRow();
    return rows;
}

// --- Fields and mapping ---------------------------------------------------------------------

QVector<ImportField> importFields(const MasterKind& kind) {
    // Here only the code and name columns count as required, whatever FieldSpec::required says.
    // The category field gets the category code width, and every other field gets the schema's
    // column width.
    QVector<ImportField> fields;
    for (const FieldSpec& spec : kind.fields) {
        ImportField f;
        f.column = spec.column;
        f.label = spec.label;
        f.kind = spec.kind;
        f.required = spec.column.compare(kind.codeColumn, Qt::CaseInsensitive) == 0 ||
                     spec.column.compare(kind.nameColumn, Qt::CaseInsensitive) == 0;
        f.width = spec.kind == FieldKind::Category
                      ? kCategoryCodeWidth
                      : store::columnWidth(kind.recordTable, spec.column);
        f.headings << spec.label << spec.column;
        // The browser grid's title of the column ("a.SpID" -> "商品编号").
        for (const GridColumn& g : kind.grid) {
            // A grid column matches a field by its name after the last dot, so "a.SpID" gives the
            // field the title 商品编号. The category field instead takes the title of the b.SPLM
            // column.
            const QString name = g.field.section(QLatin1Char('.'), -1);
            if (name.compare(spec.column, Qt::CaseInsensitive) == 0 ||
                (spec.kind == FieldKind::Category && g.field == QLatin1String("b.SPLM")))
                f.headings << g.title;
        }
        if (f.column.compare(kind.codeColumn, Qt::CaseInsensitive) == 0)
            f.headings << kind.codeLabel << QStringLiteral("编码") << QStringLiteral("编号");
        if (f.column.compare(kind.nameColumn, Qt::CaseInsensitive) == 0)
            f.headings << QStringLiteral("名称");
        if (spec.kind == FieldKind::Category)
            f.headings << QStringLiteral("分类") << QStringLiteral("分类编码")
                       << QStringLiteral("所属分类");
        // Generic headings come after the specific ones. removeDuplicates keeps the first copy of
        // each.
        f.headings.removeDuplicates();
        fields << f;
    }
    return fields;
}

ImportMapping guessMapping(const QVector<ImportField>& fields, const QVector<CsvRow>& rows) {
    ImportMapping mapping;
    // -1 marks a field that takes no file column.
    mapping.columns.fill(-1, fields.size());
    // The heading row is among the first rows: an exported file has its title line first.
    int best = 0;
    // Example: if row 0 is a title naming no field and row 1 names five, row 1 becomes the heading
    // row. A later row wins only by naming strictly more fields, and best starts at 0, so the
    // heading row must name at least one.
    for (int r = 0; r < qMin(rows.size(), 5); ++r) {
        QSet<int> named;
        for (const QString& cell : rows[r].fields)
            if (const int f = fieldOfHeading(fields, cell); f >= 0)
                named.insert(f);
        if (named.size() > best) {
            best = named.size();
            mapping.headingRow = r;
        }
    }
    // With no heading row, fields take file columns in their own order, and every row is data.
    if (mapping.headingRow < 0) {
        for (int f = 0; f < fields.size(); ++f)
            mapping.columns[f] = f;
        return mapping;
    }
    const QStringList& headings = rows[mapping.headingRow].fields;
    for (int c = 0; c < headings.size(); ++c) {
        const int f = fieldOfHeading(fields, headings[c]);
        // When two columns name the same field, the leftmost one is used.
        if (f >= 0 && mapping.columns[f] < 0)
            mapping.columns[f] = c;
    }
    return mapping;
}

// --- Checking -------------------------------------------------------------------------------

int CheckedImport::inserts() const {
    // Rows with update false are inserts, and updates() counts the rest. Unchanged and refused
    // rows are kept out of `rows`, so they are in neither count.
    int n = 0;
    for (const ImportRow& row : rows)
        n += row.update ? 0 : 1;
    return n;
}

int CheckedImport::updates() const {
    return rows.size() - inserts();
}

CheckedImport checkImport(const QSqlDatabase& db, const MasterKind& kind,
                          const QVector<CsvRow>& rows, const ImportMapping& mapping,
                          const ImportOptions& options) {
    const QVector<ImportField> fields = importFields(kind);
    CheckedImport checked;
    std::optional<CategoryLookup> categories;
    if (kind.hasCategories())
        categories.emplace(db, kind.categoryTable);
    QHash<QString, int> seen; // code -> line it first came on
    QSet<QString> unknown;
    QSet<QString> created;

    // Data starts after the heading row, so that row itself is never checked as a record.
    for (int r = mapping.headingRow + 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        Record given; // the cells the file fills, checked and converted
        QString code;
        QString refusal;
        QString newCategory; // created only when the row is imported
        // The first refusal ends the field loop, so a row reports one reason, from the earliest
        // field in kind order.
        for (int f = 0; f < fields.size() && refusal.isEmpty(); ++f) {
            const ImportField& field = fields[f];
            const int c = mapping.columns.value(f, -1);
            // An unmapped field, or a row shorter than its mapped column, reads as empty.
            const QString text = c >= 0 ? row.fields.value(c).trimmed() : QString();
            const bool isCode = field.column.compare(kind.codeColumn, Qt::CaseInsensitive) == 0;
            if (isCode)
                code = text;
            // A blank optional cell stays out of `given`. An update then keeps the stored value,
            // and an insert keeps the new-record default.
            if (text.isEmpty()) {
                if (field.required)
                    refusal = QStringLiteral("%1为空").arg(field.label);
                continue;
            }
            if (field.kind == FieldKind::Number) {
                double value = 0;
                if (!parseNumber(text, &value))
                    refusal = QStringLiteral("%1%2不是数字").arg(field.label, quoted(text));
                else if (!frame::figures::fits(value))
                    refusal = field.label + quoted(text) + frame::figures::outOfRange();
                else
                    given.insert(field.column, value);
                continue;
            }
            // A category cell resolves by code, then by unique name. An unknown text of at most
            // kCategoryCodeWidth characters becomes a new code, named by itself, when
            // createCategories is set. Otherwise it is refused and listed in unknownCategories.
            if (field.kind == FieldKind::Category && categories) {
                QString category = categories->resolve(text);
                if (category.isEmpty()) {
                    if (text.size() > kCategoryCodeWidth) {
                        refusal = QStringLiteral("分类%1不存在，且超过%2个字符不能作为分类编码")
                                      .arg(quoted(text))
                                      .arg(kCategoryCodeWidth);
                        continue;
                    }
                    if (!options.createCategories) {
                        unknown.insert(text);
                        refusal = QStringLiteral("分类%1不存在").arg(quoted(text));
                        continue;
                    }
                    newCategory = text;
                    category = text;
                }
                given.insert(field.column, category);
                continue;
            }
            // Widths are compared in characters, and a width of 0 or less sets no limit.
            if (field.width > 0 && text.size() > field.width) {
                refusal = QStringLiteral("%1%2超过%3个字符")
                              .arg(field.label, quoted(text))
                              .arg(field.width);
                continue;
            }
            given.insert(field.column, text);
        }
        // The first line with a code claims it, even when that row was refused. Each later row
        // with the same code is refused and names that first line.
        if (refusal.isEmpty() && seen.contains(code))
            refusal = QStringLiteral("编码%1与第%2行重复").arg(quoted(code)).arg(seen.value(code));
        if (!code.isEmpty() && !seen.contains(code))
            seen.insert(code, row.line);
        if (!refusal.isEmpty()) {
            checked.refused << RefusedRow{row.line, code, refusal};
            continue;
        }
        // A new category is recorded only for a row that passed every check, and only once per
        // code, however many rows use it.
        if (!newCategory.isEmpty() && !created.contains(newCategory)) {
            created.insert(newCategory);
            checked.newCategories << NewCategory{newCategory, newCategory, 1};
        }

        bool found = false;
        // A stored record is compared only on the columns the file filled. When all of them match,
        // the row counts as unchanged and is not written.
        const Record stored = readRecord(db, kind, code, &found);
        if (found) {
            bool same = true;
            for (const ImportField& field : fields)
                if (given.contains(field.column) &&
                    !sameValue(field, stored.value(field.column), given.value(field.column)))
                    same = false;
            if (same) {
                ++checked.unchanged;
                continue;
            }
            if (!options.updateExisting) {
                checked.refused << RefusedRow{
                    row.line, code, QStringLiteral("编码%1在帐套中已存在").arg(quoted(code))};
                continue;
            }
            // An update keeps every stored column and overwrites only those the file filled.
            Record record = stored;
            for (auto it = given.cbegin(); it != given.cend(); ++it)
                record.insert(it.key(), it.value());
            checked.rows << ImportRow{row.line, record, true};
            continue;
        }
        Record record = newRecord(kind);
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            record.insert(it.key(), it.value());
        checked.rows << ImportRow{row.line, record, false};
    }
    // In code order, so that a new category below another new one ("05", "0501") takes its
    // level from it.
    std::sort(checked.newCategories.begin(), checked.newCategories.end(),
              [](const NewCategory& a, const NewCategory& b) { return a.code < b.code; });
    // Levels are set only after sorting, so "0501" finds "05" added just before it. The loop has
    // entries only when a category cell created one, which needs a category table, so `categories`
    // holds a value here.
    for (NewCategory& c : checked.newCategories) {
        c.level = categories->levelOf(c.code);
        categories->add(c.code, c.level);
    }
    // The unknown category texts are listed once each, sorted.
    checked.unknownCategories = QStringList(unknown.cbegin(), unknown.cend());
    checked.unknownCategories.sort();
    return checked;
}

QByteArray refusedCsv(const QVector<RefusedRow>& refused) {
    // A cell is quoted, with its inner quotes doubled, only when it holds a comma, a quote or a
    // line feed.
    auto field = [](QString text) {
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
            text.contains(QLatin1Char('\n'))) {
            text.replace(QLatin1String("\""), QLatin1String("\"\""));
            text = QLatin1Char('"') + text + QLatin1Char('"');
        }
        return text;
    };
    QString text = QStringLiteral("行号,编码,原因\r\n");
    for (const RefusedRow& row : refused)
        text += QString::number(row.line) + QLatin1Char(',') + field(row.code) + QLatin1Char(',') +
                field(row.reason) + QStringLiteral("\r\n");
    // The BOM makes detectEncoding read the exported file back as UTF-8.
    return kUtf8Bom + text.toUtf8();
}

// --- Writing --------------------------------------------------------------------------------

QString importInsertStatement(const MasterKind& kind) {
    // Columns follow kind.fields order, and importInsertValues binds its values in the same
    // positions.
    QStringList columns;
    QStringList marks;
    for (const FieldSpec& f : kind.fields) {
        columns << q(f.column);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(q(kind.recordTable), columns.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}

QVariantList importInsertValues(const MasterKind& kind, const Record& record) {
    QVariantList values;
    for (const FieldSpec& f : kind.fields)
        values << boundValue(f, record.value(f.column));
    return values;
}

// Writes everything through one UnitOfWork: new categories, then each row in check order through a
// prepared INSERT or UPDATE, then one audit entry, then the commit. Every early return and every
// caught DbError leaves work.commit() unreached.
frame::Result writeImport(const QSqlDatabase& db, const MasterKind& kind,
                          const CheckedImport& checked, const ImportProgress& progress) {
    const int total = checked.rows.size();
    try {
        store::UnitOfWork work(db);
        if (!checked.newCategories.isEmpty()) {
            // Each category table is written through the columns SPLID, SPLM and JB, with the new
            // code also used as its name.
            QSqlQuery category = store::prepare(
                db, QStringLiteral("INSERT INTO %1 (SPLID, SPLM, JB) VALUES (?, ?, ?)")
                        .arg(q(kind.categoryTable)));
            for (const NewCategory& c : checked.newCategories) {
                category.bindValue(0, c.code);
                category.bindValue(1, c.name);
                category.bindValue(2, c.level);
                store::execPrepared(category);
            }
        }
        QSqlQuery insert = store::prepare(db, importInsertStatement(kind));
        QStringList setColumns;
        // The UPDATE sets every field column except the code, in kind.fields order, and binds the
        // code last for its WHERE.
        for (const FieldSpec& f : kind.fields)
            if (f.column != kind.codeColumn)
                setColumns << q(f.column) + QStringLiteral(" = ?");
        QSqlQuery update =
            store::prepare(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                   .arg(q(kind.recordTable), setColumns.join(QStringLiteral(", ")),
                                        q(kind.codeColumn)));
        for (int i = 0; i < total; ++i) {
            const ImportRow& row = checked.rows[i];
            // The SET values are bound in the same order setColumns was built, so the code's slot
            // comes after them.
            if (row.update) {
                int n = 0;
                for (const FieldSpec& f : kind.fields)
                    if (f.column != kind.codeColumn)
                        update.bindValue(n++, boundValue(f, row.record.value(f.column)));
                update.bindValue(n, row.record.value(kind.codeColumn).toString());
                store::execPrepared(update);
                if (update.numRowsAffected() == 0) // deleted since the check
                    return frame::Result::refused(
                        {shell::kOrvantaTitle,
                         QStringLiteral("第%1行：编码%2的记录已不存在!")
                             .arg(row.line)
                             .arg(quoted(row.record.value(kind.codeColumn).toString())),
                         QStringLiteral("没有导入任何记录，请重新检查文件。")});
            } else {
                const QVariantList values = importInsertValues(kind, row.record);
                for (int v = 0; v < values.size(); ++v)
                    insert.bindValue(v, values[v]);
                try {
                    store::execPrepared(insert);
                } catch (const store::DbError& e) {
                    // Only a unique-key clash, meaning the code was entered since the check,
                    // becomes a refusal naming the row. Any other error is rethrown to the outer
                    // catch.
                    if (!store::Dialect::of(db).isUniqueViolation(e))
                        throw;
                    return frame::Result::refused(
                        {shell::kOrvantaTitle,
                         QStringLiteral("第%1行：编码%2已被他人录入!")
                             .arg(row.line)
                             .arg(quoted(row.record.value(kind.codeColumn).toString())),
                         QStringLiteral("没有导入任何记录，请重新检查文件。")});
                }
            }
            // Progress is reported every 50 rows and after the last one: with 120 rows, at 50, 100
            // and 120. A false answer stops before the commit and returns nothing().
            if (progress && ((i + 1) % 50 == 0 || i + 1 == total) && !progress(i + 1, total))
                return frame::Result::nothing();
        }
        // One entry for the one action: how many records came in, new and updated, and the
        // categories it created.
        const int updated = int(std::count_if(checked.rows.cbegin(), checked.rows.cend(),
                                              [](const ImportRow& r) { return r.update; }));
        // Example: 120 rows, 20 of them updates, give "导入120条：新增100条，更新20条".
        QString note = QStringLiteral("导入%1条：新增%2条，更新%3条")
                           .arg(total)
                           .arg(total - updated)
                           .arg(updated);
        if (!checked.newCategories.isEmpty())
            note += QStringLiteral("；新建分类%1个").arg(checked.newCategories.size());
        store::writeAudit(db, {store::audit::kImport, recordKind(kind), {}, {}, note});
        work.commit();
    } catch (const store::DbError& e) {
        // Any database error, including one from the audit write or the commit, ends here with the
        // message that nothing was imported.
        return frame::Result::failed(QStringLiteral("导入失败，没有导入任何记录!"), e.driverText());
    }
    return frame::Result::done();
}

} // namespace master
