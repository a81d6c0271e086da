#pragma once

#include "commandguard.h"

#include "favorites/folderview.h"
#include "favorites/shortcutlist.h"
#include "page/pagehistory.h"
#include "page/pagesettings.h"
#include "page/pagetext.h"

#include <QObject>

namespace orvanta {

// "~/Favorites": where both front ends look when no folder is given.
QString defaultFavoritesFolder();

// What the main window owns: the page, the settings, the folder view and its shortcut list.
// The shortcut list follows the folder view: every change of folder refills it, unticked.
class Workspace : public QObject
{
    Q_OBJECT

public:
    explicit Workspace(QObject *parent = nullptr);

    // The shortcut files of a folder as a listing has just given them: the next change of
    // folder to it fills the list from these instead of listing the folder again.
    void presetListing(const QString &folder, const QStringList &names);

    // ブラウザーの順に並べる: the folder view, the shortcut list and the batch in the order the
    // import kept (the browser's); off, in the listing's order. A change reorders the view and
    // the list where they stand, the ticks kept.
    bool browserOrder() const { return FolderView.browserOrder(); }
    void setBrowserOrder(bool on);

    PageText page;
    PageHistory history; // of the commands that changed the page
    PageSettings settings;
    FolderViewModel FolderView;
    ShortcutList shortcuts;
    CommandGuard::State busy; // of the long commands on the window
    QString startFolder;

private:
    QString m_presetFolder;
    QStringList m_presetNames;
};

} // namespace orvanta
