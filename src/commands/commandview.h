#pragma once

#include "favorites/shortcutreader.h"

#include <QString>

#include <vector>

namespace orvanta {

// What the commands show on the window: what they enable, hide and point at. Everything
// shows nothing by default, which is what the command line has; the window overrides all.
class CommandView
{
public:
    virtual ~CommandView() = default;

    // The command buttons (add, check, start over, add all).
    virtual void setCommandsEnabled(bool) {}
    virtual void setBusyPointer(bool) {}
    virtual void setShortcutListVisible(bool) {}
    virtual void setFolderViewVisible(bool) {}
    virtual void setWaitingVisible(bool) {}
    // Keeps the page-replacing menu commands away while a command holds the whole window.
    virtual void setBatchRunning(bool) {}
    virtual void setProgressVisible(bool) {}
    virtual void setProgressMaximum(int) {}
    virtual void setProgressValue(int) {}
    virtual int progressValue() const { return 0; }
    virtual void showPreview(const QString &) {}
    // After an add or a whole batch: how many ticked shortcuts it left out as dead links.
    virtual void showLeftOut(int) {}
    // After a whole batch: what it could not read, when there was any.
    virtual void showUnread(const std::vector<ReadFailure> &) {}
    // Shows the preview at its newest section, which holds links links.
    virtual void showPreviewOfNewestSection(const QString &path, int links)
    {
        Q_UNUSED(links);
        showPreview(path);
    }
};

} // namespace orvanta
