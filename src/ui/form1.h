#pragma once

#include "commands/addallbatch.h"
#include "commands/bookmarkcommands.h"
#include "commands/commandrunner.h"
#include "commands/commandview.h"
#include "commands/fixcommand.h"
#include "commands/pagecommands.h"
#include "commands/workspace.h"
#include "desktop/browserview.h"
#include "keptoptions.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;

namespace orvanta {

class Dialogs;
class Form2;
class Form3;
class Shell;
class HelpWindow;
class CleanupTool;
class LinkCheckTool;
class Transport;
class frmAbout;
class frmKaisou;

// The main window: the preview, the folder view, the shortcut list and the command buttons.
class Form1 : public QMainWindow, public CommandView, public CommandRunner
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs &dialogs;
        Shell &shell;
        BrowserMaker makeBrowser;
        QString previewFile;
        QString helpFile;
        Transport &linkTransport; // the link check's way to the network
        QString linkCacheFile;    // where the last link check's results are kept
        QString settingsFile;     // where the program's own options are kept; empty: nowhere
        QString fixJournals;      // where the fixes are journalled; empty: the per-user folder
    };

    explicit Form1(Services services, QWidget *parent = nullptr);
    ~Form1() override;

    void Form_Load(const QString &favoritesFolder);

    Workspace &workspace() { return m_workspace; }
    PageCommands &commands() { return m_commands; }
    LinkCheckTool &linkCheckTool() { return *m_linkTool; }
    CleanupTool &cleanupTool() { return *m_cleanupTool; }
    FixCommand &fixes() { return m_fixes; }
    KeptOptions &keptOptions() { return m_keptOptions; }
    static QString caption();

    // Handlers, named after their controls.
    void Cmd_Click(int index);
    void Command1_Click();
    void Dir1_Change();
    void List1_MouseDown(Qt::MouseButton button, const QPoint &globalPos);
    void ALLSELECT_Click();
    void tableuse_Click();
    void HRline_Click();
    void titleimage_Click();
    void kaisoushitei_Click();
    void mnuTarget_Click();
    void versioncheck_Click();
    void gotomyhp_Click();
    void openhelp_Click();
    void mnuFitWindow_Click();
    // ブラウザーの順に並べる, アイコンを付ける: the options of the kept facts.
    void mnuBrowserOrder_Click();
    void mnuLinkIcons_Click();
    void mnuUndo_Click();
    void mnuRedo_Click();

    // CommandRunner
    bool yield() override;
    void runAside(const std::function<void()> &work) override;
    bool runBeside(const std::function<void()> &work) override;
    const std::atomic<bool> *asideStop() const override { return &m_asideStop; }
    QThreadPool *pool() override { return &m_pool; }

    // CommandView
    void setCommandsEnabled(bool enabled) override;
    void setBusyPointer(bool busy) override;
    void setShortcutListVisible(bool visible) override;
    void setFolderViewVisible(bool visible) override;
    void setWaitingVisible(bool visible) override;
    void setBatchRunning(bool running) override;
    void setProgressVisible(bool visible) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    int progressValue() const override;
    void showPreview(const QString &path) override;
    void showPreviewOfNewestSection(const QString &path, int links) override;
    void showLeftOut(int count) override;
    void showUnread(const std::vector<ReadFailure> &failures) override;

protected:
    // One turn of the event loop, for the batch's yields and its waits.
    virtual void turnEventLoop(QEventLoop::ProcessEventsFlags flags);
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void buildMenus();
    void updateUndoItems();
    void openFolderEntry(int row);
    void openFolder(const QString &target);
    void selectCurrentFolderRow();
    void layOutControls();
    void keepOptions();
    template <typename Dialog, typename... Args>
    void showSingle(QPointer<Dialog> &dialog, Args &...args);

    Services m_services;
    KeptOptions m_keptOptions;
    // Work done aside and the scan's helpers; it ends, waiting for them, after the commands.
    QThreadPool m_pool;
    Workspace m_workspace;
    PageCommands m_commands;
    AddAllBatch m_batch;
    BookmarkCommands m_bookmarks;
    FixCommand m_fixes; // every results window's fixes and their undo
    // The TOOL items that start a long command. Before the tools: a tool's command that ends
    // as the tool goes enables them, and they (the menu's) outlive it.
    std::array<QAction *, 3> m_toolCommands{};
    std::unique_ptr<LinkCheckTool> m_linkTool;
    std::unique_ptr<CleanupTool> m_cleanupTool;
    bool m_closed = false;
    bool m_waitingAside = false;
    QElapsedTimer m_lastTurn;
    static constexpr qint64 kTurnEveryNs = 500000;
    bool m_closeDeferred = false;
    std::atomic<bool> m_asideStop{false}; // the window closed while work ran beside it

    std::unique_ptr<BrowserView> m_browser;
    QListView *m_dir1 = nullptr;
    QListView *m_list1 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QPushButton *m_cmd[3] = {nullptr, nullptr, nullptr};
    QPushButton *m_command1 = nullptr;
    QProgressBar *m_pbar = nullptr;
    QLabel *m_waitLab = nullptr;
    QMenu *m_listMenu = nullptr;
    QAction *m_mnuOpenFile = nullptr;
    QAction *m_newFile = nullptr;
    QAction *m_tableUse = nullptr;
    QAction *m_hrLine = nullptr;
    QAction *m_fitWindow = nullptr;
    QAction *m_browserOrder = nullptr;
    QAction *m_linkIcons = nullptr;
    QAction *m_mnuUndo = nullptr;
    QAction *m_mnuRedo = nullptr;
    QHash<QWidget *, QRect> m_baseGeometry; // every control where the window's own size puts it

    QPointer<Form2> m_form2;
    QPointer<frmKaisou> m_frmKaisou;
    QPointer<Form3> m_form3;
    QPointer<frmAbout> m_frmAbout;
    QPointer<HelpWindow> m_help;
};

} // namespace orvanta
