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
struct FixRecord;

enum class UndoEnd
{
    Done,          // the last fix run is taken back whole
    NothingToUndo, // no fix run is left that changed anything
    Refused,       // a file changed since the fix: nothing was taken back (refusals say which)
    Interrupted,   // cancel(): stopped between two steps; a later undo goes on from there
    Stopped,       // a step could not be taken back (problem says why); a later undo goes on
    NotStarted,    // another fix or undo runs, or the journal cannot be written (problem)
};

struct UndoReport
{
    UndoEnd end = UndoEnd::Done;
    FixProblem problem = FixProblem::None;
    FixKind kind = FixKind::MoveDead;
    size_t total = 0;  // the run's done steps
    size_t undone = 0; // of them, taken back by this undo or one before it that died
    std::vector<FixStepReport> refusals; // each file that keeps the run from being taken back
    QString journal;
    QString root; // the tree the run was made for
};

// "Undo the last fix run": takes the newest fix run back whole, newest step first, and
// refuses before changing anything where a file has changed since the fix. Asynchronous
// like the runner, and journalled in the run's own journal, so an undo that dies is gone on
// with by the next.
class FixUndo : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        QString journalFolder; // empty: FixJournal::defaultFolder()
        FixFiles::Between between;
    };

    explicit FixUndo(Services services = {}, QObject *parent = nullptr);
    ~FixUndo() override;

    void start();
    void cancel();
    bool isRunning() const { return m_running; }
    const UndoReport &report() const { return m_report; }

signals:
    void progress(int done, int total);
    void finished();

private:
    void begin();
    bool check();
    void next();
    void finish(UndoEnd end, FixProblem problem = FixProblem::None);

    Services m_services;
    UndoReport m_report;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<FixJournal> m_journal;
    std::vector<size_t> m_order; // the records still to take back, newest first
    size_t m_next = 0;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace orvanta
