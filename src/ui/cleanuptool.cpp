/*
 * Runs the searches for duplicates and empty folders from the menu and shows what they find in a
 * results window. begin() takes the command guard and the progress bar, the finders report back by
 * signal, and end() gives both up before the results are shown. A results window sends its changes
 * back through carryOut(), and once the fix has finished changed() refreshes the main window and
 * searches the same root again. addMenuItems() must come before the first search, since begin()
 * and end() switch its menu items.
 */
#include "cleanuptool.h"

#include "duplicatewindow.h"
#include "emptyfolderwindow.h"
#include "windowplace.h"

#include "commands/commandview.h"
#include "commands/fixcommand.h"
#include "commands/fixmessages.h"
#include "commands/workspace.h"
#include "linkcheck/checkcache.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace orvanta {

CleanupTool::CleanupTool(Services services) : m_services(std::move(services))
{
    connect(&m_services.fixes, &FixCommand::progress, this, [this](int done, int total) {
        // An empty m_fixDone means the running fix was not started by this tool, so its progress
        // is left alone.
        if (!m_fixDone)
            return;
        m_services.view.setProgressMaximum(total);
        m_services.view.setProgressValue(done);
    });
    connect(&m_services.fixes, &FixCommand::finished, this, [this] {
        // The callback is taken out before it is called, since calling it can start further work.
        // The bar is hidden first because that callback may begin a new search, which shows the
        // bar again.
        if (auto done = std::exchange(m_fixDone, {})) {
            m_services.view.setProgressVisible(false);
            done(saidAfter(m_services.fixes.report()));
        }
    });
    for (TreeFinder *finder : std::initializer_list<TreeFinder *>{&m_duplicates, &m_merges})
        connect(finder, &TreeFinder::finished, this, [this](FindOutcome outcome) {
            // Only a bad outcome is stored, so a finder that ends well cannot hide the other's
            // failure: NoFolder from one and Done from the other stays NoFolder.
            if (outcome != FindOutcome::Done)
                m_outcome = outcome;
            // Counts 2, 1, 0; the results are shown only when both finders have ended, in
            // whichever order.
            if (--m_running == 0)
                duplicatesFound();
        });
    connect(&m_empty, &TreeFinder::finished, this, &CleanupTool::emptyFound);
    // Of the two finders that run together only this one drives the bar; two sources would make it
    // jump back and forth.
    connect(&m_duplicates, &TreeFinder::progress, this, [this](int done, int total) {
        m_services.view.setProgressMaximum(total);
        m_services.view.setProgressValue(done);
    });
}

CleanupTool::~CleanupTool()
{
    // The windows were given callbacks that capture this object, so they must not outlive it. A
    // window already closed has left a null QPointer, and deleting null does nothing.
    delete m_duplicateWindow.data();
    delete m_emptyWindow.data();
}

DuplicateWindow *CleanupTool::duplicateWindow() const
{
    return m_duplicateWindow;
}

EmptyFolderWindow *CleanupTool::emptyFolderWindow() const
{
    return m_emptyWindow;
}

void CleanupTool::addMenuItems(QMenu *tool)
{
    m_findDuplicates = tool->addAction(u"重複を探す..."_s);
    m_findDuplicates->setObjectName(u"mnuFindDuplicates"_s);
    connect(m_findDuplicates, &QAction::triggered, this, [this] { mnuFindDuplicates_Click(); });
    m_findEmpty = tool->addAction(u"空のフォルダーを探す..."_s);
    m_findEmpty->setObjectName(u"mnuFindEmpty"_s);
    connect(m_findEmpty, &QAction::triggered, this, [this] { mnuFindEmpty_Click(); });
}

bool CleanupTool::begin()
{
    // Refuses while closing, while another command runs, or when no folder is shown. After a true
    // result the caller must start a search, as only its end leads to end() and frees the guard.
    if (m_closing || m_services.workspace.busy.running() ||
        m_services.workspace.FolderView.Path().isEmpty())
        return false;
    m_guard = std::make_unique<CommandGuard>(m_services.workspace.busy, m_services.view);
    m_services.view.setProgressMaximum(0);
    m_services.view.setProgressValue(0);
    m_services.view.setProgressVisible(true);
    m_findDuplicates->setEnabled(false);
    m_findEmpty->setEnabled(false);
    // Clears the outcome of the previous search, which would otherwise make this one count as
    // failed.
    m_outcome = FindOutcome::Done;
    return true;
}

