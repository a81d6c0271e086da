/*
 * Checks the HTML section that SectionWriter puts on a page for one folder: a title, then a link
 * for each ticked shortcut, plain or in a table, with an optional rule at the end. A Fixture joins
 * the writer to settings, a list, a scripted yielder and addresses held in memory, so a test sets
 * these up and compares the page text. The writer yields between reading an address and writing
 * its link, and the last tests use that moment to change settings, refill the list or stop.
 */
#include "favorites/folderview.h"
#include "favorites/shortcutlist.h"
#include "page/pagesettings.h"
#include "page/pagetext.h"
#include "page/sectionwriter.h"
#include "platform/yielder.h"
#include "support/treebuilder.h"

#include <QHash>
#include <QTest>

#include <functional>

using namespace orvanta;

namespace {

// Lets a test run code in the middle of URLLISTMAKE. Returning true lets the writer go on, which
// is also the answer without a script; false ends the section.
class ScriptedYielder : public Yielder
{
public:
    std::function<bool(int)> onYield; // gets the number of the yield, from 1
    int count = 0;
    bool yield() override { return onYield ? onYield(++count) : (++count, true); }
};

// One writer over a real folder "Tools" and addresses looked up by shortcut path.
struct Fixture
{
    test::TreeBuilder tree;
    PageText page;
    PageSettings settings;
    FolderViewModel view;
    ShortcutList list;
    ScriptedYielder yielder;
    QHash<QString, QString> addresses;
    QStringList pathsRead;
    // Has to come after the members passed to it, since members are initialised in the order of
    // their declaration.
    SectionWriter writer{page, settings, view, list, yielder};
    // Notes the path before the lookup, so that tests can check how many addresses were read and
    // in which order. An unknown path gives an empty string. The lambda holds this, so a Fixture
    // must stay where it was built.
    AddressReader reader = [this](const QString &p) {
        pathsRead.append(p);
        return addresses.value(p);
    };

