#include "webviewplugin.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace orvanta {
namespace {

// Keeps the preview on the page: links the user clicks go to the system browser.
class PreviewPage : public QWebEnginePage
{
public:
    PreviewPage(QObject *parent, std::function<void(const QUrl &)> onLinkClicked)
        : QWebEnginePage(parent), m_onLinkClicked(std::move(onLinkClicked))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            if (m_onLinkClicked)
                m_onLinkClicked(url);
            return false;
        }
        // The preview shows local files only; nothing else replaces it.
        return !isMainFrame || url.isLocalFile();
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    std::function<void(const QUrl &)> m_onLinkClicked;
};

class WebBrowserView : public BrowserView
{
public:
    WebBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)
        : m_view(new QWebEngineView(parent))
    {
        auto *page = new PreviewPage(m_view, std::move(onLinkClicked));
        QWebEngineSettings *s = page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        m_view->setPage(page);
    }
    QWidget *widget() override { return m_view; }
    void navigate(const QString &filePath) override
    {
        // The file changes under the same name; reload it rather than reuse a cached copy.
        const QUrl url = QUrl::fromLocalFile(filePath);
        if (m_view->url() == url)
            m_view->reload();
        else
            m_view->setUrl(url);
    }

private:
    QWebEngineView *m_view;
};

} // namespace

std::unique_ptr<BrowserView> WebViewPlugin::create(QWidget *parent,
                                                   std::function<void(const QUrl &)> onLinkClicked)
{
    return std::make_unique<WebBrowserView>(parent, std::move(onLinkClicked));
}

} // namespace orvanta
