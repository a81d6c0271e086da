/*
 * Gives the program a preview that shows an HTML file in a widget and passes clicked links to a
 * callback. makeBrowserView looks for the web view plugin in the program's plugin folders, and the
 * first one that loads and has the right factory makes the view. When none does, a QTextBrowser
 * stands in behind the same interface, so callers need not know which one they got.
 */
#include "browserview.h"

#include "platform/cp932codec.h"
#include "platform/filesystem.h"
#include "platform/programfolders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QStringConverter>
#include <QTextBrowser>

namespace orvanta {
namespace {

// Why the web view was not used. Quiet unless asked for:
// QT_LOGGING_RULES="orvanta.ui.info=true".
Q_LOGGING_CATEGORY(lcUi, "orvanta.ui", QtWarningMsg)

class TextBrowserView : public BrowserView
{
public:
    // The callback lives in the connection, whose context is the view itself, so it stays usable
    // for as long as the widget does.
    TextBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)
        : m_view(new QTextBrowser(parent))
    {
        // Without this QTextBrowser would follow the link itself and replace the preview;
        // anchorClicked is emitted either way.
        m_view->setOpenLinks(false);
        QObject::connect(m_view, &QTextBrowser::anchorClicked, m_view,
                         [cb = std::move(onLinkClicked)](const QUrl &url) {
                             // Calling an empty std::function throws, so a caller that passes no
                             // callback just gets links that do nothing.
                             if (cb)
                                 cb(url);
                         });
    }
    QWidget *widget() override { return m_view; }
    void navigate(const QString &filePath) override
    {
        const ReadResult r = FileSystem::readRegularFile(filePath, qint64(1) << 28);
        // A failed read clears the view, so the previous page is not taken for this one. Qt also
        // answers UTF-8 for a page that names no charset; a page naming Shift_JIS gives an empty
        // optional, which is unequal to Utf8 and so goes to the CP932 decoder.
        if (!r.ok)
            m_view->setHtml(QString());
        // The pages are Shift_JIS; the help page says it is UTF-8.
        else if (QStringConverter::encodingForHtml(r.data) == QStringConverter::Utf8)
            m_view->setHtml(QString::fromUtf8(r.data));
        else
            m_view->setHtml(Cp932Codec::decode(r.data));
    }

private:
    // Owned by the parent widget, as usual in Qt; this class does not delete it.
    QTextBrowser *m_view;
};

} // namespace

std::unique_ptr<BrowserView> makeFallbackBrowserView(QWidget *parent,
                                                     std::function<void(const QUrl &)> onLinkClicked)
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
        // The name has no suffix: QPluginLoader tries the platform's own and leaves fileName()
        // empty when it finds no file. Destroying the loader does not unload the plugin, so the
        // view's code outlives this loop.
        QPluginLoader loader(QDir(dir).filePath(QStringLiteral("orvanta_webview")));
        if (loader.fileName().isEmpty())
            continue; // not in this folder
        if (auto *factory = qobject_cast<BrowserViewFactory *>(loader.instance()))
            return factory->create(parent, std::move(onLinkClicked));
        // Only the first failure is kept for the warning below. A library that did load but failed
        // the cast has no load error to show, hence the text of its own.
        if (failure.isEmpty())
            failure = loader.isLoaded()
                          ? loader.fileName() + QStringLiteral(": not a web view plugin")
                          : loader.errorString();
        qCInfo(lcUi) << "web view plugin not loaded from" << dir << ":" << loader.errorString();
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

} // namespace orvanta
