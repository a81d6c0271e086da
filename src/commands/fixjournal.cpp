/*
 * Keeps a record on disk of what a run does to each step, so that the run can be taken back later,
 * even by another process. The journal is a text file with one JSON object a line, only ever added
 * to: a head line, lines for the steps as their states change, and end marks. create() starts one
 * and write() adds to both file and memory, while newest() finds the latest run still to be undone
 * and plays its lines back into the same records. lock() is separate, and the caller holds what it
 * returns.
 */
#include "fixjournal.h"

#include "commandslog.h"

#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta {
namespace {

// create() prunes before it opens its own file, so up to 21 journals lie in the folder afterwards.
constexpr int kKeptJournals = 20;
const QString kSuffix = QStringLiteral(".journal");

// The enumerator's number is the index into the names; one beyond the table gives an empty string
// instead of reading past its end.
template <typename E, size_t N> QString nameOf(E value, const char *const (&names)[N])
{
    const auto i = size_t(value);
    return i < N ? QString::fromLatin1(names[i]) : QString();
}
// The way back from nameOf(): the position of the name becomes the enumerator, and an unknown name
// gives the caller's fallback.
template <typename E, size_t N>
E valueOf(const QString &name, const char *const (&names)[N], E otherwise)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return E(i);
    return otherwise;
}

// In the order of the enumerations.
const char *const kKinds[] = {"move-dead", "rewrite-moved", "remove-duplicates", "merge-folders",
                              "remove-empty-folders"};
// Journals on disk hold these words, so changing one makes older journals read as the fallback. A
// new enumerator needs its word at the same position here.
const char *const kActions[] = {"move", "rewrite", "trash"};
const char *const kStates[] = {"begun", "done", "left", "undone", "rolled-back"};
const char *const kProblems[] = {
    "none",         "missing",   "not-regular",  "changed", "not-writable", "taken", "no-free-name",
    "cross-device", "disk-full", "trash-failed", "journal", "busy",         "io"};

// A path as the journal holds it: as text, or where a name is in bytes that are not UTF-8,
// as those bytes, so that it names the same file again.
QJsonValue pathToJson(const QString &path)
{
    // The two forms differ in JSON type, a string or an object with "bytes", and pathFromJson()
    // tells them apart by that alone.
    if (!FileSystem::hasOddBytes(path))
        return path;
    return QJsonObject{
        {QStringLiteral("bytes"), QString::fromLatin1(FileSystem::encodeName(path).toBase64())}};
}

QString pathFromJson(const QJsonValue &v)
{
    if (!v.isObject())
        return v.toString();
    return FileSystem::decodeName(
        QByteArray::fromBase64(v.toObject().value(QStringLiteral("bytes")).toString().toLatin1()));
}

// Device and inode are written as decimal strings because they are unsigned 64-bit numbers, and
// the upper half of that range does not fit JSON's signed integers or survive as a double.
QJsonObject lookToJson(const FileLook &l)
{
    return {{QStringLiteral("folder"), l.folder},
            {QStringLiteral("device"), QString::number(l.device)},
            {QStringLiteral("inode"), QString::number(l.inode)},
            {QStringLiteral("mode"), qint64(l.mode)},
            {QStringLiteral("size"), l.size},
            {QStringLiteral("hash"), QString::fromLatin1(l.hash)}};
}

// A missing or unreadable field becomes false, 0 or empty, without an error.
FileLook lookFromJson(const QJsonObject &o)
{
    FileLook l;
    l.folder = o.value(QStringLiteral("folder")).toBool();
    l.device = o.value(QStringLiteral("device")).toString().toULongLong();
    l.inode = o.value(QStringLiteral("inode")).toString().toULongLong();
    l.mode = quint32(o.value(QStringLiteral("mode")).toInteger());
    l.size = o.value(QStringLiteral("size")).toInteger();
    l.hash = o.value(QStringLiteral("hash")).toString().toLatin1();
    return l;
}

QJsonArray madeToJson(const QStringList &made)
{
    QJsonArray a;
    for (const QString &f : made)
        a.append(pathToJson(f));
    return a;
}

