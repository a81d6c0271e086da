#pragma once

#include "fixfiles.h"
#include "fixplan.h"
#include "fixsteps.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

namespace orvanta {

class FixJournal;

enum class FixEnd
{
    Done,        // every step was come to (some may have been left alone)
    Interrupted, // cancel() (a signal, the window): it stopped between two steps
    Stopped,     // a full disk or a journal that could not be written (problem says which)
    NotStarted,  // another fix runs, or the journal could not be begun (problem)
};

struct FixReport
{
    FixEnd end = FixEnd::Done;
    FixProblem problem = FixProblem::None;
    FixKind kind = FixKind::MoveDead;
    size_t total = 0;                 // the plan's steps
    std::vector<FixStepReport> steps; // each step come to, in the plan's order
    QString journal;
    size_t done() const;
    size_t leftAlone() const;
};

// The one runner of fixes: it carries a plan out step by step under a journal, for the
// window and the command line alike. The user's files change nowhere else. Asynchronous:
// one step a turn of the event loop, so the window keeps turning and cancel() takes effect
// between two steps.
class FixRunner : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        QString journalFolder;     // empty: FixJournal::defaultFolder()
        FixFiles::Between between; // a test's way into the middle of a step
    };

    explicit FixRunner(Services services = {}, QObject *parent = nullptr);
    ~FixRunner() override;

    // Begins the run; finished() comes once at its end, also when it cannot begin.
    void start(FixPlan plan);
    void cancel();
    bool isRunning() const { return m_running; }
    const FixReport &report() const { return m_report; }

signals:
    void progress(int done, int total);
    void finished();

private:
    void begin();
    void next();
    void finish(FixEnd end, FixProblem problem = FixProblem::None);

    Services m_services;
    FixPlan m_plan;
    FixReport m_report;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<FixJournal> m_journal;
    size_t m_next = 0;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace orvanta
