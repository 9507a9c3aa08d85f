/*
 * Implements the shared editing engine: the numbered save transaction and the EditSession state
 * machine with its header cursor. saveNumbered runs the adapter's steps inside one
 * store::UnitOfWork per try and writes the audit entry in that same transaction before the commit.
 * A new record's unique violation starts a fresh try with the next free number. EditSession keeps
 * m_browseNumber as the cursor's record and takes it from number() after every showRecord, so a
 * number that no longer exists leaves it empty. Actions answer Nothing outside the states they
 * belong to, and the line actions pass the header check (linesAllowed) on every call.
 */
#include "documents/editsession.h"

#include "documents/document.h"
#include "documents/numbering.h"

#include "period/closing.h"
#include "store/auditlog.h"
#include "store/dialect.h"
#include "store/sql.h"

namespace documents {
namespace {

// How many times a new record's save is tried again after its number was taken.
constexpr int kNumberAttempts = 5;

} // namespace

// Built from the kind's header table, number column and line table, so the before and after images
// of a modify cover the header and all its lines.
store::RecordSpec auditSpec(const KindDescriptor& rows) {
    store::RecordSpec spec;
    spec.table = rows.headerTable;
    spec.keyColumn = rows.numberColumn;
    spec.lineTable = rows.lineTable;
    // What the posting derives from the header (period, kind, the lines' warehouse, state and
    // partner) would only repeat the header's changes.
    spec.ignored = {QStringLiteral("KJQJ"), QStringLiteral("LX"), QStringLiteral("flag")};
    spec.ignoredInLines = {QStringLiteral("CKID"), QStringLiteral("CCKID"), QStringLiteral("ZT"),
                           QStringLiteral("TSL"), QStringLiteral("GYSID")};
    return spec;
}

// The entry carries no field changes, unlike the modify entry saveNumbered writes with its diff.
void auditRecord(const store::LoginContext& ctx, const KindDescriptor& rows, const QString& action,
                 const QString& number, const QString& note) {
    store::AuditEntry entry{action, rows.caption, number, {}, note};
    store::writeAudit(ctx, entry);
}

// Either way the driver text goes along as the failure's second field; only the shown message
// falls back to it when `message` is empty.
frame::Result databaseFailure(const QString& message, const store::DbError& e) {
    return frame::Result::failed(message.isEmpty() ? e.driverText() : message, e.driverText());
}

// Every early return inside the try leaves before uow.commit(), so nothing of that try is
// committed and the result carries no number.
frame::Valued<SavedAs> saveNumbered(const store::LoginContext& ctx, RecordAdapter& adapter,
                                    bool stored, QString proposed) {
    const QSqlDatabase db = ctx.db();
    const KindDescriptor& rows = adapter.rows();
    frame::Valued<SavedAs> result;
    // Each try opens its own unit of work and calls beginAttempt, so state left by a try that was
    // not committed is dropped.
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        // A stored record keeps this number throughout; only a new record's number is replaced by
        // freeNumber.
        QString number = proposed;
        store::RecordImage before;
        try {
            store::UnitOfWork uow(db);
            adapter.beginAttempt();
            if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok()) {
                result.result = open;
                return result;
            }
            if (const frame::Result guarded = adapter.guard(db); !guarded.ok()) {
                result.result = guarded;
                return result;
            }
            if (stored) {
                if (const frame::Result current = adapter.checkStored(db); !current.ok()) {
                    result.result = current;
                    return result;
                }
                // The before image is read ahead of replaceStored, so the diff compares what was
                // stored with what this save writes.
                before = store::readRecordImage(db, auditSpec(rows), number);
                adapter.replaceStored(db);
            } else {
                // The write lock is held from here to the commit: a number found free now
                // stays free, and the next number is computed over every committed record.
                // After a clash the proposal is known to be taken: the next free one is used.
                number =
                    freeNumber(db, rows, attempt == 0 ? proposed : QString(), ctx.state.userId);
                // An empty answer from freeNumber means no free number is left in the kind's
                // counter space.
                if (number.isEmpty()) {
                    result.result = frame::Result::failed(kNumbersExhausted);
                    return result;
                }
                adapter.insertNew(db, number);
            }
            if (const frame::Result posted = adapter.postEffects(db); !posted.ok()) {
                result.result = posted;
                return result;
            }
            // kModify for a stored record, kSave for a new one; a new record's entry carries no
            // field changes.
            store::AuditEntry entry{
                stored ? store::audit::kModify : store::audit::kSave, rows.caption, number, {}, {}};
            if (stored)
                entry.changes =
                    store::diffImages(before, store::readRecordImage(db, auditSpec(rows), number));
            store::writeAudit(ctx, entry);
            uow.commit();
        } catch (const store::DbError& e) {
            // Only a new record's unique violation with tries left is tried again; any other
            // database error fails at once with the kind's saveError or the driver text.
            if (!stored && store::Dialect::of(db).isUniqueViolation(e) &&
                attempt + 1 < kNumberAttempts)
                continue;
            result.result = databaseFailure(rows.saveError, e);
            return result;
        }
        result.value.number = number;
        // An empty proposal never counts as renumbered; a proposal such as "A0005" saved as
        // "A0006" does.
        result.value.renumbered = !proposed.isEmpty() && proposed != number;
        return result;
    }
    result.result = frame::Result::failed(rows.saveError.isEmpty() ? kSaveFailed : rows.saveError);
    return result;
}

