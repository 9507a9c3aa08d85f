#include "tools/harness/journal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace harness {
namespace {

const char* const kTypeNames[] = {"save",       "void",    "settle",  "vsave",   "vvoid",
                                  "settlement", "closing", "rebuild", "restore", "post"};

QString typeName(ActionType type) {
    return QLatin1String(kTypeNames[int(type)]);
}

ActionType typeOf(const QString& name) {
    for (int i = 0; i < int(std::size(kTypeNames)); ++i)
        if (name == QLatin1String(kTypeNames[i]))
            return ActionType(i);
    return ActionType::SaveDocument;
}

QJsonObject stateJson(const DocState& s) {
    QJsonArray lines;
    for (const DocLine& l : s.lines)
        lines.append(QJsonArray{l.spid, l.sl, l.jg, l.je});
    QJsonObject o{
        {QStringLiteral("kind"), int(s.kind)}, {QStringLiteral("no"), s.number},
        {QStringLiteral("gys"), s.gysid},      {QStringLiteral("ck"), s.ckid},
        {QStringLiteral("cck"), s.cckid},      {QStringLiteral("ywy"), s.ywyid},
        {QStringLiteral("memo"), s.memo},      {QStringLiteral("rq"), s.rq.toString(Qt::ISODate)},
        {QStringLiteral("zt"), s.zt},          {QStringLiteral("sfjs"), s.sfjs},
        {QStringLiteral("lines"), lines}};
    if (!s.ydid.isEmpty())
        o.insert(QStringLiteral("yd"), s.ydid);
    if (s.sfjz != 0)
        o.insert(QStringLiteral("sfjz"), s.sfjz);
    return o;
}

DocState stateFromJson(const QJsonObject& o) {
    DocState s;
    s.kind = documents::KindId(o.value(QStringLiteral("kind")).toInt());
    s.number = o.value(QStringLiteral("no")).toString();
    s.gysid = o.value(QStringLiteral("gys")).toString();
    s.ckid = o.value(QStringLiteral("ck")).toString();
    s.cckid = o.value(QStringLiteral("cck")).toString();
    s.ywyid = o.value(QStringLiteral("ywy")).toString();
    s.memo = o.value(QStringLiteral("memo")).toString();
    s.rq = QDate::fromString(o.value(QStringLiteral("rq")).toString(), Qt::ISODate);
    s.zt = o.value(QStringLiteral("zt")).toInt();
    s.sfjs = o.value(QStringLiteral("sfjs")).toInt();
    s.ydid = o.value(QStringLiteral("yd")).toString();
    s.sfjz = o.value(QStringLiteral("sfjz")).toInt();
    for (const QJsonValue& v : o.value(QStringLiteral("lines")).toArray()) {
        const QJsonArray a = v.toArray();
        s.lines.append(
            {a.at(0).toString(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble()});
    }
    return s;
}

// write(2) until everything is written; the journal must never hold half a line that a
// later line continues.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

double DocState::totalSL() const {
    double sum = 0;
    for (const DocLine& l : lines)
        sum += l.sl;
    return sum;
}

double DocState::totalJE() const {
    double sum = 0;
    for (const DocLine& l : lines)
        sum += l.je;
    return sum;
}

QString ActionRecord::describe() const {
    const QString caption = documents::kind(kind).caption;
    switch (type) {
    case ActionType::SaveDocument:
    case ActionType::SaveVoucher:
        return QStringLiteral("%1 %2 %3 (%4 lines, total %5) in period %6")
            .arg(created ? QStringLiteral("new") : QStringLiteral("modified"), caption,
                 number.isEmpty() ? QStringLiteral("(unnumbered)") : number)
            .arg(state.lines.size())
            .arg(state.totalJE(), 0, 'f', 2)
            .arg(period);
    case ActionType::VoidDocument:
    case ActionType::VoidVoucher:
        return QStringLiteral("void of %1 %2 in period %3").arg(caption, number).arg(period);
    case ActionType::SettleDocument:
        return QStringLiteral("settling %1 %2 (total %3)")
            .arg(caption, number)
            .arg(total, 0, 'f', 2);
    case ActionType::Settlement:
        return QStringLiteral("settlement of %1 %2 for %3")
            .arg(caption, numbers.join(QLatin1Char(',')), party);
    case ActionType::Closing:
        return QStringLiteral("month-end closing of period %1").arg(period);
    case ActionType::Rebuild:
        return QStringLiteral("rebuild of %1").arg(what);
    case ActionType::Restore:
        return QStringLiteral("backup and restore");
    case ActionType::PostStocktake:
        return QStringLiteral("posting of %1 %2 in period %3 (%4)")
            .arg(caption, number)
            .arg(period)
            .arg(numbers.join(QLatin1Char(',')));
    }
    return {};
}

QJsonObject toJson(const ActionRecord& r) {
    QJsonObject o{{QStringLiteral("type"), typeName(r.type)},
                  {QStringLiteral("period"), r.period},
                  {QStringLiteral("kind"), int(r.kind)}};
    if (!r.number.isEmpty())
        o.insert(QStringLiteral("no"), r.number);
    if (r.created)
        o.insert(QStringLiteral("new"), true);
    if (r.type == ActionType::SaveDocument || r.type == ActionType::SaveVoucher)
        o.insert(QStringLiteral("state"), stateJson(r.state));
    if (!r.party.isEmpty())
        o.insert(QStringLiteral("party"), r.party);
    if (!r.numbers.isEmpty())
        o.insert(QStringLiteral("nos"), QJsonArray::fromStringList(r.numbers));
    if (r.total != 0)
        o.insert(QStringLiteral("total"), r.total);
    if (!r.what.isEmpty())
        o.insert(QStringLiteral("what"), r.what);
    if (r.month != 0)
        o.insert(QStringLiteral("month"), r.month);
    if (!r.mark.isEmpty())
        o.insert(QStringLiteral("mark"), r.mark);
    return o;
}

ActionRecord recordFromJson(const QJsonObject& o) {
    ActionRecord r;
    r.type = typeOf(o.value(QStringLiteral("type")).toString());
    r.period = o.value(QStringLiteral("period")).toInt();
    r.kind = documents::KindId(o.value(QStringLiteral("kind")).toInt());
    r.number = o.value(QStringLiteral("no")).toString();
    r.created = o.value(QStringLiteral("new")).toBool();
    if (o.contains(QStringLiteral("state")))
        r.state = stateFromJson(o.value(QStringLiteral("state")).toObject());
    r.party = o.value(QStringLiteral("party")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("nos")).toArray())
        r.numbers << v.toString();
    r.total = o.value(QStringLiteral("total")).toDouble();
    r.what = o.value(QStringLiteral("what")).toString();
    r.month = o.value(QStringLiteral("month")).toInt();
    r.mark = o.value(QStringLiteral("mark")).toString();
    return r;
}

// ---- driver side -------------------------------------------------------------------------

JournalWriter::JournalWriter(int fd, qint64 driver) : m_fd(fd), m_driver(driver) {}

void JournalWriter::append(char event, const QJsonObject& body) {
    QJsonObject line = body;
    line.insert(QStringLiteral("d"), m_driver);
    line.insert(QStringLiteral("n"), m_action);
    line.insert(QStringLiteral("e"), QString(QLatin1Char(event)));
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // A journal that cannot be written makes every check after it meaningless.
    if (!writeAll(m_fd, bytes) || ::fdatasync(m_fd) != 0) {
        std::fprintf(stderr, "velmora_crash: cannot write the journal: %s\n", std::strerror(errno));
        std::_Exit(4);
    }
}

void JournalWriter::begin(const ActionRecord& intended) {
    ++m_action;
    m_intended = intended;
    m_pending = true;
    m_intentWritten = false;
    // Waiting here, holding no lock of the account set, is cheaper than being answered busy
    // at the write lock and sleeping in SQLite's busy handler. A closing waits there all the
    // same: it writes when nobody committed since its backup, which it makes first, and
    // retries otherwise, as it does among workstations.
    if (intended.type == ActionType::Closing)
        return;
    QDeadlineTimer patience(2000);
    while (!m_held && !patience.hasExpired()) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            m_held = true;
        else
            ::usleep(500);
    }
    if (m_held) {
        append('I', {{QStringLiteral("a"), toJson(m_intended)}});
        m_intentWritten = true;
    }
}

