#include "support/browserstores.h"
#include "support/iconfixtures.h"
#include "support/pagelines.h"
#include "support/programrun.h"
#include "support/windowfixture.h"

#include "favorites/bookmarks/bookmarksource.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/keptfacts.h"
#include "platform/cp932codec.h"

#include <QDirIterator>
#include <QListView>
#include <QMenu>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// R holds a.url, b.url (a red icon), c.url and the folders Alpha (x.url) and Zeta (y.url, a
// blue icon, as an ICO file of three sizes); its kept order: Zeta, b.url, a separator, Alpha,
// a.url, and a name that is gone. c.url, added by hand, is named by none.
void makeTree(TreeBuilder &tree)
{
    tree.shortcut(u"R/a.url"_s, "http://a/");
    const QString red = KeptFacts::iconFileName(redIcon16());
    const QByteArray ico = icoIcon({32, 16, 48}, 0x0000CCFF);
    const QString blue = KeptFacts::iconFileName(ico);
    tree.file(u"R/b.url"_s, "[InternetShortcut]\r\nURL=http://b/\r\nIconFile=.orvanta-icons\\" +
                                red.toLatin1() + "\r\nIconIndex=0\r\n");
    tree.shortcut(u"R/c.url"_s, "http://c/");
    tree.shortcut(u"R/Alpha/x.url"_s, "http://x/");
    tree.file(u"R/Zeta/y.url"_s, "[InternetShortcut]\r\nURL=http://y/\r\nIconFile=..\\"
                                 ".orvanta-icons\\" +
                                     blue.toLatin1() + "\r\nIconIndex=0\r\n");
    tree.file(u"R/.orvanta-icons/"_s + red, redIcon16());
    tree.file(u"R/.orvanta-icons/"_s + blue, ico);
    tree.file(u"R/.orvanta.ini"_s, "[Folder]\r\n[Order]\r\nEntry=Zeta\r\nEntry=b.url\r\n"
                                   "Separator\r\nEntry=Alpha\r\nEntry=gone.url\r\nEntry=a.url\r\n");
}

QString link(const QString &name, const QByteArray &icon = {})
{
    QString line;
    if (!icon.isEmpty())
        line = u"<img src='data:"_s + QString::fromLatin1(icon) +
               u"' width='16' height='16' alt=''>"_s;
    return line + u"<a href='http://%1/'\u3000target=''>\r\n%1\r\n</a>\r\n<BR><BR>\r\n"_s.arg(name);
}

QString title(const QString &name)
{
    return u"■"_s + name + u"<BR><BR>\r\n\r\n"_s;
}

QByteArray page(const QString &body)
{
    return Cp932Codec::encode(pageHeader() + body + pageFooter() + u"\r\n"_s);
}

ProgramRun batch(const QString &folder, const QStringList &more = {})
{
    return runOrvanta(QStringList{u"--batch"_s, folder, u"--tick-all"_s, u"--output"_s, u"-"_s} +
                      more);
}

// Takes away the program's own files of a tree, and its lines and section in each shortcut.
void stripKeptFacts(const QString &root)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList own;
    while (it.hasNext()) {
        const QString path = it.next();
        if (KeptFacts::isOwnHiddenName(it.fileName()))
            own.append(path);
        else if (path.endsWith(u".url"_s)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            f.close();
            if (const qsizetype ours = bytes.indexOf("[Orvanta]"); ours >= 0)
                bytes.truncate(ours); // always the last section
            QByteArray kept;
            for (const QByteArray &line : bytes.split('\n'))
                if (!line.startsWith("IconFile=") && !line.startsWith("IconIndex="))
                    kept += line + '\n';
            kept.chop(1);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(kept);
        }
    }
    for (const QString &path : own)
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
}

} // namespace

