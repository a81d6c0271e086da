/*
 * Checks how bookmarks get in and out of a Favorites folder: browser files and databases are read
 * into a BookmarkTree, the tree is written as folders and shortcut files, and such a folder is
 * exported as a bookmark file and read again. Trees are compared as lines of text, so one expected
 * list covers names, nesting, order, addresses and dates together. Other tests cover copying a
 * database while it is being written, making file names out of titles, the wording of failures,
 * and finding browser profiles below a made-up home folder. The test bodies build what they need
 * in a TreeBuilder of their own, so the tests share no files. The Japanese texts have to be
 * installed first, because several tests compare messages word for word.
 */
#include "support/bookmarkfixtures.h"
#include "support/treebuilder.h"

#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/bookmarksource.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/bookmarks/firefoxplaces.h"
#include "favorites/bookmarks/profilefinder.h"
#include "favorites/foldercontents.h"
#include "favorites/keptfacts.h"
#include "favorites/shortcutreader.h"
#include "platform/cp932codec.h"
#include "platform/language.h"
#include "platform/newfiles.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <sys/resource.h>

using namespace orvanta;
using namespace orvanta::test;

using namespace Qt::StringLiterals;

namespace {

// The narrow literals hold UTF-8, so they are decoded as UTF-8 here. This lets expected lists mix
// Japanese and ASCII without a suffix on each item.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out.append(QString::fromUtf8(i));
    return out;
}

// Every file and folder below root, relative, sorted; folders end in "/".
QStringList listTree(const QString &root)
{
    // Hidden entries are asked for because the .orvanta.ini files start with a dot and would
    // otherwise be missing from the comparisons. The order a directory iterator gives is not
    // defined, hence the sort before returning. It goes by character code, so a folder comes just
    // before its own contents and ".orvanta.ini" before names that begin with a letter.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.append(QDir(root).relativeFilePath(path) +
                   (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
    }
    out.sort();
    return out;
}

// Puts the usual head before body and declares UTF-8. The H1 heading is left to the body, since
// several rows depend on which heading, if any, the file has.
QByteArray bookmarkFile(const QByteArray &body)
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>Bookmarks</TITLE>\n" +
           body;
}

// Builds a chain of folders with one link at the bottom. The outer list is the top level and adds
// no folder, so nested(2) gives two folders and one bookmark, which flatten shows as three lines.
QByteArray nested(int depth)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < depth; ++i)
        html += "<DT><H3>f</H3>\n<DL><p>\n";
    html += "<DT><A HREF=\"https://deep.example/\">deep</A>\n";
    for (int i = 0; i < depth; ++i)
        html += "</DL><p>\n";
    return html + "</DL>\n";
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot with a partner ending in
// _data runs once for each row the partner adds, and QFETCH takes the columns by name and type, so
// both must match the addColumn calls. A new test has to be declared here as a slot, or it is not
// run.
class TestBookmarks : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. If the texts cannot be installed, Qt Test skips the test
    // functions, which is better than a series of failed comparisons with messages in another
    // language.
    void initTestCase()
    {
        // The reasons are checked as the window shows them.
        QVERIFY(orvanta::installJapaneseTexts(*QCoreApplication::instance()));
    }

    void readsEachSource_data();
    void readsEachSource();
    void refusesBadInput_data();
    void refusesBadInput();
    void addressesAsBrowsersStoreThem_data();
    void addressesAsBrowsersStoreThem();
    void sameTreeEitherRoute_data();
    void sameTreeEitherRoute();
    void deepAndLargeFiles();
    void readsReferencesAndEncodings_data();
    void readsReferencesAndEncodings();
    void placesCopiedWhole_data();
    void placesCopiedWhole();
    void placesCopiedUnderWriter();
    void placesCopyOfOneGeneration_data();
    void placesCopyOfOneGeneration();

    void safeNames_data();
    void safeNames();
    void uniqueNames_data();
    void uniqueNames();
    void manyEqualTitles();
    void shortcutsReadBack_data();
    void shortcutsReadBack();
    void writesTree();
    void writeRefusesFolderInUse_data();
    void writeRefusesFolderInUse();
    void writeFailuresSayWhy_data();
    void writeFailuresSayWhy();
    void exportImportsBack();
    void namesComeBackFromTheExport_data();
    void namesComeBackFromTheExport();
    void exportMarksRoots_data();
    void exportMarksRoots();
    void exportWalksEachFolderOnce();
    void exportReadsNamesByTheirBytes();

    void findsProfiles();
    void browsersAsTheyNameThemselves_data();
    void browsersAsTheyNameThemselves();
};

// The kind column says how to make the source: "bytes" writes the bytes column to a file, "places"
// builds a database. An expected line is the path with " | " between its parts; a folder ends in
// "/", a bookmark goes on with " = " and its address, "----" is a separator, and " @" with seconds
// follows where a date is known.
void TestBookmarks::readsEachSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    // Firefox's own roots, named as from its database; its query left out, its separator and
    // the blanks inside a title kept.
    QTest::newRow("bookmark file as Firefox writes it")
        << u"bytes"_s << firefoxBookmarkFile()
        << L({"ブックマークメニュー/",
              "ブックマークメニュー | first = https://a.example/ @1700000400",
              "ブックマークメニュー | second  of   two = https://b.example/ @1700000300",
              "ブックマークメニュー | 空/ @1700000600", "ブックマークツールバー/ @1700000000",
              "ブックマークツールバー | ニュース & 天気 = https://example.com/?a=1&b=2 @1700000100",
              "ブックマークツールバー | ----", "ブックマークツールバー | a/b/ @1700000000",
              "ブックマークツールバー | a/b | 日本語のページ = "
              "https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9 @1700000200",
              "他のブックマーク/ @1700000000",
              "他のブックマーク |  = https://host.example/page @1700000500"});
    // At this stage the titles are still raw: "Same" and "same" stand side by side, "a/b" keeps
    // its slash, ".hidden" its dot, and the empty title stays empty. They change only when names
    // for files are made from them, which writesTree checks with the same file.
    QTest::newRow("bookmark file as Chromium writes it")
        << u"bytes"_s << chromiumBookmarkFile()
        << L({"ブックマーク バー/ @1700000000",
              "ブックマーク バー | Same = https://a.example/ @1700000100",
              "ブックマーク バー | same = https://b.example/ @1700000101", "その他のブックマーク/",
              "その他のブックマーク | a/b = https://c.example/x @1700000300",
              "その他のブックマーク | .hidden = https://d.example/ @1700000400",
              "その他のブックマーク |  = https://empty.example/path @1700000500"});
    // The mark with the value "false" does not count as a mark, and the English name Bookmarks
    // Toolbar is not taken for one either. So no root folders are made, and the loose link b stays
    // at the top level, after the two folders.
    QTest::newRow("bookmark file without marks: its top level as it stands")
        << u"bytes"_s
        << bookmarkFile("<H1>Bookmarks Menu</H1>\n<DL><p>\n"
                        "<DT><H3>Bookmarks Toolbar</H3>\n<DL><p>\n"
                        "<DT><A HREF=\"https://a.example/\">a</A>\n</DL><p>\n"
                        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"false\">x</H3>\n<DL><p>\n"
                        "<DT><A HREF=\"https://x.example/\">x</A>\n</DL><p>\n"
                        "<DT><A HREF=\"https://b.example/\">b</A>\n</DL>\n")
        << L({"Bookmarks Toolbar/", "Bookmarks Toolbar | a = https://a.example/", "x/",
              "x | x = https://x.example/", "b = https://b.example/"});
    // The roots come out in a fixed order, menu, toolbar, others, although the file has the others
    // first and the toolbar last. The link m, loose between them, goes into the menu that the
    // heading names.
    QTest::newRow("Japanese Firefox: its roots' own names kept")
        << u"bytes"_s
        << bookmarkFile("<H1>ブックマークメニュー</H1>\n<DL><p>\n"
                        "<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">他のブックマーク</H3>\n<DL><p>\n"
                        "<DT><A HREF=\"https://u.example/\">u</A>\n</DL><p>\n"
                        "<DT><A HREF=\"https://m.example/\">m</A>\n"
                        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">ブックマークツールバー</H3>\n"
                        "<DL><p>\n<DT><A HREF=\"https://t.example/\">t</A>\n</DL><p>\n</DL>\n")
        << L({"ブックマークメニュー/", "ブックマークメニュー | m = https://m.example/",
              "ブックマークツールバー/", "ブックマークツールバー | t = https://t.example/",
              "他のブックマーク/", "他のブックマーク | u = https://u.example/"});
    // Attribute names and their values are matched without regard to case, and the value needs no
    // quotes. The folder marked at the top takes the root's name instead of its own title "Bar",
    // while "inner", marked one level down, keeps its title and place.
    QTest::newRow("marks in lower case; a marked folder below the top is a folder")
        << u"bytes"_s
        << bookmarkFile("<h1>Bookmarks</h1><dl><dt><h3 personal_toolbar_folder=TRUE>Bar</h3>"
                        "<dl><dt><h3 unfiled_bookmarks_folder=\"true\">inner</h3><dl>"
                        "<dt><a href=https://i.example/>i</a></dl></dl></dl>")
        << L({"ブックマーク バー/", "ブックマーク バー | inner/",
              "ブックマーク バー | inner | i = https://i.example/"});
    // The empty bar gives no line, yet its mark still counts: the loose link o goes into the
    // folder for other bookmarks, not to the top level as in the file without marks.
    QTest::newRow("an empty marked folder is left out as an empty root")
        << u"bytes"_s
        << bookmarkFile("<H1>Bookmarks</H1>\n<DL><p>\n"
                        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\n"
                        "<DL><p>\n</DL><p>\n<DT><A HREF=\"https://o.example/\">o</A>\n</DL><p>\n")
        << L({"その他のブックマーク/", "その他のブックマーク | o = https://o.example/"});
    // What this program exports, and what Firefox exports after importing that: a folder
    // named as a root stands for it, and is not put into the menu once more.
    QTest::newRow("roots as this program exports them")
        << u"bytes"_s
        << bookmarkFile("<H1>Bookmarks</H1>\n<DL><p>\n"
                        "<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">他のブックマーク</H3>\n"
                        "<DL><p>\n<DT><A HREF=\"https://u.example/\">u</A>\n</DL><p>\n"
                        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">ブックマークツールバー</H3>\n"
                        "<DL><p>\n<DT><A HREF=\"https://t.example/\">t</A>\n</DL><p>\n"
                        "<DT><H3>ブックマークメニュー</H3>\n"
                        "<DL><p>\n<DT><A HREF=\"https://m.example/\">m</A>\n</DL><p>\n"
                        "<DT><H3>モバイルのブックマーク</H3>\n"
                        "<DL><p>\n<DT><A HREF=\"https://p.example/\">p</A>\n</DL><p>\n</DL><p>\n")
        << L({"ブックマークメニュー/", "ブックマークメニュー | m = https://m.example/",
              "ブックマークツールバー/", "ブックマークツールバー | t = https://t.example/",
              "他のブックマーク/", "他のブックマーク | u = https://u.example/",
              "モバイルのブックマーク/", "モバイルのブックマーク | p = https://p.example/"});
    // The menu's contents reach it in two ways, m from the folder that bears the menu's name and n
    // loose beside that folder. Both must end up in one menu, in the order of the file, and not as
    // a menu inside a menu.
    QTest::newRow("Firefox after importing this program's export")
        << u"bytes"_s
        << bookmarkFile("<H1>Bookmarks Menu</H1>\n<DL><p>\n"
                        "<DT><H3>ブックマークメニュー</H3>\n"
                        "<DL><p>\n<DT><A HREF=\"https://m.example/\">m</A>\n</DL><p>\n"
                        "<DT><A HREF=\"https://n.example/\">n</A>\n"
                        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n"
                        "<DL><p>\n<DT><A HREF=\"https://t.example/\">t</A>\n</DL><p>\n</DL>\n")
        << L({"ブックマークメニュー/", "ブックマークメニュー | m = https://m.example/",
              "ブックマークメニュー | n = https://n.example/", "ブックマークツールバー/",
              "ブックマークツールバー | t = https://t.example/"});
    // ASCII blanks, tabs and line breaks at the ends of a title are dropped, while runs of blanks
    // inside stay as they are. The ideographic space U+3000 is part of the title even at its ends.
    // The third link is not closed, so its title ends where the description starts, and the
    // description itself is left out.
    QTest::newRow("titles keep their blanks; a description ends an open title")
        << u"bytes"_s
        << bookmarkFile("<DL><p>\n<DT><H3>\n  a   folder\t</H3>\n<DL><p>\n"
                        "<DT><A HREF=\"https://a.example/\"> two  spaces   inside </A>\n"
                        "<DT><A HREF=\"https://b.example/\">\u3000wide\u3000 blanks\u3000</A>\n"
                        "<DT><A HREF=\"https://c.example/\">open\n<DD>its description\n"
                        "</DL><p>\n</DL><p>\n")
        << L({"a   folder/", "a   folder | two  spaces   inside = https://a.example/",
              "a   folder | \u3000wide\u3000 blanks\u3000 = https://b.example/",
              "a   folder | open = https://c.example/"});
    // A query is known by its scheme, after leading blanks are dropped and without regard to case.
    // The text "place:" further inside an address means nothing, so the last link is kept.
    QTest::newRow("queries left out of a bookmark file as of a database")
        << u"bytes"_s
        << bookmarkFile("<DL><p>\n<DT><A HREF=\"place:sort=8&amp;maxResults=10\">Most</A>\n"
                        "<DT><A HREF=\" PLACE:folder=TOOLBAR\">q</A>\n"
                        "<DT><A HREF=\"https://p.example/place:x\">kept</A>\n</DL><p>\n")
        << L({"kept = https://p.example/place:x"});
    // The bytes are plain ASCII, with the other characters given as references, so the row does
    // not depend on a guessed charset. The link with an empty address is dropped. The last title
    // is not closed at all and ends with the file.
    QTest::newRow("lower-case tags, unclosed elements, entities, no charset")
        << u"bytes"_s
        << QByteArray(
               "<!doctype netscape-bookmark-file-1>\n<dl><p><dt><h3>F&ouml;lder &lt;1&gt;</h3>"
               "<dl><p><dt><a href='https://x.example/?a=1&amp;b=&#x3042;' add_date=1>x "
               "&#12354;</a>"
               "<dt><a href=\"\">no address</a></dl><dt><a href=https://y.example/>y")
        << L({"Földer <1>/", "Földer <1> | x あ = https://x.example/?a=1&b=%E3%81%82 @1",
              "y = https://y.example/"});
    // The title and the address are decoded with code page 932, whose "①" lies outside the
    // standard Shift_JIS set. The address is percent-encoded as UTF-8 afterwards: "～" becomes
    // %EF%BD%9E, not the bytes it had in the file.
    QTest::newRow("old export in Shift_JIS")
        << u"bytes"_s
        << (QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                       "charset=Shift_JIS\">\n<DL><p>\n"
                       "<DT><H3>") +
            Cp932Codec::encode(u"お気に入り①") +
            "</H3>\n<DL><p>\n<DT><A HREF=\"https://a.example/" + Cp932Codec::encode(u"～") + "\">" +
            Cp932Codec::encode(u"表示") + "</A>\n</DL><p>\n</DL><p>\n")
        << L({"お気に入り①/", "お気に入り① | 表示 = https://a.example/%EF%BD%9E"});
    QTest::newRow("Bookmarks JSON")
        << u"bytes"_s << chromiumBookmarksJson()
        << L({"ブックマーク バー/ @1695526400",
              "ブックマーク バー | ニュース = https://example.com/?a=1&b=2 @1695526400",
              "ブックマーク バー | a/b/ @1695526400",
              "ブックマーク バー | a/b | 日本語のページ = "
              "https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9 @1695526500",
              "その他のブックマーク/ @1695526400",
              "その他のブックマーク |  = https://host.example/page @1695526600"});
    // Browsers drop blanks around an address and line breaks in it; what else could not stay
    // on a shortcut's one line, or would lose its quotes there, is percent-encoded.
    QTest::newRow("robustness: addresses a shortcut line cannot hold as they are")
        << u"bytes"_s << QByteArray(R"({"roots":{"other":{"type":"folder","children":[
               {"type":"url","name":"a","url":" https://a.example/\n?x=1\t "},
               {"type":"url","name":"q","url":"\"https://q.example/\""},
               {"type":"url","name":"n","url":"https://n.example/\u0000x\u007f"},
               {"type":"url","name":"empty","url":" \r\n"},
               {"type":"url","name":"none"}]}}})")
        << L({"その他のブックマーク/", "その他のブックマーク | a = https://a.example/?x=1",
              "その他のブックマーク | q = %22https://q.example/\"",
              "その他のブックマーク | n = https://n.example/%00x%7F"});
    // The bytes stay empty because the test builds the database itself. The lines are those of the
    // first row but for one: the database knows a date for the menu, while in the bookmark file
    // the menu is the top level and has no date.
    QTest::newRow("places.sqlite")
        << u"places"_s << QByteArray()
        << L({"ブックマークメニュー/ @1700000000",
              "ブックマークメニュー | first = https://a.example/ @1700000400",
              "ブックマークメニュー | second  of   two = https://b.example/ @1700000300",
              "ブックマークメニュー | 空/ @1700000600", "ブックマークツールバー/ @1700000000",
              "ブックマークツールバー | ニュース & 天気 = https://example.com/?a=1&b=2 @1700000100",
              "ブックマークツールバー | ----", "ブックマークツールバー | a/b/ @1700000000",
              "ブックマークツールバー | a/b | 日本語のページ = "
              "https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9 @1700000200",
              "他のブックマーク/ @1700000000",
              "他のブックマーク |  = https://host.example/page @1700000500"});
}

