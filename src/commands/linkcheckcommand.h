#pragma once

#include "commandguard.h"

#include "linkcheck/linkchecker.h"
#include "linkcheck/linkresult.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

namespace orvanta {

class CommandRunner;
class CommandView;
class Transport;

// The window's link check of a folder tree: every shortcut of the tree, all levels, each
// distinct address asked once. It is a long command like the add and the batch, and keeps
// its results as the last check's, in the per-user cache too, so that they outlive the
// program: the list's marks and the adds that leave dead links out read them.
class LinkCheckCommand : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        CommandGuard::State &busy;
        CommandView &view;
        CommandRunner &runner;
        Transport &transport;
        QString cacheFile; // where the last check's results are kept
    };
    struct Row
    {
        QString relative;     // the shortcut's path below the checked folder, with "/"
        QString plainAddress; // what a page's link to it holds
        LinkResult result;
    };

    explicit LinkCheckCommand(Services services, QObject *parent = nullptr);
    ~LinkCheckCommand() override;

    // Checks the tree and returns when the check has ended: true when it ran to its end,
    // false when it was cancelled (or could not start: another long command runs). The event
    // loop keeps turning meanwhile.
    bool run(const QString &root, const CheckOptions &options = {});
    // Stops a running check at once; what was decided stays in the results.
    void cancel();
    bool isRunning() const { return m_running; }
    // Whether shortcuts may be moved or rewritten now: not while a long command runs.
    bool mayChangeShortcuts() const { return !m_services.busy.running(); }

    // The last check's folder and rows, in the order of the folder view and the list.
    const QString &root() const { return m_root; }
    // Whether the last check was cancelled before its end: its rows are what it decided.
    bool lastCancelled() const { return m_lastCancelled; }
    const std::vector<Row> &rows() const { return m_rows; }
    struct RowChange
    {
        size_t row;
        QString relative;
        LinkResult result;
    };
    // Points rows somewhere else after their shortcuts were moved or rewritten; what is kept
    // for later is written once for all of them.
    void updateRows(const std::vector<RowChange> &changes);

    // What the checks found for an address: the newest check that saw it, this session's or
    // a kept one; nothing for an address no check has seen.
    const LinkResult *lastVerdict(const QString &address);

signals:
    void progress(int done, int total);
    // The last check's results changed (a check ended, or they were first read).
    void resultsChanged();

private:
    void loadKept();
    void keep();

    Services m_services;
    QString m_root;
    std::vector<Row> m_rows;
    QHash<QString, LinkResult> m_kept; // by address, as the cache keeps them
    bool m_keptLoaded = false;
    bool m_running = false;
    bool m_lastCancelled = false;
    LinkChecker *m_checker = nullptr;
};

} // namespace orvanta
