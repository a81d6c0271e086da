/*
 * Checks the text form in which facts about favorites are stored beside them: values escaped with
 * percent signs, the ini file of a folder, the section added to a shortcut, and the icons kept
 * under names drawn from their content. Rows from the _data slots feed the slot of the same name,
 * which compares KeptFacts' answers with bytes or structures written out by hand. Folder facts are
 * also written and parsed again, so reader and writer must change together. The last two slots
 * work on real files in a temporary tree, where the lookup of icons and a missing or odd ini file
 * can be tried.
 */
#include "favorites/keptfacts.h"
#include "platform/filesystem.h"
#include "support/iconfixtures.h"
#include "support/treebuilder.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

using Facts = KeptFacts::FolderFacts;
using Entry = KeptFacts::FolderFacts::Entry;

// The first field tells a separator from a name, so a named entry carries false there.
Entry named(const QString &name)
{
    return Entry{false, name};
}
const Entry kSeparator{true, QString()};

} // namespace

// QFETCH and addColumn carry these structs through QVariant, which needs them declared as
// metatypes at global scope, ahead of their first use as a column.
Q_DECLARE_METATYPE(KeptFacts::FolderFacts)
Q_DECLARE_METATYPE(KeptFacts::ShortcutFacts)

class KeptFactsTest : public QObject
{
    Q_OBJECT

private slots:
    void encodedValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("plain") << u"ab c.url"_s << "ab c.url"_ba
                               << "ab c.url"_ba;
        // Only the outermost blank at each end is escaped: of the two in front, the first becomes
        // %20 and the second stays. That is enough, since trimming a line stops at the percent
        // sign.
        QTest::newRow("blanks at the ends") << u"  a b "_s << "%20 a b%20"_ba
                                            << "%20 a b%20"_ba;
        // A lone blank is the first and the last character at once, yet is escaped just once.
        QTest::newRow("one blank") << u" "_s << "%20"_ba
                                   << "%20"_ba;
        QTest::newRow("not ASCII") << u"天気"_s << "%E5%A4%A9%E6%B0%97"_ba
                                   << "天気"_ba;
        // U+3000 is E3 80 80 in UTF-8. The default form leaves it bare even at the ends, where an
        // ASCII blank would be escaped.
        QTest::newRow("wide blanks at the ends") << u"\u3000x\u3000"_s << "%E3%80%80x%E3%80%80"_ba
                                                 << "\u3000x\u3000"_ba;
        // The percent sign itself must become %25, or a text that holds something like %20 would
        // come back changed. A bare comma would split a tag in two.
        QTest::newRow("what a value's reader would take")
            << u"\"q\" 'a',b;c%d"_s << "%22q%22 %27a%27%2Cb%3Bc%25d"_ba
            << "%22q%22 %27a%27%2Cb%3Bc%25d"_ba;
        // A raw line break would end the line in the file and cut the value short.
        QTest::newRow("line breaks and tabs") << u"a\r\nb\tc"_s << "a%0D%0Ab%09c"_ba
                                              << "a%0D%0Ab%09c"_ba;
        QTest::newRow("empty") << QString() << QByteArray() << QByteArray();
    }

    void encodedValues()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, utf8);
        // Both forms go through the same decoded(), which is not told which one it gets; bare
        // UTF-8 and escaped bytes must therefore give the same text.
        QCOMPARE(KeptFacts::encoded(text, KeptFacts::Form::Ascii), bytes);
        QCOMPARE(KeptFacts::decoded(bytes), text);
        QCOMPARE(KeptFacts::encoded(text), utf8);
        QCOMPARE(KeptFacts::decoded(utf8), text);
    }

    void decodingPassesOverWhatIsNotAnEscape()
    {
        // A percent sign without two hex digits after it stays as it stands: at the end of the
        // text, before zz, or before the single digit of %4. %FF is a proper escape, but its byte
        // is no UTF-8, so the replacement character takes its place.
        QCOMPARE(KeptFacts::decoded("100%"), u"100%"_s);
        QCOMPARE(KeptFacts::decoded("%zz%4"), u"%zz%4"_s);
        QCOMPARE(KeptFacts::decoded("%FF"), u"\uFFFD"_s); // not UTF-8
    }

    void folderFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Facts>("facts");
        QTest::newRow("as the import writes it")
            << "[Folder]\r\nTitle=a%2Fb\r\nAdded=1700000000\r\nModified=1700000001\r\n"
               "[Order]\r\nEntry=first.url\r\nSeparator\r\nEntry=%20sub\r\nEntry=last.url\r\n"_ba
            << Facts{u"a/b"_s,
                     1700000000,
                     1700000001,
                     {named(u"first.url"_s), kSeparator, named(u" sub"_s), named(u"last.url"_s)}};
        QTest::newRow("edited: LF, blanks, letter case, comments, a byte-order mark")
            << "\xEF\xBB\xBF; mine\n [folder] \n  added = 5 \nTITLE=x\n[ORDER]\n"
               "  entry = b.url \nseparator=\n\n"_ba
            << Facts{u"x"_s, 5, std::nullopt, {named(u"b.url"_s), kSeparator}};
        // A word or a negative number leaves the date unset instead of giving 0 or failing the
        // whole file.
        QTest::newRow("dates that are no dates")
            << "[Folder]\nAdded=soon\nModified=-3\n"_ba
            << Facts{std::nullopt, std::nullopt, std::nullopt, {}};
        // The second [Folder] is passed over whole: its Added=9 is not taken, though the first one
        // has no Added.
        QTest::newRow("the first section of a name counts, and the first of each key")
            << "[Order]\nEntry=a\n[Folder]\nTitle=one\nTitle=two\n[Order]\nEntry=b\n"
               "[Folder]\nAdded=9\n"_ba
            << Facts{u"one"_s, std::nullopt, std::nullopt, {named(u"a"_s)}};
        // Entry=z must not be taken either: the unclosed [Order before it may not be skipped as a
        // stray line, which would leave z inside the section already open.
        QTest::newRow("lines outside a section, other sections, empty entries")
            << "Entry=x\n[Other]\nEntry=y\n[Order]\nEntry=\nEntry\nwhat\n[Order\nEntry=z"_ba
            << Facts{std::nullopt, std::nullopt, std::nullopt, {}};
        // The title here is set but empty, which differs from the unset title of a file without a
        // Title line.
        QTest::newRow("an empty title is a title")
            << "[Folder]\r\nTitle=\r\n"_ba << Facts{QString(), {}, {}, {}};
        QTest::newRow("nothing") << QByteArray() << Facts{};
        // The _ba literal takes its length from the array, so the zero bytes are part of the input
        // and do not end it.
        QTest::newRow("not text") << "\0\x01\xFF[\0]"_ba << Facts{};
    }

    void folderFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Facts, facts);
        // The second comparison is between parsed facts, not bytes, because comments, letter case
        // and LF endings of an edited file are not kept when it is written.
        QCOMPARE(KeptFacts::parseFolderFile(bytes), facts);
        // What it read, written again, reads the same.
        QCOMPARE(KeptFacts::parseFolderFile(KeptFacts::folderFileBytes(facts)), facts);
    }

    void folderFileAsWritten()
    {
        const Facts facts{u" 天気 "_s,
                          1700000000,
                          std::nullopt,
                          {named(u"a.url"_s), kSeparator, named(u"b;c"_s)}};
        // The unset Modified gets no line at all. The default form is used, so 天気 stays readable
        // while the blanks around it and the semicolon are escaped.
        QCOMPARE(KeptFacts::folderFileBytes(facts),
                 "[Folder]\r\nTitle=%20天気%20\r\nAdded=1700000000\r\n"
                 "[Order]\r\nEntry=a.url\r\nSeparator\r\nEntry=b%3Bc\r\n"_ba);
        // Both section headers are written even when there is nothing to put under them.
        QCOMPARE(KeptFacts::folderFileBytes(Facts{}), "[Folder]\r\n[Order]\r\n"_ba);
    }

    void shortcut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<KeptFacts::ShortcutFacts>("facts");
        // Tags are split at bare commas before they are decoded. In the other order, the %2C
        // inside 天,気 would make two tags of one.
        QTest::newRow("as the import writes it")
            << "[InternetShortcut]\r\nURL=https://a.example/\r\n"
               "IconFile=..\\.orvanta-icons\\0123456789abcdef0123456789abcdef.png\r\n"
               "IconIndex=0\r\n[Orvanta]\r\nTitle=%20%3Cb%3E%20\r\nTags=news,%E5%A4%A9%2C%E6%B0%"
               "97\r\n"
               "Modified=1700000001\r\n"_ba
            << KeptFacts::ShortcutFacts{
                   u" <b> "_s,
                   {u"news"_s, u"天,気"_s},
                   1700000001,
                   u"..\\.orvanta-icons\\0123456789abcdef0123456789abcdef.png"_s};
        QTest::newRow("a shortcut of the user's own")
            << "[InternetShortcut]\r\nURL=http://x/\r\n"_ba << KeptFacts::ShortcutFacts{};
        // The parser hands back any IconFile as it stands, even an absolute path; IconStore is
        // what turns such a path down. Of the tags "a,,a, b " the empty one and the second a are
        // dropped and the blanks trimmed, leaving a and b.
        QTest::newRow("Windows' own icon, tags doubled or empty")
            << "[InternetShortcut]\nURL=x\nIconFile=C:\\icons\\a.ico\n[orvanta]\nTags=a,,a, b \n"_ba
            << KeptFacts::ShortcutFacts{
                   std::nullopt, {u"a"_s, u"b"_s}, std::nullopt, u"C:\\icons\\a.ico"_s};
    }

    void shortcut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(KeptFacts::ShortcutFacts, facts);
        QCOMPARE(KeptFacts::parseShortcut(bytes), facts);
    }

    void shortcutAsWritten()
    {
        const KeptFacts::ShortcutFacts facts{
            u"a \"b\""_s, {u"x"_s, u"y z"_s}, 42, u".orvanta-icons\\0123.png"_s};
        // The icon lines come apart from the section because they belong under [InternetShortcut],
        // not under [Orvanta].
        QCOMPARE(KeptFacts::shortcutIconLines(facts),
                 "IconFile=.orvanta-icons\\0123.png\r\nIconIndex=0\r\n"_ba);
        QCOMPARE(KeptFacts::shortcutSection(facts),
                 "[Orvanta]\r\nTitle=a %22b%22\r\nTags=x,y z\r\nModified=42\r\n"_ba);
        // Without facts nothing is added, not even a header, unlike the folder file.
        QCOMPARE(KeptFacts::shortcutSection(KeptFacts::ShortcutFacts{}), QByteArray());
        QCOMPARE(KeptFacts::shortcutIconLines(KeptFacts::ShortcutFacts{}), QByteArray());
    }

    // Names the order holds come first, in its order; the rest after them as they were; a
    // name the order holds twice counts where it first stands, and one that is gone is
    // passed over.
    void order()
    {
        const Facts facts{{},
                          {},
                          {},
                          {named(u"c.url"_s), kSeparator, named(u"gone.url"_s), named(u"a"_s),
                           named(u"c.url"_s), named(u"B.url"_s)}};
        // Names are matched by letter case: the order lists B.url, so b.url counts as unlisted and
        // goes behind it, before new.url.
        QCOMPARE(
            KeptFacts::inOrder({u"a"_s, u"b.url"_s, u"B.url"_s, u"c.url"_s, u"new.url"_s}, facts),
            (QStringList{u"c.url"_s, u"a"_s, u"B.url"_s, u"b.url"_s, u"new.url"_s}));
        std::vector<DirEntry> entries{{u"a"_s, EntryKind::Folder, false, 0, {}},
                                      {u"c.url"_s, EntryKind::RegularFile, false, 0, {}},
                                      {u"z.url"_s, EntryKind::RegularFile, false, 0, {}}};
        // Folders and files are ordered together by name alone, so the file c.url moves ahead of
        // the folder a.
        KeptFacts::putInOrder(entries, Facts{{}, {}, {}, {named(u"c.url"_s), named(u"a"_s)}});
        QCOMPARE(entries[0].name, u"c.url"_s);
        QCOMPARE(entries[1].name, u"a"_s);
        QCOMPARE(entries[2].name, u"z.url"_s);
        // With no order kept the list stays as given; it is not sorted.
        QCOMPARE(KeptFacts::inOrder({u"b"_s, u"a"_s}, Facts{}), (QStringList{u"b"_s, u"a"_s}));
    }

    void icons()
    {
        const QByteArray png = test::pngIcon(16, 0xFF0000FF);
        QCOMPARE(KeptFacts::iconKind(png), KeptFacts::IconKind::Png);
        // The name comes from the bytes: 32 characters and the four of the ending make 36. Equal
        // icons get equal names, and another color gives another name.
        const QString name = KeptFacts::iconFileName(png);
        QVERIFY2(name.size() == 36 && name.endsWith(u".png"_s), qPrintable(name));
        QCOMPARE(KeptFacts::iconFileName(test::pngIcon(16, 0xFF0000FF)), name);
        QVERIFY(KeptFacts::iconFileName(test::pngIcon(16, 0x00FF00FF)) != name);
        const QByteArray ico = test::icoIcon({32, 16, 48}, 0x0000FFFF);
        QCOMPARE(KeptFacts::iconKind(ico), KeptFacts::IconKind::Ico);
        QVERIFY(KeptFacts::iconFileName(ico).endsWith(u".ico"_s));
        QCOMPARE(KeptFacts::iconKind("GIF89a\x01\x00\x01\x00"), KeptFacts::IconKind::None);
        QCOMPARE(KeptFacts::iconKind("<svg xmlns='http://www.w3.org/2000/svg'/>"),
                 KeptFacts::IconKind::None);
        QCOMPARE(KeptFacts::iconFileName("\x89PNG\r\n\x1A\n" + QByteArray(300 * 1024, 'x')),
                 QString());
        // The number is how many folders the shortcut lies below the top; each adds one step up,
        // written with backslashes.
        QCOMPARE(KeptFacts::iconReference(0, u"x.png"_s), u".orvanta-icons\\x.png"_s);
        QCOMPARE(KeptFacts::iconReference(2, u"x.png"_s), u"..\\..\\.orvanta-icons\\x.png"_s);

        QCOMPARE(KeptFacts::dataAddress("\x89PNG\r\n\x1A\nabc"),
                 "data:image/png;base64,iVBORw0KGgphYmM="_ba);
        QCOMPARE(KeptFacts::iconOfDataAddress(u"data:image/png;base64,iVBORw0KGgphYmM="_s),
                 "\x89PNG\r\n\x1A\nabc"_ba);
        QCOMPARE(KeptFacts::iconOfDataAddress(u"data:image/png;base64,!!"_s), QByteArray());
        // Decoding does not judge the format: GIF bytes come back although iconKind() knows no
        // such kind. Only an address that is not valid base64 data gives nothing.
        QCOMPARE(KeptFacts::iconOfDataAddress(u"data:image/gif;base64,R0lGODlh"_s),
                 "GIF8"_ba + "9a");
        QCOMPARE(KeptFacts::iconOfDataAddress(u"data:image/png,raw"_s), QByteArray());
        QCOMPARE(KeptFacts::iconOfDataAddress(u"https://a.example/favicon.ico"_s), QByteArray());

        // The 16 × 16 image of an icon file, as an icon file of its own.
        const QByteArray small = KeptFacts::smallIcon(ico);
        QCOMPARE(small, test::icoIcon({16}, 0x0000FFFF));
        // Without a 16 × 16 image the next larger one is taken, 32 rather than 48; when all are
        // smaller, the largest, 12 rather than 8.
        QCOMPARE(KeptFacts::smallIcon(test::icoIcon({48, 32}, 1)), test::icoIcon({32}, 1));
        QCOMPARE(KeptFacts::smallIcon(test::icoIcon({8, 12}, 1)), test::icoIcon({12}, 1));
        QCOMPARE(KeptFacts::smallIcon(png), png);
        QByteArray broken = ico;
        // Header and directory take 6 + 3 × 16 = 54 bytes, so 64 remain: the directory is whole,
        // but the images it points to are not there.
        broken.truncate(6 + 3 * 16 + 10); // the images are cut off
        QCOMPARE(KeptFacts::smallIcon(broken), QByteArray());
    }

    void iconStore()
    {
        test::TreeBuilder tree;
        const QByteArray png = test::pngIcon(16, 0x336699FF);
        const QString name = KeptFacts::iconFileName(png);
        tree.file(u"Fav/.orvanta-icons/"_s + name, png);
        // This name belongs to a different icon, so read() must compare the content with the name
        // and give nothing for it.
        const QString wrong = KeptFacts::iconFileName(test::pngIcon(16, 1));
        tree.file(u"Fav/.orvanta-icons/"_s + wrong, png); // its name says otherwise
        tree.file(u"Fav/secret.txt"_s, "password");
        tree.folder(u"Fav/a/b"_s);
        const QString fav = tree.path(u"Fav"_s);
        KeptFacts::IconStore store(fav);
        const QString ref = KeptFacts::iconReference(2, name);
        QCOMPARE(store.find(fav + u"/a/b"_s, ref), fav + u"/.orvanta-icons/"_s + name);
        QCOMPARE(store.read(fav + u"/a/b"_s, ref), png);
        // Moved one folder up: the reference misses, the icons' folder above has it.
        QCOMPARE(store.read(fav + u"/a"_s, ref), png);
        QCOMPARE(store.read(fav, KeptFacts::iconReference(0, name)), png);
        // Not an icon of the program's, or outside the tree: nothing.
        QCOMPARE(store.read(fav + u"/a"_s, u"..\\secret.txt"_s), QByteArray());
        // An absolute path is refused even when it leads to a proper icon of this very tree.
        QCOMPARE(store.read(fav, fav + u"/.orvanta-icons/"_s + name), QByteArray());
        QCOMPARE(store.read(fav, u"C:\\.orvanta-icons\\"_s + name), QByteArray());
        QCOMPARE(store.read(fav, KeptFacts::iconReference(0, wrong)), QByteArray());
        QCOMPARE(store.read(fav, KeptFacts::iconReference(0, name.left(35) + u'x')), QByteArray());
        QCOMPARE(store.read(fav, QString()), QByteArray());
        // Above the top it does not look.
        KeptFacts::IconStore below(fav + u"/a"_s);
        // The icon does exist in Fav/.orvanta-icons, but the search from a/b ends at a, the top
        // this store was given.
        QCOMPARE(below.read(fav + u"/a/b"_s, u"..\\x\\.orvanta-icons\\"_s + name), QByteArray());
    }

    void folderFactsOfAFolder()
    {
        test::TreeBuilder tree;
        tree.file(u"f/.orvanta.ini"_s, "[Folder]\r\nAdded=7\r\n");
        QCOMPARE(KeptFacts::readFolderFacts(tree.path(u"f"_s)), (Facts{{}, 7, {}, {}}));
        QCOMPARE(KeptFacts::readFolderFacts(tree.folder(u"g"_s)), Facts{});
        // A folder of that name cannot be read as a file; the result is empty facts, the same as
        // when the file is missing.
        tree.folder(u"h/.orvanta.ini"_s); // a folder in its place
        QCOMPARE(KeptFacts::readFolderFacts(tree.path(u"h"_s)), Facts{});
    }
};

// Runs on QCoreApplication alone, so nothing tested here may need a QPixmap or a window.
QTEST_GUILESS_MAIN(KeptFactsTest)
#include "tst_keptfacts.moc"