// Reads one source and compares the tree as lines. Then it checks of each bookmark's address that
// a shortcut file can hold it, since an address that changes on its way through a shortcut would
// be lost only later, when the tree is written out.
void TestBookmarks::readsEachSource()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    TreeBuilder dir;
    QString path;
    // Declared outside the branch so that the database object lives until the test ends. The read
    // must cope with a database that is still open and whose rows have not left the log.
    std::optional<PlacesDatabase> places;
    if (kind == u"places") {
        path = dir.path(QStringLiteral("places.sqlite"));
        places.emplace(path);
        // The rows are only in the log, and the database is locked, as Firefox leaves it.
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    } else {
        // The name tells nothing about the kind of source, so the reader has to find it out from
        // the contents.
        path = dir.file(QStringLiteral("source"), bytes);
    }
    const BookmarkReadResult read = BookmarkSource::read(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(flatten(read.tree), expected);
    // Item 0 is the tree's own root, which is no bookmark and gives no line either, so the loop
    // starts at 1.
    for (int i = 1; i < read.tree.size(); ++i) {
        const QString &address = read.tree.item(i).address;
        if (!read.tree.item(i).isFolder)
            QCOMPARE(ShortcutReader::profileValue(FavoritesWriter::shortcutBytes(address),
                                                  u"InternetShortcut"_s, u"URL"_s, QString()),
                     address);
    }
}

// The error column holds a piece of the message that has to occur in it, enough to tell the
// reasons apart. Two values of the bytes column are not contents but orders to the test: "tables"
// builds a database without its tables, and "missing" creates no file.
void TestBookmarks::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // Cutting after 200 bytes leaves brackets open, so the JSON parser itself has to fail. The
    // next row is valid JSON and must be refused for what it lacks.
    QTest::newRow("robustness: truncated JSON") << chromiumBookmarksJson().left(200) << u"JSON"_s;
    QTest::newRow("robustness: JSON without roots") << QByteArray("{\"version\": 1}") << u"roots"_s;
    QTest::newRow("robustness: JSON nested past the parser's limit")
        << QByteArray("{\"roots\":") + QByteArray(5000, '[') << u"JSON"_s;
    // The first line is that of a bookmark file, so the type alone would let it pass. It is
    // refused because there is no DL list, and the message names that.
    QTest::newRow("robustness: HTML page with no bookmark list")
        << QByteArray(
               "<!DOCTYPE NETSCAPE-Bookmark-file-1><html><body><a href='x'>x</a></body></html>")
        << u"<DL>"_s;
    QTest::newRow("robustness: plain text")
        << QByteArray("just some words\n") << u"ブックマークのファイルではありません"_s;
    // The length 16 is given so that the NUL which ends the SQLite header is part of the data.
    // With the header right and the rest filler, the refusal must come from opening it as a
    // database, not from failing to recognise it.
    QTest::newRow("robustness: not a database")
        << QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5a') << u"データベース"_s;
    QTest::newRow("robustness: database without the tables")
        << QByteArray("tables") << u"Firefox"_s;
    QTest::newRow("robustness: unreadable file") << QByteArray("missing") << u"読めません"_s;
}

// Besides the reason, the message must stay on one line.
void TestBookmarks::refusesBadInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    TreeBuilder dir;
    QString path = dir.path(QStringLiteral("source"));
    std::optional<PlacesDatabase> places;
    if (bytes == "tables")
        places.emplace(path, false);
    else if (bytes != "missing")
        dir.file(QStringLiteral("source"), bytes);
    const BookmarkReadResult read = BookmarkSource::read(path);
    QVERIFY(!read.ok);
    QVERIFY2(read.error.contains(error), qPrintable(read.error));
    QVERIFY(!read.error.contains(u'\n'));
}

// Pairs of an address as written and as it has to be kept. The test runs the expected form through
// the same function again, so a new row's second column must be one that no longer changes.
void TestBookmarks::addressesAsBrowsersStoreThem_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host, path and query")
        << u"https://例え.jp/パス?q=検索"_s
        << u"https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9?q=%E6%A4%9C%E7%B4%A2"_s;
    // A percent sign is not encoded again, whether or not two hex digits follow: "100%" and "%zz"
    // stay, and "%41" is not turned back into "A". Encoding it would change an address that was
    // already in its final form.
    QTest::newRow("already encoded kept, a lone percent too")
        << u"https://a.example/%E3%83%91/100%/パ?x=%41&y=%zz"_s
        << u"https://a.example/%E3%83%91/100%/%E3%83%91?x=%41&y=%zz"_s;
    QTest::newRow("blanks inside")
        << u"https://a.example/a b?c d#e f"_s << u"https://a.example/a%20b?c%20d#e%20f"_s;
    // The first "#" starts the fragment, and a later one belongs to it and stays as it is. The
    // query and the fragment are both encoded as UTF-8.
    QTest::newRow("fragment, and '#' after it")
        << u"https://a.example/p?q=あ#見出し#2"_s
        << u"https://a.example/p?q=%E3%81%82#%E8%A6%8B%E5%87%BA%E3%81%97#2"_s;
    // The parts follow different rules: the user name is percent-encoded, the host becomes its
    // xn-- form with "JP" in lower case, and the port is left alone. The row with the host
    // "A.example" shows that a host of plain ASCII keeps its capitals.
    QTest::newRow("user, host and port")
        << u"https://ユーザー:pw@例え.JP:8443/"_s
        << u"https://%E3%83%A6%E3%83%BC%E3%82%B6%E3%83%BC:pw@xn--r8jz45g.jp:8443/"_s;
    // The dot here is the ideographic full stop U+3002, which IDNA takes as a separator between
    // labels. It comes out as an ordinary dot.
    QTest::newRow("full-width dot in the host")
        << u"https://例え。jp/"_s << u"https://xn--r8jz45g.jp/"_s;
    QTest::newRow("IPv6 host and port")
        << u"http://[::1]:8080/パ"_s << u"http://[::1]:8080/%E3%83%91"_s;
    QTest::newRow("ASCII that browsers keep") << u"https://A.example/a|b^c{d}`e\\f\"g<h>?i=[j]"_s
                                              << u"https://A.example/a|b^c{d}`e\\f\"g<h>?i=[j]"_s;
    QTest::newRow("outside the first plane")
        << u"https://a.example/😀"_s << u"https://a.example/%F0%9F%98%80"_s;
    // Half a pair has no UTF-8 form, so it is replaced by U+FFFD, whose three bytes are EF BF BD.
    QTest::newRow("robustness: half a surrogate pair")
        << u"https://a.example/x"_s + QChar(0xD800) << u"https://a.example/x%EF%BF%BD"_s;
    QTest::newRow("a file's address")
        << u"file:///home/ユーザー/a b.html"_s
        << u"file:///home/%E3%83%A6%E3%83%BC%E3%82%B6%E3%83%BC/a%20b.html"_s;
    // Without an authority the rest is no path, so blanks are kept there, unlike the "a%20b" of
    // the rows above. Characters outside ASCII are encoded all the same.
    QTest::newRow("no authority: blanks kept")
        << u"javascript:alert('あ い')"_s << u"javascript:alert('%E3%81%82 %E3%81%84')"_s;
    QTest::newRow("robustness: no scheme, kept as it is") << u"例え.jp/パス"_s << u"例え.jp/パス"_s;
    // If the host cannot be converted, the whole address stays as it was. The path "パ" is not
    // encoded either, so no half-converted address comes about.
    QTest::newRow("robustness: a host IDNA refuses, kept as it is")
        << u"https://例え\u3000.jp/パ"_s << u"https://例え\u3000.jp/パ"_s;
    QTest::newRow("robustness: a blank in the host, kept as it is")
        << u"https://a b.example/パ"_s << u"https://a b.example/パ"_s;
}

