#include "form1.h"

#include "captionframe.h"
#include "cleanuptool.h"
#include "folderdelegate.h"
#include "form2.h"
#include "form3.h"
#include "frmabout.h"
#include "frmkaisou.h"
#include "helpwindow.h"
#include "linkchecktool.h"
#include "twips.h"
#include "waitlabel.h"
#include "windowparts.h"
#include "windowplace.h"
#include "wrappingbutton.h"

#include "commands/messages.h"
#include "platform/buildinfo.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace orvanta {
Form1::Form1(Services services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services)), m_keptOptions(m_services.settingsFile),
      m_commands(m_workspace,
                 {*this, *this, m_services.dialogs, m_services.shell, m_services.previewFile}),
      m_batch(m_workspace, m_commands),
      m_bookmarks(m_workspace, {*this, *this, m_services.dialogs, QString()}),
      m_fixes({m_workspace.busy, *this, m_services.fixJournals})
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(caption());
    m_linkTool = std::make_unique<LinkCheckTool>(
        LinkCheckTool::Services{*this, m_workspace, *this, m_services.dialogs, m_commands.writer(),
                                m_services.linkTransport, m_services.linkCacheFile, m_fixes});
    m_cleanupTool = std::make_unique<CleanupTool>(CleanupTool::Services{
        *this, m_workspace, *this, m_services.dialogs, m_services.linkCacheFile, m_fixes, [this] {
            FolderViewModel &view = m_workspace.FolderView;
            view.setPath(view.Path());
        }});
    buildWidgets();
    buildMenus();
    resize(twips(6885), twips(5640) + menuBar()->sizeHint().height());
    for (QWidget *w : {m_browser->widget(), static_cast<QWidget *>(m_dir1),
                       static_cast<QWidget *>(m_list1), static_cast<QWidget *>(m_frame1),
                       static_cast<QWidget *>(m_cmd[1]), static_cast<QWidget *>(m_cmd[2]),
                       static_cast<QWidget *>(m_pbar), static_cast<QWidget *>(m_waitLab)})
        m_baseGeometry.insert(w, w->geometry());
    centralWidget()->installEventFilter(this);
    keepOptions();
    connect(&m_workspace.FolderView, &FolderViewModel::pathChanged, this,
            [this] { Dir1_Change(); });
    m_services.shell.onLaterFailure([this](const QString &target) {
        m_services.dialogs.message(messages::browserFailed(target));
    });
}

Form1::~Form1()
{
    m_services.shell.onLaterFailure({});
    m_workspace.history.onChanged = {};
    // The dialogs write into this window's settings, which are gone before a child would be.
    delete m_form2.data();
    delete m_frmKaisou.data();
    delete m_form3.data();
    delete m_frmAbout.data();
    delete m_help.data();
}

QString Form1::caption()
{
    return QStringLiteral("%1\u3000ver %2.%3%4")
        .arg(buildinfo::appTitle())
        .arg(buildinfo::versionMajor)
        .arg(buildinfo::versionMinor)
        .arg(buildinfo::versionRevision);
}

