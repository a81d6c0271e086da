/*
 * Exposes the web view factory as a Qt plugin, reached through its interface id.
 */
#pragma once

#include "desktop/browserview.h"

#include <QObject>

namespace orvanta {

class WebViewPlugin : public QObject, public BrowserViewFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OrvantaBrowserViewFactory_iid)
    Q_INTERFACES(orvanta::BrowserViewFactory)

public:
    // Switches Qt Quick to software drawing first if no valid shared OpenGL context exists.
    std::unique_ptr<BrowserView> create(QWidget *parent,
                                        std::function<void(const QUrl &)> onLinkClicked) override;
};

} // namespace orvanta