// Checks the conversion, that a second run changes nothing, and which sections the shortcut for
// the result gets.
void TestBookmarks::addressesAsBrowsersStoreThem()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(BookmarkTree::cleanAddress(address), expected);
    // Once in that form, as it comes from a browser's own store, it stays so.
    QCOMPARE(BookmarkTree::cleanAddress(expected), expected);
    const QByteArray shortcut = FavoritesWriter::shortcutBytes(expected);
    // For plain ASCII both encodings give the same bytes, so no wide section is expected. Where
    // other characters are left, as in the rows kept as they are, toLatin1 puts "?" for them and
    // code page 932 does not, so the two differ and the wide section must be there.
    QCOMPARE(shortcut.contains("[InternetShortcut.W]"),
             Cp932Codec::encode(expected) != expected.toLatin1());
    // An address that was changed is plain ASCII afterwards, so the shortcut is these two lines
    // and nothing more.
    if (expected != address)
        QCOMPARE(shortcut, "[InternetShortcut]\r\nURL=" + expected.toLatin1() + "\r\n");
}

// Pairs a browser's own store with the bookmark file the same browser would export from it. Both
// fixtures must describe the same bookmarks; a change to one needs the same change in the other.
void TestBookmarks::sameTreeEitherRoute_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("Firefox: places.sqlite and its bookmarks.html")
        << u"places"_s << firefoxBookmarkFile();
    QTest::newRow("Chromium: Bookmarks and its export")
        << u"json"_s << chromiumBookmarkFileOfJson();
}

// Reads the store and the exported file through the same entry point and compares the lines. A
// user who takes either route must get the same folders, titles, addresses and dates below the
// roots.
void TestBookmarks::sameTreeEitherRoute()
{
    QFETCH(QString, store);
    QFETCH(QByteArray, file);
    TreeBuilder dir;
    std::optional<PlacesDatabase> places;
    QString path;
    if (store == u"places") {
        path = dir.path(u"places.sqlite"_s);
        places.emplace(path);
    } else {
        path = dir.file(u"Bookmarks"_s, chromiumBookmarksJson());
    }
    const BookmarkReadResult fromStore = BookmarkSource::read(path);
    const BookmarkReadResult fromFile = BookmarkSource::read(dir.file(u"bookmarks.html"_s, file));
    QVERIFY2(fromStore.ok, qPrintable(fromStore.error));
    QVERIFY2(fromFile.ok, qPrintable(fromFile.error));
    // A file holds no date for the roots that stand loose in it.
    const auto withoutRootDates = [](QStringList lines) {
        // A line without " | " stands at the top level, which in these sources means a root. Its
        // date is removed on both sides, since the store may know it where the file does not; the
        // dates below the roots stay in the comparison.
        for (QString &line : lines)
            if (!line.contains(u" | "_s))
                line.remove(QRegularExpression(u" @\\d+$"_s));
        return lines;
    };
    const QStringList expected = withoutRootDates(flatten(fromStore.tree));
    // Guards the comparison that follows: two trees that both came out almost empty would
    // otherwise count as equal.
    QVERIFY(expected.size() > 3);
    QCOMPARE(withoutRootDates(flatten(fromFile.tree)), expected);
}

// Two extremes for the reader, one in depth and one in length. The counts are compared exactly, so
// a limit that silently cut off part of the input would show.
void TestBookmarks::deepAndLargeFiles()
{
    // 10,000 folders deep: read whole, without recursion on the depth.
    BookmarkReadResult deep = BookmarkFile::read(nested(10000));
    QVERIFY(deep.ok);
    QCOMPARE(deep.tree.folderTotal(), 10000);
    QCOMPARE(deep.tree.bookmarkCount(), 1);
    const QStringList lines = flatten(deep.tree);
    // There are 10,000 folders and the one link at the bottom. That link is the last line, so its
    // presence shows that the innermost folder was reached.
    QCOMPARE(lines.size(), 10001);
    QVERIFY(lines.last().endsWith(QStringLiteral("deep = https://deep.example/")));
    // The same tree, written out and read again, keeps its depth.
    QCOMPARE(flatten(BookmarkFile::read(BookmarkFile::bytesOf(deep.tree)).tree), lines);

    // 50 MiB of bookmarks.
    QByteArray big = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    const QByteArray one =
        "<DT><A HREF=\"https://example.com/a/long/path/to/somewhere?q=1\" ADD_DATE=\"1700000000\">"
        "a title of some length for the page</A>\n";
    // One entry is 125 bytes, so 52,428,800 bytes give 419,430 entries. The count follows the
    // entry's length, and changing the text keeps the total near 50 MiB.
    const int count = int((50 << 20) / one.size());
    // Reserving the whole size, with 100 bytes over for the head, keeps the buffer from being
    // copied again as it grows. The product is made in qsizetype so that a larger size would not
    // overflow an int.
    big.reserve(qsizetype(count) * one.size() + 100);
    for (int i = 0; i < count; ++i)
        big += one;
    const BookmarkReadResult large = BookmarkFile::read(big + "</DL>\n");
    QVERIFY(large.ok);
    QCOMPARE(large.tree.bookmarkCount(), count);
}

namespace {

// Like bookmarkFile but without a declared charset. The rows that use it expect UTF-8, unless a
// byte-order mark at the start says something else.
QByteArray bookmarkList(const QByteArray &body)
{
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n" + body + "</DL><p>\n";
}

// Turns UTF-8 text into UTF-16 with the byte-order mark in front. The encoder writes the mark on
// its first call, so the text has to go through it in one piece.
QByteArray utf16WithBom(const QByteArray &utf8, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(QString::fromUtf8(utf8));
}

} // namespace

// Covers what the parser makes of numeric references and how it picks the encoding. In an address
// a decoded control character is percent-encoded afterwards, while a title keeps the character
// itself.
void TestBookmarks::readsReferencesAndEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    // As HTML reads them: U+FFFD for NUL, a surrogate or a number past U+10FFFF; a control
    // character as itself, which an address then holds percent-encoded.
    QTest::newRow("robustness: references in addresses")
        << bookmarkList(
               "<DT><A HREF=\"https://a.jp/path&#1;/rest?q=1\">one</A>\n"
               "<DT><A HREF=\"https://a.jp/p&#0;q\">two</A>\n"
               "<DT><A HREF=\"https://a.jp/p&#xd800;q&#x110000;r&#99999999999999999999;s\">three"
               "</A>\n"
               "<DT><A HREF=https://a.jp/&#x1F;/&#X0B;/&#127;>four</A>\n")
        << L({"one = https://a.jp/path%01/rest?q=1", "two = https://a.jp/p%EF%BF%BDq",
              "three = https://a.jp/p%EF%BF%BDq%EF%BF%BDr%EF%BF%BDs",
              "four = https://a.jp/%1F/%0B/%7F"});
    // The expected title is split into several literals because a hex escape takes in as many hex
    // digits as follow: "\x01c" written in one piece would be a single escape, since "c" is a hex
    // digit too. The breaks end the escapes.
    QTest::newRow("robustness: references in titles")
        << bookmarkList("<DT><H3>f&#2;g</H3>\n<DL><p>\n"
                        "<DT><A HREF=\"https://t.example/\">a&#0;b&#1;c&#xDFFF;d&#x7F;e&#xFFFF;f"
                        "</A>\n</DL><p>\n")
        << L({"f\x02g/", "f\x02g | a\uFFFD"
                         "b\x01"
                         "c\uFFFD"
                         "d\x7F"
                         "e\uFFFF"
                         "f = https://t.example/"});
    // The NUL becomes U+FFFD and stands before the scheme, so the address no longer begins with
    // one. It is then kept as it is, like the address without a scheme: U+FFFD is not
    // percent-encoded here, though it is in the second address of the first row.
    QTest::newRow("robustness: every address starts with NUL")
        << bookmarkList("<DT><A HREF=\"&#0;https://x.example/\">x</A>\n"
                        "<DT><A HREF=\"&#x0;https://y.example/\">y</A>\n")
        << L({"x = \uFFFDhttps://x.example/", "y = \uFFFDhttps://y.example/"});
    // Without a digit there is no reference and the text stays, as with "&#;" and "&#xz". With
    // digits the reference ends at the first character that is none, semicolon or not: "&#1e" is
    // character 1 followed by "e", which the address then holds as "%01e".
    QTest::newRow("robustness: not references, or without their semicolon")
        << bookmarkList("<DT><A HREF=\"https://n.example/?a=&#;&b=&#x;&c=&#xz&d=&#1e\">x&#1y"
                        "</A>\n")
        << L({"x\x01y = https://n.example/?a=&#;&b=&#x;&c=&#xz&d=%01e"});
    // The title is 2,400 bytes of source with 400 references spread through it, and 1,200
    // characters when read. At that length text may reach the reader in several pieces, and no
    // piece or reference between them may get lost or change places.
    QTest::newRow("robustness: a long title with references across the parser's chunks")
        << bookmarkList("<DT><A HREF=\"https://l.example/\">" + QByteArray("ab&#1;").repeated(400) +
                        "</A>\n")
        << QStringList{QString::fromUtf8(QByteArray("ab\x01").repeated(400)) +
                       u" = https://l.example/"_s};
    // The same character U+10FFFD is given directly, as a hex reference and as the decimal
    // 1114109. The three must come out alike, and the letter that follows must not be swallowed.
    QTest::newRow("robustness: characters of the last private-use plane")
        << bookmarkList("<DT><A HREF=\"https://p.example/&#x10FFFD;A\">p\U0010FFFD"
                        "Aq&#x10FFFD;r&#1114109;</A>\n")
        << L({"p\U0010FFFDAq\U0010FFFDr\U0010FFFD = https://p.example/%F4%8F%BF%BDA"});

    // U+FEFF is no byte-order mark inside an address: it is encoded like any other character.
    QTest::newRow("robustness: a zero-width no-break space in an address")
        << bookmarkList("<DT><A HREF=\"https://z.example/a&#xFEFF;b\">z</A>\n"
                        "<DT><A HREF=\"x:a  \xEF\xBB\xBF  \">y</A>\n")
        << L({"z = https://z.example/a%EF%BB%BFb", "y = x:a  %EF%BB%BF"});

    // One text for the three rows below, so that they differ only in their encoding and must give
    // the same lines. The emoji needs a surrogate pair in UTF-16, which checks that pairs survive
    // in both byte orders.
    const QByteArray japanese =
        bookmarkList("<DT><H3 ADD_DATE=\"1700000000\">日本語</H3>\n<DL><p>\n"
                     "<DT><A HREF=\"https://例え.jp/\" ADD_DATE=\"1700000100\">ページ 😀</A>\n"
                     "</DL><p>\n");
    const QStringList japaneseLines =
        L({"日本語/ @1700000000", "日本語 | ページ 😀 = https://xn--r8jz45g.jp/ @1700000100"});
    QTest::newRow("UTF-16LE with a byte-order mark")
        << utf16WithBom(japanese, QStringConverter::Utf16LE) << japaneseLines;
    QTest::newRow("UTF-16BE with a byte-order mark")
        << utf16WithBom(japanese, QStringConverter::Utf16BE) << japaneseLines;
    // The declaration inside the file is wrong on purpose. The mark at the start has already
    // settled the encoding, and switching to Shift_JIS halfway would spoil the rest.
    QTest::newRow("the byte-order mark wins over a declared charset")
        << utf16WithBom("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                        "charset=Shift_JIS\">\n" +
                            japanese,
                        QStringConverter::Utf16LE)
        << japaneseLines;
}