// Begun carries everything known about the step; later states add only what is new, as readLine()
// puts them on top of the record already read.
QJsonObject recordToJson(const FixRecord &r)
{
    QJsonObject o{{QStringLiteral("step"), qint64(r.step)},
                  {QStringLiteral("state"), nameOf(r.state, kStates)}};
    switch (r.state) {
    case FixRecord::State::Begun:
        o.insert(QStringLiteral("action"), nameOf(r.action, kActions));
        o.insert(QStringLiteral("path"), pathToJson(r.path));
        o.insert(QStringLiteral("now"), pathToJson(r.now));
        o.insert(QStringLiteral("temp"), pathToJson(r.temp));
        o.insert(QStringLiteral("made"), madeToJson(r.made));
        o.insert(QStringLiteral("before"), lookToJson(r.before));
        o.insert(QStringLiteral("after"), QString::fromLatin1(r.after));
        // Only a rewrite loses bytes that exist nowhere else afterwards, so only it stores them,
        // in base64 because a JSON string cannot hold arbitrary bytes.
        if (r.action == FixStep::Action::Rewrite)
            o.insert(QStringLiteral("old"), QString::fromLatin1(r.oldBytes.toBase64()));
        break;
    case FixRecord::State::Done:
        o.insert(QStringLiteral("now"), pathToJson(r.now));
        o.insert(QStringLiteral("after"), QString::fromLatin1(r.after));
        break;
    case FixRecord::State::LeftAlone:
        o.insert(QStringLiteral("problem"), nameOf(r.problem, kProblems));
        break;
    case FixRecord::State::Undone:
    case FixRecord::State::RolledBack:
        break;
    }
    return o;
}

void readBegun(FixRecord &r, const QJsonObject &o)
{
    r.action =
        valueOf(o.value(QStringLiteral("action")).toString(), kActions, FixStep::Action::Move);
    r.path = pathFromJson(o.value(QStringLiteral("path")));
    r.now = pathFromJson(o.value(QStringLiteral("now")));
    r.temp = pathFromJson(o.value(QStringLiteral("temp")));
    // A journal may hold more than one Begun line for a step, and the folders of the earlier one
    // must not pile up.
    r.made.clear();
    for (const auto &v : o.value(QStringLiteral("made")).toArray())
        r.made.append(pathFromJson(v));
    r.before = lookFromJson(o.value(QStringLiteral("before")).toObject());
    r.after = o.value(QStringLiteral("after")).toString().toLatin1();
    r.oldBytes = QByteArray::fromBase64(o.value(QStringLiteral("old")).toString().toLatin1());
}

// Journals beyond the newest few go: they are the program's own files.
void prune(const QString &folder)
{
    // The names begin with the time in fixed width, so the reversed name order puts the newest
    // first and the loop starts at the first one too many.
    QStringList names = QDir(folder).entryList({QLatin1Char('*') + kSuffix}, QDir::Files,
                                               QDir::Name | QDir::Reversed);
    for (qsizetype i = kKeptJournals; i < names.size(); ++i)
        QFile::remove(folder + u'/' + names[i]);
}

} // namespace

QString FixJournal::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME counts as unset; it would otherwise move the journals with the
    // working folder.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state) + QStringLiteral("/orvanta/fixes");
}