bool JournalWriter::raise() {
    if (!m_held) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            return false;
        m_held = true;
    }
    if (m_pending && !m_intentWritten) {
        append('I', {{QStringLiteral("a"), toJson(m_intended)}});
        m_intentWritten = true;
    }
    return true;
}

void JournalWriter::lower() {
    // An action keeps the lock until its answer is journaled.
    if (!m_pending)
        release();
}

void JournalWriter::acquireBlocking() {
    if (m_held)
        return;
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    m_held = true;
}

void JournalWriter::release() {
    if (!m_held)
        return;
    ::flock(m_fd, LOCK_UN);
    m_held = false;
}

void JournalWriter::done(const ActionRecord& written) {
    // An action that answered done without ever writing still takes its place in the order.
    acquireBlocking();
    append('D', {{QStringLiteral("a"), toJson(written)}});
    m_pending = false;
    m_intentWritten = false;
    release();
}

void JournalWriter::notDone(const QString& outcome) {
    if (m_intentWritten) {
        acquireBlocking();
        append('F', {{QStringLiteral("o"), outcome}});
    }
    m_pending = false;
    m_intentWritten = false;
    release();
}

// ---- parent side -------------------------------------------------------------------------

void JournalReader::sealCutLine() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite) || file.size() == 0 || !file.seek(file.size() - 1))
        return;
    char last = 0;
    if (file.getChar(&last) && last != '\n') {
        file.seek(file.size());
        file.write("\n");
    }
}

QVector<JournalEntry> JournalReader::readNew(QStringList* problems) {
    QVector<JournalEntry> entries;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
        return entries;
    const QByteArray bytes = file.readAll();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
        if (error.error != QJsonParseError::NoError) {
            // A line a kill cut short ends before its closing brace (sealCutLine ended it):
            // its action simply has no answer. Any other unreadable line is a fault.
            if (!line.endsWith('}'))
                ++m_cut;
            else
                problems->append(QStringLiteral("journal line not readable: %1")
                                     .arg(QString::fromUtf8(line.left(200))));
            continue;
        }
        JournalEntry e;
        e.driver = qint64(o.value(QStringLiteral("d")).toDouble());
        e.action = qint64(o.value(QStringLiteral("n")).toDouble());
        const QString event = o.value(QStringLiteral("e")).toString();
        e.event = event.isEmpty() ? '\0' : event.at(0).toLatin1();
        e.record = recordFromJson(o.value(QStringLiteral("a")).toObject());
        e.outcome = o.value(QStringLiteral("o")).toString();
        entries.append(e);
    }
    m_offset += start;
    return entries;
}

} // namespace harness