// Goes through readBytes, so no file is needed. The loop at the end is the same demand as in
// readsEachSource: whatever odd characters an address had, a shortcut must give it back unchanged.
void TestBookmarks::readsReferencesAndEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const BookmarkReadResult read = BookmarkSource::readBytes(bytes);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(flatten(read.tree), expected);
    for (int i = 1; i < read.tree.size(); ++i) {
        const QString &address = read.tree.item(i).address;
        if (!read.tree.item(i).isFolder)
            QCOMPARE(ShortcutReader::profileValue(FavoritesWriter::shortcutBytes(address),
                                                  u"InternetShortcut"_s, u"URL"_s, QString()),
                     address);
    }
}

namespace {

// A places.sqlite in write-ahead mode that a second connection keeps changing, as a running
// Firefox does: kFolders folders in the menu, kPerFolder bookmarks in each. A change replaces
// one folder's bookmarks in one transaction, so in every committed state each folder holds
// kPerFolder bookmarks of one generation.
class BusyPlaces
{
public:
    // These two numbers are the whole rule that tornIn checks, so the writer and the check have to
    // use the same constants.
    static constexpr int kFolders = 4;
    static constexpr int kPerFolder = 50;

    // With create set, it makes the tables and fills each folder once. Without it, it only opens a
    // connection to a database that must exist already. The journal mode is a parameter so that
    // copies can be tested without a write-ahead log too.
    explicit BusyPlaces(const QString &path, bool create, const QString &journal = u"WAL"_s)
        : m_name(QUuid::createUuid().toString())
    {
        // Each object has a connection of its own under a random name. Qt keeps connections in one
        // table for the whole process, and an equal name would replace the connection of another
        // object.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open places.sqlite");
        run(u"PRAGMA journal_mode="_s + journal);
        // Turns off SQLite's own checkpoints. When the log's pages go into the database is then
        // decided by the tests alone, which depend on the exact moment.
        run(u"PRAGMA wal_autocheckpoint=0"_s);
        if (!create)
            return;
        run(u"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR)"_s);
        run(u"CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
            "parent INTEGER, position INTEGER, title LONGVARCHAR, dateAdded INTEGER, guid TEXT)"_s);
        run(u"INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES "
            "(1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________')"_s);
        // The folders get the ids 10 to 13 below the menu, whose id is 2. The first arg fills %1
        // and the second fills the three %2, so f = 2 gives id 12, position 2, title "f2" and guid
        // "folder2".
        for (int f = 0; f < kFolders; ++f)
            run(u"INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES "
                "(%1, 2, 2, %2, 'f%2', 'folder%2')"_s.arg(10 + f)
                    .arg(f));
        for (int i = 0; i < kPerFolder; ++i)
            run(u"INSERT INTO moz_places (id, url) VALUES (%1, 'https://p%1.example/')"_s.arg(i +
                                                                                              1));
        // Fills the folders before anything reads them, so the rule of kPerFolder bookmarks holds
        // from the first state a test can see. The generations 1 to 4 are used up here.
        for (int f = 0; f < kFolders; ++f)
            change(f);
        // Moves everything into the database and empties the log. A change made afterwards is then
        // in the log alone, which the tests rely on.
        run(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    }
    ~BusyPlaces()
    {
        // The connection is closed first, and the handle is a temporary that is gone at the end of
        // this statement. Qt warns and leaves queries unusable if a connection is removed while a
        // handle to it still exists.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Replaces the bookmarks of folder n % kFolders with those of a new generation.
    void change(int n)
    {
        // The number goes into each title written below, which lets a reader tell old rows from
        // new ones.
        ++m_generation;
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // The delete and the inserts are one transaction, so no reader of a committed state can
        // see the folder empty or half filled. Without it each insert would be a commit of its
        // own, and tornIn would report states the database really had.
        db.transaction();
        // Any n from 0 upwards is allowed: change(5) gives 10 + 1, the second folder. Going up by
        // one visits the folders in turn.
        const int folder = 10 + n % kFolders;
        run(u"DELETE FROM moz_bookmarks WHERE parent = %1"_s.arg(folder));
        QSqlQuery insert(db);
        insert.prepare(u"INSERT INTO moz_bookmarks (type, fk, parent, position, title) "
                       "VALUES (1, ?, ?, ?, ?)"_s);
        for (int i = 0; i < kPerFolder; ++i) {
            insert.addBindValue(i + 1);
            insert.addBindValue(folder);
            insert.addBindValue(i);
            // Long titles spread a folder over pages of its own.
            insert.addBindValue(u"g%1 "_s.arg(m_generation) + QString(200, u'x'));
            // A failure here ends the program. This class is no test function and also runs on
            // another thread, where a QVERIFY could not end the test.
            if (!insert.exec())
                qFatal("%s", qPrintable(insert.lastError().text()));
        }
        if (!db.commit())
            qFatal("cannot commit");
    }
    // TRUNCATE writes the log's pages into the database and cuts the log to zero bytes, so the
    // next commit starts a new log.
    void checkpoint() { run(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); }
    // As Firefox's automatic checkpoints: the log's pages go into the database, and the log
    // starts over only at the next commit.
    void passiveCheckpoint() { run(u"PRAGMA wal_checkpoint(PASSIVE)"_s); }

private:
    // The false keeps Qt from opening the connection again by itself; a closed one shows up as a
    // failing statement, and the message names the statement.
    void run(const QString &statement)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    }

    QString m_name;
    // Counted for each object, starting at 1 with the first change.
    int m_generation = 0;
};

// Empty when the tree is one the database held at some moment, else what is wrong with it.
QString tornIn(const BookmarkTree &tree)
{
    // Checks the shape before the contents: one menu, the right number of folders, the right
    // number of bookmarks in each. Only then is the first child used for the comparison, so there
    // is one to look at.
    if (tree.item(BookmarkTree::kRoot).children.size() != 1)
        return u"no menu"_s;
    const BookmarkTree::Item &menu = tree.item(tree.item(BookmarkTree::kRoot).children[0]);
    if (menu.children.size() != size_t(BusyPlaces::kFolders))
        return u"%1 folders"_s.arg(menu.children.size());
    for (const int f : menu.children) {
        const auto &kids = tree.item(f).children;
        if (kids.size() != size_t(BusyPlaces::kPerFolder))
            return u"%1 holds %2 bookmarks"_s.arg(tree.item(f).title).arg(kids.size());
        // The first word of a title is its generation, "g7" for instance, and the filler after it
        // is ignored. All bookmarks of a folder have to share it. Different folders may differ,
        // since a change touches one folder at a time.
        for (const int k : kids)
            if (tree.item(k).title.section(u' ', 0, 0) !=
                tree.item(kids[0]).title.section(u' ', 0, 0))
                return u"%1 mixes generations"_s.arg(tree.item(f).title);
    }
    return {};
}

} // namespace

// The number says how many attempts, counted from the first, are disturbed. With one, the second
// attempt can succeed; with kCopyAttempts none can, and the read has to give up with a reason.
void TestBookmarks::placesCopiedWhole_data()
{
    QTest::addColumn<int>("tornAttempts");
    QTest::newRow("a checkpoint between the two copies, once") << 1;
    QTest::newRow("a checkpoint between the two copies, every time")
        << FirefoxPlaces::kCopyAttempts;
}

// Uses the hook that FirefoxPlaces::read calls between its two copies, so the race happens at the
// same point in every run and does not depend on timing.
void TestBookmarks::placesCopiedWhole()
{
    QFETCH(int, tornAttempts);
    TreeBuilder dir;
    const QString path = dir.path(u"places.sqlite"_s);
    BusyPlaces writer(path, true);
    writer.change(0); // in the log only
    int calls = 0;
    // Between the copy of the database and that of its log the writer commits, checkpoints
    // (the log starts over) and commits again: that database and that log never went together.
    const BookmarkReadResult read = FirefoxPlaces::read(path, {}, [&](int attempt) {
        // Attempts have to be numbered from 0 without gaps. Inside the lambda a failed comparison
        // leaves only the lambda, but the test is still marked as failed.
        QCOMPARE(attempt, calls++);
        if (attempt < tornAttempts) {
            // The checkpoint empties the log, so the log copied next holds only change(2). The
            // database copied before has neither change(0) nor change(1), and the two together
            // would be a state that never was.
            writer.change(1);
            writer.checkpoint();
            writer.change(2);
        }
    });
    if (tornAttempts < FirefoxPlaces::kCopyAttempts) {
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(tornIn(read.tree), QString());
        // With one disturbed attempt the hook is called twice: attempt 0 is thrown away and
        // attempt 1 is taken. More calls would mean that a good copy was refused.
        QCOMPARE(calls, tornAttempts + 1);
    } else {
        // The message names the number of attempts and what the user can do. It is compared only
        // up to the colon, because what follows is the detail.
        QVERIFY(!read.ok);
        QVERIFY2(read.error.startsWith(u"データベースの一貫した写しが取れません (5 回試しました、"
                                       u"写している間に書き換えられました。Firefox "
                                       u"を閉じてからもう一度): "_s),
                 qPrintable(read.error));
        QVERIFY(!read.error.contains(u'\n'));
        QCOMPARE(calls, FirefoxPlaces::kCopyAttempts);
    }
}

void TestBookmarks::placesCopiedUnderWriter()
{
    // A writer on a thread of its own keeps changing the database while it is imported
    // again and again; every import that succeeds gives a tree the database really held.
    TreeBuilder dir;
    const QString path = dir.path(u"places.sqlite"_s);
    {
        // Creates the database and closes it again at the end of the statement, so it is complete
        // before the thread opens a connection of its own.
        BusyPlaces(path, true);
    }
    std::atomic<bool> stop = false;
    std::atomic<int> changes = 0;
    QThread *writer = QThread::create([&] {
        // Made inside the thread, because a Qt database connection may be used only by the thread
        // that created it.
        BusyPlaces places(path, false);
        QElapsedTimer clock;
        clock.start();
        // Three limits end the loop: the flag, 20,000 changes, or 20 seconds. The last two end the
        // thread even if the flag is not set.
        for (int n = 0; !stop && n < 20000 && clock.elapsed() < 20000; ++n) {
            places.change(n);
            // After every third change the log is emptied, so imports meet both a growing log and
            // one that starts over.
            if (n % 3 == 2)
                places.checkpoint();
            // Counted after the commit, so the reading loop waits for changes that are really in
            // the database.
            ++changes;
        }
    });
    writer->start();
    int good = 0;
    QStringList failures;
    // At least 40 imports, and on until the writer has made 40 changes and one import has
    // come through: on a busy machine either may lag behind the other.
    QElapsedTimer reading;
    reading.start();
    // The limit of 25 seconds is above the writer's 20, so the reader still gets some quiet time
    // at the end. If the conditions were not met by then, the checks after the loop fail instead
    // of the test running on.
    for (int i = 0; (i < 40 || changes <= 40 || good == 0) && reading.elapsed() < 25000; ++i) {
        const BookmarkReadResult read = FirefoxPlaces::read(path);
        if (read.ok) {
            // A read may fail while the database is being changed, but one that reports success
            // must hold together. Failures are gathered and shown if no import came through.
            QCOMPARE(tornIn(read.tree), QString());
            ++good;
        } else {
            QVERIFY(!read.error.contains(u'\n'));
            failures.append(read.error);
        }
    }
    stop = true;
    // The thread has to be finished before it is deleted: deleting a QThread that still runs ends
    // the program. Waiting also closes the writer's connection before the folder goes away.
    QVERIFY(writer->wait(30000));
    delete writer;
    QVERIFY(changes > 40);
    QVERIFY2(good > 0, qPrintable(failures.join(u'\n')));
}

// The last column is how many times the hook is called, which is the number of copies taken. It
// fails in both directions: too few means a torn copy was accepted, too many that a good one was
// thrown away.
void TestBookmarks::placesCopyOfOneGeneration_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("copies");
    // Within one generation of the log, what a checkpoint writes into the database is in the
    // log too: the first copy is good, though both files changed meanwhile.
    QTest::newRow("a commit") << u"WAL"_s << u"commit"_s << 1;
    // A passive checkpoint leaves the log's contents in place. The database copied before it may
    // lack pages, but the log copied after it still has them, so one copy is enough.
    QTest::newRow("a commit and a checkpoint") << u"WAL"_s << u"checkpoint"_s << 1;
    // Once a checkpoint has written the whole log into the database, the next commit writes over
    // the log from its start. The pages that the first copy of the database lacks are then no
    // longer in the log, and a second copy is needed.
    QTest::newRow("the log starts over") << u"WAL"_s << u"restart"_s << 2;
    // Without a log, any change to the database makes the copy count for nothing.
    QTest::newRow("rollback journal, a commit") << u"DELETE"_s << u"commit"_s << 2;
}