void Form1::buildWidgets()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    paintBack(client);
    setCentralWidget(client);

    m_browser = m_services.makeBrowser(client, [this](const QUrl &url) {
        if (!m_services.shell.openAddress(url.toString()))
            m_services.dialogs.message(messages::browserFailed(url.toString()));
    });
    QWidget *web = m_browser->widget();
    web->setObjectName(QStringLiteral("WebBrowser1"));
    web->setGeometry(twipsRect(120, 0, 6615, 2655));

    m_dir1 = makeControl<QListView>(client, u"Dir1"_s, twipsRect(120, 2760, 1815, 2400));
    m_dir1->setModel(&m_workspace.FolderView);
    m_dir1->setItemDelegate(new FolderDelegate(m_dir1));
    m_dir1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dir1->installEventFilter(this);
    m_dir1->viewport()->installEventFilter(this);
    // A single click (or moving with the arrow keys) opens the entry, so the list always
    // belongs to the folder a section is titled with. The opening waits for the click to end:
    // it replaces every row of the view.
    connect(m_dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                if (!index.isValid())
                    return;
                FolderViewModel &view = m_workspace.FolderView;
                view.setListIndex(view.entryForRow(index.row()));
                const QString target = view.List(view.ListIndex());
                QMetaObject::invokeMethod(
                    this, [this, target] { openFolder(target); }, Qt::QueuedConnection);
            });
    connect(&m_workspace.FolderView, &QAbstractItemModel::modelReset, this,
            [this] { selectCurrentFolderRow(); });

    m_list1 = makeControl<QListView>(client, u"List1"_s, twipsRect(2040, 2760, 2895, 2370));
    m_list1->setModel(m_linkTool->shortcutModel());
    m_list1->setUniformItemSizes(true);
    m_list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list1->viewport()->installEventFilter(this);
    m_list1->installEventFilter(this);

    m_frame1 = makeControl<CaptionFrame>(client, u"Frame1"_s, twipsRect(5040, 2760, 1695, 2655),
                                         u"作成コマンド"_s);
    paintBack(m_frame1);
    QPalette red = m_frame1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_frame1->setPalette(red);

    const auto button = [this](QWidget *parent, const QString &name, const QString &text, QRect r) {
        auto *b = makeControl<WrappingButton>(parent, name, r, text);
        b->setPalette(QPalette());
        return b;
    };
    m_cmd[PageCommands::AddTicked] =
        button(m_frame1, QStringLiteral("Cmd0"), QStringLiteral("リストに追加する"),
               twipsRect(240, 240, 1215, 495));
    m_command1 = button(m_frame1, QStringLiteral("Command1"),
                        QStringLiteral("全てリンク集に追加する"), twipsRect(240, 840, 1215, 495));
    m_cmd[PageCommands::CheckPage] =
        button(client, QStringLiteral("Cmd1"), QStringLiteral("確認する"),
               twipsRect(5280, 4200, 1215, 495));
    m_cmd[PageCommands::StartOver] =
        button(client, QStringLiteral("Cmd2"), QStringLiteral("全てやり直す"),
               twipsRect(5280, 4800, 1215, 495));
    m_cmd[PageCommands::CheckPage]->raise();
    m_cmd[PageCommands::StartOver]->raise();
    for (int i = 0; i < 3; ++i)
        connect(m_cmd[i], &QPushButton::clicked, this, [this, i] { Cmd_Click(i); });
    connect(m_command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    m_pbar = makeControl<QProgressBar>(client, u"Pbar"_s, twipsRect(120, 4920, 4815, 255));
    m_pbar->setTextVisible(false);
    m_pbar->hide();

    m_waitLab = makeControl<WaitLabel>(client, u"WaitLab"_s, twipsRect(120, 2760, 4815, 2055),
                                       u"少々お待ち下さい"_s);
    paintBack(m_waitLab);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"), 48);
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setItalic(true);
    m_waitLab->setFont(font);
    m_waitLab->hide();
}

