/*
 * Carries a plan out one step per turn of the event loop. start() resets the state and queues
 * begin(), which takes the lock, settles the newest run and opens the journal; next() then hands
 * one step to FixSteps and queues itself again. Every way out goes through finish().
 */
#include "fixrunner.h"

#include "commandslog.h"
#include "fixjournal.h"

#include <QLockFile>
#include <QTimer>

#include <algorithm>

namespace orvanta {

size_t FixReport::done() const
{
    return size_t(std::count_if(steps.begin(), steps.end(), [](const FixStepReport &s) {
        return s.problem == FixProblem::None;
    }));
}

size_t FixReport::leftAlone() const
{
    // A step that stopped the run counts here too; steps never reached are in neither number.
    return steps.size() - done();
}

FixRunner::FixRunner(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (m_services.journalFolder.isEmpty())
        m_services.journalFolder = FixJournal::defaultFolder();
}

FixRunner::~FixRunner() = default;

void FixRunner::start(FixPlan plan)
{
    if (m_running)
        return;
    m_plan = std::move(plan);
    m_report = {};
    m_report.kind = m_plan.kind;
    m_report.total = m_plan.steps.size();
    m_next = 0;
    m_cancelled = false;
    m_running = true;
    // Queued, so finished() cannot come before start() has returned, even when the lock is busy.
    QTimer::singleShot(0, this, &FixRunner::begin);
}

void FixRunner::cancel()
{
    m_cancelled = true;
}

void FixRunner::begin()
{
    // The lock comes before the look at the newest journal; otherwise a run still at work could be
    // settled as if it had died.
    m_lock = FixJournal::lock(m_services.journalFolder);
    if (!m_lock) {
        finish(FixEnd::NotStarted, FixProblem::Busy);
        return;
    }
    // What a run that died left half is settled before anything else changes.
    if (std::unique_ptr<FixJournal> last = FixJournal::newest(m_services.journalFolder))
        FixSteps::settle(*last);
    FixProblem problem = FixProblem::None;
    m_journal = FixJournal::create(m_services.journalFolder, m_plan, problem);
    if (!m_journal) {
        finish(FixEnd::NotStarted, problem);
        return;
    }
    m_report.journal = m_journal->file();
    next();
}

void FixRunner::next()
{
    if (m_cancelled) {
        finish(FixEnd::Interrupted);
        return;
    }
    if (m_next >= m_plan.steps.size()) {
        finish(FixEnd::Done);
        return;
    }
    const size_t i = m_next++;
    const FixStepReport step =
        FixSteps::carryOut(*m_journal, i, m_plan.steps[i], m_services.between);
    m_report.steps.push_back(step);
    // These two would meet the following steps as well; other problems concern one file, and the
    // run goes on.
    if (step.problem == FixProblem::DiskFull || step.problem == FixProblem::JournalFailed) {
        finish(FixEnd::Stopped, step.problem);
        return;
    }
    emit progress(int(m_next), int(m_plan.steps.size()));
    QTimer::singleShot(0, this, &FixRunner::next);
}

void FixRunner::finish(FixEnd end, FixProblem problem)
{
    m_report.end = end;
    m_report.problem = problem;
    if (m_journal) {
        const char *how = end == FixEnd::Done          ? "done"
                          : end == FixEnd::Interrupted ? "interrupted"
                                                       : "stopped";
        m_journal->writeEnd(QString::fromLatin1(how));
    }
    // The journal is closed before the lock lets another run in, and m_running falls before the
    // signal so that a slot may call start() again.
    m_journal.reset();
    m_lock.reset();
    m_running = false;
    qCInfo(lcFixes) << "fix run ended:" << int(end) << m_report.done() << "of" << m_report.total;
    emit finished();
}

} // namespace orvanta