// Disturbs the first attempt alone and leaves the later ones in peace, so a read that does try
// again succeeds on the second copy.
void TestBookmarks::placesCopyOfOneGeneration()
{
    QFETCH(QString, journal);
    QFETCH(QString, between);
    QFETCH(int, copies);
    TreeBuilder dir;
    const QString path = dir.path(u"places.sqlite"_s);
    BusyPlaces writer(path, true, journal);
    writer.change(0);
    int calls = 0;
    const BookmarkReadResult read = FirefoxPlaces::read(path, {}, [&](int attempt) {
        ++calls;
        if (attempt > 0)
            return;
        // This commit is made in all rows. With a log it is added to the log's end; with the
        // rollback journal it goes straight into the database that has just been copied.
        writer.change(1);
        if (between == u"checkpoint") {
            writer.passiveCheckpoint();
        } else if (between == u"restart") {
            writer.passiveCheckpoint();
            writer.change(2); // the first commit after a whole checkpoint starts the log over
        }
    });
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(tornIn(read.tree), QString());
    QCOMPARE(calls, copies);
}

// Titles and the names made from them, without the ".url", whose bytes are counted but not added.
// An empty address means that the row does not need a host to fall back on.
void TestBookmarks::safeNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"ニュース"_s << u"https://a.example/"_s << u"ニュース"_s;
    // Each refused character is replaced by its full-width twin, so the name still reads like the
    // title.
    QTest::newRow("characters Windows refuses")
        << u"a\\b/c:d*e?f\"g<h>i|j"_s << u""_s << u"a＼b／c：d＊e？f＂g＜h＞i｜j"_s;
    // A control character becomes one blank, so the words on either side stay apart.
    QTest::newRow("control characters") << u"a\tb\u0001c"_s << u""_s << u"a b c"_s;
    QTest::newRow("DEL and C1 control characters")
        << u"a\u007Fb\u0085c\u009Fd"_s << u""_s << u"a b c d"_s;
    // Only trailing blanks go: the leading ones are the title's own.
    QTest::newRow("leading blanks kept") << u"  two  "_s << u""_s << u"  two"_s;
    // The DEL becomes a blank before the ends are looked at, and a leading blank is kept. So the
    // name starts with a blank that was not in the title.
    QTest::newRow("a leading DEL") << u"\u007Fabc"_s << u""_s << u" abc"_s;
    QTest::newRow("a leading ideographic space") << u"\u3000abc\u3000"_s << u""_s << u"\u3000abc"_s;
    QTest::newRow("other trailing blanks") << u"abc\u00A0\u2003"_s << u""_s << u"abc"_s;
    QTest::newRow("non-characters")
        << u"a\uFFFEb\uFFFFc\uFDD0d\uFDEFe"_s << u""_s << u"a\uFFFDb\uFFFDc\uFFFDd\uFFFDe"_s;
    // The two characters are surrogate pairs in the string, and each pair gives one U+FFFD, not
    // two.
    QTest::newRow("non-characters of another plane")
        << u"a\U0001FFFEb\U0010FFFF"_s << u""_s << u"a\uFFFDb\uFFFD"_s;
    QTest::newRow("a leading U+FEFF goes, one inside stays")
        << u"\uFEFF\uFEFFa\uFEFFb"_s << u""_s << u"a\uFEFFb"_s;
    // The characters turn into blanks, and trailing blanks are cut, so nothing is left. An empty
    // title and a title of blanks take the host in the same way.
    QTest::newRow("a title of control characters takes the host")
        << u"\u0001\t\u007F"_s << u"https://h.example/"_s << u"h.example"_s;
    QTest::newRow("leading dot") << u".hidden"_s << u""_s << u"．hidden"_s;
    // First the trailing blank goes, then the dot that is now last is replaced. The dot further in
    // is not at the end and stays, so "end. . " gives "end. ．".
    QTest::newRow("trailing dots and blanks") << u"end. . "_s << u""_s << u"end. ．"_s;
    // Windows keeps such names for devices, whatever their case and even with an extension. The
    // underscore goes behind the reserved part, so "nul.txt" becomes "nul_.txt"; "CONSOLE" only
    // begins like one and is left alone.
    QTest::newRow("reserved device name") << u"CON"_s << u""_s << u"CON_"_s;
    QTest::newRow("reserved name with extension") << u"nul.txt"_s << u""_s << u"nul_.txt"_s;
    QTest::newRow("reserved name in other case") << u"Com1"_s << u""_s << u"Com1_"_s;
    QTest::newRow("not reserved") << u"CONSOLE"_s << u""_s << u"CONSOLE"_s;
    QTest::newRow("empty title takes the host")
        << u""_s << u"https://www.example.org/x"_s << u"www.example.org"_s;
    QTest::newRow("blank title takes the host")
        << u"   "_s << u"https://h.example/"_s << u"h.example"_s;
    // With neither a title nor a host the address itself becomes the name, and its colon is
    // replaced as in any other title.
    QTest::newRow("no host either") << u""_s << u"javascript:void(0)"_s << u"javascript：void(0)"_s;
    // 255 bytes with ".url": 83 characters of 3 bytes fit (249 + 4), the 84th does not.
    QTest::newRow("cut at a character boundary")
        << QString(100, u'あ') << u""_s << QString(83, u'あ');
    // The 83 characters take 249 bytes, and "e" alone would still fit: 250 and 4 make 254. With
    // its two marks of 2 bytes each it comes to 258, past the limit of 255, so the letter goes
    // together with its marks and does not stay behind without them.
    QTest::newRow("cut keeps a base and its combining mark together")
        << QString(83, u'あ') + QStringLiteral("e\u0301\u0301") << u""_s << QString(83, u'あ');
    QTest::newRow("robustness: half a surrogate pair")
        << QString(QChar(0xD800)) + u'x' << u""_s << u"\uFFFDx"_s;
    // Qt's grapheme boundaries fall inside this pair after a Myanmar letter: the cut keeps the
    // pair whole or leaves it out, never half of it.
    QTest::newRow("robustness: the cut falls inside a surrogate pair")
        << QString(245, u'a') + u"\u1020\U0001F600b"_s << u""_s << QString(245, u'a') + u"\u1020"_s;
}

void TestBookmarks::safeNames()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const QString name = FavoritesWriter::safeName(title, address, u".url");
    QCOMPARE(name, expected);
    // File systems such as ext4 allow 255 bytes for a name, counted in UTF-8 and with the ending.
    // A limit counted in characters would let Japanese names through that cannot be created.
    QVERIFY((name + QStringLiteral(".url")).toUtf8().size() <= 255);
}

// The wide column says whether a second section, InternetShortcut.W, is expected. It is for any
// address outside ASCII, even one that code page 932 could hold, as the Japanese row shows.
void TestBookmarks::shortcutsReadBack_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("wide");
    QTest::newRow("ASCII") << u"https://example.com/?a=1&b=2"_s << false;
    // Windows writes the wide section in UTF-7, where "+" opens a run of encoded characters and
    // "-" closes it. Plain ASCII must not be touched by that, and the row with "é" puts both signs
    // next to encoded characters, where a slip would show.
    QTest::newRow("plus and minus") << u"https://example.com/a+b-c+-d"_s << false;
    QTest::newRow("Japanese") << u"https://例え.jp/パス?q=値"_s << true;
    QTest::newRow("beyond code page 932") << u"https://example.com/😀/€/한국어"_s << true;
    QTest::newRow("non-ASCII then minus") << u"https://example.com/é-x+é-"_s << true;
    QTest::newRow("robustness: half a surrogate pair")
        << u"https://x.example/"_s + QChar(0xDC00) << true;
}

// Checks the layout of the bytes first, then that the reader gives back the address, and last what
// a program sees that knows only the plain section.
void TestBookmarks::shortcutsReadBack()
{
    QFETCH(QString, address);
    QFETCH(bool, wide);
    const QByteArray bytes = FavoritesWriter::shortcutBytes(address);
    QVERIFY(bytes.startsWith("[InternetShortcut]\r\nURL="));
    QCOMPARE(bytes.contains("[InternetShortcut.W]\r\nURL="), wide);
    // With the CR LF pairs taken out no LF may be left, so each line has the Windows line end.
    QVERIFY(!QByteArray(bytes).replace("\r\n", "").contains('\n'));
    QCOMPARE(ShortcutReader::profileValue(FavoritesWriter::shortcutBytes(address),
                                          QStringLiteral("InternetShortcut"), QStringLiteral("URL"),
                                          QString()),
             address);
    // The plain section alone holds what code page 932 can hold, "?" for the rest.
    const QByteArray plain =
        FavoritesWriter::shortcutBytes(address).split('\n').value(1).chopped(1).mid(4);
    // Splitting at LF gives the section's name and then the URL line; cutting its CR and the four
    // characters "URL=" leaves the bare value. If the code page holds the address, that value is
    // complete. If not, the "?" shows that something is missing, and the wide section has to
    // supply it.
    if (Cp932Codec::canHold(address))
        QCOMPARE(Cp932Codec::decode(plain), address);
    else
        QVERIFY(plain.contains('?'));
}

// Titles in the order they are met and the names they get. Names that differ only in case count as
// equal, since they would be one file on Windows, but each name keeps the case of its own title.
void TestBookmarks::uniqueNames_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the lower-case name first")
        << L({"same", "Same", "SAME"}) << L({"same.url", "Same (2).url", "SAME (3).url"});
    QTest::newRow("the upper-case name first")
        << L({"Same", "same"}) << L({"Same.url", "same (2).url"});
    // The name "a (2)" is already taken by a title that was written that way. The second "a" would
    // be number 2, finds that name used, and goes on to 3.
    QTest::newRow("a title that looks numbered, first")
        << L({"a (2)", "a", "a"}) << L({"a (2).url", "a.url", "a (3).url"});
    // "A (3)" is taken before the third "a" comes, and it blocks the number 3 although its case
    // differs. That "a" therefore becomes number 4.
    QTest::newRow("a title that looks numbered, between")
        << L({"a", "a", "A (3)", "a"}) << L({"a.url", "a (2).url", "A (3).url", "a (4).url"});
    QTest::newRow("each title counts on its own")
        << L({"a", "b", "a", "b", "a"})
        << L({"a.url", "b.url", "a (2).url", "b (2).url", "a (3).url"});
    // 255 bytes with ".url": the number takes the place of the title's last character.
    QTest::newRow("a long title keeps its number within the limit")
        << QStringList{QString(83, u'あ'), QString(83, u'あ')}
        << QStringList{QString(83, u'あ') + u".url"_s, QString(82, u'あ') + u" (2).url"_s};
}

