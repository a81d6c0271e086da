/*
 * Checks how shortcut folders are listed, named, shown and scanned, comparing results with trees
 * built on disk or with a folder source held in memory. Table-driven tests come in pairs: the slot
 * ending in _data fills rows, and its partner runs once for each row. Tests that use real files
 * build their own tree first, so they don't lean on one another's files. Scan results are read by
 * position: the scan returns the index of the last folder found, and the folder list and the
 * shortcuts of each folder share that index. Log capture goes through one global list, filled only
 * while the test's own message handler is installed.
 */
#include "favorites/foldercontents.h"
#include "favorites/folderscan.h"
#include "favorites/folderview.h"
#include "favorites/keptfacts.h"
#include "favorites/shortcutlist.h"
#include "favorites/shortcutreader.h"
#include "platform/filesystem.h"
#include "support/treebuilder.h"
#include "support/withoutpowers.h"

#include <QDir>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <sys/mount.h>
#include <unistd.h>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// Cuts the root off each path so that expected lists needn't know where the tree lies. With root
// "/t/Fav", "/t/Fav/b" becomes "/b" and the root itself becomes an empty string. A path outside
// the root stays whole, which makes a stray result visible in a failed comparison.
QStringList relative(const QStringList &paths, const QString &root)
{
    QStringList out;
    for (const QString &p : paths)
        out.append(p.startsWith(root) ? p.mid(root.size()) : p);
    return out;
}

// Decodes each literal as UTF-8, so folder tables can be written as plain C strings.
QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

// A tree described line by line, "path device:inode": each folder's own identity. Counts how
// often each folder is listed.
class FakeFolders : public FolderSource
{
public:
    // Splits at the space and then at the colon: "/R/A 1:11" gives path "/R/A", device 1, inode
    // 11. A path may therefore hold no space, and a line without both parts fails on at(1).
    explicit FakeFolders(const QStringList &lines)
    {
        for (const QString &line : lines) {
            const QStringList f = line.split(u' ');
            const QStringList id = f.at(1).split(u':');
            m_folders.append(
                Folder{f.at(0), FileId{id.at(0).toULongLong(), id.at(1).toULongLong()}});
        }
    }
    // Answers for known paths only; an unknown one gets the listing as constructed, without ok
    // being set. The call is counted before the lookup, so failed listings count too. The listing
    // carries the folder's own identity, which lets a scan recognise a folder after listing it.
    FolderListing list(const QString &folder) const override
    {
        ++lists;
        FolderListing listing;
        const std::optional<FileId> own = find(folder);
        if (!own)
            return listing;
        listing.ok = true;
        listing.id = *own;
        // Direct children only: for "/R", "/R/A" leaves "A" and is taken, while "/R/A/M" leaves
        // "A/M" and is passed over. Entries come in the order of the described lines. Each one
        // gives its inode but a default FileId, so the device has to come from list() or id().
        for (const Folder &f : m_folders)
            if (f.path.startsWith(folder + u'/') && !f.path.mid(folder.size() + 1).contains(u'/'))
                listing.entries.push_back(DirEntry{f.path.mid(folder.size() + 1), EntryKind::Folder,
                                                   false, f.id.inode, FileId{}});
        return listing;
    }
    std::optional<FileId> id(const QString &path) const override { return find(path); }
    // Paths stand for themselves here: the fake has no links, and one folder on two paths is told
    // only by equal identities.
    QString canonicalPath(const QString &path) const override { return path; }
    // Mutable because list() is const. It is a plain int without a lock, so a scan using this
    // source must stay on one thread, as the scans here do by setting no helpers.
    mutable int lists = 0;

private:
    struct Folder
    {
        QString path;
        FileId id;
    };
    // Compares whole paths; if a path were described twice, the first line would win.
    std::optional<FileId> find(const QString &path) const
    {
        for (const Folder &f : m_folders)
            if (f.path == path)
                return f.id;
        return std::nullopt;
    }
    QList<Folder> m_folders;
};

// Global because a Qt message handler is a plain function and can't carry state of its own.
QStringList g_logged;

// Puts the category before the text, split by a bar, so a test can check who logged a line as well
// as what it says.
void keepLogged(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    g_logged.append(QString::fromLatin1(context.category) + u'|' + text);
}

} // namespace

