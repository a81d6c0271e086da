#include "webviewplugin.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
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

// The page marks its own part editable, but the preview shows what the program holds and
// saves: an edit there would be lost unseen. So the editable parts are made read-only as
// the page loads (the file itself stays as it is), and what is typed, pasted or dropped
// before that is refused. A plain click on a link there still follows nothing, as it did
// in the editable part. Runs in the program's own script world: the page's scripts stay
// off.
const char kReadOnly[] = R"(
(function () {
    var wasEditable = new WeakSet();
    var refuse = function (e) { e.preventDefault(); e.stopImmediatePropagation(); };
    ['beforeinput', 'paste', 'drop'].forEach(function (type) {
        window.addEventListener(type, refuse, true);
    });
    window.addEventListener('click', function (e) {
        if (e.ctrlKey || e.button !== 0)
            return;
        for (var n = e.target; n; n = n.parentNode) {
            if (wasEditable.has(n)) {
                if (e.target.closest && e.target.closest('a[href]'))
                    e.preventDefault();
                return;
            }
        }
    }, true);
    var settle = function () {
        if (document.designMode === 'on')
            document.designMode = 'off';
        var editable = document.querySelectorAll('[contenteditable]');
        for (var i = 0; i < editable.length; ++i) {
            if (editable[i].isContentEditable)
                wasEditable.add(editable[i]);
            editable[i].contentEditable = 'false';
        }
    };
    document.addEventListener('DOMContentLoaded', settle, true);
})();
)";

// A Ctrl+click on a link, or the context menu's item, hands the link to the system browser.
class PreviewView : public QWebEngineView
{
public:
    static constexpr QWebEnginePage::WebAction kLeftOut[] = {
        QWebEnginePage::OpenLinkInThisWindow, QWebEnginePage::OpenLinkInNewWindow,
        QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewBackgroundTab,
        QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::Back, QWebEnginePage::Forward,
        QWebEnginePage::SavePage, QWebEnginePage::ViewSource, QWebEnginePage::DownloadImageToDisk,
        QWebEnginePage::DownloadMediaToDisk, QWebEnginePage::InspectElement,
        // The page is the program's: nothing in the preview edits it.
        QWebEnginePage::Cut, QWebEnginePage::Paste, QWebEnginePage::PasteAndMatchStyle,
        QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::SelectAll};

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
        // Dropped text would edit the page, a dropped file replace it.
        if (watched == m_inputWidget &&
            (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
             event->type() == QEvent::Drop)) {
            event->ignore();
            return true;
        }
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
        QWebEngineScript readOnly;
        readOnly.setName(QStringLiteral("orvanta-read-only"));
        readOnly.setSourceCode(QString::fromLatin1(kReadOnly));
        readOnly.setWorldId(QWebEngineScript::ApplicationWorld);
        readOnly.setInjectionPoint(QWebEngineScript::DocumentCreation);
        readOnly.setRunsOnSubFrames(true);
        page->scripts().insert(readOnly);
        m_view->setPage(page);
        m_view->setAcceptDrops(false);
        // The engine has no Japanese texts of its own for the menu items it offers.
        const std::pair<QWebEnginePage::WebAction, const char16_t *> japanese[] = {
            {QWebEnginePage::Reload, u"再読み込み"},
            {QWebEnginePage::Stop, u"中止"},
            {QWebEnginePage::Copy, u"コピー"},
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
        // Only a page already shown is reloaded: while the file's first load is still on
        // its way, the view's address is already the file's, but a reload would load the
        // page shown before it again (on a first run the empty one) and stay there.
        const QUrl url = QUrl::fromLocalFile(filePath);
        if (m_view->history()->currentItem().url() == url)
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
    // Without OpenGL to share (QT_XCB_GL_INTEGRATION=none, a display without GLX) the
    // view would still ask its window for OpenGL, which has the window made again and
    // then ends the program: it draws in software instead, like any other widget.
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if ((!shared || !shared->isValid()) &&
        QQuickWindow::graphicsApi() != QSGRendererInterface::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return std::make_unique<WebBrowserView>(parent, std::move(onLinkClicked));
}

} // namespace orvanta
