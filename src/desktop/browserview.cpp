#include "browserview.h"

#include "desktoplog.h"
#include "platform/cp932codec.h"
#include "platform/filesystem.h"
#include "platform/programfolders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPluginLoader>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringConverter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

// The web engine draws through an OpenGL context shared with the window system. Set up
// before the application object, it costs every start-up the loading of the OpenGL driver
// before the first frame; it is set up here instead, as the engine itself does when it is
// started late, just before the engine is loaded.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace orvanta {
namespace {

QOpenGLContext *g_shareContext = nullptr;

void deleteShareContext()
{
    if (QOpenGLContext::globalShareContext() == g_shareContext)
        qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

// Whether OpenGL is there to share.
bool shareOpenGLContexts()
{
    if (QOpenGLContext *shared = QOpenGLContext::globalShareContext())
        return shared->isValid();
    if (g_shareContext)
        return g_shareContext->isValid();
    // Set even when it cannot be made (no OpenGL, as offscreen): the engine then sees an
    // invalid context and draws without OpenGL, where with none at all it fails.
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    // Offscreen makes a context when an X server is about (DISPLAY set), but its windows
    // cannot show OpenGL, and the first frame of one made for it crashes.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        g_shareContext->create();
    qAddPostRoutine(deleteShareContext);
    qt_gl_set_global_share_context(g_shareContext);
    // Windows that show the engine's pictures share with it only when this is set. Qt
    // warns of any late change of it, though a late start of the engine does the same.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (previous && !text.contains(u"must be set before QCoreApplication is created"))
                previous(type, context, text);
        });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
    return g_shareContext->isValid();
}

// The window of its own that the web view is shown in, inside another window. It sits in
// a plain window that the container holds: a widget's window right inside another
// widget's would hand its keys and focus to the outer one, where the view never gets
// them. The container stands in for the view in the window around it: it takes the
// focus in the view's place in the Tab order (or when the view is clicked), and gives
// the window system's focus to the view's window. At the end of the page's links, Tab
// goes on with the window around it.
class InnerWindow : public QWidget
{
public:
    InnerWindow()
    {
        setObjectName(QStringLiteral("webViewWindow"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // A widget that draws through OpenGL makes its window an OpenGL one when it is
        // created. Never shown, it draws nothing itself.
        auto *drawsThroughOpenGL = new QOpenGLWidget(this);
        drawsThroughOpenGL->setObjectName(QStringLiteral("openGLReady"));
        drawsThroughOpenGL->hide();
    }
    // Shows content in the window, which is made and put in a container, a child of box.
    QWidget *embed(QWidget *content, QWidget *box)
    {
        m_content = content;
        layout()->addWidget(content);
        auto *socket = new QWindow;
        socket->installEventFilter(this);
        m_container = QWidget::createWindowContainer(socket, box);
        m_container->setObjectName(QStringLiteral("webViewContainer"));
        m_container->setFocusPolicy(Qt::StrongFocus);
        m_container->installEventFilter(this);
        // The container takes the focus from whatever widget has it when its own window
        // gets the window system's focus, which the plain window does on the way to this
        // one: the container keeps it instead, standing in for the view.
        QObject::disconnect(qApp, &QGuiApplication::focusWindowChanged, m_container, nullptr);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &InnerWindow::focusWindowChanged);
        m_socket = socket;
        // Made at a size of none, the window would stay unmapped when first shown.
        resize(box->size().expandedTo(QSize(1, 1)));
        winId();
        windowHandle()->setParent(socket);
        windowHandle()->installEventFilter(this);
        show();
        return m_container;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_socket) {
            if (event->type() == QEvent::Resize)
                setGeometry(QRect(QPoint(), static_cast<QResizeEvent *>(event)->size()));
            return false;
        }
        if (watched == windowHandle()) {
            if (event->type() == QEvent::MouseButtonPress && m_container) {
                if (!m_container->hasFocus())
                    m_container->setFocus(Qt::MouseFocusReason);
                else if (QGuiApplication::focusWindow() != windowHandle())
                    activate(Qt::MouseFocusReason);
            }
            return false;
        }
        if (watched != m_container)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            activate(static_cast<QFocusEvent *>(event)->reason());
            return true; // the container would give the focus to the plain window
        case QEvent::FocusOut:
            // Told at once: the view's window is still the focused one, as it must be.
            if (m_viewFocused)
                tellView(QEvent::FocusOut, static_cast<QFocusEvent *>(event)->reason());
            return true;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Keys that reach the container while the window around it has the window
            // system's focus (a window manager may take it back for a click) go to the view.
            QCoreApplication::sendEvent(target(), event);
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Nothing is dropped on the preview; the container would accept any drag.
            event->ignore();
            return true;
        default:
            return false;
        }
    }
    bool focusNextPrevChild(bool next) override
    {
        if (!m_container)
            return QWidget::focusNextPrevChild(next);
        // Tab past the page's last link (or Shift+Tab before its first) leaves the page.
        QWidget *outer = m_container->window();
        QWidget *w = m_container;
        do {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        } while (w != m_container && !takesTabFocus(w, outer));
        if (w == m_container)
            return false;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    // Gives the window system's focus to this window; the view is told once it has it.
    void activate(Qt::FocusReason reason)
    {
        m_pendingReason = reason;
        target()->setFocus(); // this window's own focus: its keys go there
        if (QGuiApplication::focusWindow() == windowHandle())
            focusWindowChanged(windowHandle());
        else
            windowHandle()->requestActivate();
    }
    void focusWindowChanged(QWindow *focused)
    {
        // The view's own window is not the active one as the widgets see it: it is told of
        // its focus here, once the window has the window system's.
        if (focused == windowHandle() && m_container && m_container->hasFocus()) {
            if (!m_viewFocused)
                tellView(QEvent::FocusIn, m_pendingReason);
        } else if (focused != windowHandle() && focused != m_socket && m_viewFocused) {
            tellView(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        }
    }
    void tellView(QEvent::Type type, Qt::FocusReason reason)
    {
        m_viewFocused = type == QEvent::FocusIn;
        QFocusEvent focus(type, reason);
        QCoreApplication::sendEvent(target(), &focus);
    }
    // The widget of the view that takes the keys.
    QWidget *target() const
    {
        QWidget *w = m_content ? m_content.data() : const_cast<InnerWindow *>(this);
        while (w->focusProxy())
            w = w->focusProxy();
        return w;
    }
    static bool takesTabFocus(const QWidget *w, const QWidget *outer)
    {
        return w->window() == outer && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
               w->isVisibleTo(outer);
    }

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_container;
    QPointer<QWindow> m_socket;
    Qt::FocusReason m_pendingReason = Qt::OtherFocusReason;
    bool m_viewFocused = false;
};

// Whether a window can be put inside another one here. Offscreen, for one, cannot: the
// view's window would float free and the program end in a crash.
bool embedsWindows()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Holds the web view in a window of its own, embedded where the box is. The engine draws
// through OpenGL, and a window that holds it must be an OpenGL one; made so late, the
// window would be taken down and made again. Only this inner window is, so the window
// around it stays as it was first shown, and never waits for OpenGL to start.
class EmbeddedWindowBox : public QWidget
{
public:
    explicit EmbeddedWindowBox(QWidget *parent)
        : QWidget(parent), m_inner(std::make_unique<InnerWindow>())
    {
    }
    // The inner window goes first: the container would otherwise delete it under its widget.
    ~EmbeddedWindowBox() override { m_inner.reset(); }
    QWidget *inner() const { return m_inner.get(); }
    void embed(QWidget *content)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_inner->embed(content, this));
    }

