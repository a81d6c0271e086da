/*
 * Drives the bookmark import and export of a real window from its menu actions, with the dialogs'
 * answers queued in the fixture beforehand and everything asked or told recorded there for
 * comparison. Each window test builds a temporary folder tree, usually points HOME into it, starts
 * the window on one of its folders, queues answers, then triggers an action and checks the
 * questions, messages, shown folder and files left on disk. Answers must be queued and HOME
 * replaced before the action or start that uses them. The naming rule for target folders is also
 * tested directly, without a window.
 */
#include "support/bookmarkfixtures.h"
#include "support/programrun.h"
#include "support/treebuilder.h"
#include "support/windowfixture.h"

#include "commands/bookmarkcommands.h"
#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/shortcutreader.h"
#include "platform/language.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Points the home folder at a place of the test's own while it lives.
class FakeHome
{
public:
    // The old value is taken in the initialiser, before the body overwrites the variable, so the
    // destructor can put it back. The change is process-wide, hence it must not outlive the test
    // that made it.
    explicit FakeHome(const QString &path) : m_old(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(path));
    }
    ~FakeHome() { qputenv("HOME", m_old); }
    // A copy would restore HOME a second time, and possibly too early, while the first object
    // still relies on the replaced value.
    FakeHome(const FakeHome &) = delete;
    FakeHome &operator=(const FakeHome &) = delete;

private:
    QByteArray m_old;
};

} // namespace

// Qt Test runs the private slots in declaration order, initTestCase first. A slot with a partner
// ending in _data runs once per row of that partner. Each test builds its own tree and window, so
// a failing one leaves no folders or queued answers for the next.
class TestBookmarkWindow : public QObject
{
    Q_OBJECT

private slots:
    // As the window's application does: its messages' reasons and summaries are Japanese.
    void initTestCase() { QVERIFY(installJapaneseTexts(*QCoreApplication::instance())); }

