#include "commandguard.h"

#include "commandview.h"

namespace orvanta {

CommandGuard::CommandGuard(State &state, CommandView &view, Hold hold)
    : m_state(state), m_view(view), m_hold(hold)
{
    ++m_state.m_depth;
    // Also when nested: the window takes a disabling as the start of a step, whose first
    // yield lets what was asked before it run.
    m_view.setBusyPointer(true);
    m_view.setCommandsEnabled(false);
    if (m_hold == Hold::Window && m_state.m_whole++ == 0)
        m_view.setBatchRunning(true);
}

CommandGuard::~CommandGuard()
{
    if (m_hold == Hold::Window && --m_state.m_whole == 0)
        m_view.setBatchRunning(false);
    if (--m_state.m_depth == 0) {
        m_view.setBusyPointer(false);
        m_view.setCommandsEnabled(true);
    }
}

} // namespace orvanta
