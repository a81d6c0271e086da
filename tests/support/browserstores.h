/*
 * Builds, in a directory the test gives, the files in which a running Firefox or Chromium keeps
 * bookmarks and icons, so that code reading them meets locked databases. A store's constructor
 * does all the work: it opens its databases through BrowserDatabase, creates the tables and writes
 * the rows one statement at a time. The connections stay open, and the locks held, until the store
 * is destroyed, so the reading has to happen while it lives. A failure on the way ends the process
 * through qFatal, so callers have no error to check.
 */
#pragma once

#include "support/iconfixtures.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

namespace orvanta::test {

// One SQLite database as a browser holds it while it runs, for as long as this lives.
class BrowserDatabase
{
public:
    // journal: "WAL" as Firefox keeps its databases (the rows stay in the log), or a rollback
    // mode as Chromium keeps Favicons. Both hold an exclusive lock, as those browsers do.
    BrowserDatabase(const QString &path, const QString &journal)
        : m_name(QUuid::createUuid().toString())
    {
        // Qt keeps connections by name in one list for the whole process, and adding a name
        // already in use replaces the earlier connection. A fresh UUID keeps apart the two that
        // FirefoxStore has open at once.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot make %s", qPrintable(path));
        run(QStringLiteral("PRAGMA journal_mode=") + journal);
        // By default SQLite copies the log into the main file once it has grown to a set size.
        // Zero turns that off, so under WAL the rows stay in the log however many are written.
        run(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        // This takes no lock by itself. The next statement that writes does, here a store's first
        // CREATE TABLE, and in this mode the lock is kept after the transaction ends.
        run(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    }
    ~BrowserDatabase()
    {
        // The handle is a temporary that is gone when this statement ends; held in a variable, it
        // would still be in use at removeDatabase and Qt would warn. Closing the last connection
        // to a WAL database also moves the log into the main file, so rows are found only in the
        // log just while this object lives.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would share m_name, and the first of the two destroyed would remove the connection
    // under the other.
    BrowserDatabase(const BrowserDatabase &) = delete;
    BrowserDatabase &operator=(const BrowserDatabase &) = delete;

    // Runs a single statement, binding values to its question marks in order; the SQLite driver
    // refuses several in one text. No transaction is opened, so each call commits by itself. The
    // query is local, so none is still active when the destructor closes the connection.
    void run(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.prepare(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    }

private:
    QString m_name;
};

// The icons the stores below keep: distinct colours, so distinct bytes.
inline QByteArray redIcon16()
{
    return pngIcon(16, 0xCC0000FF);
}
inline QByteArray redIcon32()
{
    return pngIcon(32, 0xCC0000FF);
}
inline QByteArray blueIcon16()
{
    return pngIcon(16, 0x0000CCFF);
}
inline QByteArray greenIcon16()
{
    return pngIcon(16, 0x00CC00FF);
}
inline QByteArray svgIcon()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"/>";
}

// A Firefox profile's places.sqlite and favicons.sqlite with Firefox's tables, as a running
// Firefox leaves them: in write-ahead mode, locked, the rows still in the logs. Its
// collection, with everything a file name cannot hold:
//   menu: a separator first, "<b> "quoted"" (tagged "news" and "天気", a 16 and a 32 icon),
//         "  blanks around  ", a query (left out), "same" and "Same", folder "a/b" holding
//         ".hidden" (the host's root icon) and an empty folder, two separators in a row,
//         an untitled bookmark (an SVG icon, not kept);
//   toolbar: "ニュース" (the same icon as "<b>"), a folder with a long title;
//   unfiled: "other"; mobile: "phone" (a blue icon).
// A tag whose page no bookmark holds is left out.
class FirefoxStore
{
public:
    // The profile directory must exist already: SQLite creates a missing file but not a missing
    // directory, and the open would end in qFatal.
    explicit FirefoxStore(const QString &profile)
        : m_places(QDir(profile).filePath(QStringLiteral("places.sqlite")), QStringLiteral("WAL")),
          m_icons(QDir(profile).filePath(QStringLiteral("favicons.sqlite")), QStringLiteral("WAL"))
    {
        // The inserts below fill only some of the columns. Each NOT NULL column they leave out has
        // a default, and one added without a default would make them fail.
        m_places.run(QStringLiteral(
            "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
            "LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER "
            "DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 "
            "NOT NULL, last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT "
            "NULL, url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url "
            "TEXT, site_name TEXT, origin_id INTEGER, recalc_frecency INTEGER NOT NULL DEFAULT "
            "0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0)"));
        m_places.run(QStringLiteral(
            "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER "
            "DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id "
            "INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, "
            "syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT "
            "1)"));
        // The position in this list fixes the id: places[i] becomes row i + 1, which the fk of a
        // bookmark refers to. So fk 6 of bookmark 17 is places[5], the page on h.example. A page
        // put in the middle would shift each fk behind it.
        const char *const places[] = {"https://a.example/news",
                                      "https://b.example/blank",
                                      "place:sort=8&maxResults=10",
                                      "https://s1.example/",
                                      "https://s2.example/",
                                      "https://h.example/deep/page",
                                      "https://u.example/",
                                      "https://n.example/",
                                      "https://o.example/",
                                      "https://p.example/",
                                      "https://t.example/untagged-orphan"};
        for (int i = 0; i < int(std::size(places)); ++i)
            m_places.run(QStringLiteral("INSERT INTO moz_places (id, url) VALUES (?, ?)"),
                         {i + 1, QString::fromUtf8(places[i])});
        // Four characters repeated 30 times make 120 characters but 360 bytes in UTF-8. That is
        // over the 255 bytes many file systems allow a name, though a count of characters would
        // let it through.
        const QString longTitle = QStringLiteral("長い題名").repeated(30);
        // id, type, fk, parent, position, title, dateAdded (s), lastModified (s), guid
        const struct
        {
            // Type 1 is a bookmark, 2 a folder and 3 a separator. An fk of 0 means no page and is
            // stored as NULL. The position counts from 0 within the parent: bookmark 17 is entry 0
            // of folder 16, itself entry 6 of folder 2, the menu.
            int id, type, fk, parent, position;
            // A null string, from {} or QString(), is stored as NULL and not as empty text, as for
            // separators and bookmark 21.
            QString title;
            qint64 added, modified;
            const char *guid;
        } rows[] = {
            {1, 2, 0, 0, 0, {}, 1600000000, 1600000000, "root________"},
            {2, 2, 0, 1, 0, QStringLiteral("menu"), 1600000001, 1700009001, "menu________"},
            {3, 2, 0, 1, 1, QStringLiteral("toolbar"), 1600000002, 1700009002, "toolbar_____"},
            {4, 2, 0, 1, 2, QStringLiteral("tags"), 1600000003, 1700009003, "tags________"},
            {5, 2, 0, 1, 3, QStringLiteral("unfiled"), 1600000004, 1700009004, "unfiled_____"},
            {6, 2, 0, 1, 4, QStringLiteral("mobile"), 1600000005, 1700009005, "mobile______"},
            {10, 3, 0, 2, 0, {}, 1700000010, 1700000010, "sep0"},
            {11, 1, 1, 2, 1, QStringLiteral("<b> \"quoted\""), 1700000011, 1700000111, "bm11"},
            {12, 1, 2, 2, 2, QStringLiteral("  blanks around  "), 1700000012, 1700000012, "bm12"},
            {13, 1, 3, 2, 3, QStringLiteral("Most visited"), 1700000013, 1700000013, "bm13"},
            {14, 1, 4, 2, 4, QStringLiteral("same"), 1700000014, 1700000014, "bm14"},
            {15, 1, 5, 2, 5, QStringLiteral("Same"), 1700000015, 1700000015, "bm15"},
            {16, 2, 0, 2, 6, QStringLiteral("a/b"), 1700000016, 1700000116, "fo16"},
            {17, 1, 6, 16, 0, QStringLiteral(".hidden"), 1700000017, 1700000017, "bm17"},
            {18, 2, 0, 16, 1, QStringLiteral("空"), 1700000018, 1700000018, "fo18"},
            {19, 3, 0, 2, 7, {}, 1700000019, 1700000019, "sep1"},
            {20, 3, 0, 2, 8, {}, 1700000020, 1700000020, "sep2"},
            {21, 1, 7, 2, 9, QString(), 1700000021, 1700000021, "bm21"},
            {30, 1, 8, 3, 0, QStringLiteral("ニュース"), 1700000030, 1700000030, "bm30"},
            {31, 2, 0, 3, 1, longTitle, 1700000031, 1700000031, "fo31"},
            {32, 1, 1, 31, 0, QStringLiteral("again"), 1700000032, 1700000032, "bm32"},
            {40, 1, 9, 5, 0, QStringLiteral("other"), 1700000040, 1700000040, "bm40"},
            {50, 1, 10, 6, 0, QStringLiteral("phone"), 1700000050, 1700000050, "bm50"},
            // tags: folders below the tags root, each holding an untitled bookmark of a page
            {60, 2, 0, 4, 0, QStringLiteral("news"), 1700000060, 1700000060, "tg60"},
            {61, 1, 1, 60, 0, {}, 1700000061, 1700000061, "tg61"},
            {62, 2, 0, 4, 1, QStringLiteral("天気"), 1700000062, 1700000062, "tg62"},
            {63, 1, 1, 62, 0, {}, 1700000063, 1700000063, "tg63"},
            {64, 1, 11, 62, 1, {}, 1700000064, 1700000064, "tg64"},
        };
        // Seconds become microseconds, with a different fraction for each date so that swapped or
        // rounded ones show: bookmark 11 gets 1700000011123456 and 1700000111654321. Tags belong
        // to a page, not to a bookmark: entries 61 and 63 point to page 1, which bookmarks 11 and
        // 32 share, so both tags reach both. Page 11 is held by tag entry 64 alone.
        for (const auto &r : rows)
            m_places.run(QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, "
                                        "position, title, dateAdded, lastModified, guid) VALUES "
                                        "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {r.id, r.type, r.fk == 0 ? QVariant() : QVariant(r.fk), r.parent,
                          r.position, r.title.isNull() ? QVariant() : QVariant(r.title),
                          r.added * 1'000'000 + 123'456, r.modified * 1'000'000 + 654'321,
                          QString::fromLatin1(r.guid)});

        m_icons.run(QStringLiteral(
            "CREATE TABLE moz_icons (id INTEGER PRIMARY KEY, icon_url TEXT NOT NULL, "
            "fixed_icon_url_hash INTEGER NOT NULL, width INTEGER NOT NULL DEFAULT 0, root "
            "INTEGER NOT NULL DEFAULT 0, color INTEGER, expire_ms INTEGER NOT NULL DEFAULT 0, "
            "flags INTEGER NOT NULL DEFAULT 0, data BLOB)"));
        m_icons.run(QStringLiteral("CREATE TABLE moz_pages_w_icons (id INTEGER PRIMARY KEY, "
                                   "page_url TEXT NOT NULL, page_url_hash INTEGER NOT NULL)"));
        m_icons.run(QStringLiteral(
            "CREATE TABLE moz_icons_to_pages (page_id INTEGER NOT NULL, icon_id INTEGER NOT "
            "NULL, expire_ms INTEGER NOT NULL DEFAULT 0, flags INTEGER NOT NULL DEFAULT 0, "
            "PRIMARY KEY (page_id, icon_id)) WITHOUT ROWID"));
        const struct
        {
            int id;
            const char *url;
            int width, root;
            QByteArray data;
        } icons[] = {
            {1, "https://a.example/favicon.png", 32, 0, redIcon32()},
            {2, "https://a.example/favicon.png", 16, 0, redIcon16()},
            {3, "https://h.example/favicon.ico", 16, 1, greenIcon16()},
            {4, "https://u.example/icon.svg", 65535, 0, svgIcon()},
            {5, "https://p.example/p.png", 16, 0, blueIcon16()},
        };
        // Rows 1 and 2 share an address with the 32 icon first, so the small one has to be picked
        // by width, not by row order. The hash columns here and in the pages table are 0
        // throughout, so lookups must compare addresses.
        for (const auto &i : icons)
            m_icons.run(QStringLiteral("INSERT INTO moz_icons (id, icon_url, fixed_icon_url_hash, "
                                       "width, root, data) VALUES (?, ?, 0, ?, ?, ?)"),
                        {i.id, QString::fromLatin1(i.url), i.width, i.root, i.data});
        const struct
        {
            int id;
            const char *page;
            // Initialising the array directly with braces keeps these number lists alive as long
            // as pages is; an initializer_list does not own its numbers.
            std::initializer_list<int> icons;
        } pages[] = {{1, "https://a.example/news", {1, 2}},
                     {2, "https://n.example/", {2}},
                     {3, "https://u.example/", {4}},
                     {4, "https://p.example/", {5}}};
        for (const auto &p : pages) {
            m_icons.run(QStringLiteral("INSERT INTO moz_pages_w_icons (id, page_url, "
                                       "page_url_hash) VALUES (?, ?, 0)"),
                        {p.id, QString::fromLatin1(p.page)});
            // Page 1 gets both sizes. Page 2, on n.example, gets only icon 2, whose address is on
            // a.example, so one stored image serves two hosts.
            for (const int icon : p.icons)
                m_icons.run(QStringLiteral("INSERT INTO moz_icons_to_pages (page_id, icon_id) "
                                           "VALUES (?, ?)"),
                            {p.id, icon});
        }
    }

private:
    BrowserDatabase m_places;
    BrowserDatabase m_icons;
};

// A Chromium profile's Bookmarks (JSON) and its Favicons database, as a running Chromium
// keeps them. Its collection: in the bar "ニュース" (a 16 and a 32 bitmap, and a touch icon),
// a folder "a/b" holding "<b>" and "<b>" again (the same icon); in other bookmarks an untitled
// one; in mobile bookmarks "phone". Folders carry both dates.
class ChromiumStore
{
public:
    // The comma expression calls writeBookmarks() first and then yields the path of Favicons. The
    // order matters, as that call creates the directory the database is opened in. TRUNCATE is a
    // rollback mode, so committed rows are in the main file and not in a log beside it.
    explicit ChromiumStore(const QString &profile)
        : m_icons((writeBookmarks(profile), QDir(profile).filePath(QStringLiteral("Favicons"))),
                  QStringLiteral("TRUNCATE"))
    {
        m_icons.run(QStringLiteral(
            "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)"));
        m_icons.run(QStringLiteral("CREATE TABLE favicons(id INTEGER PRIMARY KEY,url LONGVARCHAR "
                                   "NOT NULL,icon_type INTEGER DEFAULT 1)"));
        m_icons.run(QStringLiteral(
            "CREATE TABLE favicon_bitmaps(id INTEGER PRIMARY KEY,icon_id INTEGER NOT "
            "NULL,last_updated INTEGER DEFAULT 0,image_data BLOB,width INTEGER DEFAULT "
            "0,height INTEGER DEFAULT 0,last_requested INTEGER DEFAULT 0)"));
        m_icons.run(QStringLiteral("CREATE TABLE icon_mapping(id INTEGER PRIMARY KEY,page_url "
                                   "LONGVARCHAR NOT NULL,icon_id INTEGER)"));
        m_icons.run(QStringLiteral("INSERT INTO meta VALUES ('version', '8')"));
        m_icons.run(QStringLiteral("INSERT INTO favicons VALUES (1, 'https://n.example/f.ico', "
                                   "1), (2, 'https://n.example/touch.png', 2), (3, "
                                   "'https://b.example/f.ico', 1), (4, 'https://m.example/f.ico', "
                                   "1)"));
        const struct
        {
            // Here icon is the id in favicons, so one icon can have several bitmaps: icon 1 has a
            // 32 and a 16, the larger first.
            int id, icon, width;
            QByteArray data;
        } bitmaps[] = {{1, 1, 32, redIcon32()},
                       {2, 1, 16, redIcon16()},
                       {3, 2, 180, pngIcon(180, 0x123456FF)},
                       {4, 3, 16, greenIcon16()},
                       {5, 4, 16, blueIcon16()}};
        for (const auto &b : bitmaps)
            m_icons.run(QStringLiteral("INSERT INTO favicon_bitmaps (id, icon_id, image_data, "
                                       "width, height) VALUES (?, ?, ?, ?, ?)"),
                        {b.id, b.icon, b.data, b.width, b.width});
        // The touch icon, 2, is mapped to n.example before the ordinary one, so taking the first
        // mapping would give the 180 pixel image. The page on o.example has no mapping, so its
        // bookmark has no icon.
        m_icons.run(QStringLiteral(
            "INSERT INTO icon_mapping (page_url, icon_id) VALUES ('https://n.example/', 2), "
            "('https://n.example/', 1), ('https://b.example/one', 3), ('https://b.example/two', "
            "3), ('https://m.example/', 4)"));
    }

private:
    // Static, because it runs before m_icons exists. The file is closed when the QFile goes out of
    // scope, so it is complete before Favicons is opened. The dates are strings in the JSON:
    // "13340000010000000" is 13340000010 s since 1601, and less 11644473600 s that is 1695526410 s
    // since 1970.
    static void writeBookmarks(const QString &profile)
    {
        QDir().mkpath(profile);
        QFile file(QDir(profile).filePath(QStringLiteral("Bookmarks")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write Bookmarks");
        // Microseconds since 1601: 13240000000000000 is 1595526400 s since 1970.
        file.write(R"({
   "checksum": "00000000000000000000000000000000",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13340000010000000", "date_last_used": "0", "guid": "g1", "id": "4",
            "name": "ニュース", "type": "url", "url": "https://n.example/"
         }, {
            "children": [ {
               "date_added": "13340000030000000", "guid": "g3", "id": "6", "name": "<b>",
               "type": "url", "url": "https://b.example/one"
            }, {
               "date_added": "13340000040000000", "guid": "g4", "id": "7", "name": "<b>",
               "type": "url", "url": "https://b.example/two"
            } ],
            "date_added": "13340000020000000", "date_modified": "13340000050000000",
            "guid": "g2", "id": "5", "name": "a/b", "type": "folder"
         } ],
         "date_added": "13340000000000000", "date_modified": "13340000060000000",
         "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908", "id": "1", "name": "Bookmarks bar",
         "type": "folder"
      },
      "other": {
         "children": [ {
            "date_added": "13340000070000000", "guid": "g5", "id": "8", "name": "",
            "type": "url", "url": "https://o.example/page"
         } ],
         "date_added": "13340000000000000", "date_modified": "13340000080000000",
         "guid": "82b081ec-3dd3-529c-8475-ab6c344590dd", "id": "2", "name": "Other bookmarks",
         "type": "folder"
      },
      "synced": {
         "children": [ {
            "date_added": "13340000090000000", "guid": "g6", "id": "9", "name": "phone",
            "type": "url", "url": "https://m.example/"
         } ],
         "date_added": "13340000000000000", "date_modified": "13340000100000000",
         "guid": "4cf2e351-0e85-532b-bb37-df045d8f8d0f", "id": "3", "name": "Mobile bookmarks",
         "type": "folder"
      }
   },
   "version": 1
})");
    }

    // Keeps Favicons locked for the life of the store; Bookmarks is a plain file that the store
    // does not hold open.
    BrowserDatabase m_icons;
};

} // namespace orvanta::test