void Form1::buildMenus()
{
    const auto item = [this](QMenu *menu, const QString &name, const QString &text,
                             const QKeySequence &key, std::function<void()> handler) {
        QAction *a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, std::move(handler));
        return a;
    };
    const auto handler = [this](void (Form1::*method)()) {
        return [this, method] { (this->*method)(); };
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&FILE"));
    file->setObjectName(QStringLiteral("FILEMENU1"));
    m_mnuOpenFile =
        item(file, QStringLiteral("mnuOpenFile"), QStringLiteral("開く"),
             QKeySequence(Qt::CTRL | Qt::Key_O), [this] { m_commands.mnuOpenFile_Click(); });
    m_newFile = item(file, QStringLiteral("NEWFILE"), QStringLiteral("新規作成"),
                     QKeySequence(Qt::CTRL | Qt::Key_N), [this] { m_commands.NEWFILE_Click(); });
    item(file, QStringLiteral("filesave"), QStringLiteral("保存"),
         QKeySequence(Qt::CTRL | Qt::Key_S), [this] { m_commands.filesave_Click(); });
    file->addSeparator()->setObjectName(QStringLiteral("nomeaning"));
    item(file, QStringLiteral("importBookmarks"), QStringLiteral("ブックマークを取り込む..."), {},
         [this] { m_bookmarks.importBookmarks(); });
    item(file, QStringLiteral("exportBookmarks"), QStringLiteral("ブックマークとして書き出す..."),
         {}, [this] { m_bookmarks.exportBookmarks(); });
    file->addSeparator();
    item(file, QStringLiteral("closeform"), QStringLiteral("閉じる"),
         QKeySequence(Qt::CTRL | Qt::Key_X), [this] { close(); });

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&EDIT"));
    edit->setObjectName(QStringLiteral("EDITMENU"));
    m_mnuUndo = item(edit, QStringLiteral("mnuUndo"), QStringLiteral("元に戻す"),
                     QKeySequence(Qt::CTRL | Qt::Key_Z), handler(&Form1::mnuUndo_Click));
    m_mnuRedo = item(edit, QStringLiteral("mnuRedo"), QStringLiteral("やり直し"),
                     QKeySequence(Qt::CTRL | Qt::Key_Y), handler(&Form1::mnuRedo_Click));
    m_workspace.history.onChanged = [this] { updateUndoItems(); };
    updateUndoItems();

    QMenu *option = menuBar()->addMenu(QStringLiteral("&OPTION"));
    option->setObjectName(QStringLiteral("OPTIONMENU"));
    item(option, QStringLiteral("titleimage"), QStringLiteral("タイトルの飾り"),
         QKeySequence(Qt::CTRL | Qt::Key_D), handler(&Form1::titleimage_Click));
    m_tableUse = item(option, QStringLiteral("tableuse"), QStringLiteral("テーブルタグを使う"),
                      QKeySequence(Qt::CTRL | Qt::Key_T), handler(&Form1::tableuse_Click));
    m_tableUse->setCheckable(true);
    m_hrLine = item(option, QStringLiteral("HRline"), QStringLiteral("水平線を使う"),
                    QKeySequence(Qt::CTRL | Qt::Key_H), handler(&Form1::HRline_Click));
    m_hrLine->setCheckable(true);
    item(option, QStringLiteral("kaisoushitei"),
         QStringLiteral("階層の指定(全てリンク集に追加の時有効）"), {},
         handler(&Form1::kaisoushitei_Click));
    item(option, QStringLiteral("mnuTarget"), QStringLiteral("Targetの指定"), {},
         handler(&Form1::mnuTarget_Click));
    m_fitWindow =
        item(option, QStringLiteral("mnuFitWindow"), QStringLiteral("ウィンドウに合わせて広げる"),
             {}, handler(&Form1::mnuFitWindow_Click));
    m_fitWindow->setCheckable(true);
    m_browserOrder =
        item(option, QStringLiteral("mnuBrowserOrder"), QStringLiteral("ブラウザーの順に並べる"),
             {}, handler(&Form1::mnuBrowserOrder_Click));
    m_browserOrder->setCheckable(true);
    m_linkIcons = item(option, QStringLiteral("mnuLinkIcons"), QStringLiteral("アイコンを付ける"),
                       {}, handler(&Form1::mnuLinkIcons_Click));
    m_linkIcons->setCheckable(true);

    m_linkTool->addMenus(option);
    if (auto *tool = menuBar()->findChild<QMenu *>(QStringLiteral("TOOLMENU")))
        m_cleanupTool->addMenuItems(tool);
    m_toolCommands = {m_linkTool->linkCheckItem(), m_cleanupTool->findDuplicatesItem(),
                      m_cleanupTool->findEmptyItem()};

    QMenu *help = menuBar()->addMenu(QStringLiteral("&HELP"));
    help->setObjectName(QStringLiteral("HELPMENU"));
    item(help, QStringLiteral("openhelp"), QStringLiteral("ヘルプ"), QKeySequence(Qt::Key_F1),
         handler(&Form1::openhelp_Click));
    item(help, QStringLiteral("gotomyhp"), QStringLiteral("作者のHPへ"), QKeySequence(Qt::Key_F2),
         handler(&Form1::gotomyhp_Click));
    help->addSeparator()->setObjectName(QStringLiteral("nomeaning2"));
    item(help, QStringLiteral("versioncheck"), QStringLiteral("バージョン情報"), {},
         handler(&Form1::versioncheck_Click));

    m_listMenu = new QMenu(QStringLiteral("MENUFIEL"), this);
    m_listMenu->setObjectName(QStringLiteral("FILEMENU2"));
    item(m_listMenu, QStringLiteral("ALLSELECT"), QStringLiteral("全て選択⇔解除"), {},
         handler(&Form1::ALLSELECT_Click));
}