    // Fixes the order of the file menu by object name. The empty string stands for an entry
    // without a name, which still has to keep its place between the export and close items.
    void fileMenuItems()
    {
        WindowFixture f;
        QStringList names;
        QStringList captions;
        for (QAction *a : f.window->findChild<QMenu *>(u"FILEMENU1"_s)->actions()) {
            names.append(a->objectName());
            captions.append(a->text());
        }
        QCOMPARE(names, (QStringList{u"mnuOpenFile"_s, u"NEWFILE"_s, u"filesave"_s, u"nomeaning"_s,
                                     u"importBookmarks"_s, u"exportBookmarks"_s, QString(),
                                     u"closeform"_s}));
        // Positions 4 and 5 are importBookmarks and exportBookmarks in the list of names compared
        // above.
        QCOMPARE(captions.mid(4, 2),
                 (QStringList{u"ブックマークを取り込む..."_s, u"ブックマークとして書き出す..."_s}));
        QCOMPARE(f.action("closeform")->text(), u"閉じる"_s);
        QCOMPARE(f.action("closeform")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    }

    // Imports a Chrome profile into a home folder without Favorites, then runs the batch over the
    // result and compares the page with the output of the command-line program.
    void importsABrowserAndBatchesLikeTheCommandLine()
    {
        WindowFixture f;
        const QString home = f.tree.folder(u"home"_s);
        FakeHome fake(home);
        // Gives the profile its display name. It appears as "Google Chrome — 個人" in the list of
        // sources and as "Google Chrome 個人" in the folder chooser's title.
        f.tree.file(u"home/.config/google-chrome/Local State"_s,
                    R"({"profile":{"info_cache":{"Default":{"name":"個人"}}}})");
        f.tree.file(u"home/.config/google-chrome/Default/Bookmarks"_s, chromiumBookmarksJson());
        f.start(f.tree.folder(u"start"_s));
        const QString target = home + u"/Favorites"_s;
        // Asked before the import, while home/Favorites does not exist yet; once it is there and
        // filled, the default becomes a numbered or named folder instead.
        QCOMPARE(BookmarkCommands::defaultFolder(home, u"Google Chrome 個人"_s), target);
        // Answers for the dialogs in the order they come up: item 0 of the sources, the Chrome
        // profile, then the home folder as the place to import to. The action runs to its end
        // inside trigger(), so the checks can follow directly.
        f.dialogs.choices.enqueue(0);
        f.dialogs.folders.enqueue(home);
        f.action("importBookmarks")->trigger();
        QCOMPARE(f.dialogs.choiceLists,
                 (QList<QStringList>{{u"Google Chrome — 個人"_s, u"ファイルから..."_s}}));
        QCOMPARE(f.dialogs.questions, QStringList{u"取り込むブックマークを選んでください"_s});
        QCOMPARE(f.dialogs.folderTitles,
                 QStringList{
                     u"「Google Chrome 個人」の取り込み先 (空でないフォルダーには中に作ります)|"_s +
                     home});
        // What it made, in the command line's words.
        QCOMPARE(
            f.dialogs.messages,
            QStringList{u"「"_s + target +
                        u"」に取り込みました。\nブックマーク 3 件、フォルダー 3 個、区切り線 0 "
                        u"本、アイコン 0 個を作りました。除いたものはありません。"_s});
        // The window moves to the imported tree, and its start folder moves with it, so the batch
        // below works on the new bookmarks.
        QCOMPARE(f.ws().FolderView.Path(), target);
        QCOMPARE(f.ws().startFolder, target);
        QVERIFY(f.commandsEnabled());
        // The bookmark's folder name holds a slash, which cannot stand in a file name, so a
        // full-width one is written. The address comes back with its host in punycode and its path
        // percent-encoded.
        QCOMPARE(
            ShortcutReader::readAddress(target + u"/ブックマーク バー/a／b/日本語のページ.url"_s),
            u"https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9"_s);

        // The batch over the new tree gives the page the command line gives.
        f.ws().settings.Depth = 3;
        // The depth was set to 3 to match the --depth 3 given to the program below; with different
        // depths the two pages need not agree.
        f.window->Command1_Click();
        const QByteArray page = f.saveAs(f.tree.path(u"window.html"_s));
        QVERIFY(page.contains("https://example.com/?a=1&amp;b=2"));
        // With "-" as output the page arrives on standard output, so it can be compared byte for
        // byte with the file the window saved.
        const test::ProgramRun cli =
            test::runOrvanta({u"--batch"_s, target, u"--depth"_s, u"3"_s, u"--output"_s, u"-"_s});
        QCOMPARE(cli.status, 0);
        QCOMPARE(cli.out, page);
    }

    // Here Favorites already has content and "exported" is taken as well, so the import has to
    // find a free name and must leave both folders alone. The source is exported.html, whose base
    // name gives "exported", and the next free name is "exported (2)".
    void importsAFileBesideAnExistingTree()
    {
        WindowFixture f;
        const QString home = f.tree.folder(u"home"_s);
        FakeHome fake(home);
        f.tree.folder(u"home/Favorites/mine"_s);
        f.tree.folder(u"home/exported"_s);
        const QString file = f.tree.file(u"exported.html"_s, firefoxBookmarkFile());
        // A new folder named after the source, beside what is there.
        QCOMPARE(BookmarkCommands::defaultFolder(home, u"exported"_s), home + u"/exported (2)"_s);
        f.start(home + u"/Favorites"_s);
        f.dialogs.choices.enqueue(0); // no browser here: the first item is the file
        f.dialogs.fileNames.enqueue(file);
        f.dialogs.folders.enqueue(home);
        f.action("importBookmarks")->trigger();
        // value(0) gives an empty list if no chooser came up, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(f.dialogs.choiceLists.value(0), QStringList{u"ファイルから..."_s});
        // The chooser says that no browser's bookmarks were found.
        QCOMPARE(
            f.dialogs.questions,
            QStringList{
                u"取り込むブックマークを選んでください\n"
                u"ブラウザーのブックマークは見つかりませんでした。ファイルから取り込めます。"_s});
        QCOMPARE(f.dialogs.messages,
                 QStringList{u"「"_s + home +
                             u"/exported (2)」に取り込みました。\nブックマーク 5 件、フォルダー 5 "
                             u"個、区切り線 1 本、アイコン 0 個を作りました。除いたもの: place: "
                             u"クエリ 1 件。"_s});
        QCOMPARE(f.ws().FolderView.Path(), home + u"/exported (2)"_s);
        QCOMPARE(
            ShortcutReader::readAddress(home + u"/exported (2)/ブックマークメニュー/first.url"_s),
            u"https://a.example/"_s);
    }

    // Each row is a chosen folder and the folder the import would use for it, both relative to the
    // tree that the test builds.
    void folderForTheChosenOne_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home: ~/Favorites where there is none") << u"home"_s << u"home/Favorites"_s;
        QTest::newRow("an empty folder: itself") << u"home/empty"_s << u"home/empty"_s;
        QTest::newRow("another folder: a new one in it")
            << u"home/full"_s << u"home/full/Firefox ESR main"_s;
        QTest::newRow("a name in use there: numbered")
            << u"home/used"_s << u"home/used/Firefox ESR main (2)"_s;
    }
    // Calls the naming rule alone. The tree has no home/Favorites, one empty folder, one holding a
    // file, and one already holding a folder with the source's name. For home/used the name
    // "Firefox ESR main" is therefore taken and the result ends in " (2)".
    void folderForTheChosenOne()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        TreeBuilder tree;
        tree.folder(u"home/empty"_s);
        tree.file(u"home/full/x.txt"_s, "x");
        tree.folder(u"home/used/Firefox ESR main"_s);
        QCOMPARE(BookmarkCommands::folderFor(tree.path(chosen), tree.path(u"home"_s),
                                             u"Firefox ESR main"_s),
                 tree.path(expected));
    }

    // A failing step is asked again, the steps before it are not: a wrong file before any
    // folder is asked for, a folder that cannot be made before the next one.
    void anErrorGoesBackToItsStep_data()
    {
        // The last two columns count how often the file dialog and the folder chooser come up,
        // including the times they are cancelled because no answer is left in the queue.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fileAsFolder");
        QTest::addColumn<int>("fileDialogs");
        QTest::addColumn<int>("folderChoosers");
        QTest::newRow("robustness: truncated JSON")
            << QByteArray("{\"roots\": {") << false << 2 << 0;
        QTest::newRow("robustness: no bookmark list")
            << QByteArray("<html><p>x</p></html>") << false << 2 << 0;
        // The file is read and a folder is asked for, which fails. The chooser comes up again and
        // is cancelled, which leads back to the file dialog, cancelled too: two of each.
        QTest::newRow("robustness: a folder that cannot be made")
            << firefoxBookmarkFile() << true << 2 << 2;
    }
    void anErrorGoesBackToItsStep()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fileAsFolder);
        QFETCH(int, fileDialogs);
        QFETCH(int, folderChoosers);
        WindowFixture f;
        const QString home = f.tree.folder(u"home"_s);
        FakeHome fake(home);
        const QString start = f.tree.folder(u"start"_s);
        const QString file = f.tree.file(u"source"_s, bytes);
        f.start(start);
        f.dialogs.choices.enqueue(0);
        f.dialogs.fileNames.enqueue(file);
        if (fileAsFolder) // under a file no folder can be made
            f.dialogs.folders.enqueue(f.tree.file(u"home/plain"_s, "plain"));
        // Just one answer is queued per dialog, so every repeated question is a cancel and the
        // import ends by itself.
        f.action("importBookmarks")->trigger();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(f.dialogs.messages[0].startsWith(u"ブックマークを取り込めませんでした。\n"_s),
                 qPrintable(f.dialogs.messages[0]));
        // Each cancel then goes one step back, to the chooser of sources, which ends it.
        QCOMPARE(f.dialogs.folderTitles.size(), folderChoosers);
        QCOMPARE(f.dialogs.filters.size(), fileDialogs);
        // Once at the beginning and once when the cancels have led back to it.
        QCOMPARE(f.dialogs.choiceLists.size(), 2);
        QCOMPARE(f.ws().FolderView.Path(), start);
        // Hidden entries are listed too, so a leftover working folder with a dot name would also
        // show. What remains is the plain file the test itself put there, or nothing.
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 fileAsFolder ? QStringList{u"plain"_s} : QStringList());
        QVERIFY(f.commandsEnabled());
    }

    // Closing the window has to end the import without a message and without a partly filled
    // folder, and the busy state must be released.
    void closingMidImportStopsItAndLeavesNothing()
    {
        WindowFixture f;
        const QString home = f.tree.folder(u"home"_s);
        FakeHome fake(home);
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p>";
        // 500 bookmarks make the import long enough to be still at work when the close arrives.
        for (int i = 0; i < 500; ++i)
            html += "<DT><A HREF=\"https://example.com/" + QByteArray::number(i) + "\">" +
                    QByteArray::number(i) + "</A>";
        const QString file = f.tree.file(u"big.html"_s, html);
        const QString start = f.tree.folder(u"start"_s);
        f.start(start);
        f.dialogs.choices.enqueue(0);
        f.dialogs.fileNames.enqueue(file);
        f.dialogs.folders.enqueue(home);
        // The close arrives at the import's first yield.
        QTimer::singleShot(0, f.window.get(), [&] { f.window->close(); });
        f.action("importBookmarks")->trigger();
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.dialogs.messages, QStringList());
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // The window was never moved to the unfinished import.
        QCOMPARE(f.ws().FolderView.Path(), start);
        QVERIFY(!f.ws().busy.BatchMode());
    }

    // A first start without ~/Favorites: where a browser's bookmarks are found the window
    // first offers to make the folder from them; otherwise, or on いいえ, it asks for a folder,
    // where "~" stands for the home folder.
    void firstRunWithoutFavorites_data()
    {
        // Per row: what exists on disk, the answers to give, then the questions expected in order
        // and the folder the window ends on.
        QTest::addColumn<QStringList>("browsers"); // folders under ~/.config with a Default profile
        QTest::addColumn<QString>("start");        // the folder started on, below the home folder
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("choice"); // -1: none queued
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("opened"); // below the home folder; "" is the home folder
        QTest::addColumn<bool>("made");      // ~/Favorites made from the bookmarks
        const QString offer =
            u"お気に入りフォルダーがありません。ブラウザのブックマークから作りますか？"_s;
        const QString prompt = u"パスがみつかりません。|IEのお気に入りのパスを指定してください"_s;
        const QString choose = u"取り込むブックマークを選んでください"_s;
        const QStringList chrome{u"google-chrome"_s};
        const QString fav = u"Favorites"_s;
        // With a single browser the source is not asked for; the offer is followed directly by the
        // import.
        QTest::newRow("bookmarks, はい")
            << chrome << fav << true << -1 << QStringList() << QStringList{offer} << fav << true;
        QTest::newRow("two browsers, はい, the second chosen")
            << QStringList{u"google-chrome"_s, u"chromium"_s} << fav << true << 1 << QStringList()
            << QStringList{offer, choose} << fav << true;
        // With no choice queued the chooser is cancelled, and the start goes on to the prompt for
        // a folder as if the offer had been declined.
        QTest::newRow("two browsers, the choice cancelled")
            << QStringList{u"google-chrome"_s, u"chromium"_s} << fav << true << -1
            << QStringList{u"~/start"_s} << QStringList{offer, choose, prompt} << u"start"_s
            << false;
        QTest::newRow("bookmarks, いいえ, ~/start typed")
            << chrome << fav << false << -1 << QStringList{u"~/start"_s}
            << QStringList{offer, prompt} << u"start"_s << false;
        QTest::newRow("no bookmarks, ~ typed")
            << QStringList() << fav << false << -1 << QStringList{u"~"_s} << QStringList{prompt}
            << QString() << false;
        // "~start" is not expanded and is reported as a missing folder in the second prompt.
        // "~/start/" is then accepted, and its closing slash does not show in the resulting path.
        QTest::newRow("robustness: ~user is a name, asked again")
            << QStringList() << fav << false << -1 << QStringList{u"~start"_s, u"~/start/"_s}
            << QStringList{prompt,
                           u"パスがみつかりません。|「~start」というフォルダーはありません。\n"
                           u"IEのお気に入りのパスを指定してください"_s}
            << u"start"_s << false;
        // Chrome's bookmarks are present and a yes is queued, yet no offer is expected, because
        // the missing folder is Other and not Favorites.
        QTest::newRow("another missing folder is not a first run")
            << chrome << u"Other"_s << true << -1 << QStringList{u"~/start"_s}
            << QStringList{prompt} << u"start"_s << false;
        QTest::newRow("robustness: bookmarks that cannot be read, then the prompt")
            << QStringList{u"broken"_s} << fav << true << -1 << QStringList{u"~/start"_s}
            << QStringList{offer, prompt} << u"start"_s << false;
    }
    void firstRunWithoutFavorites()
    {
        QFETCH(QStringList, browsers);
        QFETCH(QString, start);
        QFETCH(bool, yes);
        QFETCH(int, choice);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, asked);
        QFETCH(QString, opened);
        QFETCH(bool, made);
        WindowFixture f;
        const QString home = f.tree.folder(u"home"_s);
        FakeHome fake(home);
        f.tree.folder(u"home/start"_s);
        for (const QString &browser : browsers) {
            // "broken" is a Chromium profile whose bookmarks are cut short.
            const QString folder = browser == u"broken" ? u"chromium"_s : browser;
            f.tree.file(u"home/.config/%1/Default/Bookmarks"_s.arg(folder),
                        browser == u"broken" ? QByteArray("{\"roots\": {")
                                             : chromiumBookmarksJson());
        }
        // Queued for every row, also where no offer comes up; the list of questions compared below
        // shows whether it was asked.
        f.dialogs.yesNo.enqueue(yes);
        if (choice >= 0)
            f.dialogs.choices.enqueue(choice);
        for (const QString &t : typed)
            f.dialogs.inputs.enqueue(t);
        // The whole first-start conversation happens inside this call, so HOME, the browsers'
        // files and the answers have to be in place by now.
        f.start(home + u'/' + start);
        QCOMPARE(f.dialogs.questions, asked);
        // Without the special case an empty name would leave a slash at the end, and the paths
        // would differ.
        const QString expected = opened.isEmpty() ? home : home + u'/' + opened;
        QCOMPARE(f.ws().FolderView.Path(), expected);
        QCOMPARE(f.ws().startFolder, expected);
        const QString favorites = home + u"/Favorites"_s;
        // Also proves that a cancelled or failed import leaves no Favorites folder behind.
        QCOMPARE(QFileInfo::exists(favorites), made);
        if (made) {
            // The first start's import says what it did, as the menu's does.
            QCOMPARE(
                f.dialogs.messages,
                QStringList{u"「"_s + favorites +
                            u"」に取り込みました。\nブックマーク 3 件、フォルダー 3 個、区切り線 "
                            u"0 本、アイコン 0 個を作りました。除いたものはありません。"_s});
            QCOMPARE(ShortcutReader::readAddress(favorites + u"/ブックマーク バー/ニュース.url"_s),
                     u"https://example.com/?a=1&b=2"_s);
            QCOMPARE(f.navigations, QStringList{f.preview}); // started as on any tree
        }
        // The failure is told before the prompt for a folder takes over.
        if (browsers == QStringList{u"broken"_s})
            QVERIFY(
                f.dialogs.messages.value(0).startsWith(u"ブックマークを取り込めませんでした。"_s));
        QVERIFY(f.commandsEnabled());
    }

    // The window starts on R and is moved to R/A, so the export must follow the folder shown and
    // not the one it started on.
    void exportsTheCurrentFolder()
    {
        WindowFixture f;
        f.tree.shortcut(u"R/A/a.url"_s, "https://a.example/");
        f.tree.shortcut(u"R/A/B/b.url"_s, "https://b.example/");
        f.tree.shortcut(u"R/r.url"_s, "https://r.example/");
        f.start(f.tree.path(u"R"_s));
        QVERIFY(f.ws().FolderView.setPath(f.tree.path(u"R/A"_s)));
        const QString out = f.tree.path(u"out.html"_s);
        f.dialogs.fileNames.enqueue(out);
        f.action("exportBookmarks")->trigger();
        QCOMPARE(f.dialogs.filters.last(), u"ブックマーク (HTML)|*.html;*.htm"_s);
        // The save dialog names the folder it exports.
        QCOMPARE(f.dialogs.saveTitles, QStringList{u"「"_s + f.tree.path(u"R/A"_s) +
                                                   u"」をブックマークとして書き出す"_s});
        const QByteArray bytes = readAll(out);
        // The menu writes exactly the bytes the file module produces for that folder.
        QCOMPARE(bytes, BookmarkFile::exportBytes(f.tree.path(u"R/A"_s)));
        // b.url lies in a subfolder of A and is included; r.url lies beside A and is not. That
        // makes the two bookmarks and one folder, B, of the message below; A itself is not
        // counted.
        QVERIFY(bytes.contains("https://b.example/") && !bytes.contains("https://r.example/"));
        // It says what it wrote, in the command line's words.
        QCOMPARE(
            f.dialogs.messages,
            QStringList{u"「"_s + out +
                        u"」に書き出しました。\nブックマーク 2 件、フォルダー 1 個、区切り線 0 "
                        u"本、アイコン 0 個を書き出しました。除いたものはありません。"_s});
        // A file that cannot be written is told, and nothing is left.
        f.dialogs.fileNames.enqueue(f.tree.path(u"R"_s));
        // R is an existing folder, so no file can be written under that path. The count of two
        // below is the earlier success message plus this failure.
        f.action("exportBookmarks")->trigger();
        QCOMPARE(f.dialogs.messages.size(), 2);
        QVERIFY(f.dialogs.messages.last().startsWith(u"ブックマークを書き出せませんでした。"_s));
    }
};

// The generated main creates the application object before any slot runs, which initTestCase
// depends on. The moc file is included here because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(TestBookmarkWindow)
#include "tst_bookmarkwindow.moc"
