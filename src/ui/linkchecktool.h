#pragma once

#include "commands/linkcheckcommand.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAbstractItemModel;
class QAction;
class QMainWindow;
class QMenu;
class QProgressDialog;

namespace orvanta {

class CommandView;
class Dialogs;
class FixCommand;
class LinkCheckWindow;
class LinkMarks;
class SectionWriter;
class Transport;
class Workspace;

// The main window's link check: the TOOL menu's "リンク切れを調べる..." on the folder view's
// folder and its whole subtree, with its progress and a way to cancel it, and the question
// whether to go on when the network itself seems to fail; the TOOL menu's tick that also asks
// each http address on https; the results window; the marks of the shortcut list; and the
// OPTION item that leaves dead links out of the adds. The check runs while the window keeps
// turning: the menu item starts it, and its end shows the results.
class LinkCheckTool : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        QMainWindow &window;
        Workspace &workspace;
        CommandView &view;
        Dialogs &dialogs;
        SectionWriter &writer;
        Transport &transport;
        QString cacheFile;
        FixCommand &fixes;
    };

    explicit LinkCheckTool(Services services);
    ~LinkCheckTool() override;

    // The shortcut list as the window shows it, with the marks.
    QAbstractItemModel *shortcutModel();
    // The TOOL menu, added to the window's menu bar where it stands now, and the OPTION item.
    void addMenus(QMenu *option);

    // The OPTION item, checkable, once addMenus() has made it.
    QAction *leaveOutDeadItem() const { return m_leaveOutDead; }
    // The TOOL menu's item "リンク切れを調べる...".
    QAction *linkCheckItem() const { return m_linkCheck; }
    // The TOOL menu's tick "httpsでも調べる".
    QAction *tryHttpsItem() const { return m_tryHttps; }

    void mnuLinkCheck_Click();
    void mnuLeaveOutDead_Click();
    // The main window goes: a running check stops, the results window closes.
    void closing();

    LinkCheckCommand &check() { return m_check; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A message over the main window, once the window is on the screen.
    void sayOverTheWindow(const QString &text);
    void onProgress(int done, int total);
    void onNetworkFailing(const NetworkTrouble &trouble);
    void onFinished();
    void showResults();
    void relist();

    Services m_services;
    LinkCheckCommand m_check;
    LinkMarks *m_marks = nullptr;
    QAction *m_linkCheck = nullptr;
    QAction *m_leaveOutDead = nullptr;
    QAction *m_tryHttps = nullptr;
    QPointer<LinkCheckWindow> m_results;
    QPointer<QProgressDialog> m_progress;
    bool m_closing = false;
    QString m_toSay; // waits for the window's first frame
};

} // namespace orvanta
