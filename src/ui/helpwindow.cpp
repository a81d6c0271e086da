/*
 * Shows a local help file in an embedded browser view that fills the window. The view hands
 * clicked links to linkClicked(), which either navigates the same view or passes the address to
 * the shell.
 */
#include "helpwindow.h"

#include "commands/messages.h"
#include "platform/buildinfo.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QAction>
#include <QFileInfo>
#include <QVBoxLayout>

namespace orvanta {

HelpWindow::HelpWindow(const BrowserMaker &makeBrowser, Shell &shell, Dialogs &dialogs,
                       const QString &helpFile)
    : m_shell(shell), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowFlags(Qt::Window);
    setWindowTitle(buildinfo::appTitle() + QStringLiteral(" ヘルプ"));
    // The callback captures this, which holds because the window owns the view through m_browser.
    m_browser = makeBrowser(this, [this](const QUrl &url) { linkClicked(url); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser->widget());
    resize(720, 640);
    // An action added to the widget gives it the Esc key, which a plain QWidget, unlike a QDialog,
    // does not close on.
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, &QWidget::close);
    addAction(escape);
    m_browser->navigate(helpFile);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::linkClicked(const QUrl &url)
{
    // Pages of the help itself stay here; everything else is the system browser's.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        m_browser->navigate(url.toLocalFile());
        return;
    }
    // A file link whose target is missing or is a folder also gets here, as isFile() is false for
    // both.
    const QString address = url.toString();
    if (!m_shell.openAddress(address))
        m_dialogs.message(messages::browserFailed(address));
}

} // namespace orvanta