private:
    std::unique_ptr<InnerWindow> m_inner;
};

class WindowedBrowserView : public BrowserView
{
public:
    WindowedBrowserView(BrowserViewFactory &factory, QWidget *parent,
                        std::function<void(const QUrl &)> onLinkClicked)
        : m_box(new EmbeddedWindowBox(parent)),
          m_view(factory.create(m_box->inner(), std::move(onLinkClicked)))
    {
        m_box->embed(m_view->widget());
    }
    QWidget *widget() override { return m_box; }
    void navigate(const QString &filePath) override { m_view->navigate(filePath); }
    void navigateToLastSection(const QString &filePath, int links) override
    {
        m_view->navigateToLastSection(filePath, links);
    }

private:
    EmbeddedWindowBox *m_box;
    std::unique_ptr<BrowserView> m_view;
};

class TextBrowserView : public BrowserView
{
public:
    TextBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)
        : m_view(new QTextBrowser(parent))
    {
        m_view->setOpenLinks(false);
        QObject::connect(m_view, &QTextBrowser::anchorClicked, m_view,
                         [cb = std::move(onLinkClicked)](const QUrl &url) {
                             if (cb && opensOutside(url))
                                 cb(url);
                         });
    }
    QWidget *widget() override { return m_view; }
    void navigate(const QString &filePath) override
    {
        const ReadResult r = FileSystem::readRegularFile(filePath, qint64(1) << 28);
        if (!r.ok)
            m_view->setHtml(QString());
        // The pages are Shift_JIS; the help page says it is UTF-8.
        else if (QStringConverter::encodingForHtml(r.data) == QStringConverter::Utf8)
            m_view->setHtml(QString::fromUtf8(r.data));
        else
            m_view->setHtml(Cp932Codec::decode(r.data));
    }
    void navigateToLastSection(const QString &filePath, int) override
    {
        navigate(filePath);
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
    }

private:
    QTextBrowser *m_view;
};

// Tells once when the widget it watches is first painted.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *watched, std::function<void()> then) : m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            // Queued: the frame being painted reaches the screen first.
            QTimer::singleShot(0, this, std::exchange(m_then, {}));
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

class LateBrowserView : public BrowserView
{
public:
    LateBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked,
                    BrowserMaker make)
        : m_box(new QWidget(parent)), m_onLinkClicked(std::move(onLinkClicked)),
          m_make(std::move(make))
    {
        m_box->setBackgroundRole(QPalette::Base);
        m_box->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(m_box);
        layout->setContentsMargins(0, 0, 0, 0);
        m_watch.emplace(m_box, [this] { arrive(); });
    }
    QWidget *widget() override { return m_box; }
    void navigate(const QString &filePath) override
    {
        if (m_real)
            m_real->navigate(filePath);
        else
            m_asked = Asked{filePath, -1};
    }
    void navigateToLastSection(const QString &filePath, int links) override
    {
        if (m_real)
            m_real->navigateToLastSection(filePath, links);
        else
            m_asked = Asked{filePath, links};
    }