// The names are made twice, once with UsedNames and once with a plain set. Nothing is added to
// either of them here, so uniqueName has to record each name it gives out, and both ways must lead
// to the same names.
void TestBookmarks::uniqueNames()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, expected);
    FavoritesWriter::UsedNames used;
    QStringList names;
    for (const QString &title : titles)
        names.append(FavoritesWriter::uniqueName(FavoritesWriter::safeName(title, {}, u".url"),
                                                 u".url", used));
    QCOMPARE(names, expected);
    // The same through a set of names, as a move into a folder asks.
    QSet<QString> set;
    names.clear();
    for (const QString &title : titles)
        names.append(FavoritesWriter::uniqueName(FavoritesWriter::safeName(title, {}, u".url"),
                                                 u".url", set));
    QCOMPARE(names, expected);
}

void TestBookmarks::manyEqualTitles()
{
    // Each name once looked for from " (2)" made 16,000 equal titles take 84 s; the bound
    // only catches that.
    constexpr int kCount = 16000;
    // The titles are equal and the addresses numbered, so the files show afterwards which bookmark
    // got which name.
    BookmarkTree tree;
    const int folder = tree.addFolder(BookmarkTree::kRoot, u"f"_s);
    for (int i = 0; i < kCount; ++i)
        tree.addBookmark(folder, u"same"_s, u"https://a.example/%1"_s.arg(i));
    TreeBuilder dir;
    const QString target = dir.path(u"Favorites"_s);
    QElapsedTimer clock;
    clock.start();
    const IoResult written = FavoritesWriter::write(tree, target);
    QVERIFY2(written.ok, qPrintable(written.error));
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(QDir(target + u"/f"_s).count(), uint(kCount + 2)); // with "." and ".."
    // Names are given in the order of the tree: bookmark 0 has no number, bookmark 1 gets "(2)",
    // and bookmark 15999 gets "(16000)". The folder's .orvanta.ini is hidden and so not in the
    // count above.
    QCOMPARE(ShortcutReader::readAddress(target + u"/f/same.url"_s), u"https://a.example/0"_s);
    QCOMPARE(ShortcutReader::readAddress(target + u"/f/same (2).url"_s), u"https://a.example/1"_s);
    QCOMPARE(ShortcutReader::readAddress(target + u"/f/same (16000).url"_s),
             u"https://a.example/15999"_s);
}

// Writes a small tree and checks all that reaches the disk: the names, the order and dates kept in
// .orvanta.ini, the contents and times of the shortcuts, and that nothing is left beside the
// target.
void TestBookmarks::writesTree()
{
    TreeBuilder dir;
    const BookmarkReadResult read = BookmarkFile::read(chromiumBookmarkFile());
    QVERIFY(read.ok);
    const QString target = dir.path(QStringLiteral("Favorites"));
    int calls = 0;
    const IoResult written = FavoritesWriter::write(read.tree, target, [&](int done, int total) {
        // The callback is the progress display's, called once for each item but the root.
        // Returning true lets the writing go on; false stops it, which writeRefusesFolderInUse
        // uses.
        ++calls;
        return done <= total;
    });
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(calls, read.tree.size() - 1);
    QCOMPARE(listTree(target),
             (L({".orvanta.ini", "その他のブックマーク/", "その他のブックマーク/.orvanta.ini",
                 "その他のブックマーク/a／b.url", "その他のブックマーク/empty.example.url",
                 "その他のブックマーク/．hidden.url", "ブックマーク バー/",
                 "ブックマーク バー/.orvanta.ini", "ブックマーク バー/Same.url",
                 "ブックマーク バー/same (2).url"})));
    // What the names cannot hold: the order, the folders' dates, the titles whole.
    QCOMPARE(readAll(target + u"/.orvanta.ini"_s),
             "[Folder]\r\n[Order]\r\nEntry=ブックマーク バー\r\nEntry=その他のブックマーク\r\n"_ba);
    QCOMPARE(readAll(target + u"/ブックマーク バー/.orvanta.ini"_s),
             "[Folder]\r\nAdded=1700000000\r\nModified=1700000001\r\n[Order]\r\n"
             "Entry=Same.url\r\nEntry=same (2).url\r\n"_ba);
    // No Added line here, because this root has no date in the source. The order is that of the
    // bookmarks, not of the names: sorted by name, the one with the full-width dot would come
    // last.
    QCOMPARE(readAll(target + u"/その他のブックマーク/.orvanta.ini"_s),
             "[Folder]\r\n[Order]\r\nEntry=a／b.url\r\nEntry=．hidden.url\r\n"
             "Entry=empty.example.url\r\n"_ba);
    // Nothing else is left beside it.
    QCOMPARE(listTree(dir.root()).filter(QRegularExpression(QStringLiteral("^[^/]+/?$"))),
             L({"Favorites/"}));
    // The facts are the section that follows when the title cannot be told from the file's name.
    // "Same.url" needs none, "same (2).url" has to say that its title is "same", and an empty
    // title is kept as an empty value so that the host is not taken for the title.
    const struct
    {
        const char *file;
        const char *address;
        qint64 added;
        const char *facts;
    } expected[] = {{"ブックマーク バー/Same.url", "https://a.example/", 1700000100, ""},
                    {"ブックマーク バー/same (2).url", "https://b.example/", 1700000101,
                     "[Orvanta]\r\nTitle=same\r\n"},
                    {"その他のブックマーク/a／b.url", "https://c.example/x", 1700000300,
                     "[Orvanta]\r\nTitle=a/b\r\n"},
                    {"その他のブックマーク/．hidden.url", "https://d.example/", 1700000400,
                     "[Orvanta]\r\nTitle=.hidden\r\n"},
                    {"その他のブックマーク/empty.example.url", "https://empty.example/path",
                     1700000500, "[Orvanta]\r\nTitle=\r\n"}};
    for (const auto &e : expected) {
        const QString file = target + u'/' + QString::fromUtf8(e.file);
        QCOMPARE(ShortcutReader::readAddress(file), QString::fromUtf8(e.address));
        // The date a bookmark was added is kept as the file's modification time, so it takes no
        // line in the file.
        QCOMPARE(QFileInfo(file).lastModified().toSecsSinceEpoch(), e.added);
        QCOMPARE(readAll(file),
                 QByteArray("[InternetShortcut]\r\nURL=") + e.address + "\r\n" + e.facts);
    }
    // The folder view and listing show every shortcut (none is hidden by a leading dot).
    QCOMPARE(FolderContents::shortcutFiles(target + u"/その他のブックマーク"_s).size(), 3);
}

// An import may go into a folder that does not exist yet or is empty, and nowhere else. The
// missing folder itself is created, but not its parent.
void TestBookmarks::writeRefusesFolderInUse_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("ok");
    QTest::newRow("missing folder") << u""_s << true;
    QTest::newRow("empty folder") << u"empty"_s << true;
    QTest::newRow("folder with a file") << u"file"_s << false;
    QTest::newRow("a file") << u"plain"_s << false;
    QTest::newRow("no parent") << u"noparent"_s << false;
    QTest::newRow("stopped midway") << u"stop"_s << false;
}

// In the rows that must fail, the folder is compared before and after. A refused or stopped import
// leaves no files behind and does not touch those that were there.
void TestBookmarks::writeRefusesFolderInUse()
{
    QFETCH(QString, setup);
    QFETCH(bool, ok);
    TreeBuilder dir;
    QString target = dir.path(QStringLiteral("Favorites"));
    if (setup == u"empty")
        dir.folder(QStringLiteral("Favorites"));
    else if (setup == u"file")
        dir.file(QStringLiteral("Favorites/keep.txt"), "keep");
    else if (setup == u"plain")
        dir.file(QStringLiteral("Favorites"), "keep");
    else if (setup == u"noparent")
        target = dir.path(QStringLiteral("no/Favorites"));
    // Taken after the setup and before the write, so it includes the file that is in the way.
    const QStringList before = listTree(dir.root());
    const BookmarkReadResult read = BookmarkFile::read(firefoxBookmarkFile());
    // In the "stop" row the callback refuses as soon as done reaches 2, when part of the tree has
    // been dealt with. What was made until then has to be gone afterwards.
    const IoResult written = FavoritesWriter::write(
        read.tree, target, [&](int done, int) { return setup != u"stop" || done < 2; });
    QCOMPARE(written.ok, ok);
    if (ok) {
        // The tree has 5 folders and 5 bookmarks; its separator becomes no file. The .orvanta.ini
        // files are one for each of the 5 folders and one for the target itself.
        QCOMPARE(listTree(target).size(), 16); // 10 folders and shortcuts, 6 folders' facts
    } else {
        QVERIFY(!written.error.isEmpty());
        QCOMPARE(listTree(dir.root()), before);
    }
}

void TestBookmarks::writeFailuresSayWhy_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected"); // the reason, then ": " and the path
    QTest::newRow("folder in a missing folder")
        << u"mkdir missing"_s << u"ファイルまたはフォルダーがありません"_s;
    QTest::newRow("folder that is there")
        << u"mkdir exists"_s << u"ファイルまたはフォルダーが既にあります"_s;
    QTest::newRow("file that is there")
        << u"write exists"_s << u"ファイルまたはフォルダーが既にあります"_s;
    QTest::newRow("file past the size limit") << u"write limit"_s << u"ファイルが大きすぎます"_s;
    QTest::newRow("move onto a folder with files")
        << u"move full"_s << u"フォルダーが空ではありません"_s;
}

