#include "webviewplugin.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

namespace orvanta {
namespace {

QUrl emptyPage()
{
    return QUrl(QStringLiteral("about:blank"));
}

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
            if (m_onLinkClicked && opensOutside(url))
                m_onLinkClicked(url);
            return false;
        }
        // The preview shows local files only (or the empty page); nothing else replaces it.
        return !isMainFrame || url.isLocalFile() || url == emptyPage();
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

// The page's links sit inside its editable part, where a click places the caret. A
// Ctrl+click on a link, or the context menu's item, hands the link to the system browser.
class PreviewView : public QWebEngineView
{
public:
    static constexpr QWebEnginePage::WebAction kLeftOut[] = {
        QWebEnginePage::OpenLinkInThisWindow,
        QWebEnginePage::OpenLinkInNewWindow,
        QWebEnginePage::OpenLinkInNewTab,
        QWebEnginePage::OpenLinkInNewBackgroundTab,
        QWebEnginePage::DownloadLinkToDisk,
        QWebEnginePage::Back,
        QWebEnginePage::Forward,
        QWebEnginePage::SavePage,
        QWebEnginePage::ViewSource,
        QWebEnginePage::DownloadImageToDisk,
        QWebEnginePage::DownloadMediaToDisk,
        QWebEnginePage::InspectElement};

    PreviewView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)
        : QWebEngineView(parent), m_onLinkClicked(std::move(onLinkClicked))
    {
    }

protected:
    bool event(QEvent *event) override
    {
        // The engine draws and takes input in a child widget, made when the page first shows.
        if (event->type() == QEvent::ChildPolished) {
            QWidget *proxy = focusProxy();
            if (proxy && proxy != m_inputWidget) {
                m_inputWidget = proxy;
                proxy->installEventFilter(this);
            }
        }
        return QWebEngineView::event(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_inputWidget && (event->type() == QEvent::MouseButtonPress ||
                                         event->type() == QEvent::MouseButtonRelease ||
                                         event->type() == QEvent::MouseButtonDblClick)) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
                if (event->type() == QEvent::MouseButtonPress)
                    openLinkAt(mouse->position());
                return true;
            }
        }
        return QWebEngineView::eventFilter(watched, event);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu *menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The preview shows the page being built and nothing else: no following links
        // inside it, no history, no downloads.
        for (const QWebEnginePage::WebAction action : kLeftOut)
            menu->removeAction(page()->action(action));
        const QWebEngineContextMenuRequest *request = lastContextMenuRequest();
        if (request && opensOutside(request->linkUrl())) {
            auto *open = new QAction(QStringLiteral("リンクを外部ブラウザで開く"), menu);
            open->setObjectName(QStringLiteral("openLinkOutside"));
            connect(open, &QAction::triggered, this,
                    [this, url = request->linkUrl()] { handOn(url); });
            menu->insertAction(menu->actions().value(0), open);
            if (menu->actions().size() > 1)
                menu->insertSeparator(menu->actions().at(1));
        }
        menu->popup(event->globalPos());
    }

private:
    void openLinkAt(QPointF position)
    {
        // The page's own scripts are off; this one runs in a world of its own.
        const QPointF at = position / zoomFactor();
        page()->runJavaScript(
            QStringLiteral("(function(x, y) { var e = document.elementFromPoint(x, y);"
                           " var a = e && e.closest('a[href]'); return a ? a.href : ''; })(%1, %2)")
                .arg(at.x())
                .arg(at.y()),
            QWebEngineScript::ApplicationWorld,
            [view = QPointer<PreviewView>(this)](const QVariant &href) {
                if (view && !href.toString().isEmpty())
                    view->handOn(QUrl(href.toString()));
            });
    }
    void handOn(const QUrl &url)
    {
        if (m_onLinkClicked && opensOutside(url))
            m_onLinkClicked(url);
    }

    std::function<void(const QUrl &)> m_onLinkClicked;
    QPointer<QWidget> m_inputWidget;
};

class WebBrowserView : public BrowserView
{
public:
    WebBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)
        : m_view(new PreviewView(parent, onLinkClicked))
    {
        auto *page = new PreviewPage(m_view, std::move(onLinkClicked));
        QWebEngineSettings *s = page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        m_view->setPage(page);
        // The engine has no Japanese texts of its own for the menu items it offers.
        const std::pair<QWebEnginePage::WebAction, const char16_t *> japanese[] = {
            {QWebEnginePage::Reload, u"再読み込み"},
            {QWebEnginePage::Stop, u"中止"},
            {QWebEnginePage::Cut, u"切り取り"},
            {QWebEnginePage::Copy, u"コピー"},
            {QWebEnginePage::Paste, u"貼り付け"},
            {QWebEnginePage::PasteAndMatchStyle, u"書式なしで貼り付け"},
            {QWebEnginePage::Undo, u"元に戻す"},
            {QWebEnginePage::Redo, u"やり直し"},
            {QWebEnginePage::SelectAll, u"すべて選択"},
            {QWebEnginePage::CopyLinkToClipboard, u"リンクのアドレスをコピー"},
            {QWebEnginePage::CopyImageToClipboard, u"画像をコピー"},
            {QWebEnginePage::CopyImageUrlToClipboard, u"画像のアドレスをコピー"},
            {QWebEnginePage::CopyMediaUrlToClipboard, u"メディアのアドレスをコピー"},
        };
        for (const auto &[action, text] : japanese)
            page->action(action)->setText(QString::fromUtf16(text));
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
        // Before the first page write of a first run there is no file: an empty page
        // rather than the engine's error page.
        if (!QFileInfo::exists(filePath)) {
            m_view->setUrl(emptyPage());
            return;
        }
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
