#pragma once

#include "commandguard.h"
#include "fixrunner.h"
#include "fixundo.h"

#include <QObject>

#include <memory>

namespace orvanta {

class CommandView;

// The window's fixes, for every results window alike (the link check's, the finders'): one
// fix or undo at a time, each a long command under the window's guard (the command buttons
// disabled, the busy pointer) while the window keeps turning. The results windows make the
// plans and word the reports.
class FixCommand : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        CommandGuard::State &busy;
        CommandView &view;
        QString journalFolder; // empty: FixJournal::defaultFolder()
    };

    explicit FixCommand(Services services, QObject *parent = nullptr);
    ~FixCommand() override;

    // False, and nothing starts, while another long command runs.
    bool start(FixPlan plan);
    bool startUndo();
    // Stops the running fix or undo between two steps (the main window goes).
    void cancel();
    bool isRunning() const { return m_guard != nullptr; }
    // Whether a fix or an undo may start now.
    bool mayStart() const { return !m_services.busy.running(); }

    const FixReport &report() const { return m_runner.report(); }
    const UndoReport &undoReport() const { return m_undo.report(); }

signals:
    void progress(int done, int total);
    void finished();     // the fix started last has ended: report()
    void undoFinished(); // the undo has ended: undoReport()

private:
    Services m_services;
    FixRunner m_runner;
    FixUndo m_undo;
    std::unique_ptr<CommandGuard> m_guard;
};

} // namespace orvanta
