/*
 * Reads a browser's icon database through a snapshot in three passes: the icons' sizes, then which
 * page uses which icon, then the image bytes. The first two settle one icon for each bookmark that
 * has any, so that the last keeps just the images chosen. Both browsers share readChosen and
 * putOn, and differ in their tables and in how a bookmark finds its icon. The tree changes only in
 * putOn, after the last query has succeeded, so a stop or a failed query leaves it as it was.
 */
#include "browsericons.h"

#include "bookmarkslog.h"
#include "sqlitesnapshot.h"

#include "favorites/keptfacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <unordered_map>

namespace orvanta {
namespace {

// The best icon found so far for a page or a host.
struct Choice
{
    // Below every rank sizeRank gives (the least is 0), so the first offer is taken even when its
    // width is 0 or unknown.
    int rank = -1;
    qint64 icon = 0;
    void offer(int width, qint64 id)
    {
        const int r = BrowserIcons::sizeRank(width);
        // On equal ranks the earlier offer stays, so the order of the rows decides between icons
        // of one size.
        if (r > rank) {
            rank = r;
            icon = id;
        }
    }
};

// Where a host's root icon is found: its host and port, without the scheme.
QString hostKey(const QString &address)
{
    const QUrl url(address);
    // An address without a host gives an empty key. byHost never holds one, so looking it up finds
    // nothing.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.host().toLower() + u':' + QString::number(url.port(-1));
}

// A page's address as the tree holds its bookmarks' (BookmarkTree::cleanAddress), without the
// work for one that is plain already, as browsers store nearly every one.
QString pageKey(const QString &address)
{
    // Pages and bookmarks are matched by exact string, so both must be in the same form. A blank,
    // a control character, a quote or anything beyond ASCII calls for the full cleaning.
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == u'"' || c == u'\'')
            return BookmarkTree::cleanAddress(address);
    return address;
}

BrowserIcons::Outcome failed(const SqliteSnapshot &snapshot)
{
    // A stop and a failure both carry a text; the flag alone tells them apart.
    BrowserIcons::Outcome out;
    out.stopped = snapshot.problem() == SqliteSnapshot::Problem::Stopped;
    out.error = snapshot.errorString();
    return out;
}

BrowserIcons::Outcome queryFailed(const QSqlQuery &query, const QString &path)
{
    // The database's own words go to the log, while the outcome names just the path.
    qCInfo(lcBookmarks) << "icons: cannot read" << path << query.lastError().text();
    return {false, QCoreApplication::translate("Bookmarks", "Cannot read the icons: %1").arg(path)};
}

// The icons' bytes of the chosen ids, PNG and ICO only; the rest is counted as left out
// when a bookmark asks for it.
bool readChosen(const QSqlDatabase &db, const QString &sql,
                const std::unordered_map<qint64, bool> &wanted,
                std::unordered_map<qint64, QByteArray> &bytes, QSqlQuery &query)
{
    // The new query does not inherit forward-only, so it is set again, before exec as Qt requires.
    // Without it Qt would cache the rows, images included, as they are read. The query belongs to
    // the caller, which takes the error text from it on failure.
    query = QSqlQuery(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return false;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        // The statement returns every icon; only those some bookmark chose stay in memory.
        if (wanted.contains(id))
            bytes.emplace(id, query.value(1).toByteArray());
    }
    // next() returns false at the end and on an error alike, so the error has to be asked for.
    return !query.lastError().isValid();
}

// Puts each chosen icon on its bookmarks; the same icon's bytes are kept once.
void putOn(BookmarkTree &tree, const std::vector<std::pair<int, qint64>> &chosen,
           const std::unordered_map<qint64, QByteArray> &bytes)
{
    // Keyed by the database's id. If bookmarks 3 and 7 both chose id 42, the first hands its bytes
    // to the tree and the second just takes the index that came of it.
    std::unordered_map<qint64, int> kept; // the tree's icon of each, once it has one
    for (const auto &[bookmark, icon] : chosen) {
        if (const auto known = kept.find(icon); known != kept.end()) {
            tree.setIconIndex(bookmark, known->second);
            continue;
        }
        const auto found = bytes.find(icon);
        if (found == bytes.end())
            continue;
        tree.setIcon(bookmark, found->second);
        // An icon the tree refused is not remembered, so the next bookmark that wants it goes
        // through setIcon again and is counted too.
        if (tree.item(bookmark).icon >= 0)
            kept.emplace(icon, tree.item(bookmark).icon);
    }
}

} // namespace

