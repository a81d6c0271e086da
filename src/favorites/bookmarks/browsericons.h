#pragma once

#include "bookmarktree.h"
#include "platform/filesystem.h"

#include <QString>

namespace orvanta {

// The icons a browser keeps beside its bookmarks, put on the bookmarks of a tree: from
// Firefox's "favicons.sqlite" (moz_icons, by the page or else the host's root icon) and a
// Chromium-family "Favicons" (favicon_bitmaps, by icon_mapping), each read through a
// consistent copy (SqliteSnapshot) as the bookmarks are. Of the sizes kept for a page the
// one for 16 × 16 is taken, else the nearest above it, else the largest. No icon is fetched.
namespace BrowserIcons {

// The database beside a browser's bookmark store, empty when there is none.
QString firefoxIconsBeside(const QString &placesPath);
QString chromiumIconsBeside(const QString &bookmarksPath);

// An icon database that is missing gives no icons and no error; one that cannot be read
// gives its reason, and the tree keeps the icons it had. Stopped: the reason stopped gave.
struct Outcome
{
    bool stopped = false;
    QString error;
};
Outcome addFirefoxIcons(BookmarkTree &tree, const QString &faviconsPath,
                        const FileSystem::StopCheck &stopped = {});
Outcome addChromiumIcons(BookmarkTree &tree, const QString &faviconsPath,
                         const FileSystem::StopCheck &stopped = {});

// How a size ranks: 16 first, then the nearest above, then the largest below.
int sizeRank(int width);

} // namespace BrowserIcons

} // namespace orvanta