// Both references are kept, not copied: `rows` and `ctx` must outlive the session.
EditSession::EditSession(const KindDescriptor& rows, const store::LoginContext& ctx,
                         QObject* parent)
    : QObject(parent), m_rows(rows), m_ctx(ctx) {}

// If the kind has no records, lastNumber is empty and m_browseNumber stays empty.
void EditSession::open() {
    opening();
    showRecord(lastNumber(m_ctx.db(), m_rows));
    m_browseNumber = number();
    setState(SessionState::Browse);
}

// The line model must be attached before the first setState, as m_lines is used unchecked; it
// follows the state before stateEntered runs.
void EditSession::setState(SessionState state) {
    m_state = state;
    m_lines->setEditable(state != SessionState::Browse);
    stateEntered(state);
    emit stateChanged();
}

// If the record is gone, showRecord shows none and m_browseNumber follows number() to empty.
frame::Result EditSession::moveTo(const QString& number) {
    if (m_state != SessionState::Browse || number.isEmpty())
        return frame::Result::nothing();
    showRecord(number);
    m_browseNumber = this->number();
    emit stateChanged();
    return frame::Result::done();
}

frame::Result EditSession::first() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    return moveTo(firstNumber(m_ctx.db(), m_rows));
}

frame::Result EditSession::last() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    return moveTo(lastNumber(m_ctx.db(), m_rows));
}

// With no record shown, next starts at the first record and previous at the last.
frame::Result EditSession::next() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    return moveTo(hasRecord() ? nextNumberAfter(m_ctx.db(), m_rows, m_browseNumber)
                              : firstNumber(m_ctx.db(), m_rows));
}

frame::Result EditSession::previous() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    return moveTo(hasRecord() ? previousNumberBefore(m_ctx.db(), m_rows, m_browseNumber)
                              : lastNumber(m_ctx.db(), m_rows));
}

// Checking existence first keeps the current record shown for an unknown number.
frame::Result EditSession::locate(const QString& number) {
    if (m_state != SessionState::Browse || number.isEmpty() ||
        !documentExists(m_ctx.db(), m_rows, number))
        return frame::Result::nothing();
    return moveTo(number);
}

// When the kind has no records at all, lastNumber is empty and no record is shown.
void EditSession::showCursor() {
    showRecord(documentExists(m_ctx.db(), m_rows, m_browseNumber) ? m_browseNumber
                                                                  : lastNumber(m_ctx.db(), m_rows));
    m_browseNumber = number();
}

frame::Result EditSession::refresh() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    showCursor();
    emit stateChanged();
    return frame::Result::done();
}

