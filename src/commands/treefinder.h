#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
class QThreadPool;

namespace orvanta {

// How a finder's look at a tree ended.
enum class FindOutcome
{
    Done,      // the findings are whole
    Cancelled, // stopped: the findings are empty
    NoFolder,  // the tree's root is not a folder that can be listed
};

// A long command that looks at a tree and changes nothing: started, it works on a thread of
// its own (and its helpers) while the event loop of the thread that started it keeps turning;
// progress and the end come as signals there. The findings are the subclass's, to be read
// after finished and until the next start.
class TreeFinder : public QObject
{
    Q_OBJECT

public:
    explicit TreeFinder(QObject *parent = nullptr);
    ~TreeFinder() override; // a running look is cancelled and waited for

    // False (and nothing starts) while a look runs.
    bool start(const QString &root);
    // Stops a running look soon; finished(Cancelled) follows.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    const QString &root() const { return m_root; }

signals:
    // Files or folders looked at of the total known so far.
    void progress(int done, int total);
    void finished(orvanta::FindOutcome outcome);

protected:
    // On the finder's thread: the look itself, into the subclass's findings. It asks
    // cancelled() between its steps, and may call reportProgress from any thread.
    virtual FindOutcome look(const QString &root) = 0;
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // The same, for a scan to ask before each folder.
    const std::atomic<bool> *cancelFlag() const { return &m_cancelled; }
    // Cancels a running look and waits for it. A subclass calls it first in its destructor,
    // before the findings the look fills go.
    void stopLooking();
    void reportProgress(int done, int total);
    QThreadPool &pool() { return *m_pool; }
    // The helper threads the look may use besides its own.
    static int helpers();

private:
    void ended();

    QString m_root;
    QThread *m_thread = nullptr;
    std::unique_ptr<QThreadPool> m_pool;
    std::atomic<bool> m_cancelled{false};
    std::atomic<FindOutcome> m_outcome{FindOutcome::Done};
    std::atomic<int> m_lastReported{-1};
};

} // namespace orvanta