private:
    struct Asked
    {
        QString filePath;
        int links; // below 0: from the top
    };

    void arrive()
    {
        m_real = m_make(m_box, std::move(m_onLinkClicked));
        m_box->layout()->addWidget(m_real->widget());
        m_real->widget()->show();
        if (m_asked) {
            if (m_asked->links < 0)
                m_real->navigate(m_asked->filePath);
            else
                m_real->navigateToLastSection(m_asked->filePath, m_asked->links);
            m_asked.reset();
        }
    }

    QWidget *m_box;
    std::function<void(const QUrl &)> m_onLinkClicked;
    BrowserMaker m_make;
    std::unique_ptr<BrowserView> m_real;
    std::optional<Asked> m_asked;
    std::optional<FirstPaint> m_watch; // last: its timer must not outlive the rest
};

} // namespace

std::unique_ptr<BrowserView>
makeFallbackBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)
{
    return std::make_unique<TextBrowserView>(parent, std::move(onLinkClicked));
}

std::unique_ptr<BrowserView> makeBrowserView(QWidget *parent,
                                             std::function<void(const QUrl &)> onLinkClicked)
{
    return makeBrowserViewFrom(ProgramFolders::pluginFolders(), parent, std::move(onLinkClicked));
}

std::unique_ptr<BrowserView> makeBrowserViewFrom(const QStringList &pluginFolders, QWidget *parent,
                                                 std::function<void(const QUrl &)> onLinkClicked)
{
    // The web view lives in a plugin so that the command line never loads the web engine.
    QString failure;
    for (const QString &dir : pluginFolders) {
        QPluginLoader loader(QDir(dir).filePath(QStringLiteral("orvanta_webview")));
        if (loader.fileName().isEmpty()) {
            qCDebug(lcDesktop) << "web view plugin: not in" << dir;
            continue;
        }
        // Before the engine's library is loaded: it looks at once.
        const bool openGL = shareOpenGLContexts();
        if (auto *factory = qobject_cast<BrowserViewFactory *>(loader.instance())) {
            qCDebug(lcDesktop) << "web view plugin:" << loader.fileName();
            if (openGL && parent && embedsWindows())
                return std::make_unique<WindowedBrowserView>(*factory, parent,
                                                             std::move(onLinkClicked));
            return factory->create(parent, std::move(onLinkClicked));
        }
        if (failure.isEmpty())
            failure = loader.isLoaded()
                          ? loader.fileName() + QStringLiteral(": not a web view plugin")
                          : loader.errorString();
        qCInfo(lcDesktop) << "web view plugin not loaded from" << dir << ":"
                          << loader.errorString();
    }
    if (failure.isEmpty())
        failure = QStringLiteral("not found in ") + pluginFolders.join(QStringLiteral(", "));
    // Once a run is enough: every window falls back alike.
    static bool reported = false;
    if (!reported) {
        reported = true;
        qWarning().noquote()
            << "orvanta: the web view plugin cannot be loaded, the preview shows plain text:"
            << failure;
    }
    return makeFallbackBrowserView(parent, std::move(onLinkClicked));
}

void prepareWindowForWebView(QWidget *inside)
{
    prepareWindowForWebViewFrom(ProgramFolders::pluginFolders(), inside);
}

void prepareWindowForWebViewFrom(const QStringList &pluginFolders, QWidget *inside)
{
    const bool present =
        std::any_of(pluginFolders.begin(), pluginFolders.end(), [](const QString &dir) {
            return !QPluginLoader(QDir(dir).filePath(QStringLiteral("orvanta_webview")))
                        .fileName()
                        .isEmpty();
        });
    // Where it can, the view gets a window of its own, and the window around it none of this.
    if (!present || !inside || inside->window()->testAttribute(Qt::WA_WState_Created) ||
        embedsWindows())
        return;
    // The window shares its OpenGL context with the engine's: the sharing must be there
    // before the window makes its own, at its first frame.
    // Without OpenGL (as offscreen) the web view draws without it, and the window needs
    // nothing.
    if (!shareOpenGLContexts())
        return;
    // A widget that draws through OpenGL makes its window an OpenGL one when it is created.
    // Never shown, it draws nothing itself.
    auto *drawsThroughOpenGL = new QOpenGLWidget(inside);
    drawsThroughOpenGL->setObjectName(QStringLiteral("openGLReady"));
    drawsThroughOpenGL->hide();
}

std::unique_ptr<BrowserView> makeLateBrowserView(QWidget *parent,
                                                 std::function<void(const QUrl &)> onLinkClicked,
                                                 BrowserMaker make)
{
    return std::make_unique<LateBrowserView>(parent, std::move(onLinkClicked), std::move(make));
}

} // namespace orvanta
