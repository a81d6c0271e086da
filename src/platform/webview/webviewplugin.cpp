#include "webviewplugin.h"

#include <algorithm>

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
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

// Scrolls to the last section of the page: its title is the last text or picture before
// the section's first link (or, with no link, the last one on the page). Counted from the
// end, so whatever an opened page held before does not matter. Runs in the program's own
// script world: the page's scripts stay off.
const char kScrollToLastSection[] = R"(
(function (links) {
    history.scrollRestoration = 'manual';
    var start = null;
    if (links > 0 && document.links.length >= links) {
        start = document.links[document.links.length - links];
    } else {
        start = document.body;
        while (start && start.lastChild)
            start = start.lastChild;
    }
    if (!start || !document.body)
        return;
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    walker.currentNode = start;
    var seen = links > 0 ? walker.previousNode() : start;
    var title = null;
    for (; seen; seen = walker.previousNode()) {
        if (seen.nodeType === Node.TEXT_NODE ? /\S/.test(seen.data) : seen.nodeName === 'IMG') {
            title = seen;
            break;
        }
    }
    var target = title || start;
    var box;
    if (target.nodeType === Node.TEXT_NODE) {
        var range = document.createRange();
        range.selectNodeContents(target);
        box = range.getBoundingClientRect();
    } else {
        box = target.getBoundingClientRect();
    }
    window.scrollTo(0, window.scrollY + box.top);
})(%1)
)";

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
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            if (!ok || m_scrollLinks < 0)
                return;
            m_view->page()->runJavaScript(
                QString::fromLatin1(kScrollToLastSection).arg(m_scrollLinks),
                QWebEngineScript::ApplicationWorld);
            m_scrollLinks = -1;
        });
    }
    QWidget *widget() override { return m_view; }
    void navigate(const QString &filePath) override
    {
        m_scrollLinks = -1;
        load(filePath);
    }
    void navigateToLastSection(const QString &filePath, int links) override
    {
        m_scrollLinks = std::max(links, 0);
        load(filePath);
    }

private:
    void load(const QString &filePath)
    {
        // The file changes under the same name; reload it rather than reuse a cached copy.
        const QUrl url = QUrl::fromLocalFile(filePath);
        if (m_view->url() == url)
            m_view->reload();
        else
            m_view->setUrl(url);
    }

    QWebEngineView *m_view;
    int m_scrollLinks = -1; // the links of the section to scroll to once loaded; below 0: none
};

} // namespace

std::unique_ptr<BrowserView> WebViewPlugin::create(QWidget *parent,
                                                   std::function<void(const QUrl &)> onLinkClicked)
{
    return std::make_unique<WebBrowserView>(parent, std::move(onLinkClicked));
}

} // namespace orvanta
