/*
 * Checks the shortcuts of a folder tree or the links of a saved page, and carries the results on
 * into fixes and their undo. start() gathers the rows, on a thread for a folder and at once for a
 * page; collected() hands the distinct addresses to a LinkChecker, onChecked() fills the rows from
 * its answers, and onEnded() drops undecided rows and merges the rest into the cache. planFix(),
 * fixed() and fixUndone() then name rows by index, so an index holds only until the next start().
 * m_run numbers the runs, so that a late callback of an earlier one is dropped.
 */
#include "linkcheckcommand.h"

#include "checkedshortcuts.h"
#include "commandview.h"
#include "fixmessages.h"
#include "fixrunner.h"
#include "fixundo.h"

#include "linkcheck/checkcache.h"
#include "page/pagefile.h"
#include "page/pagelinks.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace orvanta {

LinkCheckCommand::LinkCheckCommand(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

LinkCheckCommand::~LinkCheckCommand()
{
    ++m_run;
    if (m_collector) {
        // The walk ends at its next folder; what it found is dropped.
        m_stopCollecting->store(true);
        // This also cuts the lambda on finished() that would have deleted the thread, which is why
        // it is waited for and deleted by hand here.
        m_collector->disconnect(this);
        m_collector->wait();
        delete m_collector;
    }
}

LinkCheckCommand::Started LinkCheckCommand::start(const QString &source,
                                                  const CheckOptions &options,
                                                  const QStringList &leaveOut)
{
    if (m_running || m_services.busy.running())
        return Started::busy;
    const QString root = FileSystem::absoluteNormalised(source);
    m_error.clear();
    const bool folder = FileSystem::isFolder(root);
    std::vector<Row> pageRows;
    if (!folder) {
        if (!QFileInfo(root).isFile())
            return Started::noSource;
        const PageReadResult page = PageFile::read(root);
        if (!page.ok) {
            m_error = page.error;
            return Started::pageUnread;
        }
        for (const QString &link : PageLinks::extract(page.text))
            pageRows.push_back({QString(), link, link, {}});
    }
    // From here on the start goes through. One turned down above has changed only m_error, so the
    // last check's rows and source still stand.
    m_guard.emplace(m_services.busy, m_services.view);
    m_running = true;
    m_root = root;
    m_folder = folder;
    m_options = options;
    m_rows.clear();
    m_beforeFix.clear(); // a fix's undo no longer points at this check's rows
    m_addresses = m_decided = 0;
    m_proxies.clear();
    const quint64 run = ++m_run;
    emit progress(0, 0);
    if (!folder) {
        collected(std::move(pageRows), run);
        return Started::yes;
    }
    // The walk runs on a thread of its own: a big tree takes a while to read.
    QStringList left;
    for (const QString &f : leaveOut)
        left.append(FileSystem::absoluteNormalised(f));
    // Shared by the thread and the lambda on finished(). The thread alone writes it and the lambda
    // reads it only once the thread has ended, so it needs no lock. The thread touches no member
    // of this object: root, left and the stop flag are its own copies.
    auto found = std::make_shared<std::vector<Row>>();
    m_stopCollecting = std::make_shared<std::atomic<bool>>(false);
    m_collector = QThread::create([found, root, left, stop = m_stopCollecting] {
        for (CheckedShortcuts::Shortcut &s : CheckedShortcuts::collect(root, stop.get(), left))
            found->push_back(
                {std::move(s.relative), std::move(s.address), std::move(s.plainAddress), {}});
    });
    QThread *collector = m_collector;
    connect(collector, &QThread::finished, this, [this, collector, found, run] {
        // A cancelled walk can still be ending when a newer start() has put its own thread in
        // m_collector; that pointer must stay.
        if (m_collector == collector)
            m_collector = nullptr;
        collector->deleteLater();
        collected(std::move(*found), run);
    });
    collector->start();
    return Started::yes;
}

void LinkCheckCommand::collected(std::vector<Row> rows, quint64 run)
{
    // A cancel() during the walk has moved m_run on, so the rows of that walk are dropped here.
    if (run != m_run || !m_running)
        return;
    m_rows = std::move(rows);
    m_rowsOf.clear();
    m_decidedRow.assign(m_rows.size(), false);
    QStringList addresses;
    addresses.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        row.result = LinkResult();
        row.result.address = row.address;
        if (row.address.isEmpty()) {
            // A shortcut that holds no address has nothing to ask.
            row.result.reason = Reason::noAddress;
            m_decidedRow[i] = true;
            continue;
        }
        // The first row with an address sends it to the checker, later ones only join its list:
        // rows with a, b, a ask for a and b, and m_rowsOf[a] holds 0 and 2.
        auto &rowsOfAddress = m_rowsOf[row.address];
        if (rowsOfAddress.empty())
            addresses.append(row.address);
        rowsOfAddress.push_back(i);
    }
    m_checker = std::make_unique<LinkChecker>(m_services.transport, m_options);
    connect(m_checker.get(), &LinkChecker::checked, this, &LinkCheckCommand::onChecked);
    connect(m_checker.get(), &LinkChecker::progress, this, &LinkCheckCommand::progress);
    // Both come once the checker is off the stack: what they lead to (a question, the end of
    // the check) must not run inside its own handling of an answer.
    connect(m_checker.get(), &LinkChecker::networkFailing, this,
            [this](const NetworkTrouble &trouble) {
                // The trouble is captured by value, as the queued call runs after this signal has
                // returned.
                QMetaObject::invokeMethod(
                    this, [this, trouble] { emit networkFailing(trouble); }, Qt::QueuedConnection);
            });
    connect(m_checker.get(), &LinkChecker::finished, this, [this, run](bool cancelled) {
        QMetaObject::invokeMethod(
            this,
            [this, run, cancelled] {
                // The call may come after another run has begun; ending that one with this run's
                // outcome would drop its checker.
                if (run == m_run)
                    onEnded(cancelled);
            },
            Qt::QueuedConnection);
    });
    m_checker->start(addresses);
}

