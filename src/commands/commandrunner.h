#pragma once

#include "platform/yielder.h"

#include <atomic>
#include <functional>

class QThreadPool;

namespace orvanta {

// How a long command waits: what runs between two of its steps, and where work with nothing
// of the window's in it runs.
class CommandRunner : public Yielder
{
public:
    // Runs work that touches nothing of the window's (a scan into an object of its own) where
    // it does not stop the event loop, and returns when it is done. Input that comes meanwhile
    // waits for the next yield. Run in place where there is no event loop to keep turning.
    virtual void runAside(const std::function<void()> &work) { work(); }
    // The same for long work (a scan of a whole tree) while the window's events run as at a
    // yield, input and a close too. A close sets asideStop() for the work to end early, and
    // waits for it. False when the command must stop (its window was closed).
    virtual bool runBeside(const std::function<void()> &work)
    {
        work();
        return true;
    }
    // What runBeside sets when the command is to stop; none where nothing can ask.
    virtual const std::atomic<bool> *asideStop() const { return nullptr; }
    // False where nothing can run between two yields (no events, no commands): a folder that
    // a scan has just listed is then not looked at again when it is entered.
    virtual bool runsEvents() const { return true; }
    // The threads for the work a command shares out (the helpers of a scan); none: all of it
    // runs on the command's own thread.
    virtual QThreadPool *pool() { return nullptr; }
};

} // namespace orvanta
