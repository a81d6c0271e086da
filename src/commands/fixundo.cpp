/*
 * Takes the newest journalled fix run back, one step per turn of the event loop. start() resets
 * the state and queues begin(), which takes the folder's lock, opens the journal, settles
 * half-done steps and has check() list the records to take back. next() then takes one back and
 * queues itself again until the list is used up. Both ends and failures go through finish(), which
 * lets go of journal and lock before it emits finished().
 */
#include "fixundo.h"

#include "commandslog.h"
#include "fixjournal.h"

#include <QLockFile>
#include <QTimer>

namespace orvanta {

FixUndo::FixUndo(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (m_services.journalFolder.isEmpty())
        m_services.journalFolder = FixJournal::defaultFolder();
}

FixUndo::~FixUndo() = default;

void FixUndo::start()
{
    if (m_running)
        return;
    m_report = {};
    m_order.clear();
    m_next = 0;
    m_cancelled = false;
    m_running = true;
    // Queued, so that finished() can't arrive inside start(), even when begin() gives up at once.
    QTimer::singleShot(0, this, &FixUndo::begin);
}

void FixUndo::cancel()
{
    m_cancelled = true;
}

void FixUndo::begin()
{
    m_lock = FixJournal::lock(m_services.journalFolder);
    if (!m_lock) {
        finish(UndoEnd::NotStarted, FixProblem::Busy);
        return;
    }
    m_journal = FixJournal::newest(m_services.journalFolder);
    if (!m_journal) {
        finish(UndoEnd::NothingToUndo);
        return;
    }
    m_report.journal = m_journal->file();
    m_report.kind = m_journal->kind();
    m_report.root = m_journal->root();
    // Must come before check(), which passes over records that are neither Done nor Undone.
    FixSteps::settle(*m_journal);
    if (check())
        next();
}

// Every step the run did is looked at before the first is taken back: all or nothing.
bool FixUndo::check()
{
    const std::vector<FixRecord> &records = m_journal->records();
    // Tests before it decrements, since a size_t can't go below zero: three records give i = 2, 1,
    // 0.
    for (size_t i = records.size(); i-- > 0;) {
        const FixRecord &r = records[i];
        if (r.state != FixRecord::State::Done && r.state != FixRecord::State::Undone)
            continue;
        ++m_report.total;
        if (r.state == FixRecord::State::Undone) {
            ++m_report.undone;
            continue;
        }
        bool alreadyBack = false;
        const FixProblem why = FixSteps::checkBack(r, alreadyBack);
        if (why != FixProblem::None)
            m_report.refusals.push_back({r.step, r.action, r.path, r.now, why});
        m_order.push_back(i);
    }
    if (!m_report.refusals.empty()) {
        finish(UndoEnd::Refused);
        return false;
    }
    return true;
}

void FixUndo::next()
{
    // Read only between steps, and before the end test: a cancel after the last step still ends as
    // Interrupted, with no undo end written.
    if (m_cancelled) {
        finish(UndoEnd::Interrupted);
        return;
    }
    if (m_next >= m_order.size()) {
        const FixProblem written = m_journal->writeUndoEnd();
        finish(written == FixProblem::None ? UndoEnd::Done : UndoEnd::Stopped, written);
        return;
    }
    const FixRecord record = m_journal->records()[m_order[m_next++]];
    const FixProblem why = FixSteps::takeBack(*m_journal, record, m_services.between);
    if (why != FixProblem::None) {
        m_report.refusals.push_back({record.step, record.action, record.path, record.now, why});
        finish(UndoEnd::Stopped, why);
        return;
    }
    ++m_report.undone;
    emit progress(int(m_report.undone), int(m_report.total));
    QTimer::singleShot(0, this, &FixUndo::next);
}

void FixUndo::finish(UndoEnd end, FixProblem problem)
{
    m_report.end = end;
    m_report.problem = problem;
    // Journal, lock and m_running are let go before finished(), so a slot may call start() again.
    m_journal.reset();
    m_lock.reset();
    m_running = false;
    qCInfo(lcFixes) << "undo ended:" << int(end) << m_report.undone << "of" << m_report.total;
    emit finished();
}

} // namespace orvanta
