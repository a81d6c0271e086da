#include "addallbatch.h"

#include "commandhost.h"
#include "pagecommands.h"
#include "workspace.h"

#include "favorites/foldernames.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"

namespace orvanta {

AddAllBatch::AddAllBatch(Workspace &workspace, PageCommands &commands)
    : m_workspace(workspace), m_commands(commands)
{
}

namespace {

// Holds the window in its batch state (batch mode, busy, the progress and waiting signs,
// the title mark) from its making to its end, on every return path: a window closed in the
// middle of the batch gets its buttons and menus back all the same.
class BatchState
{
public:
    BatchState(Workspace &workspace, PageCommands &commands)
        : m_workspace(workspace), m_commands(commands),
          m_savedTitleMark(workspace.settings.titleMark)
    {
        CommandHost &host = m_commands.services().host;
        m_commands.DisableCommands();
        m_workspace.page.clear();
        host.setShortcutListVisible(false);
        m_workspace.batchMode = true;
        host.setBatchRunning(true);
        host.setFolderViewVisible(false);
        host.setWaitingVisible(true);
        host.setProgressVisible(true);
    }
    ~BatchState()
    {
        CommandHost &host = m_commands.services().host;
        m_workspace.settings.titleMark = m_savedTitleMark;
        host.setWaitingVisible(false);
        host.setProgressVisible(false);
        m_workspace.batchMode = false;
        host.setBatchRunning(false);
        host.setShortcutListVisible(true);
        host.setFolderViewVisible(true);
        m_commands.EnableCommands();
    }
    BatchState(const BatchState &) = delete;
    BatchState &operator=(const BatchState &) = delete;

    const QString &savedTitleMark() const { return m_savedTitleMark; }

private:
    Workspace &m_workspace;
    PageCommands &m_commands;
    const QString m_savedTitleMark;
};

} // namespace

bool AddAllBatch::Command1_Click()
{
    Workspace &w = m_workspace;
    if (w.batchMode)
        return true; // the buttons are disabled; a second batch never starts over the first
    if (!m_commands.mayReplacePage())
        return true;
    const BatchState state(w, m_commands);
    if (w.settings.depth == 0)
        w.settings.depth = 1;
    const QString savedSubMark = w.settings.subMark;

    if (!m_commands.Cmd_Click(PageCommands::AddTicked) ||
        !walk(state.savedTitleMark(), savedSubMark))
        return false;
    // Back to the folder the window started at.
    if (!w.folderView.setPath(w.startFolder))
        w.shortcuts.clear();
    return true;
}

bool AddAllBatch::walk(const QString &savedTitleMark, const QString &savedSubMark)
{
    Workspace &w = m_workspace;
    CommandHost &host = m_commands.services().host;
    const int n = w.folderView.listCount();
    if (n == 0) {
        m_commands.services().dialogs.message(noSubfoldersMessage());
        return true;
    }
    host.setProgressMaximum(n);
    host.setProgressValue(0);
    QStringList entries;
    for (int i = 0; i < n; ++i)
        entries.append(w.folderView.list(i));
    // A subfolder that is a link back to this folder or above it would write the tree again.
    std::vector<FileId> above;
    for (int entry = -1; entry >= -1 - w.folderView.ancestorCount(); --entry)
        if (const auto id = FileSystem::fileId(w.folderView.list(entry)))
            above.push_back(*id);

    for (const QString &entry : entries) {
        w.settings.titleMark = savedTitleMark;
        const int last = w.scan.ScanFolderTree(entry, above);
        // The scan is kept whole: a yield may run a command that scans again.
        const QStringList folders = w.scan.FolderList();
        const int base = FolderNames::PathLevel(folders.value(0));
        // The walk ends at the first folder exactly one level below the depth; the depth is
        // read again at every folder.
        const auto endsWalk = [&](int level) { return level == base + int(w.settings.depth) + 1; };
        if (m_visitObserver) {
            int visits = 0;
            while (visits <= last && !endsWalk(FolderNames::PathLevel(folders.at(visits))))
                ++visits;
            m_visitObserver(folders.mid(0, visits));
        }
        for (int j = 0; j <= last; ++j) {
            const QString &folder = folders.at(j);
            const int level = FolderNames::PathLevel(folder);
            if (level == base + 1)
                w.settings.titleMark = savedSubMark;
            if (endsWalk(level))
                break;
            if (w.folderView.setPath(folder)) {
                // The change of folder has just listed it; no yield came between.
                if (w.shortcuts.folder() == w.folderView.path())
                    w.shortcuts.tickAll();
                else
                    FolderNames::FillShortcutList(w.folderView.path(), true, w.shortcuts);
            } else {
                w.shortcuts.clear(); // vanished: a title-only section
            }
            if (!m_commands.writer().URLLISTMAKE(FolderNames::GetDirTitle(folder)))
                return false;
            if (!host.yield())
                return false;
            m_commands.DisableCommands();
        }
        host.setProgressValue(host.progressValue() + 1);
    }
    m_commands.writePreview(w.page.text());
    m_commands.showPreview();
    return true;
}

} // namespace orvanta