// Finds the rows by the address the result carries, so one answer fills each row that shares it.
// The flags set here decide which rows onEnded() keeps.
void LinkCheckCommand::onChecked(const LinkResult &result)
{
    for (size_t row : m_rowsOf.value(result.address)) {
        m_rows[row].result = result;
        m_decidedRow[row] = true;
    }
}

// With a checker running, the end comes later through its finished() signal. During the walk there
// is no checker, so the run is ended here and finished() is emitted before cancel() returns.
void LinkCheckCommand::cancel()
{
    if (!m_running)
        return;
    if (m_checker) {
        m_checker->cancel();
        return;
    }
    // Still reading the tree: nothing was decided.
    if (m_stopCollecting)
        m_stopCollecting->store(true);
    // The thread isn't waited for; the new number makes collected() ignore what it still brings.
    ++m_run;
    m_rows.clear();
    onEnded(true);
}

void LinkCheckCommand::resume()
{
    if (m_checker)
        m_checker->resume();
}

void LinkCheckCommand::onEnded(bool cancelled)
{
    // The counts are read before the checker goes. Where the walk itself was cancelled there is
    // none, and they stay at the zeros start() set.
    if (m_checker) {
        m_addresses = m_checker->total();
        m_decided = m_checker->done();
        m_proxies = m_checker->failedProxies();
        m_checker.reset();
    }
    m_running = false;
    m_lastCancelled = cancelled;
    std::vector<size_t> decided;
    std::vector<Row> kept;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // What was never decided is no result.
        if (i >= m_decidedRow.size() || !m_decidedRow[i])
            continue;
        // The size before the push is the row's new index: of rows 0, 1, 2 with 1 undecided, old 0
        // and 2 become 0 and 1, and decided holds 0, 1.
        decided.push_back(kept.size());
        kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    m_decidedRow.assign(m_rows.size(), true);
    m_rowsOf.clear();
    // What a cancelled check decided is kept too, over what earlier checks found.
    keep(decided);
    // Let go before the signals, with m_running already false, so that a slot can start the next
    // command.
    m_guard.reset();
    emit resultsChanged();
    emit finished(cancelled);
}

// Merges the results of these rows into the cache file and takes the merged set as m_kept. If the
// file can't be written, the results are laid over m_kept in memory instead and keptNotWritten()
// tells why. Rows without an address are passed over.
void LinkCheckCommand::keep(const std::vector<size_t> &rows)
{
    QHash<QString, LinkResult> fresh;
    for (size_t i : rows)
        if (i < m_rows.size() && !m_rows[i].address.isEmpty())
            CheckCache::keep(fresh, m_rows[i].result, m_rows[i].plainAddress);
    if (fresh.isEmpty())
        return;
    CheckCache::Merged merged = CheckCache::merge(fresh, m_services.cacheFile);
    if (merged.written.ok) {
        m_kept = std::move(merged.kept);
        m_keptLoaded = true;
        return;
    }
    // Not kept for later; this session still knows it.
    loadKept();
    // Has to follow loadKept(), whose first read replaces m_kept whole and would wipe these out.
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        m_kept.insert(it.key(), it.value());
    emit keptNotWritten(merged.written.error);
}

QString LinkCheckCommand::pathOf(const Row &row) const
{
    return QDir::isAbsolutePath(row.relative) ? row.relative : m_root + u'/' + row.relative;
}

// An absolute path marks a shortcut that a fix has already moved out of the checked folder, so it
// isn't moved a second time.
bool LinkCheckCommand::isMovable(size_t row) const
{
    return m_folder && row < m_rows.size() && m_rows[row].result.verdict == Verdict::dead &&
           !m_rows[row].address.isEmpty() && !QDir::isAbsolutePath(m_rows[row].relative);
}

bool LinkCheckCommand::isUpdatable(size_t row) const
{
    if (!m_folder || row >= m_rows.size())
        return false;
    const LinkResult &r = m_rows[row].result;
    // Without a final address there is nothing to write into the shortcut.
    return (r.verdict == Verdict::moved || r.verdict == Verdict::upgradable) &&
           !r.finalAddress.isEmpty();
}

