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
using namespace Qt::StringLiterals;

namespace {

QByteArray pageBytes(const QString &text)
{
    return Cp932Codec::encode(text) + "\r\n";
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
        test::FavoritesWindow f;
        const QString fav = f.fav;
        QCOMPARE(f.window->windowTitle(), u"Orvanta\u3000ver 4.00"_s);
        QCOMPARE(f.ws().page.text(), PageText::header());
        QCOMPARE(f.ws().folderView.path(), fav);
        QCOMPARE(f.ws().startFolder, fav);
        QCOMPARE(f.ws().shortcuts.count(), 2);
        QCOMPARE(f.ws().shortcuts.name(0), u"Search.url"_s);
        QVERIFY(!f.ws().shortcuts.isTicked(0) && !f.ws().shortcuts.isTicked(1));
        QCOMPARE(f.navigations, QStringList{f.preview}); // the last run's preview
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.commandsEnabled());
        QCOMPARE(f.window->centralWidget()->size(), QSize(459, 376));
        QCOMPARE(f.window->findChild<QWidget *>(u"List1"_s)->geometry(), QRect(136, 184, 193, 158));
    }

    void startUpFallbackAsksUntilAFolderIsGiven()
    {
        test::FavoritesWindow f(test::FavoritesWindow::NotStarted);
        f.dialogs.inputs.enqueue(f.tree.path(u"Fav/Search.url"_s));
        f.dialogs.inputs.enqueue(f.tree.path(u"nowhere"_s));
        f.dialogs.inputs.enqueue(f.fav);
        f.start(f.tree.path(u"missing"_s));
        QCOMPARE(f.dialogs.messages,
                 QStringList{u"IEのお気入りの場所が見つかりません。指定してください"_s});
        QCOMPARE(f.dialogs.questions.size(), 3);
        QCOMPARE(f.dialogs.questions.at(0),
                 u"パスがみつかりません。|IEのお気に入りのパスを指定してください"_s);
        QCOMPARE(f.ws().folderView.path(), f.fav);
        QCOMPARE(f.ws().startFolder, f.fav);
        QCOMPARE(f.ws().shortcuts.count(), 2);
        QVERIFY(f.navigations.isEmpty());
    }

    void startUpFallbackCancelledOpensHome()
    {
        test::WindowFixture f;
        f.start(f.tree.path(u"missing"_s));
        QCOMPARE(f.ws().folderView.path(), QDir::cleanPath(QDir::homePath()));
        QCOMPARE(f.ws().startFolder, f.ws().folderView.path());
    }

    void folderViewOpensOnDoubleClickAndEnter()
    {
        test::FavoritesWindow f;
        auto *dir1 = f.window->findChild<QListView *>(u"Dir1"_s);
        f.ws().shortcuts.setTicked(0, true);
        // Entry 1 is "Tools" (after "Empty"); a single click only selects it.
        const QRect toolsRect = dir1->visualRect(dirRow(f, 1));
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, toolsRect.center());
        QCOMPARE(f.ws().folderView.listIndex(), 1);
        QCOMPARE(f.ws().folderView.path(), f.fav);
        QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, toolsRect.center());
        QCOMPARE(f.ws().folderView.path(), f.tree.path(u"Fav/Tools"_s));
        QCOMPARE(f.ws().folderView.listIndex(), -1);
        QCOMPARE(f.ws().shortcuts.count(), 1);
        QCOMPARE(f.ws().shortcuts.name(0), u"Editor.url"_s);
        QVERIFY(!f.ws().shortcuts.isTicked(0));
        // Enter on the parent entry goes back up.
        dir1->setCurrentIndex(dirRow(f, -2));
        QCOMPARE(f.ws().folderView.listIndex(), -2);
        QTest::keyClick(dir1, Qt::Key_Return);
        QCOMPARE(f.ws().folderView.path(), f.fav);
        QCOMPARE(f.ws().shortcuts.count(), 2);
    }

    void flippingAllTicksFromThePopUpMenu()
    {
        test::FavoritesWindow f;
        auto *list1 = f.window->findChild<QListView *>(u"List1"_s);
        auto *menu = f.window->findChild<QMenu *>(u"FILEMENU2"_s);
        f.ws().shortcuts.setTicked(1, true);
        QTest::mouseClick(list1->viewport(), Qt::RightButton, {}, QPoint(150, 120));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        f.action("ALLSELECT")->trigger();
        QVERIFY(f.ws().shortcuts.isTicked(0) && !f.ws().shortcuts.isTicked(1));
        f.action("ALLSELECT")->trigger();
        QVERIFY(!f.ws().shortcuts.isTicked(0) && f.ws().shortcuts.isTicked(1));

        // An empty list still opens the menu; its item does nothing.
        f.ws().folderView.setPath(f.tree.path(u"Fav/Empty"_s));
        QTest::mouseClick(list1->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        f.action("ALLSELECT")->trigger();
        QCOMPARE(f.ws().shortcuts.count(), 0);
    }

    void tableAndRuleToggleByShortcut()
    {
        test::FavoritesWindow f;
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
        test::FavoritesWindow f;
        f.ws().shortcuts.setTicked(0, true);
        QTest::mouseClick(f.button("Cmd0"), Qt::LeftButton);
        const QString expected = PageText::header() +
                                 QStringLiteral("■Fav<BR><BR>\r\n\r\n<a href='http://search.example/?q=a,b'"
                                                "\u3000target=''>\r\nSearch\r\n</a>\r\n<BR><BR>\r\n");
        QCOMPARE(f.ws().page.text(), expected);
        QCOMPARE(test::readAll(f.preview), pageBytes(expected));
        QCOMPARE(f.navigations.size(), 2);
        QCOMPARE(f.ws().shortcuts.name(0), u"Search"_s);
        QCOMPARE(f.ws().shortcuts.name(1), u"ニュース.url"_s);
        QVERIFY(f.commandsEnabled());
        QVERIFY(f.window->findChild<QWidget *>(u"List1"_s)->isVisible());
    }

    void addAfterSelectingASubfolderTakesItsNameAndTheCurrentListing()
    {
        test::FavoritesWindow f;
        f.ws().folderView.setListIndex(1); // "Tools", not opened
        f.ws().shortcuts.setTicked(1, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(f.ws().page.text().endsWith(
            QStringLiteral("■Tools<BR><BR>\r\n\r\n<a href='http://news.example/'\u3000target=''>\r\n"
                           "ニュース\r\n</a>\r\n<BR><BR>\r\n")));
    }

    void addWithNothingTickedRightAfterStartUp()
    {
        test::FavoritesWindow f;
        f.window->Cmd_Click(PageCommands::AddTicked);
        QCOMPARE(f.ws().page.text(), PageText::header() + u"■Fav<BR><BR>\r\n\r\n"_s);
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
        test::FavoritesWindow f;
        f.dialogs.yesNo.enqueue(yes);
        f.shell.succeeds = shellWorks;
        const QString before = f.ws().page.text();
        QTest::mouseClick(f.button("Cmd1"), Qt::LeftButton);
        QCOMPARE(f.dialogs.questions, QStringList{u"外部ブラウザで確認しますか？"_s});
        QCOMPARE(test::readAll(f.preview), pageBytes(before + PageText::footer()));
        QCOMPARE(f.ws().page.text(), before);
        QCOMPARE(f.shell.opened, yes ? QStringList{f.preview} : QStringList());
        QCOMPARE(f.navigations.size(), yes ? 1 : 2);
        QCOMPARE(f.dialogs.messages.size(), shellWorks ? 0 : 1);
        QVERIFY(f.commandsEnabled());

        // A later add continues the page with no footer in between.
        f.window->Cmd_Click(PageCommands::AddTicked);
        QCOMPARE(f.ws().page.text(), before + u"■Fav<BR><BR>\r\n\r\n"_s);
    }

    void startOverAndNewFileAreTheSame()
    {
        test::FavoritesWindow f;
        f.window->Cmd_Click(PageCommands::AddTicked);
        QTest::mouseClick(f.button("Cmd2"), Qt::LeftButton);
        QCOMPARE(f.ws().page.text(), PageText::header());
        const QByteArray byButton = test::readAll(f.preview);
        QCOMPARE(byButton, pageBytes(PageText::header()));
        f.window->Cmd_Click(PageCommands::AddTicked);
        f.action("NEWFILE")->trigger();
        QCOMPARE(f.ws().page.text(), PageText::header());
        QCOMPARE(test::readAll(f.preview), byButton);
    }

    void saveOpenSaveKeepsOneFooterAndEveryCharacter()
    {
        test::FavoritesWindow f;
        const QString page = f.tree.path(u"page.html"_s);
        const QByteArray empty = f.saveAs(page);
        QCOMPARE(empty, pageBytes(PageText::header() + PageText::footer()));
        QCOMPARE(f.dialogs.filters.last(), u"(HTML文書)|*.html;*.htm"_s);

        f.ws().shortcuts.flipAllTicks();
        f.window->Cmd_Click(PageCommands::AddTicked);
        const QString built = f.ws().page.text();
        const QByteArray first = f.saveAs(page);

        f.window->Cmd_Click(PageCommands::StartOver);
        f.dialogs.fileNames.enqueue(page);
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.dialogs.filters.last(), u"HTML文書 (*.html *.htm)|*.html;*.htm"_s);
        QCOMPARE(f.ws().page.text(), built); // commas and line ends kept, footer taken off
        QCOMPARE(test::readAll(f.preview), pageBytes(built));
        QCOMPARE(f.saveAs(page), first);
    }

    void openingAnEmptyFileEmptiesThePage()
    {
        test::FavoritesWindow f;
        f.dialogs.fileNames.enqueue(f.tree.file(u"empty.html"_s, QByteArray()));
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.ws().page.text(), QString());
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(f.ws().page.text().startsWith(PageText::header()));
    }

    void openingAFileThatCannotBeReadKeepsThePage()
    {
        test::FavoritesWindow f;
        f.window->Cmd_Click(PageCommands::AddTicked);
        const QString before = f.ws().page.text();
        for (const QString &bad :
             {f.tree.path(u"missing.html"_s), f.tree.folder(u"folder.html"_s)}) {
            f.dialogs.fileNames.enqueue(bad);
            f.action("mnuOpenFile")->trigger();
            QCOMPARE(f.ws().page.text(), before);
            QVERIFY(f.dialogs.messages.last().contains(bad));
        }
    }

    void cancelledDialogsChangeNothing()
    {
        test::FavoritesWindow f;
        f.action("filesave")->trigger();
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.ws().page.text(), PageText::header());
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void failingSavesKeepTheEarlierFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("into a missing folder") << u"missing"_s;
        QTest::newRow("onto a folder") << u"folder"_s;
        QTest::newRow("onto a device node") << u"device"_s;
    }
    void failingSavesKeepTheEarlierFile()
    {
        QFETCH(QString, kind);
        test::FavoritesWindow f;
        QString target;
        if (kind == u"missing") {
            target = f.tree.path(u"nowhere/page.html"_s);
        } else if (kind == u"folder") {
            target = f.tree.folder(u"page.html"_s);
            f.tree.file(u"page.html/inside"_s, "kept");
        } else {
            if (::geteuid() != 0)
                QSKIP("making a device node needs root");
            target = f.tree.path(u"null"_s);
            QVERIFY(::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);
        }
        f.saveAs(target);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.messages.at(0).contains(target));
        QVERIFY(f.dialogs.messages.at(0).contains(u"保存できませんでした"));
        struct stat st;
        if (kind == u"folder") {
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(test::readAll(target + u"/inside"_s), QByteArray("kept"));
        } else if (kind == u"device") {
            QVERIFY(::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISCHR(st.st_mode));
        } else {
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    void fullDiskSaveKeepsTheEarlierFile()
    {
        test::FavoritesWindow f;
        const QString page = f.tree.path(u"page.html"_s);
        const QByteArray earlier = f.saveAs(page);
        for (int i = 0; i < 200; ++i) {
            f.ws().shortcuts.tickAll();
            f.window->Cmd_Click(PageCommands::AddTicked);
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
        test::FavoritesWindow f;
        QVERIFY(QDir(f.tree.path(u"program"_s)).removeRecursively());
        f.window->Cmd_Click(PageCommands::StartOver);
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
        test::FavoritesWindow f;
        if (changed)
            f.window->Cmd_Click(PageCommands::AddTicked);
        const QString page = f.tree.path(u"page.html"_s);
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
        test::FavoritesWindow f;
        f.window->Cmd_Click(PageCommands::AddTicked);
        f.saveAs(f.tree.path(u"page.html"_s));
        f.window->close();
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.dialogs.questions.isEmpty());
    }

    void closingDuringAnAddStopsIt()
    {
        test::WindowFixture f;
        for (int i = 0; i < 50; ++i)
            f.tree.shortcut(u"Fav/s%1.url"_s.arg(i, 2, 10, QLatin1Char('0')), "http://x/");
        f.start(f.tree.path(u"Fav"_s));
        f.ws().shortcuts.tickAll();
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);
        QTimer::singleShot(0, f.window.get(), [&] { f.window->close(); });
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.ws().page.text().count(u"<a href=") < 50);
        QVERIFY(!QFileInfo::exists(f.preview)); // nothing written after the close
    }

    void aListRefilledDuringAnAddEndsIt()
    {
        test::FavoritesWindow f(test::FavoritesWindow::NotStarted);
        for (int i = 0; i < 5; ++i)
            f.tree.shortcut(u"Fav/z%1.url"_s.arg(i), "http://z/");
        f.start(f.fav);
        f.ws().shortcuts.tickAll();
        QTimer::singleShot(0, f.window.get(),
                           [&] { f.ws().folderView.setPath(f.tree.path(u"Fav/Tools"_s)); });
        f.window->Cmd_Click(PageCommands::AddTicked);
        // The first link was read before the yield; the new list has one unticked item.
        QCOMPARE(f.ws().page.text().count(u"<a href="), 1);
        QVERIFY(f.commandsEnabled());
    }

    void menusStayUsableDuringAnAdd()
    {
        test::FavoritesWindow f;
        f.ws().shortcuts.tickAll();
        bool disabledMeanwhile = false;
        QTimer::singleShot(0, f.window.get(), [&] {
            disabledMeanwhile = f.commandsDisabled();
            f.action("tableuse")->trigger();
        });
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(disabledMeanwhile);
        // The table starts in the middle of the section: its first row has no table tag.
        QVERIFY(f.ws().page.text().contains(u"■Fav<BR><BR>\r\n\r\n<tr><td>\r\n<a href="));
        QVERIFY(f.ws().page.text().endsWith(u"</table>\r\n"));
    }

    void homePageAndHelpGoToTheShell()
    {
        test::FavoritesWindow f;
        f.action("gotomyhp")->trigger();
        f.action("openhelp")->trigger();
        QCOMPARE(f.shell.opened, (QStringList{u"https://orvanta.example/"_s,
                                              f.tree.path(u"program/help/index.html"_s)}));
        f.shell.succeeds = false;
        f.action("gotomyhp")->trigger();
        QCOMPARE(f.dialogs.messages.size(), 1);
    }
};

QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