// The lock lasts as long as the returned object. Null means that the folder could not be made or
// that the lock was not to be had at once: tryLock(0) does not wait.
std::unique_ptr<QLockFile> FixJournal::lock(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return nullptr;
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/lock"));
    // A long run is not stale: only one whose process is gone is.
    lock->setStaleLockTime(0);
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

std::unique_ptr<FixJournal> FixJournal::create(const QString &folder, const FixPlan &plan,
                                               FixProblem &problem)
{
    // Set ahead of the early return below, and replaced by the outcome of the head line at the
    // end.
    problem = FixProblem::JournalFailed;
    if (!QDir().mkpath(folder))
        return nullptr;
    prune(folder);
    std::unique_ptr<FixJournal> j(new FixJournal);
    // UTC keeps the names in order of time when the local clock is set back, and the process
    // number keeps two processes apart within one millisecond.
    j->m_file = folder + u'/' +
                QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) +
                u'-' + QString::number(QCoreApplication::applicationPid()) + kSuffix;
    // O_EXCL refuses a journal that exists, and O_APPEND puts each line at the end whatever was
    // written before.
    j->m_fd = ::open(FileSystem::encodeName(j->m_file).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (j->m_fd < 0) {
        problem =
            errno == ENOSPC || errno == EDQUOT ? FixProblem::DiskFull : FixProblem::JournalFailed;
        return nullptr;
    }
    j->m_kind = plan.kind;
    j->m_root = plan.root;
    // The head line is flushed before the journal is handed out, so no step can be started on a
    // journal that has none.
    problem = j->append({{QStringLiteral("journal"), 1},
                         {QStringLiteral("kind"), nameOf(plan.kind, kKinds)},
                         {QStringLiteral("root"), pathToJson(plan.root)},
                         {QStringLiteral("steps"), qint64(plan.steps.size())}},
                        true);
    return problem == FixProblem::None ? std::move(j) : nullptr;
}

std::unique_ptr<FixJournal> FixJournal::newest(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({QLatin1Char('*') + kSuffix}, QDir::Files,
                                                     QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        // The limit of 1 << 30 bytes is 1 GiB; a journal that cannot be read is passed over for
        // the next older one.
        const ReadResult read = FileSystem::readRegularFile(path, qint64(1) << 30);
        if (!read.ok)
            continue;
        std::unique_ptr<FixJournal> j(new FixJournal);
        j->m_file = path;
        j->read(read.data);
        // Steps left alone, undone or rolled back leave nothing to take back. A Begun step counts,
        // since the process may have died after the change but before it wrote Done.
        const bool changedAnything =
            std::any_of(j->m_records.begin(), j->m_records.end(), [](const FixRecord &r) {
                return r.state == FixRecord::State::Begun || r.state == FixRecord::State::Done;
            });
        if (j->m_undone || !changedAnything)
            continue;
        // Opened for adding, so the lines of an undo follow those of the run. If that fails the
        // journal is still returned, but append() then answers JournalFailed.
        j->m_fd = ::open(FileSystem::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (j->m_fd < 0)
            qCWarning(lcFixes) << "journal not writable:" << path;
        return j;
    }
    return nullptr;
}

FixJournal::~FixJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FixRecord *FixJournal::record(size_t step)
{
    const auto it = m_index.constFind(step);
    return it == m_index.cend() ? nullptr : &m_records[*it];
}

// Memory follows the disk: the record is kept only once its line is written, so after a failure
// record() still gives the step's former state.
FixProblem FixJournal::write(const FixRecord &record, bool sync)
{
    const FixProblem written = append(recordToJson(record), sync);
    if (written != FixProblem::None)
        return written;
    if (FixRecord *kept = this->record(record.step))
        *kept = record;
    else {
        m_index.insert(record.step, m_records.size());
        m_records.push_back(record);
    }
    return FixProblem::None;
}

FixProblem FixJournal::writeEnd(const QString &how)
{
    m_ended = true;
    return append({{QStringLiteral("end"), how}}, true);
}

// The mark makes newest() pass over this journal from then on, so the next undo takes the run
// before it.
FixProblem FixJournal::writeUndoEnd()
{
    m_undone = true;
    return append({{QStringLiteral("undo"), QStringLiteral("done")}}, true);
}

FixProblem FixJournal::append(const QJsonObject &line, bool sync)
{
    if (m_fd < 0)
        return FixProblem::JournalFailed;
    // Compact JSON has no line breaks, and one inside a string is escaped, so the newline added
    // here is the only one and read() can split on it.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // One write a line: a line is whole, or the last and cut short.
    ssize_t n;
    do
        n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(bytes.size())) {
        // A short write sets no errno, so it counts as a full disk.
        const int error = n < 0 ? errno : ENOSPC;
        qCWarning(lcFixes) << "journal not written:" << m_file << error;
        return error == ENOSPC || error == EDQUOT || error == EFBIG ? FixProblem::DiskFull
                                                                    : FixProblem::JournalFailed;
    }
    // Without sync the line may still be lost in a power cut; the next synced line flushes it too,
    // as both are in the same file.
    if (sync && ::fdatasync(m_fd) != 0)
        return FixProblem::JournalFailed;
    return FixProblem::None;
}

void FixJournal::read(const QByteArray &bytes)
{
    for (const QByteArray &text : bytes.split('\n')) {
        QJsonParseError error;
        const QJsonDocument line = QJsonDocument::fromJson(text, &error);
        // A line cut short does not parse and is skipped, as is the empty text after the last
        // newline, so the whole lines still count.
        if (error.error == QJsonParseError::NoError && line.isObject())
            readLine(line.object());
    }
}

// Lines are played in the order they were written, and the last state of a step wins. Begun and
// then Done for step 3 leave one record: path and look from the first, state, now and after from
// the second.
void FixJournal::readLine(const QJsonObject &line)
{
    if (line.contains(QStringLiteral("journal"))) {
        m_kind = valueOf(line.value(QStringLiteral("kind")).toString(), kKinds, FixKind::MoveDead);
        m_root = pathFromJson(line.value(QStringLiteral("root")));
        return;
    }
    if (line.contains(QStringLiteral("end"))) {
        m_ended = true;
        return;
    }
    if (line.contains(QStringLiteral("undo"))) {
        m_undone = true;
        return;
    }
    const auto step = size_t(line.value(QStringLiteral("step")).toInteger(-1));
    const auto state =
        valueOf(line.value(QStringLiteral("state")).toString(), kStates, FixRecord::State::Begun);
    FixRecord *r = record(step);
    // The first line of a step makes its record, and the index leads later ones to it, so the
    // records keep the order in which the steps first appear.
    if (!r) {
        m_index.insert(step, m_records.size());
        m_records.push_back({});
        r = &m_records.back();
        r->step = step;
    }
    r->state = state;
    if (state == FixRecord::State::Begun)
        readBegun(*r, line);
    if (state == FixRecord::State::Done) {
        r->now = pathFromJson(line.value(QStringLiteral("now")));
        r->after = line.value(QStringLiteral("after")).toString().toLatin1();
    }
    if (state == FixRecord::State::LeftAlone)
        r->problem =
            valueOf(line.value(QStringLiteral("problem")).toString(), kProblems, FixProblem::Io);
}

} // namespace orvanta