    // The path must be set before the first add, which builds its keys from view.Path().
    Fixture() { view.setPath(tree.folder(QStringLiteral("Tools"))); }
    // Creates no file: the address is stored under folder path, slash and file name, the key the
    // writer asks for.
    void add(const QString &fileName, const QString &address, bool ticked = true)
    {
        addresses.insert(view.Path() + u'/' + fileName, address);
        list.append(fileName, ticked);
    }
    // Clearing first makes a second call return just its own section. The result of URLLISTMAKE is
    // dropped, so a test that needs it calls the writer directly.
    QString written(const QString &title = QStringLiteral("Tools"))
    {
        page.clear();
        writer.URLLISTMAKE(title, reader);
        return page.text();
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Each test body builds its own Fixture, so no state passes from row to row.
class SectionWriterTest : public QObject
{
    Q_OBJECT

private slots:
    // The link block is the same in all four rows. Without a table two BR tags follow it; in a
    // table the cell is closed and an empty second cell follows. The rule comes last either way.
    void workedExample_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("rule");
        QTest::addColumn<QString>("expected");
        const QString title = QStringLiteral("■Tools<BR><BR>\r\n\r\n");
        // Between href and target stands U+3000, the ideographic space, and not an ASCII blank;
        // the comparison is exact.
        const QString link = QStringLiteral("<a href='A'\u3000target=''>\r\nSearch\r\n</a>\r\n");
        const QString rule = QStringLiteral("\r\n<HR>\r\n\r\n");
        const QString tableLink = QStringLiteral("<table border='1'><tr><td>\r\n") + link +
                                  QStringLiteral("</td><td></td></tr>\r\n</table>\r\n");
        QTest::newRow("plain") << false << false << title + link + QStringLiteral("<BR><BR>\r\n");
        QTest::newRow("rule") << false << true
                              << title + link + QStringLiteral("<BR><BR>\r\n") + rule;
        QTest::newRow("table") << true << false << title + tableLink;
        QTest::newRow("table and rule") << true << true << title + tableLink + rule;
    }
    void workedExample()
    {
        QFETCH(bool, table);
        QFETCH(bool, rule);
        QFETCH(QString, expected);
        Fixture f;
        f.settings.UseTable = table;
        f.settings.UseRule = rule;
        f.add(QStringLiteral("Search.url"), QStringLiteral("A"));
        QCOMPARE(f.written(), expected);
        // Writing an entry cuts .url from its display name, so this check must follow written().
        // The file name keeps its ending.
        QCOMPARE(f.list.name(0), QStringLiteral("Search"));
        QCOMPARE(f.list.fileName(0), QStringLiteral("Search.url"));
    }

    void tableRowsAfterTheFirstStartOnTheirOwnLine()
    {
        Fixture f;
        f.settings.UseTable = true;
        f.add(QStringLiteral("a.url"), QStringLiteral("1"));
        f.add(QStringLiteral("b.url"), QStringLiteral("2"));
        QCOMPARE(
            f.written(QString()),
            QStringLiteral("■<BR><BR>\r\n\r\n<table border='1'><tr><td>\r\n"
                           "<a href='1'\u3000target=''>\r\na\r\n</a>\r\n</td><td></td></tr>\r\n"
                           "<tr><td>\r\n"
                           "<a href='2'\u3000target=''>\r\nb\r\n</a>\r\n</td><td></td></tr>\r\n"
                           "</table>\r\n"));
    }

    // No entries are added, so the page is the title alone. The mark goes in as HTML, while the
    // title text and the image path are escaped.
    void titles_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("bothSides");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("imagePath");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text, both sides")
            << false << 1 << QStringLiteral("<b>*</b>") << QString() << QStringLiteral("T")
            << QStringLiteral("<b>*</b>T<b>*</b>");
        QTest::newRow("text, empty mark")
            << false << 0 << QString() << QString() << QStringLiteral("T") << QStringLiteral("T");
        QTest::newRow("text, empty title")
            << false << 1 << QStringLiteral("■") << QString() << QString() << QStringLiteral("■■");
        QTest::newRow("image, both sides")
            << true << 1 << QStringLiteral("■") << QStringLiteral("/img/a.gif")
            << QStringLiteral("T")
            << QStringLiteral("<img src='/img/a.gif'>T<img src='/img/a.gif'>");
        QTest::newRow("image, empty path")
            << true << 0 << QStringLiteral("■") << QString() << QStringLiteral("T")
            << QStringLiteral("<img src=''>T");
        // Just the value 1 doubles the mark; 2 gives the same layout as 0.
        QTest::newRow("both sides other than 1 is one side")
            << false << 2 << QStringLiteral("■") << QString() << QStringLiteral("T")
            << QStringLiteral("■T");
        QTest::newRow("robustness: title and image path escaped")
            << true << 0 << QStringLiteral("■") << QStringLiteral("a'b&c.gif")
            << QStringLiteral("<script>&\"'")
            << QStringLiteral("<img src='a&#39;b&amp;c.gif'>&lt;script&gt;&amp;&quot;&#39;");
    }
    void titles()
    {
        QFETCH(bool, image);
        QFETCH(int, bothSides);
        QFETCH(QString, mark);
        QFETCH(QString, imagePath);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        Fixture f;
        f.settings.textChoice = !image;
        f.settings.imageChoice = image;
        f.settings.BothSides = bothSides;
        f.settings.TitleMark = mark;
        f.settings.TitleImagePath = imagePath;
        QCOMPARE(f.written(title), expected + QStringLiteral("<BR><BR>\r\n\r\n"));
    }