// Runs at the end of each search whatever its outcome; otherwise the guard would stay taken and
// the menu items disabled.
void CleanupTool::end()
{
    m_services.view.setProgressVisible(false);
    m_guard.reset();
    m_findDuplicates->setEnabled(true);
    m_findEmpty->setEnabled(true);
}

void CleanupTool::mnuFindDuplicates_Click()
{
    if (begin())
        lookForDuplicates(m_services.workspace.FolderView.Path());
}

void CleanupTool::mnuFindEmpty_Click()
{
    if (begin())
        lookForEmpty(m_services.workspace.FolderView.Path());
}

void CleanupTool::lookForDuplicates(const QString &root)
{
    // What the last link check found moved counts: the cache the check keeps.
    QHash<QString, QString> moved;
    if (!m_services.cacheFile.isEmpty())
        moved = Duplicates::movedAddresses(CheckCache::read(m_services.cacheFile).results);
    // Set even when there is no cache file, so addresses from an earlier search do not linger.
    m_duplicates.setMovedAddresses(std::move(moved));
    // Set before either start, so that a finder ending early cannot bring the count to zero while
    // the other has yet to run.
    m_running = 2;
    m_duplicates.start(root);
    m_merges.start(root);
}

void CleanupTool::lookForEmpty(const QString &root)
{
    m_empty.start(root);
}

// Tells whether the results may be shown. Only an unreadable folder gets a message; other
// unfinished outcomes end silently, as does everything once the main window is closing.
bool CleanupTool::told(FindOutcome outcome, const QString &root)
{
    if (outcome == FindOutcome::NoFolder && !m_closing)
        m_services.dialogs.message(u"フォルダー「%1」を読めません。"_s.arg(root));
    return outcome == FindOutcome::Done && !m_closing;
}

void CleanupTool::duplicatesFound()
{
    end();
    if (!told(m_outcome, m_duplicates.root()))
        return;
    // Null on the first search and again after the user closed the window, which deletes it. A
    // window still open is reused, so a repeated search refreshes it in place.
    if (!m_duplicateWindow) {
        const CarryOut carry = [this](FixPlan plan, const std::function<void(QString)> &done) {
            carryOut(std::move(plan), done, true);
        };
        m_duplicateWindow =
            new DuplicateWindow({m_services.dialogs, [this] { return refusal(); }, carry,
                                 m_services.fixes, [this] { changed(m_duplicates.root(), true); }},
                                &m_services.window);
    }
    // The findings are moved out, so the finder's own copy must not be relied on after this.
    m_duplicateWindow->setFindings(std::move(m_duplicates.findings()), m_merges.groups());
    showWindow(m_duplicateWindow);
}

void CleanupTool::emptyFound(FindOutcome outcome)
{
    end();
    if (!told(outcome, m_empty.root()))
        return;
    // Works as in duplicatesFound(), but passes false, so that a change made in this window
    // repeats the search for empty folders.
    if (!m_emptyWindow) {
        const CarryOut carry = [this](FixPlan plan, const std::function<void(QString)> &done) {
            carryOut(std::move(plan), done, false);
        };
        m_emptyWindow =
            new EmptyFolderWindow({m_services.dialogs, [this] { return refusal(); }, carry,
                                   m_services.fixes, [this] { changed(m_empty.root(), false); }},
                                  &m_services.window);
    }
    m_emptyWindow->setFolders(m_empty.root(), m_empty.folders());
    showWindow(m_emptyWindow);
}

