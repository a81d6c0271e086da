#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace orvanta {

// The embedded browser: shows one file, and hands links the user clicks to onLinkClicked
// instead of following them.
class BrowserView
{
public:
    virtual ~BrowserView() = default;
    virtual QWidget *widget() = 0;
    // Shows the file from its top.
    virtual void navigate(const QString &filePath) = 0;
    // Shows the file scrolled to its last section, the one just added, which holds links
    // links: its title at the top of the view, or as near as the end of the page allows.
    virtual void navigateToLastSection(const QString &filePath, int links)
    {
        Q_UNUSED(links);
        navigate(filePath);
    }
};

// What makes a browser view for a parent, with the handler of the links clicked in it.
using BrowserMaker = std::function<std::unique_ptr<BrowserView>(
    QWidget *parent, std::function<void(const QUrl &)> onLinkClicked)>;

// The addresses come from shortcuts and opened pages: only those a browser opens as pages
// go to the system, never a script or another program's scheme.
inline bool opensOutside(const QUrl &url)
{
    static const QStringList kSchemes{QStringLiteral("http"), QStringLiteral("https"),
                                      QStringLiteral("ftp"), QStringLiteral("file"),
                                      QStringLiteral("mailto")};
    return url.isValid() && kSchemes.contains(url.scheme(), Qt::CaseInsensitive);
}

class BrowserViewFactory
{
public:
    virtual ~BrowserViewFactory() = default;
    virtual std::unique_ptr<BrowserView>
    create(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked) = 0;
};

// A plain text browser, used where the web view cannot be loaded.
std::unique_ptr<BrowserView>
makeFallbackBrowserView(QWidget *parent, std::function<void(const QUrl &)> onLinkClicked);

// The web view from its plugin, or the fallback when the plugin is not there.
std::unique_ptr<BrowserView> makeBrowserView(QWidget *parent,
                                             std::function<void(const QUrl &)> onLinkClicked);

// The same, looking for the plugin in the given folders. The first time in a run that the
// plugin cannot be loaded, standard error says why: the preview still works, in plain text.
std::unique_ptr<BrowserView> makeBrowserViewFrom(const QStringList &pluginFolders, QWidget *parent,
                                                 std::function<void(const QUrl &)> onLinkClicked);

// Makes the window that will hold the web view inside `inside` ready for it from its first
// show. The engine draws through OpenGL, and a window first shown without it is taken down
// and made again, under another id, when the web view arrives: a window that is mapped,
// unmapped and mapped anew, losing what the user did in between. Call it before the window
// is first shown; it does nothing where the web view plugin is not there, nor under X11,
// where the view gets an OpenGL window of its own inside and this window stays as it is.
void prepareWindowForWebView(QWidget *inside);

// The same, looking for the plugin in the given folders.
void prepareWindowForWebViewFrom(const QStringList &pluginFolders, QWidget *inside);

// A blank stand-in that lets the window show its first frame at once; right after that
// frame it is replaced by the view that make gives (loading the web engine takes longer
// than the rest of the start-up), which then shows what was asked of the stand-in.
std::unique_ptr<BrowserView> makeLateBrowserView(QWidget *parent,
                                                 std::function<void(const QUrl &)> onLinkClicked,
                                                 BrowserMaker make = &makeBrowserView);

} // namespace orvanta

#define OrvantaBrowserViewFactory_iid "example.orvanta.BrowserViewFactory/1.0"
Q_DECLARE_INTERFACE(orvanta::BrowserViewFactory, OrvantaBrowserViewFactory_iid)
