#include "browserview.h"

#include "desktoplog.h"
#include "platform/cp932codec.h"
#include "platform/filesystem.h"
#include "platform/programfolders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPluginLoader>
#include <QScrollBar>
#include <QStringConverter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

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
        shareOpenGLContexts(); // before the engine's library is loaded: it looks at once
        if (auto *factory = qobject_cast<BrowserViewFactory *>(loader.instance())) {
            qCDebug(lcDesktop) << "web view plugin:" << loader.fileName();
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
    if (!present || !inside || inside->window()->testAttribute(Qt::WA_WState_Created))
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
