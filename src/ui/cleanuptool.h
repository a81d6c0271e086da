#pragma once

#include "commands/commandguard.h"
#include "commands/duplicatefinder.h"
#include "commands/emptyfolders.h"
#include "commands/fixplan.h"
#include "commands/foldermerge.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;

namespace orvanta {

class CommandView;
class Dialogs;
class DuplicateWindow;
class EmptyFolderWindow;
class FixCommand;
struct FixReport;
class Workspace;

// The main window's cleanup: the TOOL menu's "重複を探す..." (duplicate shortcuts and duplicate
// folders) and "空のフォルダーを探す...", on the folder view's folder and its whole subtree.
// A look runs under the one command guard while the window keeps turning, its progress in the
// window's progress bar; its results come in a window of their own, which looks again after
// each change it makes.
class CleanupTool : public QObject
{
    Q_OBJECT

public:
    using CarryOut = std::function<void(FixPlan plan, std::function<void(QString said)> done)>;
    struct Services
    {
        QMainWindow &window;
        Workspace &workspace;
        CommandView &view;
        Dialogs &dialogs;
        QString cacheFile; // the link check's kept results: addresses found moved
        FixCommand &fixes; // the window's one way of changing files, and of taking it back
        // The user's files changed: the folder view and the list follow.
        std::function<void()> filesChanged;
    };

    explicit CleanupTool(Services services);
    ~CleanupTool() override;

    void addMenuItems(QMenu *tool);
    // The TOOL menu's items, once addMenuItems() has made them.
    QAction *findDuplicatesItem() const { return m_findDuplicates; }
    QAction *findEmptyItem() const { return m_findEmpty; }
    void mnuFindDuplicates_Click();
    void mnuFindEmpty_Click();
    // The main window goes: a running look stops, the results windows close.
    void closing();
    bool isLooking() const { return m_guard != nullptr; }

    DuplicateWindow *duplicateWindow() const;
    EmptyFolderWindow *emptyFolderWindow() const;

signals:
    // A look ended and its window shows what it found.
    void shown();

private:
    bool begin();
    void end();
    void lookForDuplicates(const QString &root);
    void lookForEmpty(const QString &root);
    void duplicatesFound();
    void emptyFound(FindOutcome outcome);
    bool told(FindOutcome outcome, const QString &root);
    QString refusal() const;
    void carryOut(FixPlan plan, const std::function<void(QString)> &done, bool duplicates);
    void showWindow(QWidget *window);
    QString saidAfter(const FixReport &report) const;
    void changed(const QString &root, bool duplicates);

    Services m_services;
    DuplicateFinder m_duplicates;
    FolderMergeFinder m_merges;
    EmptyFolderFinder m_empty;
    std::function<void(QString)> m_fixDone; // set while a fix of this tool's runs
    QString m_fixRoot;
    std::unique_ptr<CommandGuard> m_guard;
    int m_running = 0; // finders of the look not yet ended
    FindOutcome m_outcome = FindOutcome::Done;
    QAction *m_findDuplicates = nullptr;
    QAction *m_findEmpty = nullptr;
    QPointer<DuplicateWindow> m_duplicateWindow;
    QPointer<EmptyFolderWindow> m_emptyWindow;
    bool m_closing = false;
};

} // namespace orvanta
