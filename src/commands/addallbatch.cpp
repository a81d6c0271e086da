#include "addallbatch.h"

#include "commandguard.h"
#include "commandrunner.h"
#include "commandview.h"
#include "messages.h"
#include "pagecommands.h"
#include "workspace.h"

#include "addressprefetcher.h"

#include "favorites/foldernames.h"
#include "favorites/folderscan.h"
#include "favorites/shortcutreader.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"

#include <QScopeGuard>

#include <memory>

namespace orvanta {

AddAllBatch::AddAllBatch(Workspace &workspace, PageCommands &commands)
    : m_workspace(workspace), m_commands(commands)
{
}

namespace {

// Holds the window in its batch state (the guard's, the progress and waiting signs, the
// title mark) from its making to its end, on every return path.
class BatchState
{
public:
    BatchState(Workspace &workspace, CommandView &view)
        : m_guard(workspace.busy, view, CommandGuard::Hold::Window), m_workspace(workspace),
          m_view(view), m_savedTitleMark(workspace.settings.titleMark)
    {
        m_workspace.page.clear();
        m_view.setShortcutListVisible(false);
        m_view.setFolderViewVisible(false);
        m_view.setWaitingVisible(true);
        m_view.setProgressVisible(true);
    }
    ~BatchState()
    {
        m_workspace.settings.titleMark = m_savedTitleMark;
        m_view.setWaitingVisible(false);
        m_view.setProgressVisible(false);
        m_view.setShortcutListVisible(true);
        m_view.setFolderViewVisible(true);
    }
    BatchState(const BatchState &) = delete;
    BatchState &operator=(const BatchState &) = delete;

