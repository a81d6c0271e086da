#pragma once

#include "platform/yielder.h"

#include <QString>

namespace orvanta {

// The window side of the commands: what they show, hide and enable. The command line has a
// host of its own with nothing on screen.
class CommandHost : public Yielder
{
public:
    // The command buttons (add, check, start over, add all).
    virtual void setCommandsEnabled(bool enabled) = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual void setShortcutListVisible(bool visible) = 0;
    virtual void setFolderViewVisible(bool visible) = 0;
    virtual void setWaitingVisible(bool visible) = 0;
    // Keeps the page-replacing menu commands away while the batch runs.
    virtual void setBatchRunning(bool running) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual int progressValue() const = 0;
    virtual void showPreview(const QString &path) = 0;
    // Shows the preview at its newest section, which holds links links.
    virtual void showPreviewOfNewestSection(const QString &path, int links)
    {
        Q_UNUSED(links);
        showPreview(path);
    }
};

} // namespace orvanta