// Each call runs a cursor query, so buttons() in browse costs two queries.
bool EditSession::atBeginning() const {
    return !hasRecord() || previousNumberBefore(m_ctx.db(), m_rows, m_browseNumber).isEmpty();
}

bool EditSession::atEnd() const {
    return !hasRecord() || nextNumberAfter(m_ctx.db(), m_rows, m_browseNumber).isEmpty();
}

// Pointing the cursor at the last record makes a later cancel show the last record.
void EditSession::beginNew() {
    m_browseNumber = lastNumber(m_ctx.db(), m_rows);
    m_renumbered = false;
}

// completeButtons runs last, so a family can set or override any flag, such as modify and
// voidDocument, which stay false here.
ButtonStates EditSession::buttons() const {
    ButtonStates b;
    b.print = b.preview = hasRecord();
    if (m_state == SessionState::Browse) {
        b.first = b.previous = !atBeginning();
        b.next = b.last = !atEnd();
        b.newDocument = b.refresh = b.locate = true;
    } else {
        b.save = b.cancel = b.addLine = b.deleteLine = true;
        b.headerWritable = m_state == SessionState::New;
        b.gridEditable = b.pickersShown = true;
    }
    completeButtons(b);
    return b;
}

frame::Prompt EditSession::voidQuestion() const {
    return {kWarningTitle,
            QStringLiteral("注意：作废后该单据再不能修改!"),
            QStringLiteral("真的要作废该单据吗？ 请确认!"),
            int(HeaderField::None),
            -1,
            -1,
            false};
}

// The header check runs again on every line action, not only when the grid is entered.
frame::Result EditSession::linesAllowed() const {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    const frame::Prompt prompt = checkHeader();
    return prompt.isEmpty() ? frame::Result::done() : frame::Result::refused(prompt);
}

frame::Result EditSession::enterLines() {
    const frame::Result allowed = linesAllowed();
    if (allowed.ok() && m_state != SessionState::Line)
        setState(SessionState::Line);
    return allowed;
}

// When refused, *row is left untouched; appendLine answers -1 if the model is not editable.
frame::Result EditSession::addLine(int* row) {
    const frame::Result allowed = linesAllowed();
    if (allowed.ok()) {
        const int added = m_lines->appendLine();
        if (row)
            *row = added;
    }
    return allowed;
}

// Done when the row was removed, the header refusal passed on, and Nothing when removeLine finds
// no such row.
frame::Result EditSession::deleteLine(int row) {
    const frame::Result allowed = linesAllowed();
    if (!allowed.ok() || m_lines->removeLine(row))
        return allowed;
    return frame::Result::nothing();
}

// rowCount is checked before the purge for an empty grid and after it for a grid of blank lines
// only; both give noLinesPrompt.
frame::Result EditSession::save() {
    const frame::Result allowed = linesAllowed();
    if (!allowed.ok())
        return allowed;
    if (m_lines->rowCount() == 0)
        return frame::Result::refused(noLinesPrompt());
    m_lines->purgeBlankLines();
    // Only blank lines: nothing is left to save.
    if (m_lines->rowCount() == 0)
        return frame::Result::refused(noLinesPrompt());
    const frame::Prompt lines = m_lines->checkLines();
    if (!lines.isEmpty())
        return frame::Result::refused(lines);
    const frame::Valued<SavedAs> saved = writeRecord();
    // On failure m_renumbered keeps the value of the last successful save.
    if (!saved.ok())
        return saved.result;
    m_renumbered = saved.value.renumbered;
    showRecord(saved.value.number);
    m_browseNumber = number();
    setState(SessionState::Browse);
    return frame::Result::done();
}

// Nothing was written since 新增 or 修改, so showing the cursor's record again is all cancel does
// besides leaving the edit state.
frame::Result EditSession::cancel() {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    // Nothing was written since 新增 or 修改: show the stored record again.
    showCursor();
    setState(SessionState::Browse);
    return frame::Result::done();
}

} // namespace documents
