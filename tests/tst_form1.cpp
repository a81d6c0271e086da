#include "support/windowfixture.h"

#include "page/pagetext.h"
#include "platform/cp932codec.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvanta;

namespace {

QByteArray pageBytes(const QString &text)
{
    return Cp932Codec::encode(text) + "\r\n";
}

// Favorites: two shortcuts, a subfolder with one, and an empty subfolder.
void makeFavorites(test::TreeBuilder &tree)
{
    tree.shortcut(QStringLiteral("Fav/Search.url"), "http://search.example/?q=a,b");
    tree.shortcut(QStringLiteral("Fav/ニュース.url"), "http://news.example/");
    tree.shortcut(QStringLiteral("Fav/Tools/Editor.url"), "http://editor.example/");
    tree.folder(QStringLiteral("Fav/Empty"));
}

QModelIndex dirRow(test::WindowFixture &f, int entry)
{
    return f.ws().folderView.index(f.ws().folderView.rowForEntry(entry));
}

} // namespace

class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void startUp()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        const QString fav = f.tree.path(QStringLiteral("Fav"));
        f.start(fav);
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Orvanta\u3000ver 4.00"));
        QCOMPARE(f.ws().page.text(), PageText::header());
        QCOMPARE(f.ws().folderView.path(), fav);
        QCOMPARE(f.ws().startFolder, fav);
        QCOMPARE(f.ws().shortcuts.count(), 2);
        QCOMPARE(f.ws().shortcuts.name(0), QStringLiteral("Search.url"));
        QVERIFY(!f.ws().shortcuts.isTicked(0) && !f.ws().shortcuts.isTicked(1));
        QCOMPARE(f.navigations, QStringList{f.preview}); // the last run's preview
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.commandsEnabled());
        QCOMPARE(f.window->centralWidget()->size(), QSize(459, 376));
        QCOMPARE(f.window->findChild<QWidget *>(QStringLiteral("List1"))->geometry(),
                 QRect(136, 184, 193, 158));
    }

    void startUpFallbackAsksUntilAFolderIsGiven()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.dialogs.inputs.enqueue(f.tree.path(QStringLiteral("Fav/Search.url")));
        f.dialogs.inputs.enqueue(f.tree.path(QStringLiteral("nowhere")));
        f.dialogs.inputs.enqueue(f.tree.path(QStringLiteral("Fav")));
        f.start(f.tree.path(QStringLiteral("missing")));
        QCOMPARE(f.dialogs.messages,
                 QStringList{QStringLiteral("IEのお気入りの場所が見つかりません。指定してください")});
        QCOMPARE(f.dialogs.questions.size(), 3);
        QCOMPARE(f.dialogs.questions.at(0),
                 QStringLiteral("パスがみつかりません。|IEのお気に入りのパスを指定してください"));
        QCOMPARE(f.ws().folderView.path(), f.tree.path(QStringLiteral("Fav")));
        QCOMPARE(f.ws().startFolder, f.tree.path(QStringLiteral("Fav")));
        QCOMPARE(f.ws().shortcuts.count(), 2);
        QVERIFY(f.navigations.isEmpty());
    }

    void startUpFallbackCancelledOpensHome()
    {
        test::WindowFixture f;
        f.start(f.tree.path(QStringLiteral("missing")));
        QCOMPARE(f.ws().folderView.path(), QDir::cleanPath(QDir::homePath()));
        QCOMPARE(f.ws().startFolder, f.ws().folderView.path());
    }

    void folderViewOpensOnDoubleClickAndEnter()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        auto *dir1 = f.window->findChild<QListView *>(QStringLiteral("Dir1"));
        f.ws().shortcuts.setTicked(0, true);
        // Entry 1 is "Tools" (after "Empty"); a single click only selects it.
        const QRect toolsRect = dir1->visualRect(dirRow(f, 1));
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, toolsRect.center());
        QCOMPARE(f.ws().folderView.listIndex(), 1);
        QCOMPARE(f.ws().folderView.path(), f.tree.path(QStringLiteral("Fav")));
        QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, toolsRect.center());
        QCOMPARE(f.ws().folderView.path(), f.tree.path(QStringLiteral("Fav/Tools")));
        QCOMPARE(f.ws().folderView.listIndex(), -1);
        QCOMPARE(f.ws().shortcuts.count(), 1);
        QCOMPARE(f.ws().shortcuts.name(0), QStringLiteral("Editor.url"));
        QVERIFY(!f.ws().shortcuts.isTicked(0));
        // Enter on the parent entry goes back up.
        dir1->setCurrentIndex(dirRow(f, -2));
        QCOMPARE(f.ws().folderView.listIndex(), -2);
        QTest::keyClick(dir1, Qt::Key_Return);
        QCOMPARE(f.ws().folderView.path(), f.tree.path(QStringLiteral("Fav")));
        QCOMPARE(f.ws().shortcuts.count(), 2);
    }

    void flippingAllTicksFromThePopUpMenu()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        auto *list1 = f.window->findChild<QListView *>(QStringLiteral("List1"));
        auto *menu = f.window->findChild<QMenu *>(QStringLiteral("FILEMENU2"));
        f.ws().shortcuts.setTicked(1, true);
        QTest::mouseClick(list1->viewport(), Qt::RightButton, {}, QPoint(150, 120));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        f.action("ALLSELECT")->trigger();
        QVERIFY(f.ws().shortcuts.isTicked(0) && !f.ws().shortcuts.isTicked(1));
        f.action("ALLSELECT")->trigger();
        QVERIFY(!f.ws().shortcuts.isTicked(0) && f.ws().shortcuts.isTicked(1));

        // An empty list still opens the menu; its item does nothing.
        f.ws().folderView.setPath(f.tree.path(QStringLiteral("Fav/Empty")));
        QTest::mouseClick(list1->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        f.action("ALLSELECT")->trigger();
        QCOMPARE(f.ws().shortcuts.count(), 0);
    }

    void tableAndRuleToggleByShortcut()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(f.ws().settings.useTable);
        QVERIFY(f.action("tableuse")->isChecked());
        QTest::keyClick(f.window.get(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(f.ws().settings.useRule);
        QTest::keyClick(f.window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(!f.ws().settings.useTable);
        QVERIFY(!f.action("tableuse")->isChecked());
    }

    void addWritesTheSectionAndThePreview()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.ws().shortcuts.setTicked(0, true);
        QTest::mouseClick(f.button("Cmd0"), Qt::LeftButton);
        const QString expected = PageText::header() +
                                 QStringLiteral("■Fav<BR><BR>\r\n\r\n<a href='http://search.example/?q=a,b'"
                                                "\u3000target=''>\r\nSearch\r\n</a>\r\n<BR><BR>\r\n");
        QCOMPARE(f.ws().page.text(), expected);
        QCOMPARE(test::readAll(f.preview), pageBytes(expected));
        QCOMPARE(f.navigations.size(), 2);
        QCOMPARE(f.ws().shortcuts.name(0), QStringLiteral("Search"));
        QCOMPARE(f.ws().shortcuts.name(1), QStringLiteral("ニュース.url"));
        QVERIFY(f.commandsEnabled());
        QVERIFY(f.window->findChild<QWidget *>(QStringLiteral("List1"))->isVisible());
    }

    // After an add the preview is asked for its newest section (with the links it got);
    // start-up and the other commands show the page from its top, as before.
    void previewOpensAtTheNewestSectionAfterAnAdd()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.ws().shortcuts.flipAllTicks();
        f.window->Cmd_Click(0); // two links
        f.window->tableuse_Click();
        f.ws().shortcuts.setTicked(0, false);
        f.window->Cmd_Click(0); // one link, as a table
        f.ws().folderView.setPath(f.tree.path(QStringLiteral("Fav/Empty")));
        f.window->Cmd_Click(0); // a title alone
        f.dialogs.yesNo.enqueue(false);
        f.window->Cmd_Click(1);
        f.window->Cmd_Click(2);
        QCOMPARE(f.scrolls, (QList<int>{-1, 2, 1, 0, -1, -1}));
        QCOMPARE(f.navigations, QStringList(6, f.preview));
    }

    // The window shows its first frame with a blank stand-in for the browser; the real one
    // is made right after that frame and shows what was last asked of the stand-in.
    void theBrowserArrivesAfterTheFirstFrame_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("the last run's preview asked for") << true;
        QTest::newRow("nothing asked (the folder was not found)") << false;
    }
    void theBrowserArrivesAfterTheFirstFrame()
    {
        QFETCH(bool, asked);
        QWidget window;
        window.resize(300, 200);
        int made = 0;
        QStringList shown;
        QList<int> scrolls;
        auto view = makeLateBrowserView(
            &window, {}, [&](QWidget *parent, std::function<void(const QUrl &)>) {
                ++made;
                return std::make_unique<test::FakeBrowser>(parent, &shown, &scrolls);
            });
        view->widget()->setGeometry(10, 10, 200, 100);
        if (asked) {
            view->navigate(QStringLiteral("old.html"));
            view->navigateToLastSection(QStringLiteral("temp.html"), 3);
        }
        QCOMPARE(made, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(made, 1);
        QCOMPARE(shown, asked ? QStringList{QStringLiteral("temp.html")} : QStringList());
        QCOMPARE(scrolls, asked ? QList<int>{3} : QList<int>());
        auto *real = view->widget()->findChild<QLabel *>();
        QVERIFY(real && real->isVisible());
        QTRY_COMPARE(real->geometry(), QRect(0, 0, 200, 100));
        view->navigate(QStringLiteral("temp.html"));
        QCOMPARE(shown.last(), QStringLiteral("temp.html"));
        QCOMPARE(scrolls.last(), -1);
        QCOMPARE(made, 1);
    }

    void addAfterSelectingASubfolderTakesItsNameAndTheCurrentListing()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.ws().folderView.setListIndex(1); // "Tools", not opened
        f.ws().shortcuts.setTicked(1, true);
        f.window->Cmd_Click(0);
        QVERIFY(f.ws().page.text().endsWith(
            QStringLiteral("■Tools<BR><BR>\r\n\r\n<a href='http://news.example/'\u3000target=''>\r\n"
                           "ニュース\r\n</a>\r\n<BR><BR>\r\n")));
    }

    void addWithNothingTickedRightAfterStartUp()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.window->Cmd_Click(0);
        QCOMPARE(f.ws().page.text(), PageText::header() + QStringLiteral("■Fav<BR><BR>\r\n\r\n"));
    }

    void check_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("shellWorks");
        QTest::newRow("yes") << true << true;
        QTest::newRow("no") << false << true;
        QTest::newRow("yes, but no browser starts") << true << false;
    }
    void check()
    {
        QFETCH(bool, yes);
        QFETCH(bool, shellWorks);
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.dialogs.yesNo.enqueue(yes);
        f.shell.succeeds = shellWorks;
        const QString before = f.ws().page.text();
        QTest::mouseClick(f.button("Cmd1"), Qt::LeftButton);
        QCOMPARE(f.dialogs.questions, QStringList{QStringLiteral("外部ブラウザで確認しますか？")});
        QCOMPARE(test::readAll(f.preview), pageBytes(before + PageText::footer()));
        QCOMPARE(f.ws().page.text(), before);
        QCOMPARE(f.shell.opened, yes ? QStringList{f.preview} : QStringList());
        QCOMPARE(f.navigations.size(), yes ? 1 : 2);
        QCOMPARE(f.dialogs.messages.size(), shellWorks ? 0 : 1);
        QVERIFY(f.commandsEnabled());

        // A later add continues the page with no footer in between.
        f.window->Cmd_Click(0);
        QCOMPARE(f.ws().page.text(), before + QStringLiteral("■Fav<BR><BR>\r\n\r\n"));
    }

    void startOverAndNewFileAreTheSame()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.window->Cmd_Click(0);
        QTest::mouseClick(f.button("Cmd2"), Qt::LeftButton);
        QCOMPARE(f.ws().page.text(), PageText::header());
        const QByteArray byButton = test::readAll(f.preview);
        QCOMPARE(byButton, pageBytes(PageText::header()));
        f.window->Cmd_Click(0);
        f.action("NEWFILE")->trigger();
        QCOMPARE(f.ws().page.text(), PageText::header());
        QCOMPARE(test::readAll(f.preview), byButton);
    }

    void saveOpenSaveKeepsOneFooterAndEveryCharacter()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        const QString page = f.tree.path(QStringLiteral("page.html"));
        const QByteArray empty = f.saveAs(page);
        QCOMPARE(empty, pageBytes(PageText::header() + PageText::footer()));
        QCOMPARE(f.dialogs.filters.last(), QStringLiteral("(HTML文書)|*.html;*.htm"));

        f.ws().shortcuts.flipAllTicks();
        f.window->Cmd_Click(0);
        const QString built = f.ws().page.text();
        const QByteArray first = f.saveAs(page);

        f.window->Cmd_Click(2);
        f.dialogs.fileNames.enqueue(page);
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.dialogs.filters.last(), QStringLiteral("HTML文書 (*.html *.htm)|*.html;*.htm"));
        QCOMPARE(f.ws().page.text(), built); // commas and line ends kept, footer taken off
        QCOMPARE(test::readAll(f.preview), pageBytes(built));
        QCOMPARE(f.saveAs(page), first);
    }

    void openingAnEmptyFileEmptiesThePage()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.dialogs.fileNames.enqueue(f.tree.file(QStringLiteral("empty.html"), QByteArray()));
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.ws().page.text(), QString());
        f.window->Cmd_Click(0);
        QVERIFY(f.ws().page.text().startsWith(PageText::header()));
    }

    void openingAFileThatCannotBeReadKeepsThePage()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.window->Cmd_Click(0);
        const QString before = f.ws().page.text();
        for (const QString &bad : {f.tree.path(QStringLiteral("missing.html")),
                                   f.tree.folder(QStringLiteral("folder.html"))}) {
            f.dialogs.fileNames.enqueue(bad);
            f.action("mnuOpenFile")->trigger();
            QCOMPARE(f.ws().page.text(), before);
            QVERIFY(f.dialogs.messages.last().contains(bad));
        }
    }

    void cancelledDialogsChangeNothing()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.action("filesave")->trigger();
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.ws().page.text(), PageText::header());
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void failingSavesKeepTheEarlierFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("into a missing folder") << QStringLiteral("missing");
        QTest::newRow("onto a folder") << QStringLiteral("folder");
        QTest::newRow("onto a device node") << QStringLiteral("device");
    }
    void failingSavesKeepTheEarlierFile()
    {
        QFETCH(QString, kind);
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        QString target;
        if (kind == u"missing") {
            target = f.tree.path(QStringLiteral("nowhere/page.html"));
        } else if (kind == u"folder") {
            target = f.tree.folder(QStringLiteral("page.html"));
            f.tree.file(QStringLiteral("page.html/inside"), "kept");
        } else {
            if (::geteuid() != 0)
                QSKIP("making a device node needs root");
            target = f.tree.path(QStringLiteral("null"));
            QVERIFY(::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);
        }
        f.saveAs(target);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.messages.at(0).contains(target));
        QVERIFY(f.dialogs.messages.at(0).contains(u"保存できませんでした"));
        struct stat st;
        if (kind == u"folder") {
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(test::readAll(target + QStringLiteral("/inside")), QByteArray("kept"));
        } else if (kind == u"device") {
            QVERIFY(::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISCHR(st.st_mode));
        } else {
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    void fullDiskSaveKeepsTheEarlierFile()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        const QString page = f.tree.path(QStringLiteral("page.html"));
        const QByteArray earlier = f.saveAs(page);
        for (int i = 0; i < 200; ++i) {
            f.ws().shortcuts.tickAll();
            f.window->Cmd_Click(0);
            f.ws().folderView.setPath(f.ws().folderView.path());
        }
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            f.saveAs(page);
            const bool reported = f.dialogs.messages.size() == 1 &&
                                  f.dialogs.messages.at(0).contains(page);
            ::_exit(reported ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(test::readAll(page), earlier);
    }

    void aPreviewThatCannotBeWrittenIsReported()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        QVERIFY(QDir(f.tree.path(QStringLiteral("program"))).removeRecursively());
        f.window->Cmd_Click(2);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.messages.at(0).contains(f.preview));
        QVERIFY(f.commandsEnabled());
    }

    void closing_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing to save") << false << int(Dialogs::Answer::Cancel) << true << false;
        QTest::newRow("cancel keeps the window") << true << int(Dialogs::Answer::Cancel) << false << false;
        QTest::newRow("no closes") << true << int(Dialogs::Answer::No) << true << false;
        QTest::newRow("yes saves, then closes") << true << int(Dialogs::Answer::Yes) << true << true;
    }
    void closing()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        if (changed)
            f.window->Cmd_Click(0);
        const QString page = f.tree.path(QStringLiteral("page.html"));
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer(answer));
        f.dialogs.fileNames.enqueue(page);
        f.action("closeform")->trigger();
        QCOMPARE(f.window->isVisible(), !closes);
        QCOMPARE(f.dialogs.questions.size(), changed ? 1 : 0);
        if (changed)
            QCOMPARE(f.dialogs.questions.at(0), Form1::unsavedQuestion());
        QCOMPARE(QFileInfo::exists(page), saved);
        if (saved)
            QCOMPARE(test::readAll(page), pageBytes(f.ws().page.footed()));
    }

    void closingAfterASaveDoesNotAsk()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.window->Cmd_Click(0);
        f.saveAs(f.tree.path(QStringLiteral("page.html")));
        f.window->close();
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.dialogs.questions.isEmpty());
    }

    void closingDuringAnAddStopsIt()
    {
        test::WindowFixture f;
        for (int i = 0; i < 50; ++i)
            f.tree.shortcut(QStringLiteral("Fav/s%1.url").arg(i, 2, 10, QLatin1Char('0')), "http://x/");
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.ws().shortcuts.tickAll();
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);
        QTimer::singleShot(0, f.window.get(), [&] { f.window->close(); });
        f.window->Cmd_Click(0);
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.ws().page.text().count(u"<a href=") < 50);
        QVERIFY(!QFileInfo::exists(f.preview)); // nothing written after the close
    }

    void aListRefilledDuringAnAddEndsIt()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        for (int i = 0; i < 5; ++i)
            f.tree.shortcut(QStringLiteral("Fav/z%1.url").arg(i), "http://z/");
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.ws().shortcuts.tickAll();
        QTimer::singleShot(0, f.window.get(),
                           [&] { f.ws().folderView.setPath(f.tree.path(QStringLiteral("Fav/Tools"))); });
        f.window->Cmd_Click(0);
        // The first link was read before the yield; the new list has one unticked item.
        QCOMPARE(f.ws().page.text().count(u"<a href="), 1);
        QVERIFY(f.commandsEnabled());
    }

    void menusStayUsableDuringAnAdd()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.ws().shortcuts.tickAll();
        bool disabledMeanwhile = false;
        QTimer::singleShot(0, f.window.get(), [&] {
            disabledMeanwhile = f.commandsDisabled();
            f.action("tableuse")->trigger();
        });
        f.window->Cmd_Click(0);
        QVERIFY(disabledMeanwhile);
        // The table starts in the middle of the section: its first row has no table tag.
        QVERIFY(f.ws().page.text().contains(u"■Fav<BR><BR>\r\n\r\n<tr><td>\r\n<a href="));
        QVERIFY(f.ws().page.text().endsWith(u"</table>\r\n"));
    }

    void homePageAndHelpGoToTheShell()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.action("gotomyhp")->trigger();
        f.action("openhelp")->trigger();
        QCOMPARE(f.shell.opened, (QStringList{QStringLiteral("https://orvanta.example/"),
                                              f.tree.path(QStringLiteral("program/help/index.html"))}));
        f.shell.succeeds = false;
        f.action("gotomyhp")->trigger();
        QCOMPARE(f.dialogs.messages.size(), 1);
    }
};

QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