void Form1::keepOptions()
{
    // The options this program added, as the last run left them (see KeptOptions); the
    // design's own keep their defaults. One line for each.
    m_keptOptions.keep(m_fitWindow, u"fitWindow"_s);
    m_keptOptions.keep(m_browserOrder, u"browserOrder"_s);
    m_keptOptions.keep(m_linkIcons, u"linkIcons"_s);
    m_keptOptions.keep(m_linkTool->leaveOutDeadItem(), u"leaveOutDead"_s);
    m_keptOptions.keep(m_linkTool->tryHttpsItem(), u"tryHttps"_s);
    // The window as large as it was left, within the screen; never below its own size (the
    // size left by a run on a smaller or more magnified screen would cut its controls).
    if (const std::optional<QSize> kept = m_keptOptions.windowSize()) {
        QSize size = kept->expandedTo(this->size());
        // With its frame: the title bar and the frame's bottom on the screen too.
        if (const QSize room = roomOnScreen(*this); room.isValid())
            size = size.boundedTo(room);
        resize(size.expandedTo(minimumSizeHint()));
    }
}

void Form1::Form_Load(const QString &favoritesFolder)
{
    // On a first run the Favorites folder may be made from a browser's bookmarks; the
    // start-up then finds it as any other.
    m_bookmarks.offerFirstImport(favoritesFolder);
    m_commands.Form_Load(favoritesFolder);
}

void Form1::Cmd_Click(int index)
{
    m_commands.Cmd_Click(index);
}

void Form1::Command1_Click()
{
    m_batch.Command1_Click();
}

void Form1::Dir1_Change()
{
    // The workspace refills the shortcut list; the view only follows the new folder.
    selectCurrentFolderRow();
}

void Form1::selectCurrentFolderRow()
{
    if (m_dir1->isHidden())
        return; // done when it is shown again; a hidden view need not list the subfolders
    const QModelIndex current =
        m_workspace.FolderView.index(m_workspace.FolderView.rowForEntry(-1));
    m_dir1->setCurrentIndex(current);
}

void Form1::openFolderEntry(int row)
{
    FolderViewModel &view = m_workspace.FolderView;
    openFolder(view.List(view.entryForRow(row)));
}

void Form1::openFolder(const QString &target)
{
    FolderViewModel &view = m_workspace.FolderView;
    if (!target.isEmpty() && target != view.Path() && !m_workspace.busy.BatchMode() && !m_closed)
        view.setPath(target);
}

void Form1::List1_MouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button == Qt::RightButton)
        m_listMenu->popup(globalPos);
}

void Form1::ALLSELECT_Click()
{
    m_workspace.shortcuts.flipAllTicks();
}

void Form1::tableuse_Click()
{
    m_workspace.settings.UseTable = !m_workspace.settings.UseTable;
    m_tableUse->setChecked(m_workspace.settings.UseTable);
}

void Form1::HRline_Click()
{
    m_workspace.settings.UseRule = !m_workspace.settings.UseRule;
    m_hrLine->setChecked(m_workspace.settings.UseRule);
}

