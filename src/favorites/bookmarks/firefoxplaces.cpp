#include "firefoxplaces.h"

#include "browsericons.h"

#include "platform/language.h"
#include "sqlitesnapshot.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <unordered_map>

namespace orvanta {
namespace {

struct Row
{
    qint64 id = 0;
    int type = 0;
    QString title;
    QString url;
    std::optional<qint64> added;
    std::optional<qint64> modified;
    qint64 place = 0; // moz_places.id of a bookmark, 0 for none
};

// moz_bookmarks as read: each item, each folder's children in their order, and the first
// item of each guid (the roots are found by theirs).
struct Rows
{
    std::unordered_map<qint64, Row> rows;
    std::unordered_map<qint64, std::vector<qint64>> children;
    std::unordered_map<QString, qint64> roots;
    // Firefox's tags: each a folder below the tags root, holding a bookmark of each place it
    // tags. By place, in the tags' order; tagged says which places a bookmark of the tree had.
    std::unordered_map<qint64, QStringList> tags;
    std::unordered_map<qint64, bool> tagged;
};

void readTags(Rows &read)
{
    const auto root = read.roots.find(QStringLiteral("tags________"));
    if (root == read.roots.end())
        return;
    const auto tagFolders = read.children.find(root->second);
    if (tagFolders == read.children.end())
        return;
    for (const qint64 tagId : tagFolders->second) {
        const Row &tag = read.rows[tagId];
        const auto tagged = read.children.find(tagId);
        if (tag.type != 2 || tag.title.isEmpty() || tagged == read.children.end())
            continue;
        for (const qint64 id : tagged->second) {
            const Row &row = read.rows[id];
            if (row.type == 1 && row.place != 0 && !read.tags[row.place].contains(tag.title))
                read.tags[row.place].append(tag.title);
        }
    }
}

// The driver's own words are English only: a Japanese run leaves them out, the path says
// which file it was.
QString driverDetail(const QSqlError &error)
{
    if (Language::speaksJapanese() || error.text().isEmpty())
        return {};
    return QStringLiteral(" (") + error.text() + u')';
}

std::optional<Rows> readRows(const QSqlDatabase &db, const QString &path, QString &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Every Firefox keeps lastModified; a database without it is read without those dates.
    bool withModified = false;
    if (query.exec(QStringLiteral("SELECT name FROM pragma_table_info('moz_bookmarks')")))
        while (query.next())
            withModified = withModified || query.value(0).toString() == u"lastModified";
    if (!query.exec(
            QStringLiteral("SELECT b.id, b.type, b.parent, b.title, b.dateAdded, p.url, "
                           "b.guid, %1, b.fk FROM moz_bookmarks b LEFT JOIN "
                           "moz_places p ON b.fk = p.id ORDER BY b.parent, b.position, "
                           "b.id")
                .arg(withModified ? QStringLiteral("b.lastModified") : QStringLiteral("NULL")))) {
        error =
            QCoreApplication::translate("Bookmarks", "Not a database of Firefox's bookmarks: %1")
                .arg(path) +
            driverDetail(query.lastError());
        return std::nullopt;
    }
    Rows out;
    while (query.next()) {
        Row row;
        row.id = query.value(0).toLongLong();
        row.type = query.value(1).toInt();
        const qint64 parent = query.value(2).toLongLong();
        row.title = query.value(3).toString();
        const qint64 added = query.value(4).toLongLong(); // microseconds since 1970
        if (added > 0)
            row.added = added / 1'000'000;
        row.url = query.value(5).toString();
        const qint64 modified = query.value(7).toLongLong();
        if (modified > 0)
            row.modified = modified / 1'000'000;
        row.place = query.value(8).toLongLong();
        out.roots.try_emplace(query.value(6).toString(), row.id);
        out.children[parent].push_back(row.id);
        out.rows.emplace(row.id, std::move(row));
    }
    if (query.lastError().isValid()) {
        error = QCoreApplication::translate("Bookmarks", "Cannot read the database: %1").arg(path) +
                driverDetail(query.lastError());
        return std::nullopt;
    }
    return out;
}

// Everything below one root folder, without recursion; seen guards against a damaged
// database that links folders in a ring.
void addBelow(Rows &read, qint64 rootId, int folder, BookmarkTree &tree,
              std::unordered_map<qint64, bool> &seen)
{
    struct Open
    {
        int folder;
        qint64 id;
        size_t next;
    };
    std::vector<Open> stack{{folder, rootId, 0}};
    while (!stack.empty()) {
        Open &open = stack.back();
        const auto kids = read.children.find(open.id);
        if (kids == read.children.end() || open.next >= kids->second.size()) {
            stack.pop_back();
            continue;
        }
        const qint64 id = kids->second[open.next++];
        if (seen[id])
            continue;
        seen[id] = true;
        const Row &row = read.rows[id];
        const int parent = open.folder;
        if (row.type == 1) {
            // A query (place:) is counted as left out there.
            const int bookmark = tree.addBookmark(parent, row.title, row.url, row.added);
            tree.setModified(bookmark, row.modified);
            if (bookmark >= 0 && row.place != 0)
                if (const auto tags = read.tags.find(row.place); tags != read.tags.end()) {
                    tree.setTags(bookmark, tags->second);
                    read.tagged[row.place] = true;
                }
        } else if (row.type == 2) {
            const int child = tree.addFolder(parent, row.title, row.added);
            tree.setModified(child, row.modified);
            stack.push_back({child, id, 0});
        } else if (row.type == 3) {
            tree.addSeparator(parent);
        }
    }
}

// The menu, toolbar, unfiled and mobile roots, named as Firefox's Japanese interface shows
// them; an empty one left out.
void buildTree(Rows &read, BookmarkTree &tree)
{
    static const struct
    {
        const char16_t *guid;
        const char16_t *name;
    } kRoots[] = {{u"menu________", u"ブックマークメニュー"},
                  {u"toolbar_____", u"ブックマークツールバー"},
                  {u"unfiled_____", u"他のブックマーク"},
                  {u"mobile______", u"モバイルのブックマーク"}};
    readTags(read);
    std::unordered_map<qint64, bool> seen;
    for (const auto &root : kRoots) {
        const auto found = read.roots.find(QString::fromUtf16(root.guid));
        if (found == read.roots.end())
            continue;
        const Row &top = read.rows[found->second];
        if (top.type != 2)
            continue;
        const int folder =
            tree.addFolder(BookmarkTree::kRoot, QString::fromUtf16(root.name), top.added);
        tree.setModified(folder, top.modified);
        seen[top.id] = true;
        addBelow(read, top.id, folder, tree, seen);
        tree.dropIfEmpty(folder);
    }
    for (const auto &[place, tags] : read.tags)
        if (!read.tagged.contains(place))
            tree.leftOut().tags += int(tags.size());
}

} // namespace

static_assert(FirefoxPlaces::kCopyAttempts == SqliteSnapshot::kAttempts);

bool FirefoxPlaces::looksLike(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayView("SQLite format 3\0", 16));
}

BookmarkReadResult FirefoxPlaces::read(const QString &path, const FileSystem::StopCheck &stopped,
                                       const BetweenCopies &betweenCopies)
{
    BookmarkReadResult result;
    const SqliteSnapshot snapshot(path, {.stopped = stopped, .betweenCopies = betweenCopies});
    if (!snapshot.isValid()) {
        result.error = snapshot.errorString();
        return result;
    }
    std::optional<Rows> rows = readRows(snapshot.database(), path, result.error);
    if (!rows)
        return result;
    buildTree(*rows, result.tree);
    const BrowserIcons::Outcome icons =
        BrowserIcons::addFirefoxIcons(result.tree, BrowserIcons::firefoxIconsBeside(path), stopped);
    if (icons.stopped) {
        result.error = icons.error;
        return result;
    }
    result.iconProblem = icons.error;
    result.ok = true;
    return result;
}

} // namespace orvanta