// Brings about each failure for real, with files and folders in the way or a limit on the size,
// and compares the whole message: the reason, a colon and the path.
void TestBookmarks::writeFailuresSayWhy()
{
    // The window shows these reasons in its message box: the program's own words.
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    TreeBuilder dir;
    QString path;
    IoResult result;
    if (failure == u"mkdir missing") {
        path = dir.path(u"no/new"_s);
        result = NewFiles::makeFolder(path);
    } else if (failure == u"mkdir exists") {
        path = dir.folder(u"there"_s);
        result = NewFiles::makeFolder(path);
    } else if (failure == u"write exists") {
        path = dir.file(u"there.url"_s, "x");
        result = NewFiles::writeFile(path, "y");
    } else if (failure == u"write limit") {
        path = dir.path(u"big.url"_s);
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        // Lowers only the soft limit. A process may raise that again up to the hard limit, which
        // makes it possible to restore it below.
        small.rlim_cur = 1024;
        // A write past the limit sends SIGXFSZ, which ends the process by default. Ignored, the
        // write fails with EFBIG instead, and that is the error under test. So the signal is
        // ignored before the limit drops and put back after the limit is restored.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // 4,096 bytes against a limit of 1,024. Limit and signal apply to the whole process, so
        // both are restored before any check that could leave the function early.
        result = NewFiles::writeFile(path, QByteArray(4096, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    } else {
        // The target folder holds a file, so the move cannot replace it. An empty one would not
        // do, since rename on POSIX systems may replace an empty folder.
        dir.file(u"full/x.url"_s, "x");
        path = dir.path(u"full"_s);
        result = NewFiles::moveFolder(dir.folder(u"from"_s), path);
    }
    QVERIFY(!result.ok);
    QCOMPARE(result.error, expected + u": "_s + path);
}

// Titles with characters that a name, the bookmark file or its reader might change. The second
// column is the name after the first import; the later rounds must give the same one.
void TestBookmarks::namesComeBackFromTheExport_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name"); // of the folder; the shortcut inside is NAME.url
    QTest::newRow("a leading DEL") << u"\u007Fabc"_s << u" abc"_s;
    QTest::newRow("leading blanks") << u"  two"_s << u"  two"_s;
    QTest::newRow("blanks at both ends") << u" both "_s << u" both"_s;
    QTest::newRow("a non-character") << u"a\uFFFEb"_s << u"a\uFFFDb"_s;
    QTest::newRow("a non-character of another plane") << u"a\U0010FFFFb"_s << u"a\uFFFDb"_s;
    QTest::newRow("a C1 control character") << u"a\u0085b"_s << u"a b"_s;
    QTest::newRow("a tab, a line break and a form feed") << u"a\tb\nc\fd"_s << u"a b c d"_s;
    QTest::newRow("a leading ideographic space") << u"\u3000x"_s << u"\u3000x"_s;
    // The name contains text that looks like a reference to a blank. The export has to escape the
    // "&", or the next import would read a blank in its place.
    QTest::newRow("markup's characters and a reference's") << u"<&#32;>"_s << u"＜&#32;＞"_s;
    // Readers of names take it for a byte-order mark: the name leaves it out.
    QTest::newRow("a leading U+FEFF") << u"\uFEFFx\uFEFF"_s << u"x\uFEFF"_s;
    QTest::newRow("the reader's own mark character") << u"a\U0010FFFDb"_s << u"a\U0010FFFDb"_s;
}

// Uses the title for a folder and for the bookmark in it, since the two names are made with
// different endings. The third round starts from plain files, which shows that the names come back
// without the facts an import keeps.
void TestBookmarks::namesComeBackFromTheExport()
{
    // Import, export, import: the names made the second time are those of the first.
    QFETCH(QString, title);
    QFETCH(QString, name);
    BookmarkTree tree;
    const int folder = tree.addFolder(BookmarkTree::kRoot, title);
    tree.addBookmark(folder, title, u"https://a.example/"_s);
    TreeBuilder dir;
    const auto names = [](const QString &root) {
        QStringList out = listTree(root);
        out.removeIf([](const QString &p) {
            // Any part of the path may be one of the program's own hidden names, so each part is
            // looked at, not just the last. A folder's trailing "/" gives an empty part, which is
            // skipped.
            for (const QStringView part : QStringView(p).split(u'/'))
                if (!part.isEmpty() && KeptFacts::isOwnHiddenName(part))
                    return true;
            return false;
        });
        return out;
    };
    const QStringList expected{name + u'/', name + u'/' + name + u".url"_s};
    const QString first = dir.path(u"first"_s);
    QVERIFY(FavoritesWriter::write(tree, first).ok);
    QCOMPARE(names(first), expected);
    const BookmarkReadResult read = BookmarkFile::read(BookmarkFile::exportBytes(first));
    QVERIFY2(read.ok, qPrintable(read.error));
    const QString second = dir.path(u"second"_s);
    QVERIFY(FavoritesWriter::write(read.tree, second).ok);
    QCOMPARE(names(second), expected);
    // And again from a tree whose names are all it has: no kept facts to go by.
    const QString bare = dir.path(u"bare"_s);
    QVERIFY(dir.shortcut(u"bare/"_s + name + u'/' + name + u".url"_s, "https://a.example/").size() >
            0);
    const BookmarkReadResult again = BookmarkFile::read(BookmarkFile::exportBytes(bare));
    QVERIFY2(again.ok, qPrintable(again.error));
    const QString third = dir.path(u"third"_s);
    QVERIFY(FavoritesWriter::write(again.tree, third).ok);
    QCOMPARE(names(third), expected);
}

// Goes the other way round: starts from a folder, exports it and imports the result. First the
// text of the file is checked for its head and its escapes, then the imported folder is compared
// with the first, name by name and address by address.
void TestBookmarks::exportImportsBack()
{
    TreeBuilder dir;
    // A tree with what a bookmark file must escape, in names and addresses.
    dir.shortcut(QStringLiteral("Fav/top.url"), "https://top.example/?a=1&b=<2>");
    // The name has quotes, an ampersand and angle brackets, which the file must escape, and the
    // address is Japanese. On the way back the quotes and brackets become full-width, because
    // names made by an import leave them out.
    dir.file(QStringLiteral("Fav/日本語 \"引用\" & <札>.url"),
             FavoritesWriter::shortcutBytes(u"https://例え.jp/パス"));
    dir.shortcut(QStringLiteral("Fav/B folder/x.url"), "https://x.example/");
    dir.shortcut(QStringLiteral("Fav/B folder/Deeper/y.url"), "https://y.example/'q'");
    dir.shortcut(QStringLiteral("Fav/a folder/z.url"), "https://z.example/");
    dir.folder(QStringLiteral("Fav/empty"));
    const QString file = dir.path(QStringLiteral("out.html"));
    const IoResult exported = BookmarkFile::exportFolder(dir.path(QStringLiteral("Fav")), file);
    QVERIFY2(exported.ok, qPrintable(exported.error));
    const QByteArray bytes = readAll(file);
    QVERIFY(bytes.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
    QVERIFY(
        bytes.contains("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"));
    QVERIFY(bytes.contains("<TITLE>Bookmarks</TITLE>") && bytes.contains("<H1>Bookmarks</H1>"));
    QVERIFY(bytes.contains("HREF=\"https://top.example/?a=1&amp;b=&lt;2&gt;\""));
    QVERIFY(bytes.contains(">日本語 &quot;引用&quot; &amp; &lt;札&gt;</A>"));
    // Folders in the folder view's order: letter case ignored.
    QVERIFY(bytes.indexOf("a folder") < bytes.indexOf("B folder"));

    const BookmarkReadResult read = BookmarkFile::read(bytes);
    QVERIFY(read.ok);
    const QString back = dir.path(QStringLiteral("Back"));
    QVERIFY(FavoritesWriter::write(read.tree, back).ok);
    // The same names, but for the characters a Windows name cannot hold.
    QStringList expected = listTree(dir.path(QStringLiteral("Fav")));
    expected.replaceInStrings(u"\"引用\""_s, u"＂引用＂"_s)
        .replaceInStrings(u"<札>"_s, u"＜札＞"_s);
    // The replaced characters sort differently from the ones before, so the list is put in order
    // again to match that of the written folder.
    expected.sort();
    // Beside them, what the import keeps of each folder.
    QStringList written = listTree(back);
    QCOMPARE(written.filter(u".orvanta.ini"_s),
             (L({".orvanta.ini", "B folder/.orvanta.ini", "B folder/Deeper/.orvanta.ini",
                 "a folder/.orvanta.ini", "empty/.orvanta.ini"})));
    written.removeIf([](const QString &f) { return f.endsWith(u".orvanta.ini"); });
    QCOMPARE(written, expected);
    // For each shortcut in the first folder the name is changed as the import changes it, and the
    // address read from both files. The addresses agree but for the Japanese one, which comes back
    // in the encoded form.
    for (const QString &original : listTree(dir.path(QStringLiteral("Fav")))) {
        if (!original.endsWith(u".url"))
            continue;
        QString mapped = original;
        mapped.replace(u"\"引用\""_s, u"＂引用＂"_s).replace(u"<札>"_s, u"＜札＞"_s);
        const QString address = ShortcutReader::readAddress(dir.path(u"Fav/"_s + original));
        QVERIFY(!address.isEmpty());
        // Read in again, an address comes in the form browsers store.
        QCOMPARE(ShortcutReader::readAddress(back + u'/' + mapped),
                 address.startsWith(u"https://例え.jp"_s)
                     ? u"https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9"_s
                     : address);
    }
}

// Which top folders get a mark in the export. The names are those an import gives to the roots, so
// bookmarks imported here and exported again find their places in a browser.
void TestBookmarks::exportMarksRoots_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line"); // the folder's heading, without its date
    QTest::newRow("Firefox's toolbar")
        << u"ブックマークツールバー"_s
        << u"<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">ブックマークツールバー</H3>"_s;
    QTest::newRow("Chromium's bar")
        << u"ブックマーク バー"_s
        << u"<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">ブックマーク バー</H3>"_s;
    QTest::newRow("Firefox's other bookmarks")
        << u"他のブックマーク"_s
        << u"<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">他のブックマーク</H3>"_s;
    QTest::newRow("Chromium's other bookmarks")
        << u"その他のブックマーク"_s
        << u"<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">その他のブックマーク</H3>"_s;
    // So Firefox puts its contents back in its menu, not in a folder inside it.
    QTest::newRow("the menu is the file's top level, headed with its name")
        << u"ブックマークメニュー"_s << u"<H1>ブックマークメニュー</H1>"_s;
    // Only the Japanese root names count. A folder a user has named in English stays an ordinary
    // folder, in line with the reading of such a name without a mark.
    QTest::newRow("an English name is a plain folder")
        << u"Bookmarks Toolbar"_s << u"<DT><H3>Bookmarks Toolbar</H3>"_s;
    QTest::newRow("below the top, a plain folder")
        << u"x/ブックマークツールバー"_s << u"<DT><H3>ブックマークツールバー</H3>"_s;
}

// Exports a tree with one bookmark in the named folder, finds that folder's heading, and then
// reads the export back to see that the marks lead to the same place.
void TestBookmarks::exportMarksRoots()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    TreeBuilder dir;
    dir.shortcut(u"Fav/"_s + folder + u"/a.url"_s, "https://a.example/");
    const QByteArray bytes = BookmarkFile::exportBytes(dir.path(u"Fav"_s));
    // For "x/ブックマークツールバー" this is the last part, the title that stands in the heading.
    const QString leaf = folder.section(u'/', -1);
    QString heading;
    // The ">" before the title makes sure that the whole title matches, not just its end. The date
    // is the folder's own and differs from run to run, so it is removed.
    for (const QString &l : QString::fromUtf8(bytes).split(u'\n'))
        if (l.endsWith(u'>' + leaf + u"</H3>"_s) || l.endsWith(u'>' + leaf + u"</H1>"_s))
            heading = l.trimmed().remove(QRegularExpression(u" ADD_DATE=\"\\d+\""_s));
    QCOMPARE(heading, line);
    // When the menu's name takes the place of the heading, it must replace the usual one and not
    // stand beside it.
    QCOMPARE(bytes.count("<H1>"), 1);
    // Read back, the folder keeps its name and place.
    const QStringList lines = flatten(BookmarkFile::read(bytes).tree);
    // The bookmark is the innermost item and so the last line. The slashes of the path become " |
    // ", as flatten writes them.
    QCOMPARE(lines.value(lines.size() - 1).remove(QRegularExpression(u" @\\d+$"_s)),
             QString(folder).replace(u'/', u" | "_s) + u" | a = https://a.example/"_s);
}

// The export walks as the page does: links into the tree and a second path to a folder give
// nothing, a link out of it is followed once.
void TestBookmarks::exportWalksEachFolderOnce()
{
    TreeBuilder dir;
    // The address is made from the last part of the path, so "Out/in/i" gets the host "i.example",
    // and each line of the result shows which file it came from.
    for (const char *file : {"Fav/s", "Fav/A/a", "Fav/B/b", "Out/o", "Out/in/i"})
        dir.shortcut(QLatin1StringView(file) + u".url"_s,
                     "http://" + QByteArray(file).split('/').last() + ".example/");
    // A/toB and B/up lead back into the tree and give nothing. A/in leads outside and is followed,
    // so when out1 is walked its folder "in" has had its turn and only "o" is left there. Then
    // out2 is a second path to the same folder and gives nothing.
    for (const auto &[link, target] : {std::pair{"Fav/A/toB", "Fav/B"},
                                       {"Fav/B/up", "Fav"},
                                       {"Fav/out1", "Out"},
                                       {"Fav/out2", "Out"},
                                       {"Fav/A/in", "Out/in"}})
        dir.link(QLatin1StringView(link), dir.path(QLatin1StringView(target)));
    QStringList lines =
        flatten(BookmarkFile::read(BookmarkFile::exportBytes(dir.path(u"Fav"_s))).tree);
    lines.replaceInStrings(QRegularExpression(u" @\\d+$"_s), QString());
    QCOMPARE(lines,
             (QStringList{u"s = http://s.example/"_s, u"A/"_s, u"A | a = http://a.example/"_s,
                          u"A | in/"_s, u"A | in | i = http://i.example/"_s, u"B/"_s,
                          u"B | b = http://b.example/"_s, u"out1/"_s,
                          u"out1 | o = http://o.example/"_s}));
}

