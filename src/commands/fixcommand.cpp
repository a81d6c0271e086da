/*
 * Hands a fix to the runner or an undo to its counterpart, one at a time, and passes their signals
 * on as its own.
 */
#include "fixcommand.h"

namespace orvanta {

FixCommand::FixCommand(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_runner({m_services.journalFolder, {}}),
      m_undo({m_services.journalFolder, {}})
{
    connect(&m_runner, &FixRunner::progress, this, &FixCommand::progress);
    connect(&m_undo, &FixUndo::progress, this, &FixCommand::progress);
    connect(&m_runner, &FixRunner::finished, this, [this] {
        // The guard goes before the signal, so a slot of finished() already finds isRunning()
        // false.
        m_guard.reset();
        emit finished();
    });
    connect(&m_undo, &FixUndo::finished, this, [this] {
        m_guard.reset();
        emit undoFinished();
    });
}

FixCommand::~FixCommand() = default;

bool FixCommand::start(FixPlan plan)
{
    if (!mayStart())
        return false;
    // The guard stands before the runner starts, so an end reported from within start() would
    // still find it to reset.
    m_guard = std::make_unique<CommandGuard>(m_services.busy, m_services.view);
    m_runner.start(std::move(plan));
    return true;
}

bool FixCommand::startUndo()
{
    if (!mayStart())
        return false;
    m_guard = std::make_unique<CommandGuard>(m_services.busy, m_services.view);
    m_undo.start();
    return true;
}

void FixCommand::cancel()
{
    m_runner.cancel();
    m_undo.cancel();
}

} // namespace orvanta