class TestKeptWindow : public QObject
{
    Q_OBJECT

private slots:
    void optionItems()
    {
        WindowFixture f;
        QStringList names;
        for (QAction *a : f.window->findChild<QMenu *>(u"OPTIONMENU"_s)->actions())
            names.append(a->objectName());
        QVERIFY(names.indexOf(u"mnuBrowserOrder"_s) == names.indexOf(u"mnuFitWindow"_s) + 1);
        QVERIFY(names.indexOf(u"mnuLinkIcons"_s) == names.indexOf(u"mnuFitWindow"_s) + 2);
        for (const char *name : {"mnuBrowserOrder", "mnuLinkIcons"}) {
            QVERIFY(f.action(name)->isCheckable());
            QVERIFY(!f.action(name)->isChecked()); // off at start
        }
        QCOMPARE(f.action("mnuBrowserOrder")->text(), u"ブラウザーの順に並べる"_s);
        QCOMPARE(f.action("mnuLinkIcons")->text(), u"アイコンを付ける"_s);
    }

    void optionsAreKeptAcrossRestarts()
    {
        WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(u"R"_s));
        f.action("mnuBrowserOrder")->trigger();
        f.action("mnuLinkIcons")->trigger();
        QVERIFY(f.window->close());
        QVERIFY(
            readAll(f.settingsFile).startsWith("[options]\nbrowserOrder=true\nlinkIcons=true\n\n"));
        f.window.reset();
        f.makeWindow();
        f.start(f.tree.path(u"R"_s));
        QVERIFY(f.action("mnuBrowserOrder")->isChecked());
        QVERIFY(f.action("mnuLinkIcons")->isChecked());
        // In effect, not only ticked.
        QVERIFY(f.ws().browserOrder());
        QVERIFY(f.ws().settings.linkIcons);
        QCOMPARE(f.ws().shortcuts.fileName(0), u"b.url"_s);
    }

    // Off, a tree's kept facts change nothing: the page of an imported tree is byte for byte
    // the one of the same tree without them, in the window as on the command line.
    void offTheFactsChangeNothing()
    {
        WindowFixture f;
        const FirefoxStore store(f.tree.folder(u"profile"_s));
        const BookmarkReadResult read =
            BookmarkSource::read(f.tree.path(u"profile/places.sqlite"_s));
        QVERIFY(read.ok);
        QVERIFY(FavoritesWriter::write(read.tree, f.tree.path(u"Fav"_s)).ok);
        QVERIFY(FavoritesWriter::write(read.tree, f.tree.path(u"Plain"_s)).ok);
        stripKeptFacts(f.tree.path(u"Plain"_s));
        const ProgramRun withFacts = batch(f.tree.path(u"Fav"_s), {u"--depth"_s, u"9"_s});
        const ProgramRun without = batch(f.tree.path(u"Plain"_s), {u"--depth"_s, u"9"_s});
        QCOMPARE(withFacts.status, 0);
        QVERIFY(withFacts.out.contains("again"));
        QCOMPARE(withFacts.out, QByteArray(without.out).replace("Plain", "Fav"));
        f.start(f.tree.path(u"Fav"_s));
        f.ws().settings.Depth = 9;
        f.action("ALLSELECT")->trigger();
        f.window->Command1_Click();
        QCOMPARE(f.saveAs(f.tree.path(u"window.html"_s)), withFacts.out);
    }

    // On, the batch follows the kept order: the folder's own shortcuts, then its folders, each
    // in that order, what it does not name after.
    void theBatchInTheBrowsersOrder()
    {
        WindowFixture f;
        makeTree(f.tree);
        const QString r = f.tree.path(u"R"_s);
        const QString inOrder = title(u"R"_s) + link(u"b"_s) + link(u"a"_s) + link(u"c"_s) +
                                title(u"Zeta"_s) + link(u"y"_s) + title(u"Alpha"_s) + link(u"x"_s);
        const ProgramRun on = batch(r, {u"--browser-order"_s});
        QCOMPARE(on.status, 0);
        QCOMPARE(on.out, page(inOrder));
        const ProgramRun off = batch(r);
        QCOMPARE(off.out, page(title(u"R"_s) + link(u"a"_s) + link(u"b"_s) + link(u"c"_s) +
                               title(u"Alpha"_s) + link(u"x"_s) + title(u"Zeta"_s) + link(u"y"_s)));
        // The window's batch gives the same.
        f.start(r);
        f.action("mnuBrowserOrder")->trigger();
        f.action("ALLSELECT")->trigger();
        f.window->Command1_Click();
        QCOMPARE(f.saveAs(f.tree.path(u"window.html"_s)), on.out);
    }

    // アイコンを付ける: each link's kept icon before it, an ICO cut to its 16 × 16 image.
    void iconsBeforeTheLinks()
    {
        WindowFixture f;
        makeTree(f.tree);
        const QString r = f.tree.path(u"R"_s);
        const QByteArray red = "image/png;base64," + redIcon16().toBase64();
        const QByteArray blue = "image/x-icon;base64," + icoIcon({16}, 0x0000CCFF).toBase64();
        const QString withIcons = title(u"R"_s) + link(u"a"_s) + link(u"b"_s, red) + link(u"c"_s) +
                                  title(u"Alpha"_s) + link(u"x"_s) + title(u"Zeta"_s) +
                                  link(u"y"_s, blue);
        const ProgramRun on = batch(r, {u"--icons"_s});
        QCOMPARE(on.status, 0);
        QCOMPARE(on.out, page(withIcons));
        // In a table, inside the cell.
        const ProgramRun table = batch(r, {u"--icons"_s, u"--table"_s});
        QVERIFY(table.out.contains("<tr><td>\r\n<img src='data:" + red +
                                   "' width='16' height='16' alt=''><a href='http://b/'"));
        // The window's add, with the option on.
        f.start(r);
        f.action("mnuLinkIcons")->trigger();
        f.ws().shortcuts.setTicked(1, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(f.ws().page.text().endsWith(title(u"R"_s) + link(u"b"_s, red)));
    }

    // The list shows the kept icons; the order option reorders the folder view and the list
    // where they stand, the ticks kept.
    void theListAndTheOrderOption()
    {
        WindowFixture f;
        makeTree(f.tree);
        const QString r = f.tree.path(u"R"_s);
        f.start(r);
        auto *list = f.window->findChild<QListView *>(u"List1"_s);
        const auto decoration = [&](int row) {
            return list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        };
        QCOMPARE(f.ws().shortcuts.fileName(1), u"b.url"_s);
        QVERIFY(!decoration(1).isNull());
        QCOMPARE(decoration(1).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0xCC, 0, 0));
        QVERIFY(decoration(0).isNull());
        QCOMPARE(f.ws().FolderView.List(0), r + u"/Alpha"_s);
        f.ws().shortcuts.setTicked(2, true); // c.url
        f.action("mnuBrowserOrder")->trigger();
        QCOMPARE(f.ws().FolderView.List(0), r + u"/Zeta"_s);
        QCOMPARE(f.ws().FolderView.List(1), r + u"/Alpha"_s);
        QStringList names;
        for (int i = 0; i < f.ws().shortcuts.count(); ++i)
            names.append(f.ws().shortcuts.fileName(i) +
                         (f.ws().shortcuts.isTicked(i) ? u" ✓"_s : QString()));
        QCOMPARE(names, (QStringList{u"b.url"_s, u"a.url"_s, u"c.url ✓"_s}));
        QVERIFY(!decoration(0).isNull()); // b.url's icon moved with it
        // Into a folder and out again, in the same order.
        QVERIFY(f.ws().FolderView.setPath(r + u"/Zeta"_s));
        QVERIFY(!decoration(0).isNull());
        QVERIFY(f.ws().FolderView.setPath(r));
        QCOMPARE(f.ws().shortcuts.fileName(0), u"b.url"_s);
        f.action("mnuBrowserOrder")->trigger();
        QCOMPARE(f.ws().shortcuts.fileName(0), u"a.url"_s);
    }
};

QTEST_MAIN(TestKeptWindow)
#include "tst_keptwindow.moc"
