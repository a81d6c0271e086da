/*
 * Ties a link check that runs in the background to the main window: it starts the check, shows its
 * progress, asks its questions and opens the results at the end. LinkCheckCommand does the work
 * and answers by signals, and its one instance, m_check, also serves the list marks, the filter
 * for adds and the results window. closing() sets m_closing, after which late signals no longer
 * open a box or the results window.
 */
#include "linkchecktool.h"

#include "linkcheckwindow.h"
#include "linkmarks.h"
#include "uilog.h"
#include "windowplace.h"

#include "commands/workspace.h"
#include "page/sectionwriter.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTimer>
#include <QWindow>

#include <utility>

using namespace Qt::StringLiterals;

namespace orvanta {

// m_check is built from m_services, so m_services must stay declared before it in the class:
// members are initialised in order of declaration.
LinkCheckTool::LinkCheckTool(Services services)
    : m_services(std::move(services)), m_check({m_services.workspace.busy, m_services.view,
                                                m_services.transport, m_services.cacheFile})
{
    m_marks = new LinkMarks(
        m_services.workspace.shortcuts,
        [this](const QString &address) { return m_check.lastVerdict(address); }, this);
    connect(&m_check, &LinkCheckCommand::resultsChanged, m_marks, &LinkMarks::refresh);
    connect(&m_check, &LinkCheckCommand::progress, this, &LinkCheckTool::onProgress);
    connect(&m_check, &LinkCheckCommand::networkFailing, this, &LinkCheckTool::onNetworkFailing);
    connect(&m_check, &LinkCheckCommand::finished, this, &LinkCheckTool::onFinished);
    connect(&m_check, &LinkCheckCommand::keptUnreadable, this, [this](const QString &error) {
        sayOverTheWindow(
            u"前回までのリンク切れ調べの結果を読めません。リストの印と「リンク切れを除いて追加する」は、調べ直すまで働きません。\n%1"_s
                .arg(error));
    });
    connect(&m_check, &LinkCheckCommand::keptNotWritten, this, [](const QString &error) {
        qCWarning(lcUi) << "link check: the results are not kept:" << error;
    });
}

void LinkCheckTool::sayOverTheWindow(const QString &text)
{
    // Found as the window starts: a box asked before the window is on the screen, where the
    // window manager has not placed it yet, lands in the screen's corner. It waits for the
    // window's first frame.
    if (const QWindow *shown = m_services.window.windowHandle(); shown && shown->isExposed()) {
        m_services.dialogs.message(text);
        return;
    }
    // Only one text waits at a time, the one set last. Installing the same filter again does not
    // make it run twice.
    m_toSay = text;
    m_services.window.installEventFilter(this);
}

bool LinkCheckTool::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_services.window && event->type() == QEvent::Paint && !m_toSay.isEmpty()) {
        // The filter is needed for a single paint and takes itself off at the first one.
        m_services.window.removeEventFilter(this);
        // Queued: the frame being painted reaches the screen first.
        QTimer::singleShot(0, this, [this] {
            // The text is taken out before the box opens, and m_closing is read only now, as the
            // window may have begun to close since the paint.
            const QString text = std::exchange(m_toSay, {});
            if (!m_closing)
                m_services.dialogs.message(text);
        });
    }
    return QObject::eventFilter(watched, event);
}

QAbstractItemModel *LinkCheckTool::shortcutModel()
{
    return m_marks;
}

void LinkCheckTool::addMenus(QMenu *option)
{
    QMenu *tool = m_services.window.menuBar()->addMenu(u"&TOOL"_s);
    tool->setObjectName(u"TOOLMENU"_s);
    m_linkCheck = tool->addAction(u"リンク切れを調べる..."_s);
    m_linkCheck->setObjectName(u"mnuLinkCheck"_s);
    connect(m_linkCheck, &QAction::triggered, this, [this] { mnuLinkCheck_Click(); });
    m_tryHttps = tool->addAction(u"httpsでも調べる"_s);
    m_tryHttps->setObjectName(u"mnuTryHttps"_s);
    // It has no handler: mnuLinkCheck_Click() reads the tick when a check starts.
    m_tryHttps->setCheckable(true);

    m_leaveOutDead = option->addAction(u"リンク切れを除いて追加する"_s);
    m_leaveOutDead->setObjectName(u"mnuLeaveOutDead"_s);
    m_leaveOutDead->setCheckable(true);
    // triggered comes from a click or trigger(), not from setChecked(), so code that restores the
    // tick must go through trigger() for the rule to reach the writer.
    connect(m_leaveOutDead, &QAction::triggered, this, [this] { mnuLeaveOutDead_Click(); });
}

LinkCheckTool::~LinkCheckTool()
{
    // Both are deleted here, while m_check still exists, because the results window refers to it.
    // A QPointer is null if its window has already gone, and deleting null does nothing.
    delete m_results.data();
    delete m_progress.data();
}