void CleanupTool::showWindow(QWidget *window)
{
    // A window already on screen keeps the place the user gave it; only a hidden or new one is
    // positioned.
    if (!window->isVisible()) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Over the main window, as the other windows of the program come.
        placeOnScreen(*window, m_services.window.frameGeometry().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
    emit shown();
}

// An empty string means changes are allowed; otherwise it is the reason to show the user.
QString CleanupTool::refusal() const
{
    return m_services.workspace.busy.running() ? u"処理中のため、ファイルは変更できません。"_s
                                               : QString();
}

void CleanupTool::carryOut(FixPlan plan, const std::function<void(QString)> &done, bool duplicates)
{
    // Copied before the plan is moved into the command, because the callback and saidAfter() still
    // need it.
    const QString root = plan.root;
    m_fixRoot = root;
    // Set before start(), so that the signals of this fix find it. When the fix ends, the new
    // search is started first and the window then gets its message.
    m_fixDone = [this, done, duplicates, root](const QString &said) {
        changed(root, duplicates);
        done(said);
    };
    if (!m_services.fixes.start(std::move(plan))) {
        // The plan was refused, so the window is told directly; changed() is not called, as this
        // plan changed nothing.
        m_fixDone = {};
        done(u"処理中のため、ファイルは変更できません。"_s);
        return;
    }
    m_services.view.setProgressVisible(true);
}

void CleanupTool::changed(const QString &root, bool duplicates)
{
    // The main window is refreshed even when no new search can follow, for instance because
    // another command holds the guard.
    if (m_services.filesChanged)
        m_services.filesChanged();
    // What the window shows is looked at again: the tree has changed.
    if (m_closing || !begin())
        return;
    // Searches the root the change was made in, which may no longer be the folder the main window
    // shows.
    if (duplicates)
        lookForDuplicates(root);
    else
        lookForEmpty(root);
}

QString CleanupTool::saidAfter(const FixReport &report) const
{
    // Shortens paths for the message: with root "/f/a", "/f/a/b/c" becomes "b/c". The added slash
    // keeps "/f/ab/c" from matching, and the root itself stays whole.
    const auto below = [this](const QString &path) {
        return path.startsWith(m_fixRoot + u'/') ? path.mid(m_fixRoot.size() + 1) : path;
    };
    int moved = 0;
    int trashed = 0;
    QStringList left;
    // Each step counts once: as left behind if it had a problem, else as trashed or moved. A merge
    // with three moves, one trashed folder and one problem reports 3 and 1, then lists the one
    // left.
    for (const FixStepReport &step : report.steps) {
        if (step.problem != FixProblem::None)
            left.append(u"%1（%2）"_s.arg(below(step.path), messages::fixProblem(step.problem)));
        else if (step.action == FixStep::Action::Trash)
            ++trashed;
        else
            ++moved;
    }
    QStringList said;
    if (report.kind == FixKind::MergeFolders && moved + trashed > 0)
        said.append(u"%1件を移し、空になったフォルダー%2個をごみ箱へ移しました。"_s.arg(moved).arg(
            trashed));
    else if (report.kind == FixKind::RemoveEmptyFolders && trashed > 0)
        said.append(u"空のフォルダー%1個をごみ箱へ移しました。"_s.arg(trashed));
    else if (trashed > 0)
        said.append(u"%1件をごみ箱へ移しました。"_s.arg(trashed));
    if (!left.isEmpty())
        said.append(u"%1件はそのままです:\n"_s.arg(left.size()) + left.join(u'\n'));
    if (const QString stopped = messages::fixStopped(report); !stopped.isEmpty())
        said.append(stopped);
    // Nothing done, nothing left behind and no reason for stopping still gives the user an answer.
    return said.isEmpty() ? u"何も変えていません。"_s : said.join(u'\n');
}

void CleanupTool::closing()
{
    // Set before the cancels, so that a search ending because of them opens no window, shows no
    // message and starts no new search.
    m_closing = true;
    m_duplicates.cancel();
    m_merges.cancel();
    m_empty.cancel();
    for (QWidget *w : {static_cast<QWidget *>(m_duplicateWindow.data()),
                       static_cast<QWidget *>(m_emptyWindow.data())})
        if (w)
            w->close();
}

} // namespace orvanta
