/*
 * Runs a subclass's look() on a thread made for each start and reports its outcome by a signal.
 * The start resets the cancel flag and progress mark before the thread runs, and look's result
 * lands in an atomic. When the thread finishes, ended frees it and emits the outcome.
 */
#include "treefinder.h"

#include "addressprefetcher.h"

#include <QThread>
#include <QThreadPool>

namespace orvanta {

TreeFinder::TreeFinder(QObject *parent) : QObject(parent), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(helpers());
}

TreeFinder::~TreeFinder()
{
    stopLooking();
}

void TreeFinder::stopLooking()
{
    if (!m_thread)
        return;
    m_cancelled = true;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

int TreeFinder::helpers()
{
    return AddressPrefetcher::defaultThreads();
}

bool TreeFinder::start(const QString &root)
{
    if (m_thread)
        return false;
    m_root = root;
    m_cancelled = false;
    m_lastReported = -1;
    m_thread = QThread::create([this, root] { m_outcome = look(root); });
    connect(m_thread, &QThread::finished, this, &TreeFinder::ended);
    m_thread->start(QThread::LowPriority);
    return true;
}

void TreeFinder::cancel()
{
    m_cancelled = true;
}

void TreeFinder::ended()
{
    // The thread's finished signal may still be queued when stopLooking has already deleted the
    // thread.
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished(m_cancelled ? FindOutcome::Cancelled : m_outcome.load());
}

void TreeFinder::reportProgress(int done, int total)
{
    // A few hundred steps make a smooth bar; more would only fill the event queue.
    int last = m_lastReported.load(std::memory_order_relaxed);
    // A total of 1000 gives steps of 5, one below 400 steps of 1.
    if (done != total && done - last < std::max(1, total / 200))
        return;
    // Of threads that read the same last value, one wins; the others drop their report.
    if (!m_lastReported.compare_exchange_strong(last, done))
        return;
    QMetaObject::invokeMethod(
        this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
}

} // namespace orvanta
