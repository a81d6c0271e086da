#include "browserview.h"

#include "platform/cp932codec.h"
#include "platform/filesystem.h"
#include "platform/programfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QStringConverter>
#include <QTextBrowser>

namespace orvanta {
namespace {

class TextBrowserView : public BrowserView
{
public:
    TextBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)
        : m_view(new QTextBrowser(parent))
    {
        m_view->setOpenLinks(false);
        QObject::connect(m_view, &QTextBrowser::anchorClicked, m_view,
                         [cb = std::move(onLinkClicked)](const QUrl &url) {
                             if (cb)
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

private:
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
    // The web view lives in a plugin so that the command line never loads the web engine.
    for (const QString &dir : ProgramFolders::pluginFolders()) {
        QPluginLoader loader(QDir(dir).filePath(QStringLiteral("orvanta_webview")));
        if (auto *factory = qobject_cast<BrowserViewFactory *>(loader.instance()))
            return factory->create(parent, std::move(onLinkClicked));
    }
    return makeFallbackBrowserView(parent, std::move(onLinkClicked));
}

} // namespace orvanta
