#pragma once

#include "favorites/bookmarks/bookmarktree.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace orvanta::test {

// The collection PlacesDatabase holds, as that Firefox writes its bookmarks.html: the
// menu's contents at the top, the toolbar and the other bookmarks after them as marked
// folders, no empty root, its own attributes, a <DD> description, a <HR>.
inline QByteArray firefoxBookmarkFile()
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<!-- This is an automatically generated file.\n"
           "     It will be read and overwritten.\n"
           "     DO NOT EDIT! -->\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\"\n"
           "      content=\"default-src 'self'; script-src 'none'; img-src data: *; object-src "
           "'none'\"></meta>\n"
           "<TITLE>Bookmarks</TITLE>\n"
           "<H1>Bookmarks Menu</H1>\n\n"
           "<DL><p>\n"
           "    <DT><A HREF=\"https://a.example/\" ADD_DATE=\"1700000400\" "
           "LAST_MODIFIED=\"1700000400\">first</A>\n"
           "    <DT><A HREF=\"https://b.example/\" ADD_DATE=\"1700000300\" "
           "LAST_MODIFIED=\"1700000300\">second  of   two</A>\n"
           "    <DT><H3 ADD_DATE=\"1700000600\" LAST_MODIFIED=\"1700000600\">空</H3>\n"
           "    <DL><p>\n"
           "    </DL><p>\n"
           "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\" "
           "PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n"
           "    <DL><p>\n"
           "        <DT><A HREF=\"https://example.com/?a=1&amp;b=2\" ADD_DATE=\"1700000100\" "
           "LAST_MODIFIED=\"1700000101\" ICON_URI=\"https://example.com/favicon.ico\" "
           "TAGS=\"tag\">ニュース &amp; 天気</A>\n"
           "        <DD>a description\n"
           "        <HR>\n"
           "        <DT><A HREF=\"place:sort=8&amp;maxResults=10\" ADD_DATE=\"1700000100\" "
           "LAST_MODIFIED=\"1700000100\">Most visited</A>\n"
           "        <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">a/b</H3>\n"
           "        <DL><p>\n"
           "            <DT><A HREF=\"https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9\" "
           "ADD_DATE=\"1700000200\" "
           "LAST_MODIFIED=\"1700000200\">日本語のページ</A>\n"
           "        </DL><p>\n"
           "    </DL><p>\n"
           "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\" "
           "UNFILED_BOOKMARKS_FOLDER=\"true\">Other Bookmarks</H3>\n"
           "    <DL><p>\n"
           "        <DT><A HREF=\"https://host.example/page\" ADD_DATE=\"1700000500\" "
           "LAST_MODIFIED=\"1700000500\"></A>\n"
           "    </DL><p>\n"
           "</DL>\n";
}

// The same kind of file as Chromium exports it: ICON data, no descriptions, upper case.
inline QByteArray chromiumBookmarkFile()
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<!-- This is an automatically generated file.\n"
           "     It will be read and overwritten.\n"
           "     DO NOT EDIT! -->\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>Bookmarks</TITLE>\n"
           "<H1>Bookmarks</H1>\n"
           "<DL><p>\n"
           "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\" "
           "PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\n"
           "    <DL><p>\n"
           "        <DT><A HREF=\"https://a.example/\" ADD_DATE=\"1700000100\" "
           "ICON=\"data:image/png;base64,iVBORw0KGgo=\">Same</A>\n"
           "        <DT><A HREF=\"https://b.example/\" ADD_DATE=\"1700000101\">same</A>\n"
           "    </DL><p>\n"
           "    <DT><A HREF=\"https://c.example/x\" ADD_DATE=\"1700000300\">a/b</A>\n"
           "    <DT><A HREF=\"https://d.example/\" ADD_DATE=\"1700000400\">.hidden</A>\n"
           "    <DT><A HREF=\"https://empty.example/path\" ADD_DATE=\"1700000500\"></A>\n"
           "</DL><p>\n";
}

inline QByteArray chromiumBookmarksJson()
{
    return R"({
   "checksum": "0123456789abcdef",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13340000000000000", "guid": "1", "id": "5", "name": "ニュース",
            "type": "url", "url": "https://example.com/?a=1&b=2"
         }, {
            "children": [ {
               "date_added": "13340000100000000", "id": "7", "name": "日本語のページ",
               "type": "url", "url": "https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9"
            } ],
            "date_added": "13340000000000000", "id": "6", "name": "a/b", "type": "folder"
         } ],
         "date_added": "13340000000000000", "id": "1", "name": "Bookmarks bar", "type": "folder"
      },
      "other": {
         "children": [ { "date_added": "13340000200000000", "id": "8", "name": "", "type": "url",
                         "url": "https://host.example/page" } ],
         "date_added": "13340000000000000", "id": "2", "name": "Other bookmarks", "type": "folder"
      },
      "synced": { "children": [ ], "id": "3", "name": "Mobile bookmarks", "type": "folder" }
   },
   "version": 1
})";
}