// For example 16 gives 1048576, 32 gives 524256, 64 gives 524224 and 8 gives 8. The cap on the
// width keeps any size above 16 at 262144 or more, so that even a huge icon outranks the small
// ones.
int BrowserIcons::sizeRank(int width)
{
    if (width == 16)
        return 1 << 20;
    if (width > 16)
        return (1 << 19) - std::min(width, 1 << 18);
    return std::max(width, 0);
}

QString BrowserIcons::firefoxIconsBeside(const QString &placesPath)
{
    const QString path = QFileInfo(placesPath).dir().filePath(QStringLiteral("favicons.sqlite"));
    return QFileInfo::exists(path) ? path : QString();
}

QString BrowserIcons::chromiumIconsBeside(const QString &bookmarksPath)
{
    const QString path = QFileInfo(bookmarksPath).dir().filePath(QStringLiteral("Favicons"));
    return QFileInfo::exists(path) ? path : QString();
}

BrowserIcons::Outcome BrowserIcons::addFirefoxIcons(BookmarkTree &tree, const QString &path,
                                                    const FileSystem::StopCheck &stopped)
{
    if (path.isEmpty())
        return {};
    SqliteSnapshot::Options options;
    options.stopped = stopped;
    // Declared before db and query, so that it is destroyed after them.
    const SqliteSnapshot snapshot(path, options);
    if (!snapshot.isValid())
        return failed(snapshot);
    const QSqlDatabase db = snapshot.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Each icon's size, and the root icons ("/favicon.ico") by their host.
    std::unordered_map<qint64, int> widths;
    QHash<QString, Choice> byHost;
    if (!query.exec(QStringLiteral("SELECT id, width, root, icon_url FROM moz_icons")))
        return queryFailed(query, path);
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        const int width = query.value(1).toInt();
        widths.emplace(id, width);
        // A root icon serves its whole host, so it is offered there whether or not a page is
        // mapped to it.
        if (query.value(2).toInt() != 0) {
            const QString host = hostKey(query.value(3).toString());
            if (!host.isEmpty())
                byHost[host].offer(width, id);
        }
    }
    QHash<QString, Choice> byPage;
    // One row for each pair of page and icon: a page with a 16 and a 32 pixel icon comes twice,
    // and offer keeps the 16.
    if (!query.exec(QStringLiteral("SELECT p.page_url, ip.icon_id FROM moz_pages_w_icons p "
                                   "JOIN moz_icons_to_pages ip ON ip.page_id = p.id")))
        return queryFailed(query, path);
    while (query.next()) {
        const qint64 icon = query.value(1).toLongLong();
        const auto width = widths.find(icon);
        if (width != widths.end())
            byPage[pageKey(query.value(0).toString())].offer(width->second, icon);
    }
    std::vector<std::pair<int, qint64>> chosen;
    std::unordered_map<qint64, bool> wanted;
    // Index 0 is the root folder, never a bookmark.
    for (int i = 1; i < tree.size(); ++i) {
        const BookmarkTree::Item &item = tree.item(i);
        if (item.isFolder || item.isSeparator)
            continue;
        // The page's own icon wins over the host's whatever their sizes. The pointer stays good
        // because neither hash changes during this loop.
        const Choice *choice = nullptr;
        if (const auto page = byPage.constFind(item.address); page != byPage.cend())
            choice = &page.value();
        else if (const auto host = byHost.constFind(hostKey(item.address)); host != byHost.cend())
            choice = &host.value();
        if (!choice)
            continue;
        chosen.emplace_back(i, choice->icon);
        // Used as a set: only the key counts, and an icon chosen twice is entered once.
        wanted.emplace(choice->icon, true);
    }
    // Asked before the images are read and the tree is changed. An empty function means that
    // nobody can stop the read.
    if (stopped)
        if (const auto why = stopped())
            return {true, *why};
    std::unordered_map<qint64, QByteArray> bytes;
    if (!readChosen(db, QStringLiteral("SELECT id, data FROM moz_icons"), wanted, bytes, query))
        return queryFailed(query, path);
    putOn(tree, chosen, bytes);
    return {};
}