// Names in bytes that are not UTF-8 (copied from Windows) are exported with their addresses,
// under the names the page shows.
void TestBookmarks::exportReadsNamesByTheirBytes()
{
    TreeBuilder dir;
    dir.bytesFile("Fav/\x93\xfa\x96\x7b\x8c\xea.url", // 日本語 in Shift_JIS
                  "[InternetShortcut]\r\nURL=http://sjis.example/\r\n");
    // The byte E9 is neither UTF-8 nor a complete Shift_JIS character here, so the name shows
    // U+FFFD in its place. The file must still be opened by its real bytes, since the name as
    // shown does not lead back to it.
    dir.bytesFile("Fav/caf\xe9.url", "[InternetShortcut]\r\nURL=http://latin.example/\r\n");
    dir.bytesFile("Fav/r\xe9sum\xe9/inside.url",
                  "[InternetShortcut]\r\nURL=http://folder.example/\r\n");
    QStringList lines =
        flatten(BookmarkFile::read(BookmarkFile::exportBytes(dir.path(u"Fav"_s))).tree);
    // Each with its file's date, as any other.
    QCOMPARE(lines.filter(QRegularExpression(u" @\\d+$"_s)).size(), 4);
    lines.replaceInStrings(QRegularExpression(u" @\\d+$"_s), QString());
    QCOMPARE(lines, (QStringList{u"caf\uFFFD = http://latin.example/"_s,
                                 u"日本語 = http://sjis.example/"_s, u"r\uFFFDsum\uFFFD/"_s,
                                 u"r\uFFFDsum\uFFFD | inside = http://folder.example/"_s}));
}

// Builds a home folder with the profile layouts of several browsers, installed directly, as a snap
// and as a flatpak, and compares the whole list that the finder gives. The same list is then used
// for choosing a profile by name and for a config folder in another place.
void TestBookmarks::findsProfiles()
{
    TreeBuilder home;
    // The header of a database is enough, since the profiles are only to be found here and not
    // read.
    const QByteArray places = QByteArray("SQLite format 3\0", 16);
    // Firefox: two profiles, the install's default second in the file; an ESR profile.
    home.file(
        QStringLiteral(".mozilla/firefox/profiles.ini"),
        "[Install4F96D1932A9F858E]\nDefault=abcd.default-release\nLocked=1\n\n"
        "[Profile1]\nName=default\nIsRelative=1\nPath=efgh.default\n\n"
        "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\nDefault=1\n\n"
        "[Profile2]\nName=esr\nIsRelative=0\nPath=" +
            home.path(QStringLiteral("elsewhere/esr")).toUtf8() +
            "\n\n"
            "[Profile3]\nName=gone\nIsRelative=1\nPath=missing\n\n[General]\nStartWithLastProfile="
            "1\nVersion=2\n");
    // This is the profile that the Install section names as its default, and it must be listed
    // first although the other comes earlier in the ini file. "Profile3" gets no database and
    // therefore must not be listed.
    home.file(QStringLiteral(".mozilla/firefox/abcd.default-release/places.sqlite"), places);
    home.file(QStringLiteral(".mozilla/firefox/efgh.default/places.sqlite"), places);
    home.file(QStringLiteral("elsewhere/esr/places.sqlite"), places);
    // The version with "esr" in it is what sets this profile apart from the others: it is listed
    // as firefox-esr. Its path is absolute, outside the Firefox folder, as IsRelative=0 allows.
    home.file(QStringLiteral("elsewhere/esr/compatibility.ini"),
              "[Compatibility]\nLastVersion=115.6.0esr_20231211\n");
    home.file(QStringLiteral("snap/firefox/common/.mozilla/firefox/profiles.ini"),
              "[Profile0]\nName=snappy\nIsRelative=1\nPath=s.default\n");
    home.file(QStringLiteral("snap/firefox/common/.mozilla/firefox/s.default/places.sqlite"),
              places);
    // A newer Firefox keeps them in the XDG config folder, in its snap and flatpak too.
    home.file(u".config/mozilla/firefox/profiles.ini"_s,
              "[Profile0]\nName=new\nIsRelative=1\nPath=n.default\n");
    home.file(u".config/mozilla/firefox/n.default/places.sqlite"_s, places);
    home.file(u"snap/firefox/common/.config/mozilla/firefox/profiles.ini"_s,
              "[Profile0]\nName=snapnew\nIsRelative=1\nPath=sn.default\n");
    home.file(u"snap/firefox/common/.config/mozilla/firefox/sn.default/places.sqlite"_s, places);
    home.file(u".var/app/org.mozilla.firefox/config/mozilla/firefox/profiles.ini"_s,
              "[Profile0]\nName=flatnew\nIsRelative=1\nPath=fn.default\n");
    home.file(u".var/app/org.mozilla.firefox/config/mozilla/firefox/fn.default/places.sqlite"_s,
              places);
    home.file(QStringLiteral(".var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini"),
              "[Profile0]\nName=flat\nIsRelative=1\nPath=f.default\n");
    home.file(
        QStringLiteral(".var/app/org.mozilla.firefox/.mozilla/firefox/f.default/places.sqlite"),
        places);
    // Chromium: names from Local State; Chrome without one; Brave and Edge from snap / flatpak.
    home.file(
        QStringLiteral(".config/chromium/Local State"),
        R"({"profile":{"last_used":"Profile 1","info_cache":{"Default":{"name":"ユーザー1"},"Profile 1":{"name":"仕事"},"Profile 2":{"name":"空"}}}})");
    home.file(QStringLiteral(".config/chromium/Default/Bookmarks"), "{}");
    home.file(QStringLiteral(".config/chromium/Profile 1/Bookmarks"), "{}");
    // This profile has a name in Local State but no Bookmarks file, so it has nothing to import
    // and must be missing from the list.
    home.folder(QStringLiteral(".config/chromium/Profile 2"));
    // There is no Local State beside this one, so the folder's name "Default" has to serve as the
    // profile's name.
    home.file(QStringLiteral(".config/google-chrome/Default/Bookmarks"), "{}");
    home.file(QStringLiteral("snap/chromium/common/chromium/Default/Bookmarks"), "{}");
    home.file(
        QStringLiteral("snap/brave/current/.config/BraveSoftware/Brave-Browser/Default/Bookmarks"),
        "{}");
    home.file(QStringLiteral(".config/BraveSoftware/Brave-Browser/Default/Bookmarks"), "{}");
    home.file(QStringLiteral(".var/app/com.microsoft.Edge/config/microsoft-edge/Default/Bookmarks"),
              "{}");
    home.file(QStringLiteral(".config/vivaldi/Default/Bookmarks"), "{}");

    QStringList lines;
    const auto sources = ProfileFinder::find(home.root());
    for (const auto &s : sources)
        lines.append(s.browser + u'\t' + s.profile + u'\t' +
                     QDir(home.root()).relativeFilePath(s.path));
    // The order counts, because a choice without a profile takes the first entry of its browser.
    // That is why the Chromium profile last used stands before "Default".
    QCOMPARE(
        lines,
        (L({
            "firefox\tdefault-release\t.mozilla/firefox/abcd.default-release/places.sqlite",
            "firefox\tdefault\t.mozilla/firefox/efgh.default/places.sqlite",
            "firefox-esr\tesr\telsewhere/esr/places.sqlite",
            "firefox\tnew\t.config/mozilla/firefox/n.default/places.sqlite",
            "firefox-snap\tsnappy\tsnap/firefox/common/.mozilla/firefox/s.default/places.sqlite",
            "firefox-snap\tsnapnew\tsnap/firefox/common/.config/mozilla/firefox/sn.default/"
            "places.sqlite",
            "firefox-flatpak\tflat\t.var/app/org.mozilla.firefox/.mozilla/firefox/f.default/"
            "places.sqlite",
            "firefox-flatpak\tflatnew\t.var/app/org.mozilla.firefox/config/mozilla/firefox/"
            "fn.default/places.sqlite",
            "chromium\t仕事\t.config/chromium/Profile 1/Bookmarks",
            "chromium\tユーザー1\t.config/chromium/Default/Bookmarks",
            "chromium-snap\tDefault\tsnap/chromium/common/chromium/Default/Bookmarks",
            "google-chrome\tDefault\t.config/google-chrome/Default/Bookmarks",
            "microsoft-edge-flatpak\tDefault\t.var/app/com.microsoft.Edge/config/microsoft-edge/"
            "Default/Bookmarks",
            "brave\tDefault\t.config/BraveSoftware/Brave-Browser/Default/Bookmarks",
            "brave-snap\tDefault\tsnap/brave/current/.config/BraveSoftware/Brave-Browser/Default/"
            "Bookmarks",
            "vivaldi\tDefault\t.config/vivaldi/Default/Bookmarks",
        })));
    // A wish is a browser, or a browser and a profile with a colon between them. The result points
    // into sources, which must outlive it, and is null if nothing fits; the lambda turns that into
    // an empty string.
    const auto matched = [&](const char *wanted) {
        const auto *s = ProfileFinder::match(sources, QString::fromUtf8(wanted));
        return s ? QDir(home.root()).relativeFilePath(s->path) : QString();
    };
    QCOMPARE(matched("chromium"), QStringLiteral(".config/chromium/Profile 1/Bookmarks"));
    QCOMPARE(matched("chromium:ユーザー1"), QStringLiteral(".config/chromium/Default/Bookmarks"));
    // The profile may be given by its shown name or by its folder's name. This and the line before
    // lead to the same file.
    QCOMPARE(matched("chromium:Default"), QStringLiteral(".config/chromium/Default/Bookmarks"));
    QCOMPARE(matched("firefox:default"),
             QStringLiteral(".mozilla/firefox/efgh.default/places.sqlite"));
    QCOMPARE(matched("chromium:nobody"), QString());
    QCOMPARE(matched("opera"), QString());
    QCOMPARE(matched("firefox:new"), u".config/mozilla/firefox/n.default/places.sqlite"_s);

    // An XDG config folder elsewhere is read in place of home's .config; one that is home's
    // own .config is not listed twice.
    home.file(u"xdg/mozilla/firefox/profiles.ini"_s,
              "[Profile0]\nName=moved\nIsRelative=1\nPath=m.default\n");
    home.file(u"xdg/mozilla/firefox/m.default/places.sqlite"_s, places);
    home.file(u"xdg/vivaldi/Default/Bookmarks"_s, "{}");
    QStringList elsewhere;
    // The second argument is the config folder to use. The lines are limited to that folder and
    // home's .config, so the list also shows that nothing from .config is found any more; snaps
    // and flatpaks are left out of the comparison.
    for (const auto &s : ProfileFinder::find(home.root(), home.path(u"xdg"_s))) {
        const QString path = QDir(home.root()).relativeFilePath(s.path);
        if (path.startsWith(u"xdg/"_s) || path.startsWith(u".config/"_s))
            elsewhere.append(s.browser + u'\t' + path);
    }
    QCOMPARE(elsewhere, (L({"firefox\txdg/mozilla/firefox/m.default/places.sqlite",
                            "vivaldi\txdg/vivaldi/Default/Bookmarks"})));
    // Naming home's own .config must give as many entries as naming none, or profiles would be
    // found twice.
    QCOMPARE(ProfileFinder::find(home.root(), home.path(u".config"_s)).size(), sources.size());
}

// The browser column holds the identifiers that ProfileFinder puts in its results. An ending such
// as "-snap" becomes a remark in brackets behind the browser's name, and an identifier that is not
// known is shown unchanged.
void TestBookmarks::browsersAsTheyNameThemselves_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("expected");
    QTest::newRow("firefox") << u"firefox"_s << u"Firefox"_s;
    QTest::newRow("firefox-esr") << u"firefox-esr"_s << u"Firefox ESR"_s;
    QTest::newRow("chromium") << u"chromium"_s << u"Chromium"_s;
    QTest::newRow("google-chrome") << u"google-chrome"_s << u"Google Chrome"_s;
    QTest::newRow("microsoft-edge") << u"microsoft-edge"_s << u"Microsoft Edge"_s;
    QTest::newRow("brave") << u"brave"_s << u"Brave"_s;
    QTest::newRow("vivaldi") << u"vivaldi"_s << u"Vivaldi"_s;
    QTest::newRow("a snap") << u"firefox-snap"_s << u"Firefox (Snap)"_s;
    QTest::newRow("a flatpak") << u"microsoft-edge-flatpak"_s << u"Microsoft Edge (Flatpak)"_s;
    QTest::newRow("unknown, as it is") << u"opera"_s << u"opera"_s;
}

void TestBookmarks::browsersAsTheyNameThemselves()
{
    QFETCH(QString, browser);
    QFETCH(QString, expected);
    QCOMPARE(ProfileFinder::displayName(browser), expected);
}

// Provides main with a QCoreApplication, which initTestCase needs, and without a GUI, so the tests
// run without a display. The moc file has to be included after the class because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