void LinkCheckTool::mnuLinkCheck_Click()
{
    // The main window stays usable during a check, so a second start, or one during another
    // command, has to be turned away here.
    if (m_check.isRunning() || m_services.workspace.busy.running() || m_closing)
        return;
    const QString root = m_services.workspace.FolderView.Path();
    if (root.isEmpty())
        return;
    CheckOptions options;
    // m_tryHttps is null until addMenus() has run, which counts as unticked.
    options.tryHttps = m_tryHttps && m_tryHttps->isChecked();
    // The item is disabled only after a successful start, because onFinished() is what enables it
    // again.
    if (m_check.start(root, options) != LinkCheckCommand::Started::yes)
        return;
    m_linkCheck->setEnabled(false);
    // The range 0 to 0 shows a busy bar until onProgress() brings the first total.
    auto *progress = new QProgressDialog(u"リンク切れを調べています..."_s, u"キャンセル"_s, 0, 0,
                                         &m_services.window);
    progress->setObjectName(u"linkCheckProgress"_s);
    progress->setWindowTitle(m_services.window.windowTitle());
    progress->setWindowModality(Qt::NonModal);
    progress->setMinimumDuration(0);
    progress->setMinimumWidth(420); // room for the whole title
    // Left on, these two would reset and hide the box when the value reaches the maximum, say 40
    // of 40. It is to stay until onFinished() deletes it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(progress, &QProgressDialog::canceled, &m_check, &LinkCheckCommand::cancel);
    progress->show();
    m_progress = progress;
}

void LinkCheckTool::onProgress(int done, int total)
{
    if (!m_progress)
        return;
    // The maximum goes first, so that the new value falls inside the range.
    m_progress->setMaximum(total);
    m_progress->setValue(done);
    m_progress->setLabelText(u"リンク切れを調べています... (%1 / %2)"_s.arg(done).arg(total));
}

void LinkCheckTool::onNetworkFailing(const NetworkTrouble &trouble)
{
    // Every path through here ends in resume() or cancel(). When the window is closing, the
    // question is skipped.
    if (m_closing) {
        m_check.cancel();
        return;
    }
    QString text =
        u"ネットワークにつながっていないようです。最初に問い合わせた%1か所のサイトの、どれにもつながりませんでした。"_s
            .arg(trouble.hosts);
    for (const QString &proxy : trouble.proxies)
        text += u"\nプロキシー（%1）が接続を断ったか、応答しません。"_s.arg(proxy);
    text +=
        u"\n\nこのまま調べ続けますか？\n「いいえ」で中止します。つながらなかったリンクは、リンク切れとはしません。"_s;
    // m_closing is tested again because closing() may have run while the question was open.
    if (m_services.dialogs.askYesNo(text) && !m_closing)
        m_check.resume();
    else
        m_check.cancel();
}

void LinkCheckTool::onFinished()
{
    if (m_linkCheck)
        m_linkCheck->setEnabled(true);
    // Removed before the results appear and also when closing, so the progress box outlasts no
    // check.
    delete m_progress.data();
    if (m_closing)
        return;
    showResults();
}

void LinkCheckTool::mnuLeaveOutDead_Click()
{
    // By the time triggered arrives the tick has already changed, so isChecked() gives the new
    // state. An empty function takes the rule away.
    if (!m_leaveOutDead->isChecked()) {
        m_services.writer.setLeaveOut({});
        return;
    }
    // The verdict is looked up at each call, so a newer check counts without ticking the item
    // again. An address with no result is not left out, nor is one with a verdict other than dead.
    m_services.writer.setLeaveOut([this](const QString &address) {
        const LinkResult *result = m_check.lastVerdict(address);
        return result && result->verdict == Verdict::dead;
    });
}

void LinkCheckTool::closing()
{
    // Set before cancel(), so that a finished signal set off by it finds the flag and opens no
    // results.
    m_closing = true;
    m_check.cancel();
    if (m_results)
        m_results->close();
}

void LinkCheckTool::showResults()
{
    // One results window is reused while it is open. Closing it deletes it and turns m_results
    // null, so the next check builds a new one.
    if (!m_results) {
        m_results = new LinkCheckWindow(
            {m_services.dialogs, m_check, m_services.fixes, [this] { relist(); }},
            &m_services.window);
        m_results->setAttribute(Qt::WA_DeleteOnClose);
        // Over the main window, as the other windows of the program come.
        placeOnScreen(*m_results, m_services.window.frameGeometry().center());
    } else {
        m_results->reload();
    }
    m_results->show();
    m_results->raise();
    m_results->activateWindow();
}

void LinkCheckTool::relist()
{
    // The folder view lists its folder again (a folder may have been made in it) and the list
    // its shortcuts (some may have gone).
    FolderViewModel &view = m_services.workspace.FolderView;
    // Setting the path it already has is what makes the view list again. This is skipped while a
    // command runs.
    if (!m_services.workspace.busy.running())
        view.setPath(view.Path());
}

} // namespace orvanta
