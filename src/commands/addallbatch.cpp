#include "addallbatch.h"

#include "commandguard.h"
#include "commandrunner.h"
#include "commandslog.h"
#include "commandview.h"
#include "messages.h"
#include "pagecommands.h"
#include "workspace.h"

#include "addressprefetcher.h"

#include "favorites/foldercontents.h"
#include "favorites/folderscan.h"
#include "favorites/shortcutreader.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/sharedwork.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

namespace {

// Holds the window in its batch state (the guard's, the progress and waiting signs, the
// title mark) from its making to its end, on every return path.
class BatchState
{
public:
    BatchState(Workspace &workspace, CommandView &view)
        : m_guard(workspace.busy, view, CommandGuard::Hold::Window), m_workspace(workspace),
          m_view(view), m_savedTitleMark(workspace.settings.TitleMark)
    {
        m_workspace.page.clear();
        m_view.setShortcutListVisible(false);
        m_view.setFolderViewVisible(false);
        m_view.setWaitingVisible(true);
        m_view.setProgressVisible(true);
    }
    ~BatchState()
    {
        m_workspace.settings.TitleMark = m_savedTitleMark;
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

// The walk over the subtrees of the subfolders, as three steps: a plan of what each entry
// (a subfolder) visits, made by one scan and queued for the read-ahead; the visit of each
// folder, which writes its section; and the letting go of what was scanned and read.
class BatchWalk
{
public:
    // The marks are the settings' as the batch began.
    BatchWalk(Workspace &workspace, PageCommands &commands, QString titleMark, QString subMark);
    BatchWalk(const BatchWalk &) = delete;
    BatchWalk &operator=(const BatchWalk &) = delete;

    // False when it was stopped (its window closed) before the end.
    bool run();

private:
    struct Entry
    {
        FolderScan scan;
        int last = -1;
        std::vector<int> slot; // of each cell in the read-ahead, -1 when not queued
    };

    void listEntries(int count);
    bool plan(size_t e);
    void planEntries(size_t from, size_t to, int depth);
    void queueVisits(Entry &entry, int depth, std::vector<AddressPrefetcher::Folder> &visits);
    bool visitEntry(const Entry &entry);
    bool visitFolder(const Entry &entry, int cell);
    bool enter(const FolderScan &scan, int cell);
    static int enterError(const QString &folder);
    void letGo(size_t e);
    void letGoOfAll(bool catchUpPreview);

    // Folders more than the depth below the entry are passed over, and the walk goes on with
    // the rest; -1 passes over the entry itself, below -1 nothing.
    static bool tooDeep(int depth, int level, int base)
    {
        return depth >= -1 && level > base + depth;
    }

    Workspace &m_workspace;
    PageCommands &m_commands;
    CommandView &m_view;
    CommandRunner &m_runner;
    const QString m_savedTitleMark;
    const QString m_savedSubMark;
    // Where nothing runs between two yields, the scan's look at a folder is still current
    // when the walk enters it, and the settings stay as they are: every entry is planned at
    // once. In the window each entry is planned when the walk comes to it.
    const bool m_lookAgain;
    // ブラウザーの順に並べる as the batch began: its folders and shortcuts in the kept order.
    const bool m_browserOrder;
    QStringList m_entries;
    QString m_top; // the folder of the batch, links resolved: links into its tree are not followed
    // The folders entered by the entries planned so far, and the ones above them: a folder
    // has one place in the page, the first path the walk meets it on.
    FolderIds m_entered;
    std::unique_ptr<AddressPrefetcher> m_ahead;
    std::vector<Entry> m_scanned;
};

BatchWalk::BatchWalk(Workspace &workspace, PageCommands &commands, QString titleMark,
                     QString subMark)
    : m_workspace(workspace), m_commands(commands), m_view(commands.services().view),
      m_runner(commands.services().runner), m_savedTitleMark(std::move(titleMark)),
      m_savedSubMark(std::move(subMark)), m_lookAgain(m_runner.runsEvents()),
      m_browserOrder(workspace.browserOrder())
{
}

bool BatchWalk::run()
{
    const int n = m_workspace.FolderView.ListCount();
    if (n == 0) {
        m_commands.services().dialogs.message(messages::noSubfolders());
        return true;
    }
    m_view.setProgressMaximum(n);
    m_view.setProgressValue(0);
    listEntries(n);
    for (size_t e = 0; e < m_scanned.size(); ++e) {
        m_workspace.settings.TitleMark = m_savedTitleMark;
        if (!plan(e) || !visitEntry(m_scanned[e]))
            return false;
        m_view.setProgressValue(m_view.progressValue() + 1);
        if (!m_lookAgain)
            letGo(e);
    }
    const bool written = m_commands.writePagePreview();
    m_commands.showPreview();
    letGoOfAll(written);
    return true;
}

void BatchWalk::listEntries(int count)
{
    const FolderViewModel &view = m_workspace.FolderView;
    for (int i = 0; i < count; ++i)
        m_entries.append(view.List(i));
    m_top = FileSystem::canonicalPath(view.List(-1));
    // A subfolder that is a link back to this folder or above it would write the tree again.
    for (int entry = -1; entry >= -1 - view.ancestorCount(); --entry)
        if (const auto id = FileSystem::fileId(view.List(entry)))
            m_entered.insert(*id);
    m_scanned.resize(size_t(m_entries.size()));
    m_ahead = std::make_unique<AddressPrefetcher>(AddressPrefetcher::defaultThreads(),
                                                  &ShortcutReader::listedAddressOf);
}

bool BatchWalk::plan(size_t e)
{
    if (!m_lookAgain) {
        if (e == 0)
            planEntries(0, m_scanned.size(), m_workspace.settings.Depth);
        return true;
    }
    // The scan is made beside the window, on several threads, and stored whole: no event sees
    // it half made. What the last entry leaves is freed there too, away from the event loop.
    // The depth may change meanwhile: the plan is only a guess, and a folder not queued is read
    // when it is visited. A close stops the scan at once, and the batch with it.
    const int depth = m_workspace.settings.Depth;
    return m_runner.runBeside([&] {
        if (e > 0)
            letGo(e - 1);
        planEntries(e, e + 1, depth);
    });
}

void BatchWalk::planEntries(size_t from, size_t to, int depth)
{
    // The entries are scanned side by side, each into a scan of its own; the listing of a
    // cold tree waits on the disk, and many waits at once keep it busy.
    // The threads are shared out: a scan of its own gets them all, many entries one each.
    QThreadPool *pool = m_runner.pool();
    const int threads = AddressPrefetcher::defaultThreads();
    const int helpersEach = threads / int(std::max<size_t>(to - from, 1));
    // Folders deeper than the depth are not entered: a folder first met beyond it may come
    // again within it on another path.
    const int levels = depth >= -1 ? std::max(depth, 0) : -1;
    const auto scan = [&](size_t e) {
        Entry &entry = m_scanned[e];
        entry.scan.setHelpers(pool, helpersEach);
        entry.scan.setDepthLimit(levels);
        entry.scan.setBrowserOrder(m_browserOrder);
        entry.scan.setStop(m_runner.asideStop());
        entry.last = entry.scan.ScanFolderTree(m_entries.at(qsizetype(e)), m_entered, m_top);
    };
    runShared(pool, threads, to - from, [&](size_t k) { scan(from + k); });
    // Each entry scanned without the entries before it is scanned again when it met one of
    // their folders: the result is the one of a walk in order.
    // A scan that was stopped takes no folder: it is made again, or the batch ends.
    for (size_t e = from; e < to; ++e) {
        if (m_scanned[e].scan.stopped())
            return;
        if (m_scanned[e].scan.overlaps(m_entered))
            scan(e);
        if (m_scanned[e].scan.stopped())
            return;
        m_scanned[e].scan.addEnteredTo(m_entered);
    }
    std::vector<AddressPrefetcher::Folder> visits;
    for (size_t e = from; e < to; ++e)
        queueVisits(m_scanned[e], depth, visits);
    m_ahead->start(std::move(visits));
}

void BatchWalk::queueVisits(Entry &entry, int depth, std::vector<AddressPrefetcher::Folder> &visits)
{
    const QStringList &folders = entry.scan.FolderList();
    const int base = FolderContents::PathLevel(folders.value(0));
    entry.slot.assign(size_t(entry.last) + 1, -1);
    for (int j = 0; j <= entry.last; ++j) {
        if (tooDeep(depth, FolderContents::PathLevel(folders.at(j)), base))
            continue;
        entry.slot[size_t(j)] = int(visits.size());
        visits.push_back(
            {FileSystem::absoluteNormalised(folders.at(j)), entry.scan.shortcutsOf(j)});
    }
}

bool BatchWalk::visitEntry(const Entry &entry)
{
    const QStringList &folders = entry.scan.FolderList();
    const int base = FolderContents::PathLevel(folders.value(0));
    for (int j = 0; j <= entry.last; ++j) {
        const int level = FolderContents::PathLevel(folders.at(j));
        if (level == base + 1)
            m_workspace.settings.TitleMark = m_savedSubMark;
        // The depth is read again at every folder.
        if (tooDeep(m_workspace.settings.Depth, level, base))
            continue;
        if (!visitFolder(entry, j) || !m_runner.yield())
            return false;
        // A new step for the window: what was asked meanwhile runs at its first yield.
        m_view.setCommandsEnabled(false);
    }
    return true;
}

bool BatchWalk::visitFolder(const Entry &entry, int cell)
{
    const bool entered = enter(entry.scan, cell);
    AddressPrefetcher::Cursor ahead;
    if (const int slot = entry.slot[size_t(cell)]; slot >= 0)
        ahead = m_ahead->take(slot);
    const QString &folder = entry.scan.FolderList().at(cell);
    if (!entered) {
        qCDebug(lcCommands) << "read-ahead passed over: the folder could not be entered:" << folder;
        ahead = {};
    }
    // A folder the scan could not list, or that is gone now, gets its title only, and the
    // batch says so at its end.
    if (const int error = entered ? entry.scan.listingError(cell) : enterError(folder))
        m_commands.writer().noteUnread(
            {ReadFailure::Kind::Folder, FileSystem::absoluteNormalised(folder), error});
    return m_commands.writer().URLLISTMAKE(
        FolderContents::GetDirTitle(folder), [&ahead](const QString &shortcutPath) {
            if (std::optional<AddressRead> address = ahead.addressOf(shortcutPath))
                return *std::move(address);
            qCDebug(lcCommands) << "read-ahead has no address, read now:" << shortcutPath;
            return ShortcutReader::addressOf(shortcutPath);
        });
}

int BatchWalk::enterError(const QString &folder)
{
    const int error = FileSystem::folderError(folder);
    return error != 0 ? error : ENOENT; // there again already: it was not when entered
}

bool BatchWalk::enter(const FolderScan &scan, int cell)
{
    Workspace &w = m_workspace;
    const QString &folder = scan.FolderList().at(cell);
    w.presetListing(FileSystem::absoluteNormalised(folder), scan.shortcutsOf(cell));
    if (!m_lookAgain) {
        w.FolderView.enterScanned(folder);
    } else if (!w.FolderView.setPath(folder)) {
        w.presetListing(QString(), {});
        w.shortcuts.clear(); // vanished: a title-only section
        return false;
    }
    // The change of folder has just listed it; no yield came between.
    if (w.shortcuts.folder() == w.FolderView.Path())
        w.shortcuts.tickAll();
    else
        FolderContents::FillShortcutList(w.FolderView.Path(), true, w.shortcuts, m_browserOrder);
    return true;
}

void BatchWalk::letGo(size_t e)
{
    m_scanned[e] = Entry(); // its folders are done with
}

void BatchWalk::letGoOfAll(bool catchUpPreview)
{
    // What the walk read and scanned is a whole tree's worth: freeing it takes frames. The
    // preview's spare takes the whole page meanwhile, so that the first add after the batch
    // writes its own section only, not the page.
    m_runner.runAside([&] {
        runShared(m_runner.pool(), 1, catchUpPreview ? 2 : 1, [&](size_t task) {
            if (task == 0) {
                m_ahead.reset();
                m_scanned.clear();
                m_entered = FolderIds(); // a node for each folder of the tree
            } else {
                m_commands.catchUpPreview();
            }
        });
    });
}

} // namespace

AddAllBatch::AddAllBatch(Workspace &workspace, PageCommands &commands)
    : m_workspace(workspace), m_commands(commands)
{
}

bool AddAllBatch::Command1_Click()
{
    Workspace &w = m_workspace;
    if (w.busy.BatchMode())
        return true; // the buttons are disabled; a second batch never starts over the first
    if (!m_commands.mayReplacePage())
        return true;
    m_commands.writer().takeLeftOut();
    m_commands.writer().takeUnread();
    m_unread.clear();
    {
        // The whole batch is one step to take back.
        const PageHistory::Step step(w.history, w.page);
        const BatchState state(w, m_commands.services().view);
        if (w.settings.Depth == 0)
            w.settings.Depth = 1;
        BatchWalk walk(w, m_commands, state.savedTitleMark(), w.settings.SubMark);
        if (!m_commands.Cmd_Click(PageCommands::AddTicked) || !walk.run())
            return false;
        // Back to the folder the window started at.
        if (!w.FolderView.setPath(w.startFolder))
            w.shortcuts.clear();
    }
    // Told once the window is back as it was.
    m_unread = m_commands.writer().takeUnread();
    m_commands.services().view.showUnread(m_unread);
    m_commands.services().view.showLeftOut(m_commands.writer().takeLeftOut());
    return true;
}

} // namespace orvanta