    const QString &savedTitleMark() const { return m_savedTitleMark; }

private:
    const CommandGuard m_guard; // made first, let go last
    Workspace &m_workspace;
    CommandView &m_view;
    const QString m_savedTitleMark;
};

} // namespace

bool AddAllBatch::Command1_Click()
{
    Workspace &w = m_workspace;
    if (w.busy.BatchMode())
        return true; // the buttons are disabled; a second batch never starts over the first
    if (!m_commands.mayReplacePage())
        return true;
    const BatchState state(w, m_commands.services().view);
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
    CommandView &view = m_commands.services().view;
    CommandRunner &runner = m_commands.services().runner;
    const int n = w.folderView.listCount();
    if (n == 0) {
        m_commands.services().dialogs.message(messages::noSubfolders());
        return true;
    }
    view.setProgressMaximum(n);
    view.setProgressValue(0);
    QStringList entries;
    for (int i = 0; i < n; ++i)
        entries.append(w.folderView.list(i));
    // A subfolder that is a link back to this folder or above it would write the tree again.
    std::vector<FileId> above;
    for (int entry = -1; entry >= -1 - w.folderView.ancestorCount(); --entry)
        if (const auto id = FileSystem::fileId(w.folderView.list(entry)))
            above.push_back(*id);

    auto aheadOwner = std::make_unique<AddressPrefetcher>(AddressPrefetcher::defaultThreads(),
                                                          &ShortcutReader::readListedAddress);
    AddressPrefetcher &ahead = *aheadOwner;
    const auto forget = qScopeGuard([this] { m_current = ReadAhead(); });
    // Where nothing runs between two yields, the scan's look at a folder is still current
    // when the walk enters it.
    const bool lookAgain = runner.runsEvents();
    struct Entry
    {
        FolderScan scan;
        int last = -1;
        int firstSlot = 0;
        std::vector<int> slot; // of each cell in the read-ahead, -1 when not queued
    };
    std::vector<Entry> scanned(size_t(entries.size()));
    const auto scanEntry = [&](size_t e) {
        scanned[e].last = scanned[e].scan.ScanFolderTree(entries.at(qsizetype(e)), above);
    };
    // Folders more than the depth below the entry are passed over, and the walk goes on with
    // the rest; -1 passes over the entry itself, below -1 nothing. The depth is read again
    // at every folder.
    const auto tooDeepAt = [](int depth, int level, int base) {
        return depth >= -1 && level > base + depth;
    };
    const auto tooDeep = [&](int level, int base) {
        return tooDeepAt(w.settings.depth, level, base);
    };
    // What the walk will visit at this depth, for the read-ahead: only a guess where the
    // depth may change meanwhile, and a folder not queued is read when visited.
    const auto queueVisits = [&](Entry &e, int depth,
                                 std::vector<AddressPrefetcher::Folder> &visits) {
        const QStringList &folders = e.scan.FolderList();
        const int base = FolderNames::PathLevel(folders.value(0));
        e.firstSlot = int(visits.size());
        e.slot.assign(size_t(e.last + 1), -1);
        for (int j = 0; j <= e.last; ++j) {
            if (tooDeepAt(depth, FolderNames::PathLevel(folders.at(j)), base))
                continue;
            e.slot[size_t(j)] = int(visits.size());
            visits.push_back(
                {FileSystem::absoluteNormalised(folders.at(j)), e.scan.shortcutsOf(j)});
        }
    };
    if (!lookAgain) {
        // Nothing can change the tree or the settings between two entries here, so every
        // entry is scanned at once and read ahead as one run.
        for (size_t e = 0; e < scanned.size(); ++e)
            scanEntry(e);
        std::vector<AddressPrefetcher::Folder> visits;
        for (Entry &e : scanned)
            queueVisits(e, w.settings.depth, visits);
        ahead.start(std::move(visits));
    }
    for (size_t e = 0; e < scanned.size(); ++e) {
        Entry &current = scanned[e];
        w.settings.titleMark = savedTitleMark;
        if (lookAgain) {
            // The scan is made aside, on several threads, and stored whole: no event sees
            // it half made.
            // What the last entry leaves is freed there too, away from the event loop.
            current.scan.setThreads(AddressPrefetcher::defaultThreads());
            const int depth = w.settings.depth;
            runner.runAside([&] {
                if (e > 0)
                    scanned[e - 1] = Entry(); // its folders are done with
                scanEntry(e);
                std::vector<AddressPrefetcher::Folder> visits;
                queueVisits(current, depth, visits);
                ahead.start(std::move(visits));
            });
        }
        const FolderScan &scan = current.scan;
        const int last = current.last;
        const QStringList folders = scan.FolderList();
        const int base = FolderNames::PathLevel(folders.value(0));
        const std::vector<int> &slot = current.slot;

        for (int j = 0; j <= last; ++j) {
            const QString &folder = folders.at(j);
            const int level = FolderNames::PathLevel(folder);
            if (level == base + 1)
                w.settings.titleMark = savedSubMark;
            if (tooDeep(level, base))
                continue;
            w.presetListing(FileSystem::absoluteNormalised(folder), scan.shortcutsOf(j));
            bool entered = true;
            if (lookAgain)
                entered = w.folderView.setPath(folder);
            else
                w.folderView.enterScanned(folder);
            m_current = ReadAhead();
            if (slot[size_t(j)] >= 0) {
                const std::vector<QString> &read = ahead.take(slot[size_t(j)]);
                if (entered)
                    m_current = ReadAhead{w.folderView.path(), scan.shortcutsOf(j), &read, 0};
            }
            if (entered) {
                // The change of folder has just listed it; no yield came between.
                if (w.shortcuts.folder() == w.folderView.path())
                    w.shortcuts.tickAll();
                else
                    FolderNames::FillShortcutList(w.folderView.path(), true, w.shortcuts);
            } else {
                w.presetListing(QString(), {});
                w.shortcuts.clear(); // vanished: a title-only section
            }
            if (!m_commands.writer().URLLISTMAKE(FolderNames::GetDirTitle(folder)))
                return false;
            m_current = ReadAhead();
            if (!runner.yield())
                return false;
            // A new step for the window: what was asked meanwhile runs at its first yield.
            view.setCommandsEnabled(false);
        }
        view.setProgressValue(view.progressValue() + 1);
        if (!lookAgain)
            current = Entry(); // its folders are done with
    }
    // What the walk read and scanned is a whole tree's worth: freeing it takes frames.
    runner.runAside([&] {
        aheadOwner.reset();
        scanned.clear();
    });
    m_commands.writePagePreview();
    m_commands.showPreview();
    return true;
}

QString AddAllBatch::readAddress(const QString &shortcutPath)
{
    ReadAhead &c = m_current;
    const qsizetype stem = c.folder.size() + 1;
    if (c.addresses && !c.folder.isEmpty() && shortcutPath.size() > stem &&
        shortcutPath.startsWith(c.folder) && shortcutPath.at(stem - 1) == kPathSeparator) {
        const QStringView name = QStringView(shortcutPath).sliced(stem);
        for (qsizetype i = c.next; i < c.names.size() && size_t(i) < c.addresses->size(); ++i) {
            if (c.names.at(i) == name) {
                c.next = i + 1;
                // A copy of this thread's own: the reader frees its string itself.
                const QString &read = (*c.addresses)[size_t(i)];
                return QString(read.constData(), read.size());
            }
        }
    }
    return ShortcutReader::readAddress(shortcutPath);
}

} // namespace orvanta
