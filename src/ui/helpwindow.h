#pragma once

#include "desktop/browserview.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace orvanta {

class Dialogs;
class Shell;

// The bundled help page in a window of the program's own browser; links that leave the
// help go to the system browser.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    HelpWindow(const BrowserMaker &makeBrowser, Shell &shell, Dialogs &dialogs,
               const QString &helpFile);
    ~HelpWindow() override;

private:
    void linkClicked(const QUrl &url);

    Shell &m_shell;
    Dialogs &m_dialogs;
    std::unique_ptr<BrowserView> m_browser;
};

} // namespace orvanta