class FavoritesTest : public QObject
{
    Q_OBJECT

private slots:
    // The level is the number of slashes, so "/a/b/" counts 3 though it names two folders. The
    // title is what follows the last slash, hence empty after a trailing one and for the root, and
    // the whole text where there is no slash.
    void dirTitleAndLevel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("level");
        QTest::newRow("root") << QStringLiteral("/") << QString() << 1;
        QTest::newRow("below the root") << QStringLiteral("/fav") << QStringLiteral("fav") << 1;
        QTest::newRow("nested") << QStringLiteral("/home/u/Favorites/ニュース")
                                << QStringLiteral("ニュース") << 4;
        QTest::newRow("trailing separator") << QStringLiteral("/a/b/") << QString() << 3;
        QTest::newRow("no separator") << QStringLiteral("Links") << QStringLiteral("Links") << 0;
        QTest::newRow("empty") << QString() << QString() << 0;
    }
    void dirTitleAndLevel()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(int, level);
        QCOMPARE(FolderContents::GetDirTitle(path), title);
        QCOMPARE(int(FolderContents::PathLevel(path)), level);
    }

    void shortcutListing()
    {
        test::TreeBuilder tree;
        const QString folder = tree.folder(QStringLiteral("f"));
        // Two names that differ only in letter case need a file system that keeps them apart;
        // elsewhere the second would overwrite the first and the counts below would be one short.
        tree.shortcut(QStringLiteral("f/b.url"), "1");
        tree.shortcut(QStringLiteral("f/B.url"), "2");
        tree.shortcut(QStringLiteral("f/a.URL"), "3");
        tree.shortcut(QStringLiteral("f/ニュース.url"), "4");
        tree.shortcut(QStringLiteral("f/c.Url"), "5");
        tree.shortcut(QStringLiteral("f/.hidden.url"), "6");
        tree.file(QStringLiteral("f/notes.txt"), "x");
        tree.file(QStringLiteral("f/url"), "x");
        tree.folder(QStringLiteral("f/dir.url"));
        tree.fifo(QStringLiteral("f/x.url"));
        tree.link(QStringLiteral("f/linked.url"), tree.path(QStringLiteral("f/b.url")));
        tree.link(QStringLiteral("f/dangling.url"), tree.path(QStringLiteral("gone")));
        // Six of the twelve entries remain. The ending is matched in any letter case, and a link
        // counts when it leads to a regular file. Left out are the hidden name, the other endings,
        // the folder and the pipe that end in ".url", and the dangling link. Letter case only
        // breaks ties in the order: "B.url" stands before "b.url", yet "a.URL" comes before both.
        QCOMPARE(FolderContents::shortcutFiles(folder),
                 (QStringList{QStringLiteral("a.URL"), QStringLiteral("B.url"),
                              QStringLiteral("b.url"), QStringLiteral("c.Url"),
                              QStringLiteral("linked.url"), QStringLiteral("ニュース.url")}));

        ShortcutList list;
        FolderContents::FillShortcutList(folder, true, list);
        QCOMPARE(list.count(), 6);
        QVERIFY(list.isTicked(0) && list.isTicked(5));
        // The same list still holds six rows here, so a count of 0 shows that filling replaces the
        // rows instead of adding to them.
        FolderContents::FillShortcutList(tree.folder(QStringLiteral("empty")), false, list);
        QCOMPARE(list.count(), 0);
        // A folder that doesn't exist gives an empty list, like an empty folder, with no error to
        // handle.
        FolderContents::FillShortcutList(tree.path(QStringLiteral("missing")), false, list);
        QCOMPARE(list.count(), 0);
    }

    void flippingAllTicksTwiceRestoresThem()
    {
        ShortcutList list;
        list.assign(QString(),
                    {QStringLiteral("a.url"), QStringLiteral("b.url"), QStringLiteral("c.url")},
                    false);
        // Starts from a mixed state, off-on-off. One flip gives on-off-on and the second gives the
        // start again; a flip that merely set every tick alike would fail at the first check.
        list.setTicked(1, true);
        list.flipAllTicks();
        QVERIFY(list.isTicked(0) && !list.isTicked(1) && list.isTicked(2));
        list.flipAllTicks();
        QVERIFY(!list.isTicked(0) && list.isTicked(1) && !list.isTicked(2));
    }

    // A name is read by its bytes and shown as they say: UTF-8 as it is, else code page 932
    // where every byte decodes, else U+FFFD for each odd byte. It opens again byte for byte.
    void namesByTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("odd");
        QTest::newRow("ASCII") << QByteArray("plain.url") << u"plain.url"_s << false;
        QTest::newRow("UTF-8") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac.url") << u"日本.url"_s
                               << false;
        // A valid U+FFFD in the name isn't an odd byte. The shown text alone therefore can't tell
        // whether a name holds odd bytes; hasOddBytes must be asked about the decoded name.
        QTest::newRow("UTF-8 with a U+FFFD of its own")
            << QByteArray("a\xef\xbf\xbd.url") << u"a\uFFFD.url"_s << false;
        QTest::newRow("a byte-order mark first, which Qt would drop")
            << QByteArray("\xef\xbb\xbfx.url") << u"\uFEFFx.url"_s << false;
        QTest::newRow("Shift_JIS")
            << QByteArray("\x93\xfa\x96\x7b\x8c\xea.url") << u"日本語.url"_s << true;
        QTest::newRow("Shift_JIS half-width katakana")
            << QByteArray("\xb1\xb2.url") << u"ｱｲ.url"_s << true;
        // Code page 932 takes 0xE9 as the first byte of a pair, but the dot after it can't be a
        // second byte. The whole name thus fails as 932 and falls to the last rule, one U+FFFD for
        // the one bad byte.
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.url") << u"caf\uFFFD.url"_s << true;
        // The first 0xE9 and the "s" after it would make a valid pair in code page 932, but the
        // last 0xE9 has nothing after it. One failure rejects that code page for the whole name,
        // so both bytes show as U+FFFD and the "s" survives.
        QTest::newRow("a Latin-1 folder")
            << QByteArray("r\xe9sum\xe9") << u"r\uFFFDsum\uFFFD"_s << true;
        // UTF-8 forbids this long form of a slash, so it must not turn into a separator. Both
        // bytes are single half-width characters in code page 932, and that is how they are shown.
        QTest::newRow("an overlong UTF-8 slash") << QByteArray("\xc0\xaf") << u"ﾀｯ"_s << true;
        // Neither encoding fits the whole name, since the last byte lacks a partner in both. The
        // valid UTF-8 part is kept and only the odd byte is replaced.
        QTest::newRow("UTF-8, then an odd byte")
            << QByteArray("\xe6\x97\xa5\xe9") << u"日\uFFFD"_s << true;
        // The first character takes two UTF-16 units in a QString, so this row catches decoding
        // that counts characters and units as the same.
        QTest::newRow("a character beyond U+FFFF, then an odd byte")
            << QByteArray("\xf0\x9f\x82\x80\xff") << u"\U0001F080\uFFFD"_s << true;
    }
    void namesByTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, odd);
        // The decoded name is the working form: it must encode back to the same bytes. The shown
        // name is for display and may lose them, as each U+FFFD does.
        const QString name = FileSystem::decodeName(bytes);
        QCOMPARE(FileSystem::encodeName(name), bytes);
        QCOMPARE(FileSystem::hasOddBytes(name), odd);
        QCOMPARE(FileSystem::shownName(name), shown);
        // Showing a path treats the odd name within it as it would the name alone, and leaves the
        // separators and the neighbours as they are.
        QCOMPARE(FileSystem::shownPath(u"/a/"_s + name + u"/b"_s), u"/a/"_s + shown + u"/b"_s);
        // What a listing gives, and what opens.
        test::TreeBuilder tree;
        // Written by raw bytes, so that the file's name doesn't depend on the decoding under test.
        tree.bytesFile("d/" + bytes, "[InternetShortcut]\r\nURL=http://x.example/\r\n");
        const auto entries = FileSystem::listDirectory(tree.path(u"d"_s));
        QVERIFY(entries && entries->size() == 1);
        // A listing hands out the decoded form, not the shown one; that is why appending the name
        // to a path, as the next check does, opens the file.
        QCOMPARE(entries->front().name, name);
        QCOMPARE(ShortcutReader::readAddress(tree.path(u"d/"_s) + name), u"http://x.example/"_s);
    }

    // Every byte string comes back from its name, whatever it holds.
    void everyNameOpensByItsBytes()
    {
        // Holds the 254 byte values a file name may contain; a name can have neither a NUL nor a
        // slash.
        QByteArray all;
        for (int b = 1; b < 256; ++b)
            if (b != '/')
                all.append(char(b));
        QCOMPARE(FileSystem::encodeName(FileSystem::decodeName(all)), all);
        // A fixed seed gives the same 2000 strings on each run, so a failure can be repeated.
        // Lengths go from 1 to 12 bytes.
        quint32 seed = 7;
        for (int n = 0; n < 2000; ++n) {
            QByteArray bytes;
            for (int i = 0; i < 1 + n % 12; ++i) {
                // Unsigned arithmetic wraps by definition. The byte comes from the upper half
                // because the low bits of such a generator repeat quickly, and 1 + x % 255 keeps
                // it between 1 and 255. The first byte drawn is 58. A slash may occur, which does
                // no harm as no file is made here.
                seed = seed * 1103515245u + 12345u;
                bytes.append(char(1 + (seed >> 16) % 255));
            }
            const QString name = FileSystem::decodeName(bytes);
            QCOMPARE(FileSystem::encodeName(name), bytes);
            // Whatever marks an odd byte in a decoded name must be gone from the shown one, or
            // display text could pass for a name with odd bytes.
            QVERIFY(!FileSystem::hasOddBytes(FileSystem::shownName(name)));
        }
    }

    // The window's list and folder view show such names as the page does, and open them.
    void oddNamesInTheListAndTheFolderView()
    {
        test::TreeBuilder tree;
        tree.bytesFile("F/\x93\xfa\x96\x7b\x8c\xea.url",
                       "[InternetShortcut]\r\nURL=http://sjis.example/\r\n");
        tree.bytesFile("F/caf\xe9.url", "[InternetShortcut]\r\nURL=http://latin.example/\r\n");
        tree.bytesFile("F/r\xe9sum\xe9/inside.url",
                       "[InternetShortcut]\r\nURL=http://folder.example/\r\n");
        const QString f = tree.path(u"F"_s);
        ShortcutList list;
        FolderContents::FillShortcutList(f, true, list);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.data(list.index(0), Qt::DisplayRole).toString(), u"caf\uFFFD.url"_s);
        QCOMPARE(list.data(list.index(1), Qt::DisplayRole).toString(), u"日本語.url"_s);
        // The file is reached through fileName(), which keeps the bytes, and not through the
        // display text. A path built from the text with U+FFFD would name another file.
        QCOMPARE(ShortcutReader::readAddress(FileSystem::childPath(f, list.fileName(0))),
                 u"http://latin.example/"_s);
        QCOMPARE(ShortcutReader::readAddress(FileSystem::childPath(f, list.fileName(1))),
                 u"http://sjis.example/"_s);
        // Shortening drops the ".url" ending from the name in the list; the U+FFFD before it
        // stays.
        list.shorten(0);
        QCOMPARE(list.name(0), u"caf\uFFFD"_s);

        FolderViewModel view;
        QVERIFY(view.setPath(f));
        QCOMPARE(view.ListCount(), 1);
        // Entry 0 isn't row 0: rows for the folders above and for the folder itself come first, so
        // the entry number has to be converted.
        const QModelIndex row = view.index(view.rowForEntry(0));
        QCOMPARE(view.data(row, Qt::DisplayRole).toString(), u"r\uFFFDsum\uFFFD"_s);
        QCOMPARE(view.data(row, Qt::ToolTipRole).toString(), f + u"/r\uFFFDsum\uFFFD"_s);
        // Goes in by the path from List(), which still encodes to the folder's bytes, while the
        // title checked next is the shown form. The shortcut read at the end proves that the path
        // still opens.
        QVERIFY(view.setPath(view.List(0)));
        QCOMPARE(FolderContents::GetDirTitle(view.Path()), u"r\uFFFDsum\uFFFD"_s);
        FolderContents::FillShortcutList(view.Path(), true, list);
        QCOMPARE(list.count(), 1);
        QCOMPARE(ShortcutReader::readAddress(FileSystem::childPath(view.Path(), list.fileName(0))),
                 u"http://folder.example/"_s);
    }

    // Entries are numbered from the current folder: 0 and up are its subfolders, -1 is the folder
    // itself, -2 its parent, and so on up to the root at -1 - ancestorCount(). Rows run from the
    // root downwards, so row = entry + ancestorCount() + 1. With 3 folders above, the root is row
    // 0, the current folder row 3, and entry 2 row 6.
    void folderViewEntries()
    {
        test::TreeBuilder tree;
        tree.folder(QStringLiteral("Fav/b"));
        tree.folder(QStringLiteral("Fav/A"));
        tree.folder(QStringLiteral("Fav/.hidden"));
        tree.folder(QStringLiteral("Fav/旅行"));
        tree.shortcut(QStringLiteral("Fav/x.url"), "x");
        tree.link(QStringLiteral("Fav/linked"), tree.folder(QStringLiteral("elsewhere")));
        FolderViewModel view;
        QSignalSpy changed(&view, &FolderViewModel::pathChanged);
        const QString fav = tree.path(QStringLiteral("Fav"));
        // The path is cleaned before it is kept: "/b/../." leads back to the folder itself, and
        // only one change is signalled.
        QVERIFY(view.setPath(fav + QStringLiteral("/b/../.")));
        QCOMPARE(view.Path(), fav);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view.List(-1), fav);
        // Hidden folders and links to folders are listed, shortcuts are not. The order ignores
        // letter case, which puts "A" before "b".
        QCOMPARE(
            relative({view.List(0), view.List(1), view.List(2), view.List(3), view.List(4)}, fav),
            (QStringList{QStringLiteral("/.hidden"), QStringLiteral("/A"), QStringLiteral("/b"),
                         QStringLiteral("/linked"), QStringLiteral("/旅行")}));
        QCOMPARE(view.ListCount(), 5);
        // Past the last subfolder, and likewise one step above the root further down, the answer
        // is an empty string and not an error.
        QCOMPARE(view.List(5), QString());
        QCOMPARE(view.List(-2), tree.root());
        QCOMPARE(view.List(-1 - view.ancestorCount()), QStringLiteral("/"));
        QCOMPARE(view.List(-2 - view.ancestorCount()), QString());
        QCOMPARE(view.rowCount(), view.ancestorCount() + 1 + 5);
        QCOMPARE(view.entryForRow(0), -1 - view.ancestorCount());
        QCOMPARE(view.entryForRow(view.ancestorCount()), -1);
        QCOMPARE(view.rowForEntry(2), view.ancestorCount() + 3);

        view.setListIndex(2);
        QCOMPARE(view.ListIndex(), 2);
        // An index outside the list is ignored, so the earlier choice of 2 stays.
        view.setListIndex(99);
        QCOMPARE(view.ListIndex(), 2);
        // Entering another folder clears the choice, since the old index would point into a
        // different list.
        QVERIFY(view.setPath(view.List(2)));
        QCOMPARE(view.ListIndex(), -1);
        // Neither a file nor a missing path can be entered. A refused call returns false, keeps
        // the path and emits nothing: the spy still counts just the two moves that worked.
        QVERIFY(!view.setPath(tree.path(QStringLiteral("Fav/x.url"))));
        QVERIFY(!view.setPath(tree.path(QStringLiteral("nowhere"))));
        QCOMPARE(view.Path(), fav + QStringLiteral("/b"));
        QCOMPARE(changed.count(), 2);

        // The root has nothing above it, so its only row besides subfolders is entry -1, and its
        // title is empty.
        QVERIFY(view.setPath(QStringLiteral("/")));
        QCOMPARE(view.ancestorCount(), 0);
        QCOMPARE(FolderContents::GetDirTitle(view.List(-1)), QString());
    }

    void scanOrderAndLevels()
    {
        test::TreeBuilder tree;
        tree.folder(QStringLiteral("A/B/C"));
        tree.folder(QStringLiteral("A/D"));
        FolderScan scan;
        const QString a = tree.path(QStringLiteral("A"));
        // The return value is the index of the last folder, one less than the count: A, B, C and D
        // make 4 folders and a result of 3. Each folder comes before its subfolders, and a whole
        // branch comes before the next sibling.
        QCOMPARE(scan.ScanFolderTree(a), 3);
        QCOMPARE(scan.FolderCount(), 4);
        QCOMPARE(relative(scan.FolderList(), a),
                 (QStringList{QString(), QStringLiteral("/B"), QStringLiteral("/B/C"),
                              QStringLiteral("/D")}));
        // Nesting is read from differences in PathLevel, not from its value, which depends on
        // where the tree lies: B is one level below A, C two.
        const int base = FolderContents::PathLevel(scan.FolderList().at(0));
        QCOMPARE(FolderContents::PathLevel(scan.FolderList().at(1)), base + 1);
        QCOMPARE(FolderContents::PathLevel(scan.FolderList().at(2)), base + 2);

        QCOMPARE(scan.ScanFolderTree(tree.path(QStringLiteral("A/D"))), 0);
        QCOMPARE(scan.FolderList(), QStringList{tree.path(QStringLiteral("A/D"))});

        // After a failed scan the list holds one empty string while FolderCount() is 0. Loops must
        // therefore go by FolderCount() and not by the size of the list.
        QCOMPARE(scan.ScanFolderTree(tree.path(QStringLiteral("missing"))), -1);
        QCOMPARE(scan.FolderList(), QStringList{QString()});
        QCOMPARE(scan.FolderCount(), 0);
    }

    void scanKeepsTheGivenFormAndNormalisesTheRest()
    {
        test::TreeBuilder tree;
        tree.folder(QStringLiteral("A/B"));
        FolderScan scan;
        // The first entry repeats the caller's text, "A/./" included, while paths below it are
        // built clean. A caller comparing entry 0 with a cleaned path would find no match.
        const QString given = tree.path(QStringLiteral("A/./"));
        QCOMPARE(scan.ScanFolderTree(given), 1);
        QCOMPARE(scan.FolderList(), (QStringList{given, tree.path(QStringLiteral("A/B"))}));
    }

    void scanRealTree()
    {
        test::TreeBuilder tree;
        tree.folder(QStringLiteral("Fav/ニュース/国内"));
        tree.folder(QStringLiteral("Fav/ニュース/海外"));
        tree.folder(QStringLiteral("Fav/empty"));
        tree.folder(QStringLiteral("Fav/.hidden"));
        tree.folder(QStringLiteral("Fav/Zeta"));
        tree.folder(QStringLiteral("Fav/alpha"));
        tree.fifo(QStringLiteral("Fav/alpha/x.url"));
        tree.shortcut(QStringLiteral("Fav/alpha/a.url"), "http://a/");
        const QString fav = tree.path(QStringLiteral("Fav"));
        tree.link(QStringLiteral("Fav/alpha/loop"), fav); // back to the scanned folder
        tree.link(QStringLiteral("Fav/ニュース/国内/up"),
                  fav + QStringLiteral("/ニュース")); // an ancestor
        tree.link(QStringLiteral("Fav/Zeta/toEmpty"),
                  fav + QStringLiteral("/empty")); // into the tree: has its own place
        tree.link(QStringLiteral("Fav/Zeta/dangling"), fav + QStringLiteral("/gone"));
        const QString outside = tree.folder(QStringLiteral("Outside/in"));
        tree.link(QStringLiteral("Fav/alpha/out2"), outside); // elsewhere: followed
        tree.link(QStringLiteral("Fav/Zeta/out"),
                  tree.path(QStringLiteral("Outside"))); // its "in" was entered already

        FolderScan scan;
        // Ten folders are kept. Order decides which path gets a folder reached twice: "alpha"
        // comes before "Zeta", so Outside/in is entered as /alpha/out2, and /Zeta/out is then
        // listed without its "in".
        QCOMPARE(scan.ScanFolderTree(fav), 9);
        QCOMPARE(relative(scan.FolderList(), fav),
                 (QStringList{QString(), QStringLiteral("/.hidden"), QStringLiteral("/alpha"),
                              QStringLiteral("/alpha/out2"), QStringLiteral("/empty"),
                              QStringLiteral("/Zeta"), QStringLiteral("/Zeta/out"),
                              QStringLiteral("/ニュース"), QStringLiteral("/ニュース/国内"),
                              QStringLiteral("/ニュース/海外")}));
        QCOMPARE(scan.FolderCount(), 10);

        // Scanned from below, the link up is not followed: it leads above the scanned folder.
        QCOMPARE(scan.ScanFolderTree(fav + QStringLiteral("/alpha")), 1);
        QCOMPARE(relative(scan.FolderList(), fav),
                 (QStringList{QStringLiteral("/alpha"), QStringLiteral("/alpha/out2")}));
    }

    // Subtrees listed on several threads join into what one thread lists. Helpers the pool
    // never gets to (its threads all busy) are not waited for.
    void scanOnThreadsMatchesOneThread_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("busy");
        QTest::newRow("two threads") << 2 << false;
        QTest::newRow("eight threads") << 8 << false;
        QTest::newRow("a pool with every thread busy") << 2 << true;
    }
    void scanOnThreadsMatchesOneThread()
    {
        QFETCH(int, threads);
        QFETCH(bool, busy);
        test::TreeBuilder tree;
        const QString fav = tree.folder(QStringLiteral("Fav"));
        // Gives a1 to a5 one to five b folders, 15 in all, each with three c folders. The branches
        // differ in size, so threads finish them at different times. No folder a0 arises, as its
        // inner loop never runs. The third placeholder stands twice and names both folder and
        // file.
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < a; ++b)
                for (int c = 0; c < 3; ++c)
                    tree.shortcut(QStringLiteral("Fav/a%1/b%2/c%3/s%3.url").arg(a).arg(b).arg(c),
                                  "http://s/");
        tree.link(QStringLiteral("Fav/a3/b1/up"), fav);
        tree.link(QStringLiteral("Fav/a4/toA2"), fav + QStringLiteral("/a2"));
        tree.link(QStringLiteral("Fav/a5/b0/c1/loop"), fav + QStringLiteral("/a5"));
        // Links out of the tree that meet in parts scanned side by side: the later parts
        // are scanned again, after the earlier ones.
        tree.folder(QStringLiteral("Out/x/y"));
        tree.link(QStringLiteral("Fav/a1/o"), tree.path(QStringLiteral("Out/x")));
        tree.link(QStringLiteral("Fav/a4/o"), tree.path(QStringLiteral("Out")));
        // In one-thread order a1/o takes x and y first. So a4/o keeps only itself, and a5/o, which
        // is y again, is refused. A part scanned without knowing the earlier ones would wrongly
        // keep a4/o/x and a5/o.
        tree.link(QStringLiteral("Fav/a5/o"), tree.path(QStringLiteral("Out/x/y")));
        FolderScan one;
        FolderScan many;
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        // Starts with no permits, so in the busy case each blocking task holds a pool thread until
        // the scan has returned. A scan that waited for its helpers would hang here.
        QSemaphore release;
        if (busy)
            for (int t = 0; t < threads; ++t)
                pool.start([&release] { release.acquire(); });
        many.setHelpers(&pool, threads);
        const int last = many.ScanFolderTree(fav);
        // Must come before the first QCOMPARE, which leaves the test on failure: the pool's
        // destructor waits for running tasks, and they would still be blocked. Without blocking
        // tasks the permits go unused.
        release.release(threads);
        QCOMPARE(last, one.ScanFolderTree(fav));
        QCOMPARE(many.FolderList(), one.FolderList());
        QCOMPARE(many.FolderCount(), one.FolderCount());
        for (int i = 0; i < one.FolderCount(); ++i)
            QCOMPARE(many.shortcutsOf(i), one.shortcutsOf(i));
        // Equal results could both be wrong, so the single-threaded list is also checked for
        // folders that must be in it and links that must not.
        QVERIFY(one.FolderList().contains(fav + QStringLiteral("/a2/b1/c2")));
        QVERIFY(!one.FolderList().contains(fav + QStringLiteral("/a4/toA2")));
        QVERIFY(!one.FolderList().contains(fav + QStringLiteral("/a5/b0/c1/loop")));
        for (const char *path : {"/a1/o", "/a1/o/y", "/a4/o"})
            QVERIFY2(one.FolderList().contains(fav + QLatin1StringView(path)), path);
        for (const char *path : {"/a4/o/x", "/a5/o"})
            QVERIFY2(!one.FolderList().contains(fav + QLatin1StringView(path)), path);
    }

    void scanRefusesFoldersGivenAsAbove()
    {
        test::TreeBuilder tree;
        const QString top = tree.folder(QStringLiteral("T"));
        tree.folder(QStringLiteral("T/A/B"));
        tree.link(QStringLiteral("T/A/B/up"), top);
        tree.link(QStringLiteral("T/back"), top);
        tree.folder(QStringLiteral("U/V"));
        tree.link(QStringLiteral("T/A/B/other"), tree.path(QStringLiteral("U")));
        // Dereferenced unchecked, so U has to exist by now; creating U/V made it.
        const FolderIds above{*FileSystem::fileId(tree.path(QStringLiteral("U")))};
        FolderScan scan;
        // Only A and B are kept. The link "up" leads to T, which lies above A, and "other" leads
        // to U, which the caller gave as above.
        QCOMPARE(scan.ScanFolderTree(tree.path(QStringLiteral("T/A")), above), 1);
        QCOMPARE(scan.FolderList().last(), tree.path(QStringLiteral("T/A/B")));
        // The refusal holds for the starting folder as well: its identity is in the given set, so
        // the scan fails with -1 and finds nothing.
        QCOMPARE(scan.ScanFolderTree(tree.path(QStringLiteral("T/A/B/other")), above), -1);
        QCOMPARE(scan.FolderCount(), 0);
        // The folders above the scanned one count as given, by their paths.
        QCOMPARE(scan.ScanFolderTree(tree.path(QStringLiteral("T/back"))), -1);
        // Without the given set, U is entered through "other" and V below it, while "up" is still
        // refused because T lies above by path.
        QCOMPARE(scan.ScanFolderTree(tree.path(QStringLiteral("T/A"))), 3);
        QCOMPARE(relative(scan.FolderList(), tree.path(QStringLiteral("T/A"))),
                 (QStringList{QString(), QStringLiteral("/B"), QStringLiteral("/B/other"),
                              QStringLiteral("/B/other/V")}));
    }

    // Folders are told apart by their own device and inode, whatever their path; each is
    // entered once, and each path listed once.
    void scanIdentities_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("above"); // device:inode
        QTest::addColumn<QStringList>("expected");
        // Counts listings, including those of folders that are then refused. It exceeds the
        // expected folders by the number refused after listing, and shows that nothing below a
        // refused folder is listed.
        QTest::addColumn<int>("lists");
        QTest::newRow("below a mount point, the inode of a folder above on another device")
            << strings({"/R 1:10", "/R/A 1:11", "/R/A/M 2:1", "/R/A/M/X 2:2", "/R/A/M/Y 2:3",
                        "/R/A/M/Z 2:4"})
            << QStringLiteral("1:2")
            << strings({"/R", "/R/A", "/R/A/M", "/R/A/M/X", "/R/A/M/Y", "/R/A/M/Z"}) << 6;
        QTest::newRow("below a mount point, the inode of the scanned folder")
            << strings({"/R 1:10", "/R/M 2:1", "/R/M/X 2:10", "/R/M/X/Y 2:11"})
            << QStringLiteral("1:2") << strings({"/R", "/R/M", "/R/M/X", "/R/M/X/Y"}) << 4;
        // R/M can be told from R only once it has been listed, hence two listings for one kept
        // folder. R/M/M isn't reached.
        QTest::newRow("the scanned folder mounted inside itself is not entered again")
            << strings({"/R 1:10", "/R/M 1:10", "/R/M/M 1:10"}) << QStringLiteral("1:2")
            << strings({"/R"}) << 2;
        QTest::newRow("a mount of a folder above inside a mount is not entered")
            << strings({"/R 1:10", "/R/M 2:1", "/R/M/N 2:5", "/R/M/N/U 1:10", "/R/M/N/U/M 2:1"})
            << QStringLiteral("1:2") << strings({"/R", "/R/M", "/R/M/N"}) << 4;
        QTest::newRow("a folder given as above is not entered below")
            << strings({"/R 1:10", "/R/A 1:11", "/R/A/B 1:2", "/R/A/B/C 1:12"})
            << QStringLiteral("1:2") << strings({"/R", "/R/A"}) << 3;
        // Y is listed, found to be the same folder as X, and dropped together with its K. That
        // makes six listings for five kept folders.
        QTest::newRow("one folder on two paths: the first is kept")
            << strings({"/R 1:10", "/R/A 1:11", "/R/A/X 1:20", "/R/A/X/K 1:21", "/R/B 1:12",
                        "/R/B/Y 1:20", "/R/B/Y/K 1:21"})
            << QStringLiteral("1:2") << strings({"/R", "/R/A", "/R/A/X", "/R/A/X/K", "/R/B"}) << 6;
        QTest::newRow("a plain tree")
            << strings({"/R 1:10", "/R/A 1:11", "/R/A/B 1:12", "/R/C 1:13"})
            << QStringLiteral("1:2") << strings({"/R", "/R/A", "/R/A/B", "/R/C"}) << 4;
    }
    void scanIdentities()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, above);
        QFETCH(QStringList, expected);
        QFETCH(int, lists);
        const FakeFolders folders(tree);
        // The scan is given only a pointer, so the source is declared first and outlives it.
        FolderScan scan(&folders);
        const QStringList a = above.split(u':');
        QCOMPARE(scan.ScanFolderTree(QStringLiteral("/R"),
                                     {FileId{a.at(0).toULongLong(), a.at(1).toULongLong()}}),
                 expected.size() - 1);
        QCOMPARE(scan.FolderList(), expected);
        QCOMPARE(folders.lists, lists);
    }

    // The depth limit leaves deeper folders unentered, so another path may still take them;
    // a stop ends the scan with what it has.
    void scanDepthLimitAndStop()
    {
        // D is C again, on a shorter path.
        const FakeFolders folders(
            strings({"/R 1:10", "/R/A 1:11", "/R/A/B 1:12", "/R/A/B/C 1:13", "/R/D 1:13"}));
        FolderScan scan(&folders);
        // The starting folder has depth 0. Limit 1 keeps A and D; limit 2 adds B but leaves C at
        // depth 3 unentered, so D may still take that identity. Without a limit C is entered first
        // and D is refused. The scan object is reused, so folders entered in one scan must not
        // count as entered in the next.
        scan.setDepthLimit(1);
        QCOMPARE(scan.ScanFolderTree(QStringLiteral("/R")), 2);
        QCOMPARE(scan.FolderList(), strings({"/R", "/R/A", "/R/D"}));
        scan.setDepthLimit(2);
        QCOMPARE(scan.ScanFolderTree(QStringLiteral("/R")), 3);
        QCOMPARE(scan.FolderList(), strings({"/R", "/R/A", "/R/A/B", "/R/D"}));
        scan.setDepthLimit(-1);
        QCOMPARE(scan.ScanFolderTree(QStringLiteral("/R")), 3);
        QCOMPARE(scan.FolderList(), strings({"/R", "/R/A", "/R/A/B", "/R/A/B/C"}));
        QVERIFY(!scan.stopped());

        struct StopAfter : FakeFolders
        {
            using FakeFolders::FakeFolders;
            FolderListing list(const QString &folder) const override
            {
                // The count is still 2 when the third listing begins, after R and A, so the flag
                // is raised as B is listed. Raising it from inside a listing makes the moment
                // exact, without a second thread or a timer.
                if (lists == 2)
                    stop = true;
                return FakeFolders::list(folder);
            }
            mutable std::atomic<bool> stop{false};
        };
        const StopAfter stopping(strings({"/R 1:10", "/R/A 1:11", "/R/A/B 1:12", "/R/C 1:13"}));
        FolderScan stopped(&stopping);
        // The scan gets the flag's address. The flag lives in the source, which is declared before
        // the scan and so outlives it.
        stopped.setStop(&stopping.stop);
        // Set while B is listed: B is kept, nothing after it is listed.
        QCOMPARE(stopped.ScanFolderTree(QStringLiteral("/R")), 2);
        QCOMPARE(stopped.FolderList(), strings({"/R", "/R/A", "/R/A/B"}));
        QCOMPARE(stopping.lists, 3);
        QVERIFY(stopped.stopped());
    }

    // The same with a real mount, where the tests may mount.
    void scanEntersARealMount()
    {
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
        test::TreeBuilder tree;
        const QString mountPoint = tree.folder(QStringLiteral("R/A/M"));
        if (::mount("none", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("this machine lets no tmpfs be mounted here");
        // Set up only after the mount succeeded, and declared after the tree, so it unmounts
        // before the tree is destroyed, even when a QCOMPARE leaves early. MNT_DETACH detaches the
        // mount even if something still uses it.
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
        for (const char *name : {"X", "Y", "Z"})
            tree.shortcut(QStringLiteral("R/A/M/%1/s.url").arg(QLatin1String(name)), "http://s/");
        // As the batch does: every folder above the scanned one counts as above.
        FolderIds above;
        // Starts at the parent of R: with R itself in the set the scan would refuse its starting
        // folder. An empty parent ends the climb after the root.
        for (QString up = FolderViewModel::parentOf(tree.path(QStringLiteral("R"))); !up.isEmpty();
             up = FolderViewModel::parentOf(up))
            above.insert(*FileSystem::fileId(up));
        FolderScan scan;
        QCOMPARE(scan.ScanFolderTree(tree.path(QStringLiteral("R")), above), 5);
        QCOMPARE(relative(scan.FolderList(), tree.path(QStringLiteral("R"))),
                 (QStringList{QString(), QStringLiteral("/A"), QStringLiteral("/A/M"),
                              QStringLiteral("/A/M/X"), QStringLiteral("/A/M/Y"),
                              QStringLiteral("/A/M/Z")}));
        // Index 3 is /A/M/X, the first folder inside the mount, so its shortcuts were read there
        // and not only its name.
        QCOMPARE(scan.shortcutsOf(3), QStringList{QStringLiteral("s.url")});
    }

    void scanPassesOverFoldersItCannotList()
    {
        test::TreeBuilder tree;
        const QString locked = tree.folder(QStringLiteral("A/locked"));
        tree.folder(QStringLiteral("A/locked/inner"));
        // Done after the inner folder was made, since creating it needs the access taken away
        // here.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        // Root's process lists every folder; this one obeys the permissions.
        const int count = test::runWithoutPowers([&] {
            FolderScan scan;
            return scan.ScanFolderTree(tree.path(QStringLiteral("A")));
        });
        // Two folders, A and A/locked: a folder that can't be listed keeps its own place, and only
        // what lies below it is missing.
        QCOMPARE(count, 1);
        // Without read and search permission an ordinary user could not empty this folder, so the
        // tree could not be removed.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }

    void foldersThatCannotBeListedAreLoggedWhenAsked()
    {
        test::TreeBuilder tree;
        const QString file = tree.file(QStringLiteral("plain"), "not a folder");
        const QString gone = tree.folder(QStringLiteral("gone"));
        FolderViewModel view;
        // Makes three listings fail in a fixed order, one each for the scan, the shortcut list and
        // the view. Inside a lambda a failed check returns from the lambda only, so the test goes
        // on and still puts the message handler back.
        const auto passOver = [&] {
            FolderScan scan;
            // An existing path that isn't a folder counts as one entry and gives 0, unlike a
            // missing path, which gives -1.
            QCOMPARE(scan.ScanFolderTree(file), 0);
            QVERIFY(FolderContents::shortcutFiles(gone + u"/x"_s).isEmpty());
            // The view must enter the folder while it still exists. The listing happens later,
            // when ListCount() asks for it, and by then the folder is gone.
            QVERIFY(view.setPath(gone));
            QVERIFY(QDir(gone).removeRecursively());
            QCOMPARE(view.ListCount(), 0);
        };
        const QtMessageHandler previous = qInstallMessageHandler(keepLogged);
        g_logged.clear();
        passOver(); // quiet by default
        // Only copied here and compared after the old handler is back. A failed check at this
        // point would leave the test with the handler still replaced.
        const QStringList quiet = g_logged;
        QLoggingCategory::setFilterRules(u"orvanta.favorites.info=true"_s);
        // The first pass removed the folder, and setPath() would refuse it now.
        QVERIFY(QDir().mkpath(gone));
        passOver();
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        QCOMPARE(quiet, QStringList());
        // One line for each failed listing, in the order of the calls. The second is told from the
        // third by the "/x" at the end of its path.
        QCOMPARE(g_logged.size(), 3);
        QVERIFY(g_logged.at(0).startsWith(u"orvanta.favorites|") && g_logged.at(0).contains(file));
        QVERIFY(g_logged.at(1).startsWith(u"orvanta.favorites|") &&
                g_logged.at(1).contains(gone + u"/x"_s));
        QVERIFY(g_logged.at(2).startsWith(u"orvanta.favorites|") && g_logged.at(2).contains(gone));
    }

    // The whole name is compared, ignoring letter case. ".orvanta.ini.bak" fails though it starts
    // with an own name, and being hidden is not enough.
    void ownHiddenNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        QTest::newRow("folder facts") << u".orvanta.ini"_s << true;
        QTest::newRow("icons") << u".orvanta-icons"_s << true;
        QTest::newRow("letter case, as Windows keeps it") << u".Orvanta.INI"_s << true;
        QTest::newRow("another hidden file") << u".hidden"_s << false;
        QTest::newRow("without the dot") << u"orvanta.ini"_s << false;
        QTest::newRow("longer") << u".orvanta.ini.bak"_s << false;
        QTest::newRow("a shortcut") << u"a.url"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void ownHiddenNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, own);
        QCOMPARE(KeptFacts::isOwnHiddenName(name), own);
    }

    // The program's own hidden folder is never a folder of the user's: neither the folder
    // view nor the scan shows it; other hidden folders they still show.
    void listingsPassOverTheProgramsOwnFiles()
    {
        test::TreeBuilder tree;
        tree.folder(u"Fav/.orvanta-icons"_s);
        tree.file(u"Fav/.orvanta-icons/0123.png"_s, "\x89PNG");
        tree.file(u"Fav/.orvanta.ini"_s, "[Orvanta]\r\n");
        tree.folder(u"Fav/.hidden"_s);
        tree.folder(u"Fav/a"_s);
        tree.shortcut(u"Fav/x.url"_s, "http://x/");
        const QString fav = tree.path(u"Fav"_s);
        FolderViewModel view;
        QVERIFY(view.setPath(fav));
        // Of the three subfolders only ".hidden" and "a" count. The scan below returns 2 for three
        // folders, because it includes Fav itself.
        QCOMPARE(view.ListCount(), 2);
        QCOMPARE(relative({view.List(0), view.List(1)}, fav),
                 (QStringList{u"/.hidden"_s, u"/a"_s}));
        FolderScan scan;
        QCOMPARE(scan.ScanFolderTree(fav), 2);
        QCOMPARE(relative(scan.FolderList(), fav),
                 (QStringList{QString(), u"/.hidden"_s, u"/a"_s}));
        QCOMPARE(FolderContents::shortcutFiles(fav), QStringList{u"x.url"_s});
    }

    void trimAtNul()
    {
        // The text is cut at the first NUL, so "ab", NUL, "cd" gives "ab"; without a NUL it comes
        // back unchanged.
        QCOMPARE(FolderContents::TrimAtNul(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")),
                 QStringLiteral("ab"));
        QCOMPARE(FolderContents::TrimAtNul(QStringLiteral("abc")), QStringLiteral("abc"));
    }
};

// Runs on QCoreApplication, so no display is needed; the models are asked for their data without
// any widget. The .moc include after it supplies the meta-object code that Q_OBJECT needs for a
// class defined in a .cpp file.
QTEST_GUILESS_MAIN(FavoritesTest)
#include "tst_favorites.moc"