// Turns the rows into changes, where an empty address asks for a move and a filled one for a
// rewrite. Rows that fit neither are left out, and fix.rows stays in step with the changes: of
// rows 4, 7, 9 with 7 left out, fix.rows is 4, 9, so change 1 is row 9. followStep() and fixed()
// rely on that order.
LinkCheckCommand::Fix LinkCheckCommand::planFix(const std::vector<size_t> &rows,
                                                const QString &deadFolder, bool update) const
{
    Fix fix;
    std::vector<CheckedShortcuts::Change> changes;
    for (size_t i : rows) {
        if (!deadFolder.isEmpty() && isMovable(i))
            changes.push_back({m_rows[i].relative, {}});
        else if (update && isUpdatable(i))
            changes.push_back({m_rows[i].relative, m_rows[i].result.finalAddress});
        else
            continue;
        fix.rows.push_back(i);
    }
    fix.planned = CheckedShortcuts::planFixes(m_root, changes, deadFolder);
    return fix;
}

void LinkCheckCommand::followStep(const Fix &fix, const FixStepReport &step,
                                  std::vector<Change> &changes, std::vector<size_t> &rewritten)
{
    // From plan step to change to row: if source[3] is 1 and fix.rows is 4, 9, step 3 is about row
    // 9.
    const size_t i = fix.rows[fix.planned.source[step.step]];
    Row &row = m_rows[i];
    if (step.problem != FixProblem::None) {
        changes.push_back({i, false, step.path, messages::fixProblem(step.problem)});
        return;
    }
    // Saved before the row is altered, under the run's journal, by which fixUndone() finds it.
    // Failed steps have returned above and leave nothing to restore.
    m_beforeFix[m_fixJournal].emplace_back(i, row);
    changes.push_back({i, true, step.now, {}});
    if (step.action == FixStep::Action::Move) {
        // A shortcut moved out of the checked folder is named by its whole path from now on.
        const QString rootPrefix = m_root + u'/';
        // The slash in the prefix keeps a sibling with a longer name apart: under /a,
        // /a/dead/x.url becomes dead/x.url, while /ab/x.url stays whole.
        row.relative = step.now.startsWith(rootPrefix) ? step.now.mid(rootPrefix.size()) : step.now;
        return;
    }
    // The shortcut now opens where the moves ended, which answered.
    const QString address = row.result.finalAddress;
    // Starts from a copy, so fields not set below keep what the check found. With the verdict ok
    // and no final address, isUpdatable() no longer offers the row.
    LinkResult now = row.result;
    now.address = address;
    now.finalAddress.clear();
    now.firstStatus = 0;
    now.verdict = Verdict::ok;
    now.reason = Reason::rewritten;
    now.reasonStatus = 0;
    row.result = now;
    row.address = row.plainAddress = address;
    rewritten.push_back(i);
}

std::vector<LinkCheckCommand::Change> LinkCheckCommand::fixed(const Fix &fix,
                                                              const FixReport &report)
{
    std::vector<Change> changes;
    std::vector<size_t> rewritten;
    for (const auto &[change, problem] : fix.planned.notPlanned) {
        const size_t i = fix.rows[change];
        changes.push_back({i, false, pathOf(m_rows[i]), messages::fixProblem(problem)});
    }
    // Set before the steps are followed, since followStep() files the old rows under it.
    m_fixJournal = report.journal;
    for (const FixStepReport &step : report.steps)
        followStep(fix, step, changes, rewritten);
    // Only rewritten rows have a result under a new address; a move leaves the address as it was.
    keep(rewritten);
    if (!changes.empty())
        emit resultsChanged();
    return changes;
}

void LinkCheckCommand::fixUndone(const UndoReport &report)
{
    if (report.end != UndoEnd::Done || !m_beforeFix.contains(report.journal))
        return;
    std::vector<size_t> back;
    // take() also removes the entry, so a second report for the same journal finds nothing and
    // returns above.
    for (auto &[i, row] : m_beforeFix.take(report.journal)) {
        if (i >= m_rows.size())
            continue;
        m_rows[i] = std::move(row);
        back.push_back(i);
    }
    keep(back);
    emit resultsChanged();
}

const LinkResult *LinkCheckCommand::lastVerdict(const QString &address)
{
    loadKept();
    return CheckCache::find(m_kept, address);
}

// Reads the cache file on first need. m_keptLoaded is set even when the read fails, so the file
// isn't tried again and the error is told once; the signal is queued, so lastVerdict() has
// returned to its caller before a slot runs.
void LinkCheckCommand::loadKept()
{
    if (m_keptLoaded)
        return;
    CheckCache::Loaded loaded = CheckCache::read(m_services.cacheFile);
    m_kept = std::move(loaded.results);
    m_keptLoaded = true;
    if (!loaded.ok)
        QMetaObject::invokeMethod(
            this, [this, error = loaded.error] { emit keptUnreadable(error); },
            Qt::QueuedConnection);
}

} // namespace orvanta