    void markKindIsImageOnlyWhenTextIsOffAndImageOn_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("imageMode");
        QTest::newRow("text") << true << false << false;
        QTest::newRow("image") << false << true << true;
        QTest::newRow("both on") << true << true << false;
        QTest::newRow("both off") << false << false << false;
    }
    void markKindIsImageOnlyWhenTextIsOffAndImageOn()
    {
        QFETCH(bool, text);
        QFETCH(bool, image);
        QFETCH(bool, imageMode);
        Fixture f;
        f.settings.textChoice = text;
        f.settings.imageChoice = image;
        // An empty src is expected because the fixture leaves TitleImagePath as it starts out.
        QCOMPARE(f.written().startsWith(u"<img src=''>"), imageMode);
    }

    void noTickedItems_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<QString>("expected");
        QTest::newRow("table off") << false << QStringLiteral("■Tools<BR><BR>\r\n\r\n");
        QTest::newRow("table on") << true
                                  << QStringLiteral(
                                         "■Tools<BR><BR>\r\n\r\n<table border='1'></table>\r\n");
    }
    // An unticked entry is skipped before its address is read, and its name keeps .url. With the
    // table on, the table tags are still written, with nothing between them.
    void noTickedItems()
    {
        QFETCH(bool, table);
        QFETCH(QString, expected);
        Fixture f;
        f.settings.UseTable = table;
        f.add(QStringLiteral("Skipped.url"), QStringLiteral("X"), false);
        QCOMPARE(f.written(), expected);
        QVERIFY(f.pathsRead.isEmpty());
        QCOMPARE(f.list.name(0), QStringLiteral("Skipped.url"));
    }

    // The ending is cut only if something is left before it: .url has 4 characters and stays,
    // a.url has 5 and becomes a.
    void fourCharacterNameIsKept()
    {
        Fixture f;
        f.add(QStringLiteral(".url"), QStringLiteral("A"));
        f.add(QStringLiteral("a.url"), QStringLiteral("B"));
        const QString page = f.written();
        QVERIFY(page.contains(u"target=''>\r\n.url\r\n</a>"));
        QVERIFY(page.contains(u"target=''>\r\na\r\n</a>"));
        QCOMPARE(f.list.name(0), QStringLiteral(".url"));
    }

    // Address, target and name are each escaped, so a quote cannot end an attribute and a bracket
    // cannot open a tag. The slash in the name does no harm here, as addresses come from the hash
    // and not from disk.
    void robustness_namesAndAddressesCannotChangeThePage()
    {
        Fixture f;
        f.settings.LinkTarget = QStringLiteral("_x' onclick='y");
        f.add(QStringLiteral("<script>alert(1)</script>.url"),
              QStringLiteral("http://e.example/?a='b'&c=<d>"));
        const QString page = f.written();
        QVERIFY(page.contains(u"<a href='http://e.example/?a=&#39;b&#39;&amp;c=&lt;d&gt;'"));
        QVERIFY(page.contains(u"target='_x&#39; onclick=&#39;y'>"));
        QVERIFY(page.contains(u"\r\n&lt;script&gt;alert(1)&lt;/script&gt;\r\n"));
        QVERIFY(!page.contains(u"<script"));
    }

    // The first pass shortens the display names, so the second must build its paths from the file
    // names or its lookups would find nothing. Two entries in two passes make four reads; index 2
    // is the first read of the second pass.
    void secondAddOverTheSameListingWritesTheSameLinks()
    {
        Fixture f;
        f.add(QStringLiteral("News.url"), QStringLiteral("http://news.example/"));
        f.add(QStringLiteral("Weather report.url"), QStringLiteral("http://w.example/"));
        const QString first = f.written();
        const QString second = f.written();
        QCOMPARE(second, first);
        QVERIFY(first.contains(u"href='http://news.example/'"));
        QCOMPARE(f.list.name(1), QStringLiteral("Weather report"));
        QCOMPARE(f.pathsRead.size(), 4);
        QCOMPARE(f.pathsRead.at(2), f.view.Path() + QStringLiteral("/News.url"));
    }

    void noFixedBounds()
    {
        Fixture f;
        for (int i = 0; i < 5000; ++i)
            f.add(QStringLiteral("s%1.url").arg(i), QStringLiteral("http://h.example/%1").arg(i));
        f.tree.folder(QStringLiteral("Tools/sub"));
        QVERIFY(f.view.setPath(f.view.Path() + QStringLiteral("/sub")));
        f.view.setListIndex(-3); // the folder two levels up
        QCOMPARE(f.view.ListIndex(), -3);
        // add stored the addresses under Tools, but the view has moved since, so they are stored
        // again under its present path. The list still holds its 5000 entries.
        for (int i = 0; i < 5000; ++i)
            f.addresses.insert(f.view.Path() + QStringLiteral("/s%1.url").arg(i),
                               QStringLiteral("http://h.example/%1").arg(i));
        const QString page = f.written();
        QCOMPARE(page.count(u"<a href="), 5000);
        QVERIFY(page.contains(u"<a href='http://h.example/4999'\u3000target=''>\r\ns4999\r\n"));
        QVERIFY(page.contains(u"<a href='http://h.example/300'\u3000target=''>\r\ns300\r\n"));
        QCOMPARE(f.list.name(4999), QStringLiteral("s4999"));
    }

    void settingsChangedDuringAYieldApplyFromThereOn()
    {
        Fixture f;
        f.add(QStringLiteral("a.url"), QStringLiteral("1"));
        f.add(QStringLiteral("b.url"), QStringLiteral("2"));
        // Yield 2 falls after the address of b is read and before its link is written. The link
        // for a is already out in the plain layout; b gets a table row, the new target and the
        // closing table tag.
        f.yielder.onYield = [&](int n) {
            if (n == 2) {
                f.settings.UseTable = true;
                f.settings.LinkTarget = QStringLiteral("_blank");
            }
            return true;
        };
        const QString page = f.written();
        QVERIFY(page.contains(u"<a href='1'\u3000target=''>\r\na\r\n</a>\r\n<BR><BR>\r\n"));
        QVERIFY(page.endsWith(u"<tr><td>\r\n<a href='2'\u3000target='_blank'>\r\nb\r\n</a>\r\n"
                              u"</td><td></td></tr>\r\n</table>\r\n"));
    }

    void aListRefilledShorterDuringAYieldEndsTheLoop()
    {
        Fixture f;
        for (int i = 0; i < 5; ++i)
            f.add(QStringLiteral("s%1.url").arg(i), QStringLiteral("u%1").arg(i));
        // At yield 1 the writer is at index 0, and s0 is still written. It goes on at index 1 of
        // the new list, which is y, and ends at index 2 because the new length counts. So x is
        // passed over, and y gets a link though no address is stored for it.
        f.yielder.onYield = [&](int n) {
            if (n == 1)
                f.list.assign(f.view.Path(), {QStringLiteral("x.url"), QStringLiteral("y.url")},
                              true);
            return true;
        };
        const QString page = f.written();
        QCOMPARE(page.count(u"<a href="), 2);
        QVERIFY(page.contains(u"\r\ns0\r\n"));
        QVERIFY(page.contains(u"\r\ny\r\n"));
        QCOMPARE(f.pathsRead.size(), 2);
    }

    void aStoppingYieldEndsTheSectionAtOnce()
    {
        Fixture f;
        f.settings.UseTable = true;
        f.settings.UseRule = true;
        f.add(QStringLiteral("a.url"), QStringLiteral("1"));
        f.add(QStringLiteral("b.url"), QStringLiteral("2"));
        // The first yield comes after the title, the opening table tag and one address read. After
        // false nothing more is written, neither link nor closing tag nor rule, and what is
        // already on the page stays.
        f.yielder.onYield = [](int) { return false; };
        f.page.clear();
        QVERIFY(!f.writer.URLLISTMAKE(QStringLiteral("T"), f.reader));
        QCOMPARE(f.page.text(), QStringLiteral("■T<BR><BR>\r\n\r\n<table border='1'>"));
        QCOMPARE(f.pathsRead.size(), 1);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(SectionWriterTest)
#include "tst_sectionwriter.moc"