BrowserIcons::Outcome BrowserIcons::addChromiumIcons(BookmarkTree &tree, const QString &path,
                                                     const FileSystem::StopCheck &stopped)
{
    if (path.isEmpty())
        return {};
    SqliteSnapshot::Options options;
    options.stopped = stopped;
    options.owner = QCoreApplication::translate("Bookmarks", "the browser");
    const SqliteSnapshot snapshot(path, options);
    if (!snapshot.isValid())
        return failed(snapshot);
    const QSqlDatabase db = snapshot.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The bitmaps of each icon: the page's favicon (type 1) over its touch icons.
    std::unordered_map<qint64, Choice> byIcon;
    if (!query.exec(QStringLiteral("SELECT b.id, b.icon_id, b.width, f.icon_type FROM "
                                   "favicon_bitmaps b JOIN favicons f ON f.id = b.icon_id")))
        return queryFailed(query, path);
    while (query.next()) {
        const bool favicon = query.value(3).toInt() == 1;
        // Here the id in a Choice is the bitmap's, not the icon's. A touch icon is offered as
        // width 0, so a page with a 32 pixel favicon (524256) and a 180 pixel touch icon (0) takes
        // the favicon, and one with touch icons alone still gets one.
        byIcon[query.value(1).toLongLong()].offer(favicon ? query.value(2).toInt() : 0,
                                                  query.value(0).toLongLong());
    }
    QHash<QString, Choice> byPage;
    if (!query.exec(QStringLiteral("SELECT page_url, icon_id FROM icon_mapping")))
        return queryFailed(query, path);
    while (query.next()) {
        const auto icon = byIcon.find(query.value(1).toLongLong());
        if (icon == byIcon.end())
            continue;
        Choice &page = byPage[pageKey(query.value(0).toString())];
        // The ranks are compared as they stand, since working them out again from the width would
        // lose the touch icons' 0.
        if (icon->second.rank > page.rank)
            page = icon->second;
    }
    std::vector<std::pair<int, qint64>> chosen;
    std::unordered_map<qint64, bool> wanted;
    for (int i = 1; i < tree.size(); ++i) {
        const BookmarkTree::Item &item = tree.item(i);
        if (item.isFolder || item.isSeparator)
            continue;
        // Matched by page only; there is no falling back on the host as for Firefox.
        const auto found = byPage.constFind(item.address);
        if (found == byPage.cend())
            continue;
        chosen.emplace_back(i, found->icon);
        wanted.emplace(found->icon, true);
    }
    if (stopped)
        if (const auto why = stopped())
            return {true, *why};
    std::unordered_map<qint64, QByteArray> bytes;
    // The ids chosen are those of favicon_bitmaps, so the bytes must be looked up by that table's
    // id.
    if (!readChosen(db, QStringLiteral("SELECT id, image_data FROM favicon_bitmaps"), wanted, bytes,
                    query))
        return queryFailed(query, path);
    putOn(tree, chosen, bytes);
    return {};
}

} // namespace orvanta
