#pragma once

#include "checkedshortcuts.h"
#include "commandguard.h"

#include "linkcheck/linkchecker.h"
#include "linkcheck/linkresult.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace orvanta {

struct FixReport;
struct FixStepReport;
struct UndoReport;

class CommandView;
class Transport;

// The link check of a folder's tree (every shortcut, all levels) or of a saved page's links,
// for the window and the command line alike: each distinct address asked once. It is a long
// command, held by the window's guard from start() to finished(), and never waits: start()
// returns at once and the event loop keeps turning. What a check finds is merged into the
// per-user cache, so that it outlives the program: the list's marks and the adds that leave
// dead links out read it. The changes a check leads to (moving dead shortcuts, giving moved
// ones their new address) are made here too, for both front ends.
class LinkCheckCommand : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        CommandGuard::State &busy;
        CommandView &view;
        Transport &transport;
        QString cacheFile; // where the checks' results are kept
    };
    struct Row
    {
        QString relative;     // a shortcut's path below the checked folder, with "/"; for a
                              // page's link empty; after a move out of the folder, absolute
        QString address;      // what is checked: the [InternetShortcut.W] one where there is
        QString plainAddress; // what a page's link to it holds
        LinkResult result;
    };
    enum class Started
    {
        yes,
        busy,       // a check or another long command runs
        noSource,   // neither a folder nor a file
        pageUnread, // a page that cannot be read (error())
    };

    explicit LinkCheckCommand(Services services, QObject *parent = nullptr);
    ~LinkCheckCommand() override;

    // Starts a check of the folder's tree, leaving out the folders leaveOut names, or of the
    // links of a saved page. finished() follows every start that returns yes.
    Started start(const QString &source, const CheckOptions &options = {},
                  const QStringList &leaveOut = {});
    // Stops a running check at once; what was decided stays in the results.
    void cancel();
    // Goes on after networkFailing().
    void resume();
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }
    // Whether shortcuts may be moved or rewritten now: not while a long command runs.
    bool mayChangeShortcuts() const { return !m_services.busy.running(); }

    // The last check's source and rows, in the order of the folder view and the list (of the
    // page for a page). A cancelled check keeps only the rows it decided.
    const QString &root() const { return m_root; }
    bool folderChecked() const { return m_folder; }
    bool lastCancelled() const { return m_lastCancelled; }
    const std::vector<Row> &rows() const { return m_rows; }
    // Distinct addresses of the last check, and how many it decided.
    int addressCount() const { return m_addresses; }
    int addressesDecided() const { return m_decided; }
    QStringList failedProxies() const { return m_proxies; }

    // A change to one shortcut: done, with where it is now, or not, with why.
    struct Change
    {
        size_t row;
        bool ok = false;
        QString path;  // done: where the shortcut is now (absolute)
        QString error; // not done
    };
    // The fix of these rows as one plan for the fix runner: the dead ones moved into
    // deadFolder (when given) under their paths below the checked folder, never replacing a
    // file (" (2)", " (3)", ... as the import names files), and the moved and upgradable ones
    // given their new address (when update).
    struct Fix
    {
        CheckedShortcuts::Planned planned;
        std::vector<size_t> rows; // the rows planned for, in the order of planned's changes
    };
    Fix planFix(const std::vector<size_t> &rows, const QString &deadFolder, bool update) const;
    // The rows follow what a run of that plan did; one change a row planned for.
    std::vector<Change> fixed(const Fix &fix, const FixReport &report);
    // The undo took a run back: the rows that run changed are as they were before it.
    void fixUndone(const UndoReport &report);
    // Whether a fix moves or rewrites the row.
    bool isMovable(size_t row) const;
    bool isUpdatable(size_t row) const;

    // What the checks found for an address: the newest check that saw it, this session's or
    // a kept one; nothing for an address no check has seen.
    const LinkResult *lastVerdict(const QString &address);

signals:
    void progress(int done, int total);
    // The check waits: the network itself seems to fail. resume() or cancel().
    void networkFailing(const orvanta::NetworkTrouble &trouble);
    void finished(bool cancelled);
    // The last check's results changed (a check ended, shortcuts changed, or the kept results
    // were first read).
    void resultsChanged();
    // The kept results cannot be read (said once), or what was found is not kept.
    void keptUnreadable(const QString &error);
    void keptNotWritten(const QString &error);

private:
    void collected(std::vector<Row> rows, quint64 run);
    void onChecked(const LinkResult &result);
    void onEnded(bool cancelled);
    void loadKept();
    void keep(const std::vector<size_t> &rows);
    QString pathOf(const Row &row) const;

    void followStep(const Fix &fix, const FixStepReport &step, std::vector<Change> &changes,
                    std::vector<size_t> &rewritten);

    Services m_services;
    // The rows before each fix of this check, by the fix's journal, for its undo.
    QHash<QString, std::vector<std::pair<size_t, Row>>> m_beforeFix;
    QString m_fixJournal; // of the fix being followed
    CheckOptions m_options;
    QString m_root;
    QString m_error;
    bool m_folder = false;
    std::vector<Row> m_rows;
    QHash<QString, std::vector<size_t>> m_rowsOf; // by address
    std::vector<bool> m_decidedRow;
    QHash<QString, LinkResult> m_kept; // as the cache keeps them
    QStringList m_proxies;
    bool m_keptLoaded = false;
    bool m_running = false;
    bool m_lastCancelled = false;
    int m_addresses = 0;
    int m_decided = 0;
    quint64 m_run = 0;
    std::optional<CommandGuard> m_guard;
    std::unique_ptr<LinkChecker> m_checker;
    QThread *m_collector = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stopCollecting; // the walk of the tree stops
};

} // namespace orvanta