// The collection chromiumBookmarksJson holds, as that Chromium exports it: the bar as a
// marked folder, the other bookmarks' contents loose at the top, the empty root left out.
inline QByteArray chromiumBookmarkFileOfJson()
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<!-- This is an automatically generated file.\n"
           "     It will be read and overwritten.\n"
           "     DO NOT EDIT! -->\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>Bookmarks</TITLE>\n"
           "<H1>Bookmarks</H1>\n"
           "<DL><p>\n"
           "    <DT><H3 ADD_DATE=\"1695526400\" LAST_MODIFIED=\"0\" "
           "PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\n"
           "    <DL><p>\n"
           "        <DT><A HREF=\"https://example.com/?a=1&amp;b=2\" "
           "ADD_DATE=\"1695526400\">ニュース</A>\n"
           "        <DT><H3 ADD_DATE=\"1695526400\" LAST_MODIFIED=\"0\">a/b</H3>\n"
           "        <DL><p>\n"
           "            <DT><A HREF=\"https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9\" "
           "ADD_DATE=\"1695526500\">日本語のページ</A>\n"
           "        </DL><p>\n"
           "    </DL><p>\n"
           "    <DT><A HREF=\"https://host.example/page\" ADD_DATE=\"1695526600\"></A>\n"
           "</DL><p>\n";
}

// A places.sqlite with Firefox's tables, left open in write-ahead mode with an exclusive
// lock, as a running Firefox leaves it; the rows are still in the -wal file.
class PlacesDatabase
{
public:
    explicit PlacesDatabase(const QString &path, bool withTables = true)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot make places.sqlite");
        QStringList statements = {
            QStringLiteral("PRAGMA journal_mode=WAL"),
            QStringLiteral("PRAGMA wal_autocheckpoint=0"),
            QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"),
        };
        if (withTables)
            statements += tables();
        else
            statements.append(QStringLiteral("CREATE TABLE other (x INTEGER)"));
        for (const QString &s : statements) {
            QSqlQuery q(db);
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        }
    }
    ~PlacesDatabase()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    static QStringList tables()
    {
        return {
            QStringLiteral(
                "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                "LONGVARCHAR, "
                "rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT "
                "NULL, "
                "typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, "
                "last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, "
                "url_hash INTEGER DEFAULT 0 NOT NULL)"),
            QStringLiteral("CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk "
                           "INTEGER DEFAULT NULL, "
                           "parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id "
                           "INTEGER, folder_type TEXT, "
                           "dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER "
                           "NOT NULL DEFAULT 0, "
                           "syncChangeCounter INTEGER NOT NULL DEFAULT 1)"),
            QStringLiteral(
                "INSERT INTO moz_places (id, url) VALUES (1, 'https://example.com/?a=1&b=2'), "
                "(2, 'https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9'), (3, "
                "'place:sort=8&maxResults=10'), "
                "(4, 'https://host.example/page'), (5, 'https://a.example/'), (6, "
                "'https://b.example/')"),
            // id, type, fk, parent, position, title, dateAdded, guid
            QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, "
                           "dateAdded, guid) VALUES "
                           "(1, 2, NULL, 0, 0, '', 1, 'root________'),"
                           "(2, 2, NULL, 1, 0, 'menu', 1700000000000000, 'menu________'),"
                           "(3, 2, NULL, 1, 1, 'toolbar', 1700000000000000, 'toolbar_____'),"
                           "(4, 2, NULL, 1, 2, 'tags', 1700000000000000, 'tags________'),"
                           "(5, 2, NULL, 1, 3, 'unfiled', 1700000000000000, 'unfiled_____'),"
                           "(6, 2, NULL, 1, 4, 'mobile', 1700000000000000, 'mobile______'),"
                           "(10, 1, 1, 3, 0, 'ニュース & 天気', 1700000100000000, 'b10'),"
                           "(11, 3, NULL, 3, 1, NULL, 1700000100000000, 'b11'),"
                           "(12, 1, 3, 3, 2, 'Most visited', 1700000100000000, 'b12'),"
                           "(13, 2, NULL, 3, 3, 'a/b', 1700000000000000, 'b13'),"
                           "(14, 1, 2, 13, 0, '日本語のページ', 1700000200000000, 'b14'),"
                           "(15, 2, NULL, 4, 0, 'tag', 1700000000000000, 'b15'),"
                           "(16, 1, 1, 15, 0, NULL, 1700000000000000, 'b16'),"
                           "(17, 1, 6, 2, 1, 'second  of   two', 1700000300000000, 'b17'),"
                           "(18, 1, 5, 2, 0, 'first', 1700000400000000, 'b18'),"
                           "(19, 1, 4, 5, 0, NULL, 1700000500000000, 'b19'),"
                           "(20, 2, NULL, 2, 2, '空', 1700000600000000, 'b20')"),
        };
    }
    QString m_name;
};

// One line per item: its folder path below the root, "/", the title, and for a bookmark
// " = " and the address, with "@" and the date where there is one; "----" for a separator.
inline QStringList flatten(const BookmarkTree &tree)
{
    QStringList lines;
    struct Open
    {
        int folder;
        QString prefix;
        size_t next;
    };
    std::vector<Open> stack{{BookmarkTree::kRoot, QString(), 0}};
    while (!stack.empty()) {
        Open &open = stack.back();
        const auto &children = tree.item(open.folder).children;
        if (open.next == children.size()) {
            stack.pop_back();
            continue;
        }
        const int child = children[open.next++];
        const auto &item = tree.item(child);
        QString line = open.prefix + item.title;
        if (item.isSeparator)
            line = open.prefix + QStringLiteral("----");
        else if (item.isFolder)
            line += u'/';
        else
            line += QStringLiteral(" = ") + item.address;
        if (item.added)
            line += QStringLiteral(" @") + QString::number(*item.added);
        lines.append(line);
        if (item.isFolder) {
            const QString prefix = open.prefix + item.title + QStringLiteral(" | ");
            stack.push_back({child, prefix, 0});
        }
    }
    return lines;
}

} // namespace orvanta::test
