#include "support/browserstores.h"
#include "support/iconfixtures.h"
#include "support/treebuilder.h"

#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/bookmarksource.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/foldercontents.h"
#include "favorites/folderscan.h"
#include "favorites/folderview.h"
#include "favorites/keptfacts.h"
#include "platform/cp932codec.h"

#include <QDateTime>
#include <QDirIterator>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

QString iconLabel(const QByteArray &bytes)
{
    const std::pair<QByteArray, const char *> known[] = {{redIcon16(), "red16"},
                                                         {redIcon32(), "red32"},
                                                         {greenIcon16(), "green16"},
                                                         {blueIcon16(), "blue16"}};
    for (const auto &[icon, label] : known)
        if (icon == bytes)
            return QString::fromLatin1(label);
    return u"other"_s;
}

// One line per item, everything the tree holds of it: its path below the root, the title,
// for a bookmark " = " and the address, "@" the date added, "~" the date modified, "#" the
// tags, "icon=" which icon; "----" for a separator.
QStringList describe(const BookmarkTree &tree)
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
        const BookmarkTree::Item &item = tree.item(children[open.next++]);
        const QString prefix = open.prefix;
        if (item.isSeparator) {
            lines.append(prefix + u"----"_s);
            continue;
        }
        QString line = prefix + u'[' + item.title + u']';
        line += item.isFolder ? u"/"_s : u" = "_s + item.address;
        if (item.added)
            line += u" @"_s + QString::number(*item.added);
        if (item.modified)
            line += u" ~"_s + QString::number(*item.modified);
        if (!item.tags.isEmpty())
            line += u" #"_s + item.tags.join(u',');
        if (item.icon >= 0)
            line += u" icon="_s + iconLabel(tree.icon(item.icon));
        lines.append(line);
        if (item.isFolder)
            stack.push_back({children[open.next - 1], prefix + u'[' + item.title + u"] | "_s, 0});
    }
    return lines;
}

// Every file of a tree below its root with its bytes and, for a shortcut, its date.
QStringList filesOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isFile()) {
            const QByteArray bytes = readAll(path);
            line += u" : "_s + (path.contains(u"/.orvanta-icons/"_s)
                                    ? iconLabel(bytes)
                                    : QString::fromUtf8(bytes).replace(u"\r\n"_s, u"⏎"_s));
            if (path.endsWith(u".url"))
                line += u" @"_s + QString::number(it.fileInfo().lastModified().toSecsSinceEpoch());
        }
        out.append(line);
    }
    out.sort();
    return out;
}

// What every import and export of a round trip gives.
struct Trip
{
    BookmarkReadResult first;  // the browser's own store, read
    QByteArray exported;       // the tree the first import made, exported
    BookmarkCounts wrote;      // what the export said
    BookmarkReadResult second; // that export, read
};

Trip roundTrip(const QString &store, TreeBuilder &dir)
{
    Trip trip;
    trip.first = BookmarkSource::read(store);
    if (!trip.first.ok)
        qFatal("%s", qPrintable(trip.first.error));
    const QString fav = dir.path(u"Fav"_s);
    const IoResult written = FavoritesWriter::write(trip.first.tree, fav);
    if (!written.ok)
        qFatal("%s", qPrintable(written.error));
    trip.exported = BookmarkFile::exportBytes(fav, &trip.wrote);
    trip.second = BookmarkFile::read(trip.exported);
    if (!trip.second.ok)
        qFatal("%s", qPrintable(trip.second.error));
    return trip;
}

const QString kLong = u"長い題名"_s.repeated(30);

} // namespace

class TestRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    // Firefox → Favorites → Firefox: everything comes back in its place but for the documented
    // exceptions. The store's own query and the tag of a page no bookmark holds are left out
    // by the first import; the menu's own dates, which the file has no place for, by the second.
    void firefox()
    {
        TreeBuilder dir;
        const QString profile = dir.folder(u"profile"_s);
        const FirefoxStore store(profile);
        const Trip trip = roundTrip(profile + u"/places.sqlite"_s, dir);
        const QStringList original{
            u"[ブックマークメニュー]/ @1600000001 ~1700009001"_s,
            u"[ブックマークメニュー] | ----"_s,
            u"[ブックマークメニュー] | [<b> \"quoted\"] = https://a.example/news @1700000011 "
            u"~1700000111 #news,天気 icon=red16"_s,
            u"[ブックマークメニュー] | [  blanks around  ] = https://b.example/blank @1700000012 "
            u"~1700000012"_s,
            u"[ブックマークメニュー] | [same] = https://s1.example/ @1700000014 ~1700000014"_s,
            u"[ブックマークメニュー] | [Same] = https://s2.example/ @1700000015 ~1700000015"_s,
            u"[ブックマークメニュー] | [a/b]/ @1700000016 ~1700000116"_s,
            u"[ブックマークメニュー] | [a/b] | [.hidden] = https://h.example/deep/page @1700000017 "
            u"~1700000017 icon=green16"_s,
            u"[ブックマークメニュー] | [a/b] | [空]/ @1700000018 ~1700000018"_s,
            u"[ブックマークメニュー] | ----"_s,
            u"[ブックマークメニュー] | ----"_s,
            u"[ブックマークメニュー] | [] = https://u.example/ @1700000021 ~1700000021"_s,
            u"[ブックマークツールバー]/ @1600000002 ~1700009002"_s,
            u"[ブックマークツールバー] | [ニュース] = https://n.example/ @1700000030 ~1700000030 "
            u"icon=red16"_s,
            u"[ブックマークツールバー] | ["_s + kLong + u"]/ @1700000031 ~1700000031"_s,
            u"[ブックマークツールバー] | ["_s + kLong +
                u"] | [again] = https://a.example/news @1700000032 ~1700000032 #news,天気 "
                u"icon=red16"_s,
            u"[他のブックマーク]/ @1600000004 ~1700009004"_s,
            u"[他のブックマーク] | [other] = https://o.example/ @1700000040 ~1700000040"_s,
            u"[モバイルのブックマーク]/ @1600000005 ~1700009005"_s,
            u"[モバイルのブックマーク] | [phone] = https://p.example/ @1700000050 ~1700000050 "
            u"icon=blue16"_s,
        };
        QCOMPARE(describe(trip.first.tree), original);
        const BookmarkCounts firstCounts{10, 7, 3, 3, {1, 1, 0, 1}};
        QCOMPARE(BookmarkCounts::of(trip.first.tree), firstCounts);
        QCOMPARE(trip.first.iconProblem, QString());

        // The exceptions of the round trip, written out: the menu comes back without dates.
        QStringList back = original;
        back[0] = u"[ブックマークメニュー]/"_s;
        QCOMPARE(describe(trip.second.tree), back);
        QCOMPARE(trip.wrote, (BookmarkCounts{10, 7, 3, 3, {}}));
        QCOMPARE(BookmarkCounts::of(trip.second.tree), (BookmarkCounts{10, 7, 3, 3, {}}));

        // As Firefox heads its file, its menu at the top, the toolbar and the rest marked.
        QVERIFY(trip.exported.contains("<H1>ブックマークメニュー</H1>\n<DL><p>\n    <HR>\n"));
        QVERIFY(trip.exported.contains(
            "    <DT><A HREF=\"https://b.example/blank\" ADD_DATE=\"1700000012\" "
            "LAST_MODIFIED=\"1700000012\">&#32;&#32;blanks around&#32;&#32;</A>\n"));
        QVERIFY(trip.exported.contains(
            "    <DT><H3 ADD_DATE=\"1600000002\" LAST_MODIFIED=\"1700009002\" "
            "PERSONAL_TOOLBAR_FOLDER=\"true\">ブックマークツールバー</H3>\n"));
        QVERIFY(trip.exported.contains(
            "LAST_MODIFIED=\"1700000111\" ICON=\"data:image/png;base64," + redIcon16().toBase64() +
            "\" TAGS=\"news,天気\">&lt;b&gt; &quot;quoted&quot;</A>\n"));

        // The tree the second import makes is the first one's, file for file, byte for byte,
        // but for the menu's dates.
        const QStringList firstFiles = filesOf(dir.path(u"Fav"_s));
        QVERIFY(FavoritesWriter::write(trip.second.tree, dir.path(u"Fav2"_s)).ok);
        QStringList secondFiles = filesOf(dir.path(u"Fav2"_s));
        const qsizetype menu = firstFiles.indexOf(
            u"ブックマークメニュー/.orvanta.ini : [Folder]⏎Added=1600000001⏎Modified=1700009001⏎"
            u"[Order]⏎Separator⏎Entry=＜b＞ ＂quoted＂.url⏎Entry=%20 blanks around.url⏎"
            u"Entry=same.url⏎Entry=Same (2).url⏎Entry=a／b⏎Separator⏎Separator⏎"
            u"Entry=u.example.url⏎"_s);
        QVERIFY(menu >= 0);
        // A shortcut with all it keeps, and the icons, each once.
        QVERIFY(firstFiles.contains(
            u"ブックマークメニュー/＜b＞ ＂quoted＂.url : [InternetShortcut]⏎"
            u"URL=https://a.example/news⏎IconFile=..\\.orvanta-icons\\"_s +
            KeptFacts::iconFileName(redIcon16()) +
            u"⏎IconIndex=0⏎[Orvanta]⏎Title=<b> %22quoted%22⏎Tags=news,%E5%A4%A9%E6%B0%97⏎"
            u"Modified=1700000111⏎ @1700000011"_s));
        QStringList icons{
            u".orvanta-icons/"_s + KeptFacts::iconFileName(redIcon16()) + u" : red16"_s,
            u".orvanta-icons/"_s + KeptFacts::iconFileName(greenIcon16()) + u" : green16"_s,
            u".orvanta-icons/"_s + KeptFacts::iconFileName(blueIcon16()) + u" : blue16"_s};
        icons.sort();
        QCOMPARE(firstFiles.filter(u".orvanta-icons/"_s), icons);
        QCOMPARE(secondFiles.value(menu),
                 u"ブックマークメニュー/.orvanta.ini : [Folder]⏎[Order]⏎Separator⏎"
                 u"Entry=＜b＞ ＂quoted＂.url⏎Entry=%20 blanks around.url⏎Entry=same.url⏎"
                 u"Entry=Same (2).url⏎Entry=a／b⏎Separator⏎Separator⏎Entry=u.example.url⏎"_s);
        secondFiles[menu] = firstFiles.at(menu);
        QCOMPARE(secondFiles, firstFiles);
    }

    // Chromium → Favorites → Chromium's own reading of the file: nothing is lost.
    void chromium()
    {
        TreeBuilder dir;
        const QString profile = dir.folder(u"profile"_s);
        const ChromiumStore store(profile);
        const Trip trip = roundTrip(profile + u"/Bookmarks"_s, dir);
        const QStringList original{
            u"[ブックマーク バー]/ @1695526400 ~1695526460"_s,
            u"[ブックマーク バー] | [ニュース] = https://n.example/ @1695526410 icon=red16"_s,
            u"[ブックマーク バー] | [a/b]/ @1695526420 ~1695526450"_s,
            u"[ブックマーク バー] | [a/b] | [<b>] = https://b.example/one @1695526430 "
            u"icon=green16"_s,
            u"[ブックマーク バー] | [a/b] | [<b>] = https://b.example/two @1695526440 "
            u"icon=green16"_s,
            u"[その他のブックマーク]/ @1695526400 ~1695526480"_s,
            u"[その他のブックマーク] | [] = https://o.example/page @1695526470"_s,
            u"[モバイルのブックマーク]/ @1695526400 ~1695526500"_s,
            u"[モバイルのブックマーク] | [phone] = https://m.example/ @1695526490 icon=blue16"_s,
        };
        QCOMPARE(describe(trip.first.tree), original);
        QCOMPARE(BookmarkCounts::of(trip.first.tree), (BookmarkCounts{5, 4, 0, 3, {}}));
        QCOMPARE(describe(trip.second.tree), original);
        QCOMPARE(trip.wrote, (BookmarkCounts{5, 4, 0, 3, {}}));
        QVERIFY(trip.exported.contains("<H1>Bookmarks</H1>\n"));
        const QStringList firstFiles = filesOf(dir.path(u"Fav"_s));
        QVERIFY(FavoritesWriter::write(trip.second.tree, dir.path(u"Fav2"_s)).ok);
        QCOMPARE(filesOf(dir.path(u"Fav2"_s)), firstFiles);
    }

    // The user wins: a renamed file keeps its facts but its title gives way to the new name,
    // and, no longer named by the order, it comes after what the order names, with a file
    // added by hand and a renamed folder (which gives up its title); a removed one leaves its
    // place, a moved one keeps its title and finds its icon above it, and a facts file made
    // unreadable by hand is passed over (the folder's own order, its file time for its date).
    void handEditedTree()
    {
        TreeBuilder dir;
        const QString profile = dir.folder(u"profile"_s);
        const FirefoxStore store(profile);
        const BookmarkReadResult read = BookmarkSource::read(profile + u"/places.sqlite"_s);
        QVERIFY(read.ok);
        const QString fav = dir.path(u"Fav"_s);
        QVERIFY(FavoritesWriter::write(read.tree, fav).ok);
        const QString menu = fav + u"/ブックマークメニュー"_s;
        const QString toolbar = fav + u"/ブックマークツールバー"_s;
        QVERIFY(QFile::rename(menu + u"/＜b＞ ＂quoted＂.url"_s, menu + u"/mine.url"_s));
        QVERIFY(QFile::remove(menu + u"/Same (2).url"_s));
        QVERIFY(QFile::rename(menu + u"/a／b/．hidden.url"_s, toolbar + u"/．hidden.url"_s));
        dir.shortcut(u"Fav/ブックマークメニュー/hand.url"_s, "https://hand.example/");
        {
            QFile hand(menu + u"/hand.url"_s);
            QVERIFY(hand.open(QIODevice::ReadWrite));
            QVERIFY(hand.setFileTime(QDateTime::fromSecsSinceEpoch(1710000000),
                                     QFileDevice::FileModificationTime));
        }
        QVERIFY(QDir(menu).rename(u"a／b"_s, u"ab"_s));
        dir.file(u"Fav/ブックマークツールバー/.orvanta.ini"_s, "\xFF\xFE[\0O\0r\0d\0");

        BookmarkCounts wrote;
        const QByteArray exported = BookmarkFile::exportBytes(fav, &wrote);
        const BookmarkReadResult back = BookmarkFile::read(exported);
        QVERIFY(back.ok);
        const QString toolbarDate =
            QString::number(QFileInfo(toolbar).lastModified().toSecsSinceEpoch());
        QCOMPARE(describe(back.tree),
                 (QStringList{
                     u"[ブックマークメニュー]/"_s,
                     u"[ブックマークメニュー] | ----"_s,
                     u"[ブックマークメニュー] | [  blanks around  ] = https://b.example/blank "
                     u"@1700000012 ~1700000012"_s,
                     u"[ブックマークメニュー] | [same] = https://s1.example/ @1700000014 "
                     u"~1700000014"_s,
                     u"[ブックマークメニュー] | ----"_s,
                     u"[ブックマークメニュー] | ----"_s,
                     u"[ブックマークメニュー] | [] = https://u.example/ @1700000021 ~1700000021"_s,
                     u"[ブックマークメニュー] | [hand] = https://hand.example/ @1710000000"_s,
                     u"[ブックマークメニュー] | [mine] = https://a.example/news @1700000011 "
                     u"~1700000111 #news,天気 icon=red16"_s,
                     u"[ブックマークメニュー] | [ab]/ @1700000016 ~1700000116"_s,
                     u"[ブックマークメニュー] | [ab] | [空]/ @1700000018 ~1700000018"_s,
                     u"[ブックマークツールバー]/ @"_s + toolbarDate,
                     u"[ブックマークツールバー] | [ニュース] = https://n.example/ @1700000030 "
                     u"~1700000030 icon=red16"_s,
                     u"[ブックマークツールバー] | [.hidden] = https://h.example/deep/page "
                     u"@1700000017 ~1700000017 icon=green16"_s,
                     u"[ブックマークツールバー] | ["_s + kLong + u"]/ @1700000031 ~1700000031"_s,
                     u"[ブックマークツールバー] | ["_s + kLong +
                         u"] | [again] = https://a.example/news @1700000032 ~1700000032 "
                         u"#news,天気 icon=red16"_s,
                     u"[他のブックマーク]/ @1600000004 ~1700009004"_s,
                     u"[他のブックマーク] | [other] = https://o.example/ @1700000040 ~1700000040"_s,
                     u"[モバイルのブックマーク]/ @1600000005 ~1700009005"_s,
                     u"[モバイルのブックマーク] | [phone] = https://p.example/ @1700000050 "
                     u"~1700000050 icon=blue16"_s,
                 }));
        QCOMPARE(wrote, (BookmarkCounts{10, 7, 3, 3, {}}));

        // And it browses in the kept order, what the order no longer names after it.
        QCOMPARE(FolderContents::shortcutFiles(menu, true),
                 (QStringList{u"  blanks around.url"_s, u"same.url"_s, u"u.example.url"_s,
                              u"hand.url"_s, u"mine.url"_s}));
        QCOMPARE(FolderContents::shortcutFiles(toolbar, true),
                 (QStringList{u"ニュース.url"_s, u"．hidden.url"_s}));
        FolderViewModel view;
        view.setBrowserOrder(true);
        QVERIFY(view.setPath(fav));
        QStringList top;
        for (int i = 0; i < view.ListCount(); ++i)
            top.append(FolderContents::GetDirTitle(view.List(i)));
        QCOMPARE(top, (QStringList{u"ブックマークメニュー"_s, u"ブックマークツールバー"_s,
                                   u"他のブックマーク"_s, u"モバイルのブックマーク"_s}));
        QVERIFY(view.setPath(menu));
        QCOMPARE(view.ListCount(), 1);
        QCOMPARE(view.List(0), menu + u"/ab"_s);
        FolderScan scan;
        scan.setBrowserOrder(true);
        QCOMPARE(scan.ScanFolderTree(fav), 7);
        QCOMPARE(scan.shortcutsOf(1), FolderContents::shortcutFiles(menu, true));
    }

    // A bookmark file is read in pieces of 1 MiB: a character or a reference that the end of
    // a piece cuts reads as it does whole, in each charset.
    void piecesJoinWhereTheFileIsCut_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("title"); // as the file holds it
        QTest::addColumn<int>("cut");          // its bytes before the end of the first piece
        QTest::addColumn<QString>("read");
        for (int cut = 1; cut < 3; ++cut)
            QTest::addRow("UTF-8, a character cut after %d bytes", cut)
                << "UTF-8"_ba
                << "あい"_ba << cut << u"あい"_s;
        QTest::newRow("UTF-8, cut before a character") << "UTF-8"_ba
                                                       << "あい"_ba << 0 << u"あい"_s;
        QTest::newRow("UTF-8 not valid, cut in it")
            << "UTF-8"_ba
            << "\xE3\x81"_ba + "z" << 1 << u"\uFFFD\uFFFDz"_s; // as read whole
        for (int cut = 1; cut < 8; ++cut)
            QTest::addRow("a reference cut after %d bytes", cut)
                << "UTF-8"_ba
                << "&#12354;x"_ba << cut << u"あx"_s;
        QTest::newRow("a reference to a control character, cut")
            << "UTF-8"_ba
            << "a&#1;b"_ba << 3 << u"a\u0001b"_s;
        QTest::newRow("a blank as a reference at the end, cut") << "UTF-8"_ba
                                                                << "t&#32;"_ba << 3 << u"t "_s;
        QTest::newRow("Shift_JIS, a character cut after its lead byte")
            << "Shift_JIS"_ba << Cp932Codec::encode(u"表示") << 1 << u"表示"_s;
        QTest::newRow("Shift_JIS, cut between two characters")
            << "Shift_JIS"_ba << Cp932Codec::encode(u"表示") << 2 << u"表示"_s;
    }

    void piecesJoinWhereTheFileIsCut()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, title);
        QFETCH(int, cut);
        QFETCH(QString, read);
        const QByteArray head =
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
            "CONTENT=\"text/html; charset=" +
            charset + "\">\n<DL><p>\n<!--";
        const QByteArray open = "-->\n<DT><A HREF=\"https://a.example/\">";
        const qsizetype fill = (qsizetype(1) << 20) - head.size() - open.size() - cut;
        const QByteArray bytes = head + QByteArray(fill, 'x') + open + title + "</A>\n</DL><p>\n";
        QCOMPARE(bytes.indexOf(title), (qsizetype(1) << 20) - cut);
        TreeBuilder dir;
        const QString file = dir.file(u"cut.html"_s, bytes);
        for (const BookmarkReadResult &r :
             {BookmarkSource::read(file), BookmarkFile::read(bytes)}) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(describe(r.tree), QStringList{u"["_s + read + u"] = https://a.example/"_s});
        }
    }

    // However small the pieces, the tree is the one of the file read in one piece: the file
    // the export wrote of the Firefox store, with its icons, references and Japanese titles.
    void smallPiecesGiveTheSameTree()
    {
        TreeBuilder dir;
        const QString profile = dir.folder(u"profile"_s);
        const FirefoxStore store(profile);
        const Trip trip = roundTrip(profile + u"/places.sqlite"_s, dir);
        // Past the head (the first 4096 bytes, read whole for the charset).
        QByteArray bytes = trip.exported;
        bytes.insert(bytes.indexOf("<H1>"), "<!-- " + QByteArray(4096, 'x') + " -->\n");
        const QStringList whole = describe(trip.second.tree);
        QCOMPARE(describe(BookmarkFile::read(bytes).tree), whole);
        for (const qsizetype piece : {1, 2, 3, 5, 64, 4095})
            QCOMPARE(describe(BookmarkFile::read(bytes, piece).tree), whole);
    }

    // What a bookmark file cannot hold comes back as what makes the same name: a NUL, which
    // HTML reads as U+FFFD, goes out as a blank; a name made of an address that starts with a
    // U+FEFF (no title, no host) loses it, as one made of a title does.
    void whatTheFileCannotHold()
    {
        BookmarkTree tree;
        const int f = tree.addFolder(BookmarkTree::kRoot, u"f"_s);
        tree.addBookmark(f, u"ニュース"_s + QChar(0) + u"x"_s + QChar(0), u"https://a.example/"_s);
        tree.addBookmark(f, QString(), u"\uFEFFno-scheme"_s);
        const QByteArray bytes = BookmarkFile::bytesOf(tree);
        QVERIFY(bytes.contains(">ニュース&#32;x&#32;</A>"));
        const BookmarkReadResult back = BookmarkFile::read(bytes);
        QCOMPARE(describe(back.tree),
                 (QStringList{u"[f]/"_s, u"[f] | [ニュース x ] = https://a.example/"_s,
                              u"[f] | [] = \uFEFFno-scheme"_s}));
        QCOMPARE(FavoritesWriter::safeName(tree.item(2).title, tree.item(2).address, u".url"),
                 u"ニュース x"_s);
        QCOMPARE(
            FavoritesWriter::safeName(back.tree.item(2).title, back.tree.item(2).address, u".url"),
            u"ニュース x"_s);
        QCOMPARE(FavoritesWriter::safeName(QString(), u"\uFEFFno-scheme"_s, u".url"),
                 u"no-scheme"_s);
    }
};

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