template <typename Dialog, typename... Args>
void Form1::showSingle(QPointer<Dialog> &dialog, Args &...args)
{
    // A closed dialog may still wait for its deletion; every showing starts afresh.
    if (dialog && !dialog->isVisible())
        delete dialog.data();
    if (!dialog) {
        dialog = new Dialog(args...);
        // Owned by this window as a tool window is: the window manager keeps it above this
        // one, where a window of its own would go behind it at the first click here.
        dialog->setParent(this, dialog->windowFlags());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowIcon(windowIcon());
        // Centred on the screen, not on this window.
        if (const QScreen *screen = this->screen())
            placeOnScreen(*dialog, screen->availableGeometry().center());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void Form1::titleimage_Click()
{
    showSingle(m_form2, m_workspace.settings, m_services.dialogs);
}

void Form1::kaisoushitei_Click()
{
    showSingle(m_frmKaisou, m_workspace.settings);
}

void Form1::mnuTarget_Click()
{
    showSingle(m_form3, m_workspace.settings);
}

void Form1::versioncheck_Click()
{
    const QIcon icon = windowIcon();
    showSingle(m_frmAbout, icon);
}

void Form1::gotomyhp_Click()
{
    if (!m_services.shell.openAddress(buildinfo::homePage()))
        m_services.dialogs.message(messages::browserFailed(buildinfo::homePage()));
}

void Form1::openhelp_Click()
{
    // Shown by the program itself: help needs no system browser.
    if (!QFileInfo(m_services.helpFile).isFile()) {
        m_services.dialogs.message(
            QStringLiteral("ヘルプ「%1」を開けませんでした。").arg(m_services.helpFile));
        return;
    }
    showSingle(m_help, m_services.makeBrowser, m_services.shell, m_services.dialogs,
               m_services.helpFile);
}

void Form1::mnuFitWindow_Click()
{
    layOutControls();
}

void Form1::mnuBrowserOrder_Click()
{
    // Disabled while a command runs: its walk and the list it writes from keep their order.
    m_workspace.setBrowserOrder(m_browserOrder->isChecked());
    selectCurrentFolderRow();
}

void Form1::mnuLinkIcons_Click()
{
    m_workspace.settings.linkIcons = m_linkIcons->isChecked();
}

void Form1::mnuUndo_Click()
{
    m_commands.undo();
}

void Form1::mnuRedo_Click()
{
    m_commands.redo();
}

void Form1::updateUndoItems()
{
    const bool free = m_commands.mayTakeBack();
    m_mnuUndo->setEnabled(free && m_workspace.history.canUndo());
    m_mnuRedo->setEnabled(free && m_workspace.history.canRedo());
}

void Form1::layOutControls()
{
    // At the window's own size, or with the item off, every control is where it was built;
    // a larger window widens the preview and shares its extra width between the folder view
    // and the list below it, and its extra height between the preview above and the two
    // below.
    const QSize own(twips(6885), twips(5640));
    const QSize client = centralWidget()->size();
    const bool fit = m_fitWindow->isChecked();
    const int dw = fit ? std::max(0, client.width() - own.width()) : 0;
    const int dh = fit ? std::max(0, client.height() - own.height()) : 0;
    const int above = dh / 2;
    const int below = dh - above;
    const int left = dw / 2;
    const int right = dw - left;
    const auto place = [this](QWidget *w, int dx, int dy, int dWidth, int dHeight) {
        const QRect base = m_baseGeometry.value(w);
        w->setGeometry(base.x() + dx, base.y() + dy, base.width() + dWidth,
                       base.height() + dHeight);
    };
    place(m_browser->widget(), 0, 0, dw, above);
    place(m_dir1, 0, above, left, below);
    place(m_list1, left, above, right, below);
    place(m_frame1, dw, above, 0, 0);
    place(m_cmd[1], dw, above, 0, 0);
    place(m_cmd[2], dw, above, 0, 0);
    // The waiting label and the progress bar cover the folder view and the list.
    place(m_waitLab, 0, above, dw, below);
    place(m_pbar, 0, dh, dw, 0);
}

void Form1::turnEventLoop(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
    m_lastTurn.start();
}

bool Form1::yield()
{
    // A turn of the loop costs more than most links take to write. So the loop turns at most
    // every half millisecond, far inside a frame: pending input still runs at once to the
    // eye. The first yield of a command always turns it (see setCommandsEnabled()).
    if (!m_lastTurn.isValid() || m_lastTurn.nsecsElapsed() >= kTurnEveryNs)
        turnEventLoop(QEventLoop::AllEvents);
    return !m_closed;
}

void Form1::runAside(const std::function<void()> &work)
{
    // The loop keeps painting and running timers while the work runs on a thread of its own;
    // input, and a close, wait for the batch's next yield, where they would have come had
    // the work run here.
    // The watcher's signal comes as an event, which ends the loop's wait.
    bool done = false;
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, this, [&done] { done = true; });
    watcher.setFuture(QtConcurrent::run(&m_pool, work));
    m_waitingAside = true;
    while (!done)
        turnEventLoop(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    m_waitingAside = false;
    if (m_closeDeferred) {
        m_closeDeferred = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        // Taken at the very next yield: a yield that skips its turn would leave the close to
        // the next work aside, which defers it again.
        m_lastTurn.invalidate();
    }
}

bool Form1::runBeside(const std::function<void()> &work)
{
    // Unlike work aside, every event runs meanwhile: the X server's close of the window comes
    // as input, which work aside would keep waiting to its end, however long the scan.
    bool done = false;
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, this, [&done] { done = true; });
    m_asideStop = false;
    watcher.setFuture(QtConcurrent::run(&m_pool, work));
    while (!done) {
        turnEventLoop(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (m_closed)
            m_asideStop = true;
    }
    return !m_closed;
}

void Form1::setCommandsEnabled(bool enabled)
{
    // A command starts (or the batch goes on to a folder): what was asked before it runs at
    // its first yield.
    if (!enabled)
        m_lastTurn.invalidate();
    for (QPushButton *b : {m_cmd[0], m_cmd[1], m_cmd[2], m_command1})
        b->setEnabled(enabled);
    m_browserOrder->setEnabled(enabled);
    // The tools' long commands wait as the buttons do, rather than do nothing when chosen.
    for (QAction *item : m_toolCommands)
        if (item)
            item->setEnabled(enabled);
    updateUndoItems();
}

void Form1::setBusyPointer(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void Form1::setShortcutListVisible(bool visible)
{
    m_list1->setVisible(visible);
}

void Form1::setFolderViewVisible(bool visible)
{
    m_dir1->setVisible(visible);
    if (visible)
        selectCurrentFolderRow();
}

void Form1::setWaitingVisible(bool visible)
{
    m_waitLab->setVisible(visible);
}

void Form1::setBatchRunning(bool running)
{
    m_mnuOpenFile->setEnabled(!running);
    m_newFile->setEnabled(!running);
}

void Form1::setProgressVisible(bool visible)
{
    m_pbar->setVisible(visible);
}

void Form1::setProgressMaximum(int maximum)
{
    m_pbar->setMaximum(maximum);
}

void Form1::setProgressValue(int value)
{
    m_pbar->setValue(value);
}

int Form1::progressValue() const
{
    return m_pbar->value();
}

void Form1::showPreview(const QString &path)
{
    if (!m_closed)
        m_browser->navigate(path);
}

void Form1::showPreviewOfNewestSection(const QString &path, int links)
{
    if (!m_closed)
        m_browser->navigateToLastSection(path, links);
}

void Form1::showLeftOut(int count)
{
    // Said only when it happened: a left-out shortcut would otherwise just stay ticked.
    if (count > 0 && !m_closed)
        m_services.dialogs.message(messages::deadLinksLeftOut(count));
}

void Form1::showUnread(const std::vector<ReadFailure> &failures)
{
    if (!failures.empty() && !m_closed)
        m_services.dialogs.message(messages::batchUnread(failures));
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (m_waitingAside) {
        m_closeDeferred = true;
        event->ignore();
        return;
    }
    // The question every page-replacing command asks; only a page that was really saved, or
    // one the user lets go, lets the window go.
    if (!m_closed && !m_commands.mayReplacePage()) {
        event->ignore();
        return;
    }
    m_closed = true;
    m_keptOptions.setWindowSize(isMaximized() || isFullScreen() ? normalGeometry().size() : size());
    m_fixes.cancel();
    m_linkTool->closing();
    m_cleanupTool->closing();
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_form2, m_frmKaisou, m_form3, m_frmAbout, m_help})
        if (w)
            w->close();
    event->accept();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        layOutControls();
    if (watched == m_list1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        List1_MouseDown(mouse->button(), mouse->globalPosition().toPoint());
    } else if (watched == m_list1 && event->type() == QEvent::KeyPress) {
        // The keyboard's way to the pop-up menu: the Menu key and Shift+F10.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            const QModelIndex current = m_list1->currentIndex();
            const QPoint at =
                current.isValid() ? m_list1->visualRect(current).bottomLeft() : QPoint();
            // As a menu opened from the keyboard does: its first item is ready for Enter.
            m_listMenu->popup(m_list1->viewport()->mapToGlobal(at));
            m_listMenu->setActiveAction(m_listMenu->actions().value(0));
            return true;
        }
    } else if (watched == m_dir1->viewport() && event->type() == QEvent::MouseButtonPress &&
               !m_dir1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint())
                    .isValid()) { // NOLINT(bugprone-branch-clone): each event has its reason
        // A click below the entries would clear the mark of the open folder.
        return true;
    } else if (watched == m_dir1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The first click has opened the folder; the second would open whatever entry the new
        // listing shows under the pointer.
        return true;
    } else if (watched == m_dir1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_dir1->currentIndex().isValid()) {
            openFolderEntry(m_dir1->currentIndex().row());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace orvanta
