#pragma once

namespace orvanta {

class CommandView;

// Holds the window for a long command (the add, the batch, the import, and any that comes)
// from its making to its end, on every return path: the command buttons disabled, the busy
// pointer, the busy state; a command that holds the whole window also keeps the
// page-replacing menu commands away. A window closed in the middle of a command gets all of
// it back all the same. Guards nest: an add inside the batch leaves the window to the batch.
class CommandGuard
{
public:
    // What the guards of one window share.
    class State
    {
    public:
        // A long command runs.
        bool running() const { return m_depth > 0; }
        // A command that holds the whole window runs (the add-all batch, the import): the
        // folder view stays where the command put it, and no page-replacing command and no
        // second such command starts.
        bool BatchMode() const { return m_whole > 0; }

    private:
        friend class CommandGuard;
        int m_depth = 0;
        int m_whole = 0;
    };

    enum class Hold
    {
        Commands, // the buttons and the pointer
        Window,   // those, and the menu commands that replace the page
    };

    CommandGuard(State &state, CommandView &view, Hold hold = Hold::Commands);
    ~CommandGuard();
    CommandGuard(const CommandGuard &) = delete;
    CommandGuard &operator=(const CommandGuard &) = delete;

private:
    State &m_state;
    CommandView &m_view;
    const Hold m_hold;
};

} // namespace orvanta
