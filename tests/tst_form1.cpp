/*
 * Drives the program's main window from start to close with fake dialogs and a fake browser, and
 * compares the page in memory, the preview file and the kept settings with exact values. A window
 * test makes its own fixture, queues the dialog answers, triggers a button, menu item or key, and
 * reads back what the fakes recorded. The order matters: answers must be queued before the command
 * that asks. Long commands let events run while they work, and several tests use a zero timer to
 * step in at that moment. A few tests need no main window and check the options keeper or a
 * browser view alone.
 */
#include "support/pagelines.h"
#include "support/windowfixture.h"

#include "desktop/qtshell.h"
#include "page/pagetext.h"
#include "platform/cp932codec.h"
#include "platform/language.h"
#include "ui/keptoptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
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

// The bytes a written page file should hold: the text in code page 932 and one more line end,
// which belongs to the file and not to the page. A page that ends in a line end therefore has two
// at the end of its file.
QByteArray pageBytes(const QString &text)
{
    return Cp932Codec::encode(text) + "\r\n";
}

// Entries and rows are counted differently. Entry -1 is the open folder and its subfolders count
// from 0, so in Fav entry 0 is Empty and entry 1 is Tools; the rows also include the parent
// folder, which stands above the open one.
QModelIndex dirRow(test::WindowFixture &f, int entry)
{
    return f.ws().FolderView.index(f.ws().FolderView.rowForEntry(entry));
}

} // namespace

// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once for each row. A new column needs an addColumn there and a QFETCH with the same name and
// type in the test.
class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The window speaks Japanese whatever the locale, as its application sets it up.
        QVERIFY(orvanta::installJapaneseTexts(*QCoreApplication::instance()));
    }

    void startUp()
    {
        test::FavoritesWindow f;
        const QString fav = f.fav;
        QCOMPARE(f.window->windowTitle(), u"Orvanta\u3000ver 4.00"_s);
        QCOMPARE(f.ws().page.text(), test::pageHeader());
        QCOMPARE(f.ws().FolderView.Path(), fav);
        QCOMPARE(f.ws().startFolder, fav);
        QCOMPARE(f.ws().shortcuts.count(), 2);
        QCOMPARE(f.ws().shortcuts.name(0), u"Search.url"_s);
        QVERIFY(!f.ws().shortcuts.isTicked(0) && !f.ws().shortcuts.isTicked(1));
        // One navigation, to the preview file: the window shows its page by writing that file and
        // pointing the browser at it.
        QCOMPARE(f.navigations, QStringList{f.preview});
        QCOMPARE(test::readAll(f.preview), pageBytes(test::pageHeader()));
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.commandsEnabled());
        QCOMPARE(f.window->centralWidget()->size(), QSize(459, 376));
        QCOMPARE(f.window->findChild<QWidget *>(u"List1"_s)->geometry(), QRect(136, 184, 193, 158));
    }

    // An earlier run's preview is not shown as if it were the page: the start writes the
    // page the program holds, the header, whether or not the folder is found.
    void theStartShowsTheHeaderPage_data()
    {
        QTest::addColumn<bool>("found");
        QTest::newRow("the folder found") << true;
        QTest::newRow("the folder asked for") << false;
    }
    void theStartShowsTheHeaderPage()
    {
        QFETCH(bool, found);
        test::FavoritesWindow f(test::FavoritesWindow::NotStarted);
        // Put in place before the start, as the file a former run would have left behind.
        f.tree.file(u"program/temp.html"_s,
                    "<html><body><a href='http://old.example/'>an earlier run</a>"
                    "</body></html>\r\n");
        // Only the row with the missing folder is asked for one. The answer leads to the same Fav,
        // so the checks below hold for both rows.
        if (!found)
            f.dialogs.inputs.enqueue(f.fav);
        f.start(found ? f.fav : f.tree.path(u"missing"_s));
        QCOMPARE(test::readAll(f.preview),
                 QByteArray("<html><head><META HTTP-EQUIV='Content-type' CONTENT='text/html; "
                            "charset=Shift_JIS'><head><body><div contentEditable='TRUE'>"
                            "\r\n\r\n\r\n"));
        QCOMPARE(f.navigations, QStringList{f.preview});
        QCOMPARE(f.ws().FolderView.Path(), f.fav);
        // The first add goes on from there: the page is the header and its section.
        f.ws().shortcuts.setTicked(1, true);
        // Link 1 is the news one. Its address must be in the file and the old one gone, which
        // shows that the add went on from the page in memory and not from bytes found on disk.
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(!test::readAll(f.preview).contains("old.example"));
        QVERIFY(test::readAll(f.preview).contains("http://news.example/"));
    }

    // The extra size is what the client area has beyond 459 by 376, and a missing part counts as
    // none. For 900 by 701 that is 441 and 325; for 400 by 500 it is 0 and 124.
    void theWindowCanGrow_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("extra"); // what the controls gain: width, height
        QTest::newRow("off: nothing moves") << false << QSize(900, 700) << QSize(0, 0);
        QTest::newRow("on, at the window's own size") << true << QSize(459, 376) << QSize(0, 0);
        QTest::newRow("on, wider and taller") << true << QSize(900, 701) << QSize(441, 325);
        QTest::newRow("on, only wider") << true << QSize(600, 376) << QSize(141, 0);
        QTest::newRow("on, smaller: never below") << true << QSize(300, 200) << QSize(0, 0);
        QTest::newRow("robustness: on, taller, narrower")
            << true << QSize(400, 500) << QSize(0, 124);
    }
    void theWindowCanGrow()
    {
        QFETCH(bool, fit);
        QFETCH(QSize, client);
        QFETCH(QSize, extra);
        test::FavoritesWindow f;
        QVERIFY(!f.action("mnuFitWindow")->isChecked());
        QVERIFY(f.action("mnuFitWindow")->isCheckable());
        // The expected list further down speaks of these widgets by index, so the order here has
        // to stay the same as there.
        const QStringList names{
            QStringLiteral("WebBrowser1"), QStringLiteral("Dir1"),    QStringLiteral("List1"),
            QStringLiteral("Frame1"),      QStringLiteral("Cmd1"),    QStringLiteral("Cmd2"),
            QStringLiteral("Pbar"),        QStringLiteral("WaitLab"), QStringLiteral("Cmd0")};
        const auto geometries = [&] {
            QList<QRect> r;
            for (const QString &n : names)
                r.append(f.window->findChild<QWidget *>(n)->geometry());
            return r;
        };
        const QList<QRect> own = geometries();
        if (fit)
            f.action("mnuFitWindow")->trigger();
        QCOMPARE(geometries(), own);
        // The height the menu bar takes. It is added to the size asked for because resize sets the
        // whole window, while the table gives the client area.
        const int menu = f.window->height() - f.window->centralWidget()->height();
        f.window->resize(client.width(), client.height() + menu);
        QTRY_COMPARE(f.window->centralWidget()->size(), client);
        const int w = extra.width();
        // Halves are cut down to whole pixels and the rest goes to the other part, so no pixel is
        // lost: 325 gives 162 above and 163 below, 441 gives 220 for the folder view and 221 for
        // the list.
        const int above = extra.height() / 2;
        const int below = extra.height() - above;
        const int left = w / 2; // the folder view and the list share the extra width
        // adjusted moves the edges one by one: with 325 to share, the folder view's top goes down
        // by 162 and its bottom by 325, which makes it 163 higher. The last button keeps its
        // numbers because a child's geometry is counted from its parent, and it is the frame that
        // moves.
        const QList<QRect> expected{
            own[0].adjusted(0, 0, w, above), // the preview: wider and taller
            own[1].adjusted(0, above, left, above + below),
            own[2].translated(left, above).adjusted(0, 0, w - left, below),
            own[3].translated(w, above), // the commands move along
            own[4].translated(w, above),
            own[5].translated(w, above),
            own[6].translated(0, above + below).adjusted(0, 0, w, 0),
            own[7].translated(0, above).adjusted(0, 0, w, below),
            own[8], // inside its frame
        };
        QCOMPARE(geometries(), expected);

        // Off again (or never on), everything is back where the window's own size puts it.
        if (fit)
            f.action("mnuFitWindow")->trigger();
        QCOMPARE(geometries(), own);
    }

    // The options this program added, and the window's size, come back after a restart,
    // written where they are kept; the design's own settings start from their defaults.
    void ownOptionsAreKeptAcrossRestarts()
    {
        test::FavoritesWindow f;
        QVERIFY(!QFile::exists(f.settingsFile)); // nothing is written before a change
        f.action("mnuFitWindow")->trigger();
        f.action("mnuLeaveOutDead")->trigger();
        // This and the settings below are changed to show that they are not kept: the file
        // compared after the close has no line for them.
        f.action("tableuse")->trigger();
        f.action("HRline")->trigger();
        f.ws().settings.Depth = 3;
        f.ws().settings.LinkTarget = u"_blank"_s;
        f.ws().settings.TitleMark = u"●"_s;
        const int menu = f.window->height() - f.window->centralWidget()->height();
        f.window->resize(700, 500 + menu);
        QTRY_COMPARE(f.window->centralWidget()->size(), QSize(700, 500));
        QVERIFY(f.window->close());
        // The whole file is compared, so an extra key fails too. The height kept is that of the
        // window with its menu, not that of the client area.
        QCOMPARE(
            QString::fromUtf8(test::readAll(f.settingsFile)),
            u"[options]\nfitWindow=true\nleaveOutDead=true\n\n[window]\nsize=@Size(700 %1)\n"_s.arg(
                500 + menu));

        // The old window goes first, so that the new one starts from the settings file alone, with
        // no earlier window still around to write to it.
        f.window.reset();
        f.makeWindow();
        f.start(f.fav);
        QVERIFY(f.action("mnuFitWindow")->isChecked());
        QVERIFY(f.action("mnuLeaveOutDead")->isChecked());
        // The preview's size below follows from this one. 700 is 241 more than 459, and of the 124
        // gained in height the preview gets the upper half, 62, so its own 441 by 177 becomes 682
        // by 239.
        QTRY_COMPARE(f.window->centralWidget()->size(), QSize(700, 500));
        // Kept, and in effect: the preview has grown with the window ...
        QCOMPARE(f.window->findChild<QWidget *>(u"WebBrowser1"_s)->geometry(),
                 QRect(8, 0, 682, 239));
        // ... and the design's settings are their defaults.
        QVERIFY(!f.action("tableuse")->isChecked());
        QVERIFY(!f.action("HRline")->isChecked());
        QCOMPARE(f.ws().settings.Depth, 0);
        QCOMPARE(f.ws().settings.LinkTarget, QString());
        QCOMPARE(f.ws().settings.TitleMark, u"■"_s);

        // Turned off, an option stays off.
        f.action("mnuFitWindow")->trigger();
        f.window.reset();
        f.makeWindow();
        f.start(f.fav);
        QVERIFY(!f.action("mnuFitWindow")->isChecked());
        QVERIFY(f.action("mnuLeaveOutDead")->isChecked());
    }

    // A tick in a dialog is kept as an OPTION item is: its handler runs when the kept value
    // comes back, as after a click.
    void aKeptTickComesBackThroughItsHandler()
    {
        test::TreeBuilder tree;
        const QString file = tree.path(u"config/orvanta/orvanta.conf"_s);
        int clicks = 0;
        {
            // The option's first life, ended by the closing brace: the click is counted once and
            // the value reaches the file.
            KeptOptions options(file);
            QCheckBox tick;
            QObject::connect(&tick, &QCheckBox::clicked, &tick, [&clicks] { ++clicks; });
            options.keep(&tick, u"tryHttps"_s);
            QVERIFY(!tick.isChecked());
            QCOMPARE(clicks, 0);
            tick.click();
        }
        QCOMPARE(test::readAll(file), QByteArray("[options]\ntryHttps=true\n"));
        KeptOptions options(file);
        QCheckBox tick;
        QObject::connect(&tick, &QCheckBox::clicked, &tick, [&clicks] { ++clicks; });
        // keep puts the kept value into the item, which runs the clicked handler, and from then on
        // follows its changes. The count goes from 1 to 2 although nobody clicked this second box.
        options.keep(&tick, u"tryHttps"_s);
        QVERIFY(tick.isChecked());
        QCOMPARE(clicks, 2);
        // setChecked sends toggled but not clicked, so a change made by code has to be kept as
        // well. The file is read while the options object still lives, so the value can't wait for
        // its end to be written.
        tick.setChecked(false);
        QCOMPARE(test::readAll(file), QByteArray("[options]\ntryHttps=false\n"));
        // An item that outlives its KeptOptions is kept no more.
        auto gone = std::make_unique<KeptOptions>(file);
        QCheckBox later;
        // The item lives on after the object that kept it. Its click must neither reach a deleted
        // object nor add this key to the file.
        gone->keep(&later, u"later"_s);
        gone.reset();
        later.click();
        QCOMPARE(test::readAll(file), QByteArray("[options]\ntryHttps=false\n"));
    }

    // A size kept from a smaller (or more magnified) screen does not cut the window's controls
    // on the next start: the window is never below its own size, and within the screen.
    void aKeptSizeIsNeverBelowTheWindowsOwn_data()
    {
        // The client area the kept window size leaves below the menu, and the one it gets.
        QTest::addColumn<QSize>("kept");
        QTest::addColumn<QSize>("client");
        QTest::newRow("smaller both ways") << QSize(300, 200) << QSize(459, 376);
        // Width and height are raised separately: 700 by 300 keeps its width and gets the height
        // 376, while 400 by 520 gets the width 459 and keeps its height.
        QTest::newRow("wider, not as high") << QSize(700, 300) << QSize(700, 376);
        QTest::newRow("narrower, higher") << QSize(400, 520) << QSize(459, 520);
    }
    void aKeptSizeIsNeverBelowTheWindowsOwn()
    {
        QFETCH(QSize, kept);
        QFETCH(QSize, client);
        test::FavoritesWindow f;
        // The menu height is measured on a first window, since the file keeps whole window sizes.
        // That window has to be gone before the file is written, and the file has to be there
        // before the next window is made.
        const int menu = f.window->height() - f.window->centralWidget()->height();
        f.window.reset();
        f.tree.file(u"config/orvanta/orvanta.conf"_s,
                    u"[window]\nsize=@Size(%1 %2)\n"_s.arg(kept.width())
                        .arg(kept.height() + menu)
                        .toUtf8());
        f.makeWindow();
        f.start(f.fav);
        QCOMPARE(f.window->centralWidget()->size(), client);
    }

    // A size kept from a larger (or less magnified) screen is limited to this one with the
    // window's frame: the title bar and the frame's bottom stay on the screen.
    void aKeptSizeLeavesRoomForTheFrame()
    {
        test::FavoritesWindow f;
        f.window.reset();
        f.tree.file(u"config/orvanta/orvanta.conf"_s, "[window]\nsize=@Size(5000 4000)\n");
        f.makeWindow();
        f.start(f.fav);
        const QSize room = f.window->screen()->availableSize();
        const int titleBar = f.window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // The title bar is not part of the window's own height, so it is added before comparing.
        // The strict sign leaves at least one pixel for the frame's bottom.
        QVERIFY2(f.window->height() + titleBar < room.height(),
                 qPrintable(
                     u"%1 + %2 of %3"_s.arg(f.window->height()).arg(titleBar).arg(room.height())));
        QVERIFY(f.window->width() < room.width());
    }

    // A settings file edited by hand: what is not a kept value leaves the default.
    void unreadableSettingsKeepTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Only the words true and false count as a kept tick, so 1 and yes both leave the option
        // off. A size with a side below zero is dropped as a whole.
        QTest::newRow("not true or false") << QByteArray("[options]\nfitWindow=1\n"
                                                         "leaveOutDead=yes\n[window]\n"
                                                         "size=@Size(-5 0)\n");
        QTest::newRow("not a settings file") << QByteArray("\xff\xfe\x00garbage\n\n[[[");
        // Empty bytes are a mark for the test below, which then makes a folder where the settings
        // file should be.
        QTest::newRow("a folder in its place") << QByteArray();
    }
    void unreadableSettingsKeepTheDefaults()
    {
        QFETCH(QByteArray, file);
        test::FavoritesWindow f(test::FavoritesWindow::NotStarted);
        f.window.reset();
        // The folder is made at the path of the settings file itself, so there is no file to read
        // there. The start has to go on with the defaults and without a message.
        if (file.isEmpty())
            QVERIFY(QDir().mkpath(f.settingsFile));
        else
            f.tree.file(u"config/orvanta/orvanta.conf"_s, file);
        f.makeWindow();
        f.start(f.fav);
        QVERIFY(!f.action("mnuFitWindow")->isChecked());
        QVERIFY(!f.action("mnuLeaveOutDead")->isChecked());
        QCOMPARE(f.window->centralWidget()->size(), QSize(459, 376));
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void startUpFallbackAsksUntilAFolderIsGiven()
    {
        test::FavoritesWindow f(test::FavoritesWindow::NotStarted);
        const QString file = f.tree.path(u"Fav/Search.url"_s);
        const QString nowhere = f.tree.path(u"nowhere"_s);
        // With write permission alone an ordinary user can't list the folder. Permissions do not
        // stop root, so in that case the locked answer is left out of both the queue and the
        // expected questions.
        QFile::setPermissions(f.tree.folder(u"locked"_s), QFile::WriteOwner);
        const QString locked = f.tree.path(u"locked"_s);
        const bool canLock = !QFileInfo(locked).isReadable(); // root reads every folder
        // Four wrong answers, or three for root, and then a right one. They are used from the
        // front, so their order here is also the order of the reasons in the expected questions.
        f.dialogs.inputs.enqueue(file);
        f.dialogs.inputs.enqueue(nowhere);
        f.dialogs.inputs.enqueue(u"  "_s);
        if (canLock)
            f.dialogs.inputs.enqueue(locked);
        f.dialogs.inputs.enqueue(f.fav);
        f.start(f.tree.path(u"missing"_s));
        // One message box in all: the later refusals are told inside the next question and not in
        // boxes of their own.
        QCOMPARE(f.dialogs.messages,
                 QStringList{u"IEのお気入りの場所が見つかりません。指定してください"_s});
        // Each question again says first what was wrong with the last answer.
        QStringList expected{u"パスがみつかりません。|IEのお気に入りのパスを指定してください"_s,
                             u"パスがみつかりません。|「%1」はフォルダーではありません。\n"
                             u"IEのお気に入りのパスを指定してください"_s.arg(file),
                             u"パスがみつかりません。|「%1」というフォルダーはありません。\n"
                             u"IEのお気に入りのパスを指定してください"_s.arg(nowhere),
                             u"パスがみつかりません。|フォルダーが入力されていません。\n"
                             u"IEのお気に入りのパスを指定してください"_s};
        if (canLock)
            expected.append(u"パスがみつかりません。|フォルダー「%1」を開けません。\n"
                            u"IEのお気に入りのパスを指定してください"_s.arg(locked));
        QCOMPARE(f.dialogs.questions, expected);
        // The rights come back before the temporary tree goes, because a folder that can't be
        // listed can't be emptied either.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(f.ws().FolderView.Path(), f.fav);
        QCOMPARE(f.ws().startFolder, f.fav);
        QCOMPARE(f.ws().shortcuts.count(), 2);
        QCOMPARE(f.navigations, QStringList{f.preview}); // the header page, shown before asking
    }

    void startUpFallbackCancelledOpensHome()
    {
        test::WindowFixture f;
        // No folder is queued as an answer, and the start then settles on the home folder, for the
        // view and the start folder alike.
        f.start(f.tree.path(u"missing"_s));
        QCOMPARE(f.ws().FolderView.Path(), QDir::cleanPath(QDir::homePath()));
        QCOMPARE(f.ws().startFolder, f.ws().FolderView.Path());
    }

    void folderViewOpensOnClickArrowKeysAndEnter()
    {
        test::FavoritesWindow f(test::FavoritesWindow::NotStarted);
        f.tree.folder(u"Fav/Tools/Deep"_s);
        f.start(f.fav);
        auto *dir1 = f.window->findChild<QListView *>(QStringLiteral("Dir1"));
        // This tick must not survive the change of folder: the section added from Tools may hold
        // only what is ticked there.
        f.ws().shortcuts.setTicked(0, true);
        // Entry 1 is "Tools" (after "Empty"); one click opens it, and its section holds its own
        // links.
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {},
                          dir1->visualRect(dirRow(f, 1)).center());
        QTRY_COMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav/Tools")));
        // -1 means that no subfolder is selected, so the add below takes its title from the open
        // folder.
        QCOMPARE(f.ws().FolderView.ListIndex(), -1);
        QCOMPARE(f.ws().shortcuts.count(), 1);
        QCOMPARE(f.ws().shortcuts.name(0), u"Editor.url"_s);
        QVERIFY(!f.ws().shortcuts.isTicked(0));
        f.ws().shortcuts.setTicked(0, true);
        QTest::mouseClick(f.button("Cmd0"), Qt::LeftButton);
        QVERIFY(f.ws().page.text().endsWith(QStringLiteral(
            "■Tools<BR><BR>\r\n\r\n<a href='http://editor.example/'\u3000target=''>\r\n"
            "Editor\r\n</a>\r\n<BR><BR>\r\n")));

        // A double click opens one folder, not also the one the new listing shows under the
        // pointer.
        QTest::keyClick(dir1, Qt::Key_Up); // to the parent, "Fav"
        QTRY_COMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav")));
        const QPoint tools = dir1->visualRect(dirRow(f, 1)).center();
        // What the system sends for a double click: press, release, double click, release.
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, tools);
        // Lets the first click open Tools and fill the new listing before the second half of the
        // double click arrives at the same point.
        QCoreApplication::processEvents();
        QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, tools);
        QTest::mouseRelease(dir1->viewport(), Qt::LeftButton, {}, tools);
        QTRY_COMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav/Tools")));
        // The path is right already; the wait gives a second, unwanted opening time to happen
        // before the path is compared again.
        QTest::qWait(20);
        QCOMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav/Tools")));

        // The arrow keys open the entry they move to; Enter on the open folder keeps it.
        QTest::keyClick(dir1, Qt::Key_Down);
        QTRY_COMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav/Tools/Deep")));
        QCOMPARE(f.ws().shortcuts.count(), 0);
        // Return changes nothing that could be waited for. If it had moved the view, the step up
        // after it would not lead from Deep to Tools.
        QTest::keyClick(dir1, Qt::Key_Return);
        QTest::keyClick(dir1, Qt::Key_Up);
        QTRY_COMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav/Tools")));
        QTest::keyClick(dir1, Qt::Key_Up);
        QTRY_COMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav")));
        QCOMPARE(f.ws().shortcuts.count(), 2);

        // A click below the last entry keeps the open folder marked.
        const QModelIndex open = f.ws().FolderView.index(f.ws().FolderView.rowForEntry(-1));
        QVERIFY(dir1->selectionModel()->isSelected(open));
        // A point close to the lower left corner. The next check makes sure that no row lies
        // there, or the click would be an ordinary one on an entry.
        const QPoint below(4, dir1->viewport()->height() - 4);
        QVERIFY(!dir1->indexAt(below).isValid());
        QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, below);
        QTest::qWait(20);
        QVERIFY(dir1->selectionModel()->isSelected(open));
        QCOMPARE(dir1->currentIndex(), open);
        QCOMPARE(f.ws().FolderView.Path(), f.tree.path(QStringLiteral("Fav")));
    }

    // ALLSELECT flips each tick and does not set them all: off and on becomes on and off, and a
    // second run brings off and on back.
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
        f.ws().FolderView.setPath(f.tree.path(u"Fav/Empty"_s));
        QTest::mouseClick(list1->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        f.action("ALLSELECT")->trigger();
        QCOMPARE(f.ws().shortcuts.count(), 0);
    }

    void thePopUpMenuOpensFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("empty");
        // Keys and modifiers go through the table as plain int and are turned back into their Qt
        // types at the key click.
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Menu key, empty list") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
        QTest::newRow("F10 alone opens nothing")
            << int(Qt::Key_F10) << int(Qt::NoModifier) << false;
    }
    void thePopUpMenuOpensFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, empty);
        test::WindowFixture f;
        makeFavorites(f.tree);
        f.start(f.tree.path(empty ? QStringLiteral("Fav/Empty") : QStringLiteral("Fav")));
        auto *list1 = f.window->findChild<QListView *>(QStringLiteral("List1"));
        auto *menu = f.window->findChild<QMenu *>(QStringLiteral("FILEMENU2"));
        QTest::keyClick(list1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const bool opens = key == Qt::Key_Menu || modifiers == Qt::ShiftModifier;
        if (opens) {
            QTRY_VERIFY(menu->isVisible());
            // A menu opened by key has no click position to go by, so the check is only that it
            // starts inside the list.
            QVERIFY(list1->rect().contains(list1->mapFromGlobal(menu->pos())));
            // Opened from the keyboard, the menu has its item ready for Enter.
            QTest::keyClick(menu, Qt::Key_Return);
            QTRY_VERIFY(!menu->isVisible());
            // Nothing was ticked at the start, so one flip ticks everything. For the empty folder
            // the loop does nothing, and the count check after it makes sure that the row really
            // had an empty list.
            for (int i = 0; i < f.ws().shortcuts.count(); ++i)
                QVERIFY(f.ws().shortcuts.isTicked(i));
            QCOMPARE(f.ws().shortcuts.count() == 0, empty);
        } else {
            QTest::qWait(20);
            QVERIFY(!menu->isVisible());
        }
    }

    void tableAndRuleToggleByShortcut()
    {
        test::FavoritesWindow f;
        // Shortcuts are matched against the active window, so without this the key presses would
        // reach no menu item.
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(f.ws().settings.UseTable);
        QVERIFY(f.action("tableuse")->isChecked());
        QTest::keyClick(f.window.get(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(f.ws().settings.UseRule);
        QTest::keyClick(f.window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(!f.ws().settings.UseTable);
        QVERIFY(!f.action("tableuse")->isChecked());
    }

    void addWritesTheSectionAndThePreview()
    {
        test::FavoritesWindow f;
        f.ws().shortcuts.setTicked(0, true);
        QTest::mouseClick(f.button("Cmd0"), Qt::LeftButton);
        const QString expected =
            test::pageHeader() +
            QStringLiteral("■Fav<BR><BR>\r\n\r\n<a href='http://search.example/?q=a,b'"
                           "\u3000target=''>\r\nSearch\r\n</a>\r\n<BR><BR>\r\n");
        QCOMPARE(f.ws().page.text(), expected);
        QCOMPARE(test::readAll(f.preview), pageBytes(expected));
        QCOMPARE(f.navigations.size(), 2);
        // A link that was added loses its .url in the list, while the one left unticked keeps it.
        QCOMPARE(f.ws().shortcuts.name(0), u"Search"_s);
        QCOMPARE(f.ws().shortcuts.name(1), u"ニュース.url"_s);
        QVERIFY(f.commandsEnabled());
        QVERIFY(f.window->findChild<QWidget *>(u"List1"_s)->isVisible());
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
        f.ws().FolderView.setPath(f.tree.path(QStringLiteral("Fav/Empty")));
        f.window->Cmd_Click(0); // a title alone
        f.dialogs.yesNo.enqueue(false);
        f.window->Cmd_Click(1);
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No); // the unsaved page goes
        f.window->Cmd_Click(2);
        // A number is the count of links in the section just added, and -1 is a plain navigation
        // to the top. In order: the start, two links, one link, a title alone, the declined
        // browser question, the start over.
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
            // Two requests in a row while no browser exists: only the second may reach the real
            // one, with its link count of 3. Passing both on would put old.html into the record
            // too.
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
        // From here on a request goes straight to the real browser; -1 says that no section was
        // asked for.
        view->navigate(QStringLiteral("temp.html"));
        QCOMPARE(shown.last(), QStringLiteral("temp.html"));
        QCOMPARE(scrolls.last(), -1);
        QCOMPARE(made, 1);
    }

    void addAfterSelectingASubfolderTakesItsNameAndTheCurrentListing()
    {
        test::FavoritesWindow f;
        // Selecting and opening are two things: the title comes from the selected Tools, the links
        // still come from the listing of Fav, where link 1 is the news one.
        f.ws().FolderView.setListIndex(1); // "Tools", not opened
        f.ws().shortcuts.setTicked(1, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(f.ws().page.text().endsWith(QStringLiteral(
            "■Tools<BR><BR>\r\n\r\n<a href='http://news.example/'\u3000target=''>\r\n"
            "ニュース\r\n</a>\r\n<BR><BR>\r\n")));
    }

    void addWithNothingTickedRightAfterStartUp()
    {
        test::FavoritesWindow f;
        f.window->Cmd_Click(PageCommands::AddTicked);
        // With nothing ticked the section is its title alone; the command does not refuse.
        QCOMPARE(f.ws().page.text(), test::pageHeader() + u"■Fav<BR><BR>\r\n\r\n"_s);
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
        // The footer goes into the file only, so the outside browser gets a finished page while
        // the page in memory stays open for more sections.
        QCOMPARE(test::readAll(f.preview), pageBytes(before + test::pageFooter()));
        QCOMPARE(f.ws().page.text(), before);
        // The fake shell notes the address even when it is told to fail, so the row without a
        // browser expects it here as well.
        QCOMPARE(f.shell.opened, yes ? QStringList{f.preview} : QStringList());
        // After a no the program shows the page in its own preview, which is the second
        // navigation. After a yes, even when no browser starts, there is only the one from the
        // start.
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
        // Two answers, because each of the two commands finds an unsaved section and asks.
        f.dialogs.yesNoCancel << Dialogs::Answer::No << Dialogs::Answer::No; // thrown away unsaved
        f.window->Cmd_Click(PageCommands::AddTicked);
        QTest::mouseClick(f.button("Cmd2"), Qt::LeftButton);
        QCOMPARE(f.ws().page.text(), test::pageHeader());
        const QByteArray byButton = test::readAll(f.preview);
        QCOMPARE(byButton, pageBytes(test::pageHeader()));
        f.window->Cmd_Click(PageCommands::AddTicked);
        f.action("NEWFILE")->trigger();
        QCOMPARE(f.ws().page.text(), test::pageHeader());
        QCOMPARE(test::readAll(f.preview), byButton);
    }

    void saveOpenSaveKeepsOneFooterAndEveryCharacter()
    {
        test::FavoritesWindow f;
        const QString page = f.tree.path(u"page.html"_s);
        // saveAs gives back the bytes of the written file. A page without sections can be saved
        // too and is then header and footer.
        const QByteArray empty = f.saveAs(page);
        QCOMPARE(empty, pageBytes(test::pageHeader() + test::pageFooter()));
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
        // Saving what was opened must give the same bytes; a footer left on by the opening would
        // be there twice now.
        QCOMPARE(f.saveAs(page), first);
    }

    void openingAnEmptyFileEmptiesThePage()
    {
        test::FavoritesWindow f;
        f.dialogs.fileNames.enqueue(f.tree.file(u"empty.html"_s, QByteArray()));
        // An empty page is not the same as a new one: it has no header, so the next add has to put
        // one in front.
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.ws().page.text(), QString());
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(f.ws().page.text().startsWith(test::pageHeader()));
    }

    void openingAFileThatCannotBeReadKeepsThePage()
    {
        test::FavoritesWindow f;
        f.window->Cmd_Click(PageCommands::AddTicked);
        const QString before = f.ws().page.text();
        for (const QString &bad :
             {f.tree.path(u"missing.html"_s), f.tree.folder(u"folder.html"_s)}) {
            // A failed opening leaves the page unsaved as it was, so the second round is asked
            // again and needs an answer of its own.
            f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);
            f.dialogs.fileNames.enqueue(bad);
            f.action("mnuOpenFile")->trigger();
            QCOMPARE(f.ws().page.text(), before);
            QVERIFY(f.dialogs.messages.last().startsWith(u"「"_s + bad +
                                                         u"」を開けませんでした。\n"_s));
        }
    }

    void cancelledDialogsChangeNothing()
    {
        test::FavoritesWindow f;
        f.action("filesave")->trigger();
        f.action("mnuOpenFile")->trigger();
        QCOMPARE(f.ws().page.text(), test::pageHeader());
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
            // A file inside makes it possible to see that the folder was neither replaced nor
            // emptied for the save.
            f.tree.file(u"page.html/inside"_s, "kept");
        } else {
            if (::geteuid() != 0)
                QSKIP("making a device node needs root");
            target = f.tree.path(u"null"_s);
            QVERIFY(::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0600, makedev(1, 3)) ==
                    0);
        }
        f.saveAs(target);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.messages.at(0).startsWith(u"「"_s + target +
                                                    u"」に保存できませんでした。\n"_s));
        struct stat st;
        if (kind == u"folder") {
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(test::readAll(target + u"/inside"_s), QByteArray("kept"));
        } else if (kind == u"device") {
            // lstat looks at the node itself, which must still be a character device. A save that
            // renames a new file over its target would have left an ordinary file there.
            QVERIFY(::lstat(QFile::encodeName(target).constData(), &st) == 0 &&
                    S_ISCHR(st.st_mode));
        } else {
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    void fullDiskSaveKeepsTheEarlierFile()
    {
        test::FavoritesWindow f;
        const QString page = f.tree.path(u"page.html"_s);
        const QByteArray earlier = f.saveAs(page);
        // Makes the page larger than the 4096 bytes allowed further down, so that the second save
        // can't be completed.
        for (int i = 0; i < 200; ++i) {
            f.ws().shortcuts.tickAll();
            f.window->Cmd_Click(PageCommands::AddTicked);
            f.ws().FolderView.setPath(f.ws().FolderView.Path());
        }
        // The limit holds for a whole process, and an ordinary one can't raise the hard limit
        // again once it is lowered. So only a child gets it, and the parent goes on unhindered.
        const pid_t child = ::fork();
        if (child == 0) {
            // By default the signal sent for passing the limit ends the process. Ignored, it lets
            // the write fail with an error that the save can report.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            f.saveAs(page);
            // The child reports through its exit code alone: 0 for exactly one message that names
            // the file. Leaving through _exit skips the destructors, which would otherwise clean
            // up the temporary tree the parent still uses.
            const bool reported =
                f.dialogs.messages.size() == 1 && f.dialogs.messages.at(0).contains(page);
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
        // The preview lies in this folder, so the next write of it must fail. Nothing is unsaved
        // yet, so starting over asks no question first.
        QVERIFY(QDir(f.tree.path(u"program"_s)).removeRecursively());
        f.window->Cmd_Click(PageCommands::StartOver);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.messages.at(0).startsWith(u"プレビュー「"_s + f.preview +
                                                    u"」を書き込めませんでした。\n"_s));
        QVERIFY(f.commandsEnabled());
    }

    void closing_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        // The queued answer is Cancel, which would keep the window open, so a close in this row
        // shows that nothing was asked.
        QTest::newRow("nothing to save") << false << int(Dialogs::Answer::Cancel) << true << false;
        QTest::newRow("cancel keeps the window")
            << true << int(Dialogs::Answer::Cancel) << false << false;
        QTest::newRow("no closes") << true << int(Dialogs::Answer::No) << true << false;
        QTest::newRow("yes saves, then closes")
            << true << int(Dialogs::Answer::Yes) << true << true;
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
        // A name is queued in each row but used only after a yes, so the file's existence tells
        // whether the save ran.
        f.dialogs.fileNames.enqueue(page);
        f.action("closeform")->trigger();
        QCOMPARE(f.window->isVisible(), !closes);
        QCOMPARE(f.dialogs.questions.size(), changed ? 1 : 0);
        if (changed)
            QCOMPARE(f.dialogs.questions.at(0), u"リンク集が保存されていません。保存しますか？"_s);
        QCOMPARE(QFileInfo::exists(page), saved);
        if (saved)
            QCOMPARE(test::readAll(page), pageBytes(f.ws().page.footed()));
    }

    void replacingThePageAsksFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>(
            "saveAs"); // the save dialog's answer: a name, "" cancels, "bad" fails
        QTest::addColumn<bool>("replaced");
        const auto yes = int(Dialogs::Answer::Yes);
        const auto no = int(Dialogs::Answer::No);
        const auto cancel = int(Dialogs::Answer::Cancel);
        // Four commands that put another page in place of the current one, each run through the
        // same six cases, 24 rows in all. Cmd2 and Command1 are buttons, the other two are menu
        // items.
        for (const char *command : {"Cmd2", "NEWFILE", "Command1", "mnuOpenFile"}) {
            const QString c = QString::fromLatin1(command);
            QTest::addRow("%s: nothing unsaved, nothing asked", command)
                << c << false << cancel << QString() << true;
            QTest::addRow("%s: cancel keeps the page", command)
                << c << true << cancel << QString() << false;
            QTest::addRow("%s: no goes on unsaved", command)
                << c << true << no << QString() << true;
            QTest::addRow("%s: yes saves, then goes on", command)
                << c << true << yes << QStringLiteral("page.html") << true;
            QTest::addRow("%s: yes, save cancelled, stops", command)
                << c << true << yes << QString() << false;
            QTest::addRow("%s: yes, save failed, stops", command)
                << c << true << yes << QStringLiteral("bad") << false;
        }
    }
    void replacingThePageAsksFirst()
    {
        QFETCH(QString, command);
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, replaced);
        test::WindowFixture f;
        makeFavorites(f.tree);
        const QString opened = f.tree.file(QStringLiteral("opened.html"), "<p>opened</p>");
        f.start(f.tree.path(QStringLiteral("Fav")));
        if (changed)
            f.window->Cmd_Click(PageCommands::AddTicked);
        const QString before = f.ws().page.text();
        // For bad the dialog gives a name, but in a folder that does not exist, so it is the save
        // that fails. An empty name cancels the dialog itself.
        const QString page = saveAs == u"bad"   ? f.tree.path(QStringLiteral("nowhere/page.html"))
                             : saveAs.isEmpty() ? QString()
                                                : f.tree.path(saveAs);
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer(answer));
        // The save dialog and the open dialog share one queue. The save name may be queued only
        // where the save dialog comes up, or mnuOpenFile would take it for the file to open.
        if (changed && answer == int(Dialogs::Answer::Yes))
            f.dialogs.fileNames.enqueue(page);
        f.dialogs.fileNames.enqueue(opened);

        if (command.startsWith(u"Cmd") || command == u"Command1")
            QTest::mouseClick(f.button(command.toLatin1().constData()), Qt::LeftButton);
        else
            f.action(command.toLatin1().constData())->trigger();

        QCOMPARE(f.dialogs.questions.size(), changed ? 1 : 0);
        if (changed)
            QCOMPARE(f.dialogs.questions.at(0), u"リンク集が保存されていません。保存しますか？"_s);
        if (!replaced) {
            QCOMPARE(f.ws().page.text(), before);
        } else if (command == u"mnuOpenFile") {
            QCOMPARE(f.ws().page.text(), QStringLiteral("<p>opened</p>"));
        } else if (command == u"Command1") {
            // The batch builds a page of its own from the header on. The unsaved page had a
            // section for Fav too, so a count of one shows that the old section is gone.
            QVERIFY(
                f.ws().page.text().startsWith(test::pageHeader() + QStringLiteral("■Fav<BR><BR>")));
            QCOMPARE(f.ws().page.text().count(u"■Fav<BR><BR>"), 1);
        } else {
            QCOMPARE(f.ws().page.text(), test::pageHeader());
        }
        // The file may appear in the one case whose save goes through. A cancelled or failed save
        // must not leave it behind.
        QCOMPARE(QFileInfo::exists(f.tree.path(QStringLiteral("page.html"))),
                 saveAs == u"page.html");
        if (saveAs == u"page.html")
            QCOMPARE(test::readAll(f.tree.path(QStringLiteral("page.html"))),
                     pageBytes(before + test::pageFooter()));
        QCOMPARE(f.dialogs.messages.size(), saveAs == u"bad" ? 1 : 0);
        QVERIFY(f.commandsEnabled());
    }

    // 元に戻す and やり直し take back and redo each command that changed the page, as one step
    // each (a batch too); the unsaved state and the preview follow the page.
    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("state"); // the page after start-up (0) or after that command
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<bool>("redoable");
        // A save counts as a command for the state number although it leaves the page alone. In
        // "add save add undo" the states are start, add, save, add, so state 2 is the page at the
        // save, with the same text as state 1.
        QTest::newRow("nothing to take back") << u"undo"_s << 0 << false << false << false;
        QTest::newRow("an add taken back") << u"add undo"_s << 0 << false << false << true;
        QTest::newRow("and redone") << u"add undo redo"_s << 1 << true << true << false;
        QTest::newRow("two adds, one taken back") << u"add add undo"_s << 1 << true << true << true;
        QTest::newRow("an add with nothing ticked still writes its title: a step")
            << u"add none undo"_s << 1 << true << true << true;
        QTest::newRow("back to the saved page")
            << u"add save add undo"_s << 2 << false << true << true;
        QTest::newRow("past the save, and redone to it")
            << u"add save undo redo"_s << 2 << false << true << false;
        QTest::newRow("a batch is one step") << u"add batch undo"_s << 1 << true << true << true;
        QTest::newRow("a batch redone") << u"batch undo redo"_s << 1 << true << true << false;
        QTest::newRow("start over taken back") << u"add over undo"_s << 1 << true << true << true;
        QTest::newRow("new taken back") << u"add new undo"_s << 1 << true << true << true;
        QTest::newRow("open taken back") << u"add open undo"_s << 1 << true << true << true;
        QTest::newRow("open redone: as opened")
            << u"add open undo redo"_s << 2 << false << true << false;
        QTest::newRow("a new command forgets what was taken back")
            << u"add add undo add"_s << 3 << true << true << false;
        // Three commands and four undos: the last one finds nothing to take back, and the page has
        // to stay at state 0.
        QTest::newRow("taken back to the start, step by step")
            << u"add batch over undo undo undo undo"_s << 0 << false << false << true;
    }
    void undoAndRedo()
    {
        QFETCH(QString, steps);
        QFETCH(int, state);
        QFETCH(bool, unsaved);
        QFETCH(bool, undoable);
        QFETCH(bool, redoable);
        test::FavoritesWindow f;
        const QString opened = f.tree.file(u"opened.html"_s, "<p>opened</p>");
        // More answers than the longest list of steps asks for; those left over are not used.
        for (int i = 0; i < 10; ++i)
            f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No); // let unsaved pages go
        // Filled while the steps run, so the expected page is what the window itself held after
        // that command and not a text written out here.
        QStringList states{f.ws().page.text()};
        bool tookBack = false;
        for (const QString &step : steps.split(u' ')) {
            tookBack = step == u"undo" || step == u"redo";
            if (step == u"add" || step == u"none") {
                // The tick is set both ways, since none has to clear what an earlier add may have
                // left ticked.
                f.ws().shortcuts.setTicked(0, step == u"add");
                f.window->Cmd_Click(PageCommands::AddTicked);
            } else if (step == u"batch") {
                QTest::mouseClick(f.button("Command1"), Qt::LeftButton);
            } else if (step == u"over") {
                QTest::mouseClick(f.button("Cmd2"), Qt::LeftButton);
            } else if (step == u"new") {
                f.action("NEWFILE")->trigger();
            } else if (step == u"open") {
                f.dialogs.fileNames.enqueue(opened);
                f.action("mnuOpenFile")->trigger();
            } else if (step == u"save") {
                f.saveAs(f.tree.path(u"saved.html"_s));
            } else if (step == u"undo") {
                f.action("mnuUndo")->trigger();
            } else if (step == u"redo") {
                f.action("mnuRedo")->trigger();
            }
            if (!tookBack)
                states.append(f.ws().page.text());
        }
        QCOMPARE(f.ws().page.text(), states.value(state));
        // The encoded form is asked for separately, so an undo that put back the text but not the
        // bytes would fail here.
        QCOMPARE(f.ws().page.encoded(), Cp932Codec::encode(states.value(state)));
        QCOMPARE(f.window->commands().hasUnsavedSections(), unsaved);
        QCOMPARE(f.action("mnuUndo")->isEnabled(), undoable);
        QCOMPARE(f.action("mnuRedo")->isEnabled(), redoable);
        // Left out when the last step was a plain command, and in the row where undo had nothing
        // to do and so no page to show.
        if (tookBack && (undoable || redoable)) {
            QCOMPARE(f.navigations.last(), f.preview);
            QCOMPARE(test::readAll(f.preview), pageBytes(states.value(state)));
        }
        // The page saved now is the page of that state.
        QCOMPARE(f.saveAs(f.tree.path(u"after.html"_s)),
                 pageBytes(states.value(state) + test::pageFooter()));
        QVERIFY(f.commandsEnabled());
    }

    void theEditMenu()
    {
        test::FavoritesWindow f;
        QStringList menus;
        for (QAction *a : f.window->menuBar()->actions())
            menus.append(a->text());
        QCOMPARE(menus,
                 (QStringList{u"&FILE"_s, u"&EDIT"_s, u"&OPTION"_s, u"&TOOL"_s, u"&HELP"_s}));
        QCOMPARE(f.action("mnuUndo")->text(), u"元に戻す"_s);
        QCOMPARE(f.action("mnuUndo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(f.action("mnuRedo")->text(), u"やり直し"_s);
        QCOMPARE(f.action("mnuRedo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
        // Ctrl+Z from the keyboard takes the add back.
        f.ws().shortcuts.setTicked(0, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.ws().page.text(), PageText::header());
        QTest::keyClick(f.window.get(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(f.ws().page.text().contains(u"Search"_s));
    }

    // While a command works on the page nothing is taken back; its items wait for its end.
    void takingBackWaitsForTheCommand()
    {
        test::FavoritesWindow f;
        f.ws().shortcuts.setTicked(0, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        const QString first = f.ws().page.text();
        QVERIFY(f.action("mnuUndo")->isEnabled());
        bool enabledMeanwhile = true;
        // Fires as soon as the add below lets events run. The slot is called directly because a
        // disabled menu item would not pass a trigger on, and the command has to refuse by itself.
        QTimer::singleShot(0, f.window.get(), [&] {
            enabledMeanwhile = f.action("mnuUndo")->isEnabled();
            f.window->mnuUndo_Click();
        });
        f.ws().shortcuts.setTicked(1, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(!enabledMeanwhile);
        // Longer than before and with the old text in front: the undo asked for in the middle took
        // nothing away.
        QVERIFY(f.ws().page.text().startsWith(first) && f.ws().page.text() != first);
        QVERIFY(f.action("mnuUndo")->isEnabled());
        f.action("mnuUndo")->trigger();
        QCOMPARE(f.ws().page.text(), first);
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
        // Fifty links, s00 to s49, so that the add still has work left when the timer closes the
        // window at its first yield.
        for (int i = 0; i < 50; ++i)
            f.tree.shortcut(u"Fav/s%1.url"_s.arg(i, 2, 10, QLatin1Char('0')), "http://x/");
        f.start(f.tree.path(u"Fav"_s));
        f.ws().shortcuts.tickAll();
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);
        QTimer::singleShot(0, f.window.get(), [&] { f.window->close(); });
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.ws().page.text().count(u"<a href=") < 50);
        // Nothing written after the close: the preview is the page the start wrote.
        QCOMPARE(test::readAll(f.preview), pageBytes(test::pageHeader()));
    }

    // A close stops the add at its next yield; the window it leaves is idle again: buttons
    // enabled, the list shown, the pointer back, no long command marked as running.
    void closingDuringAnAddPutsTheWindowBack()
    {
        test::WindowFixture f;
        for (int i = 0; i < 50; ++i)
            f.tree.shortcut(u"Fav/s%1.url"_s.arg(i, 2, 10, QLatin1Char('0')), "http://x/");
        f.start(f.tree.path(u"Fav"_s));
        f.ws().shortcuts.tickAll();
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);
        bool busyMeanwhile = false;
        QTimer::singleShot(0, f.window.get(), [&] {
            // Looked at before the close, to prove that there was a busy state to put back at all.
            busyMeanwhile = f.window->cursor().shape() == Qt::WaitCursor && f.commandsDisabled();
            f.window->close();
        });
        f.window->Cmd_Click(PageCommands::AddTicked);
        QVERIFY(busyMeanwhile);
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.commandsEnabled());
        // isHidden and not isVisible: in a closed window no child is visible, while isHidden is
        // true only for a widget that was itself hidden.
        QVERIFY(!f.window->findChild<QWidget *>(u"List1"_s)->isHidden());
        QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!f.ws().busy.running());
    }

    // An add writes into the preview only what the file lacks: its own section, not the page.
    void anAddWritesOnlyItsSectionIntoThePreview()
    {
        test::WindowFixture f;
        // Names run from s000 to s199. A link takes at least 89 bytes in the page, so the two full
        // sections below come to at least 35600 bytes, well over the 20000 asked for.
        for (int i = 0; i < 200; ++i)
            f.tree.shortcut(u"Fav/s%1.url"_s.arg(i, 3, 10, QLatin1Char('0')),
                            "http://example.com/a/long/address/to/fill/the/page/up");
        f.tree.shortcut(u"Fav/Sub/one.url"_s, "http://one.example/");
        f.start(f.tree.path(u"Fav"_s));
        f.ws().shortcuts.tickAll();
        f.window->Cmd_Click(PageCommands::AddTicked); // the first write of a page is whole
        f.window->Cmd_Click(PageCommands::AddTicked); // makes the spare current
        // Header and two sections of 200 links, so half of it is about one such section. The bound
        // below allows for the section the spare lacks plus the new short one; writing the whole
        // page again would go past it.
        const qint64 whole = QFileInfo(f.preview).size();
        f.ws().shortcuts.flipAllTicks(); // all of them were ticked
        f.ws().shortcuts.setTicked(0, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        const QByteArray section = Cp932Codec::encode(
            u"■Fav<BR><BR>\r\n\r\n<a href='http://example.com/a/long/address/to/fill/the/page/up'"
            u"\u3000target=''>\r\ns000\r\n</a>\r\n<BR><BR>\r\n"_s);
        QVERIFY(whole > 20000);
        // Writing little is not enough, the file has to be right as well: it ends in the new
        // section of one link and the file's own line end.
        QVERIFY(test::readAll(f.preview).endsWith(section + "\r\n"));
        // The section grew by another 200 links since the spare was last written.
        QVERIFY2(f.window->commands().previewBytesWritten() < whole / 2 + section.size() + 16,
                 QByteArray::number(f.window->commands().previewBytesWritten()).constData());
        QVERIFY(f.window->commands().previewBytesWritten() >= section.size());
    }

    void aListRefilledDuringAnAddEndsIt()
    {
        test::FavoritesWindow f(test::FavoritesWindow::NotStarted);
        // Seven links with the two already in Fav, all ticked, so six are still to come when the
        // list is changed under the add.
        for (int i = 0; i < 5; ++i)
            f.tree.shortcut(u"Fav/z%1.url"_s.arg(i), "http://z/");
        f.start(f.fav);
        f.ws().shortcuts.tickAll();
        QTimer::singleShot(0, f.window.get(),
                           [&] { f.ws().FolderView.setPath(f.tree.path(u"Fav/Tools"_s)); });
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
        // Switches the table on after the title is written and before the first link is, and the
        // add takes up the option from there.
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

    void aBrowserThatFailsIsReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("launcher"); // "0": exits 0, "4": exits 4, "crash", "missing"
        QTest::addColumn<int>("messagesAtOnce");
        QTest::addColumn<int>("messagesLater");
        // Three ways to the outside browser and four launchers make twelve rows. Only a launcher
        // that can't be started is known to have failed at once; a bad exit code or a killed
        // process is known later.
        for (const char *command : {"check", "home page", "preview link"}) {
            QTest::addRow("%s: the launcher works", command)
                << QString::fromLatin1(command) << QStringLiteral("0") << 0 << 0;
            QTest::addRow("%s: the launcher fails later", command)
                << QString::fromLatin1(command) << QStringLiteral("4") << 0 << 1;
            QTest::addRow("%s: the launcher dies", command)
                << QString::fromLatin1(command) << QStringLiteral("crash") << 0 << 1;
            QTest::addRow("%s: no launcher starts", command)
                << QString::fromLatin1(command) << QStringLiteral("missing") << 1 << 1;
        }
    }
    void aBrowserThatFailsIsReported()
    {
        QFETCH(QString, command);
        QFETCH(QString, launcher);
        QFETCH(int, messagesAtOnce);
        QFETCH(int, messagesLater);
        test::TreeBuilder bin;
        const QString log = bin.path(QStringLiteral("handed"));
        const QString exit = launcher == u"crash" ? QStringLiteral("kill -KILL $$")
                                                  : QStringLiteral("exit ") + launcher;
        // A shell script in place of the browser launcher. It writes its first argument to the
        // log, waits 0.3 seconds and then ends as the row asks, so a failure comes well after the
        // command has returned.
        const QString script = bin.file(QStringLiteral("launcher"),
                                        (QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '") + log +
                                         QStringLiteral("'\nsleep 0.3\n") + exit + u'\n')
                                            .toUtf8());
        QVERIFY(
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The program's own shell class is under test here and not the fixture's fake one, with
        // the script as the program it starts.
        QtShell shell(launcher == u"missing" ? bin.path(QStringLiteral("none")) : script);
        test::WindowFixture f(&shell);
        makeFavorites(f.tree);
        f.start(f.tree.path(QStringLiteral("Fav")));
        QString target;
        if (command == u"check") {
            f.dialogs.yesNo.enqueue(true);
            QTest::mouseClick(f.button("Cmd1"), Qt::LeftButton);
            target = f.preview;
        } else if (command == u"home page") {
            f.action("gotomyhp")->trigger();
            target = QStringLiteral("https://orvanta.example/");
        } else {
            // The & in the address must reach the launcher unchanged, with the whole address as a
            // single argument.
            target = QStringLiteral("http://news.example/?a=1&b=2");
            // Handler 0 is the one given to the preview; calling it stands for a click on a link
            // in the page.
            f.linkHandlers.at(0)(QUrl(target));
        }
        // The window goes on at once; the launcher's verdict comes later.
        QCOMPARE(f.dialogs.messages.size(), messagesAtOnce);
        QVERIFY(f.commandsEnabled());
        if (launcher != u"missing") {
            QTRY_COMPARE(test::readAll(log), target.toUtf8());
            QTRY_COMPARE(f.dialogs.messages.size(), messagesLater);
            // Longer than the script's 0.3 seconds, so that a wrong message after a success, or a
            // second one after a failure, has time to arrive before the count is taken again.
            QTest::qWait(400);
        }
        QCOMPARE(f.dialogs.messages.size(), messagesLater);
        if (messagesLater == 1)
            QCOMPARE(f.dialogs.messages.at(0),
                     u"外部ブラウザで「"_s + target + u"」を開けませんでした。"_s);
    }

    void homePageGoesToTheShell()
    {
        test::FavoritesWindow f;
        f.action("gotomyhp")->trigger();
        QCOMPARE(f.shell.opened, QStringList{QStringLiteral("https://orvanta.example/")});
        f.shell.succeeds = false;
        f.action("gotomyhp")->trigger();
        QCOMPARE(f.dialogs.messages.size(), 1);
    }

    void helpOpensInAWindowOfTheProgram()
    {
        test::WindowFixture f;
        makeFavorites(f.tree);
        const QString help = f.tree.file(QStringLiteral("program/help/index.html"), "<p>help</p>");
        const QString other = f.tree.file(QStringLiteral("program/help/more.html"), "<p>more</p>");
        f.start(f.tree.path(QStringLiteral("Fav")));
        // Counts only windows that are shown, so a help window that is closed but not deleted
        // counts as gone.
        const auto helpWindows = [] {
            QList<QWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == u"HelpWindow" && w->isVisible())
                    found.append(w);
            return found;
        };
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_F1);
        f.action("openhelp")->trigger(); // brought forward, not a second one
        QCOMPARE(helpWindows().size(), 1);
        // Within the screen, where a larger one would lose its title bar above it.
        QVERIFY(f.window->screen()->availableGeometry().contains(helpWindows().at(0)->geometry()));
        QCOMPARE(f.navigations.last(), help);
        QVERIFY(f.shell.opened.isEmpty()); // no system browser needed
        // Handler 0 is the preview's and handler 1 the help window's. A third would mean that the
        // second request for help had made another view.
        QCOMPARE(f.linkHandlers.size(), 2);

        // Its own pages stay in it; the outside goes to the system browser, failures said.
        f.linkHandlers.at(1)(QUrl::fromLocalFile(other));
        QCOMPARE(f.navigations.last(), other);
        f.linkHandlers.at(1)(QUrl(QStringLiteral("https://outside.example/")));
        QCOMPARE(f.shell.opened, QStringList{QStringLiteral("https://outside.example/")});
        QVERIFY(f.dialogs.messages.isEmpty());
        f.shell.succeeds = false;
        f.linkHandlers.at(1)(QUrl(QStringLiteral("https://outside.example/b")));
        QCOMPARE(f.dialogs.messages,
                 QStringList{u"外部ブラウザで「https://outside.example/b」を開けませんでした。"_s});

        // The help window must not outlive the main window, or the program would stay open with
        // nothing but its help.
        f.window->close();
        QTRY_VERIFY(helpWindows().isEmpty());
    }

    void aMissingHelpPageIsReported()
    {
        test::FavoritesWindow f;
        // The message has to name the path that was looked for, and the system browser is not
        // tried in its place.
        f.action("openhelp")->trigger();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.messages.at(0).contains(
            f.tree.path(QStringLiteral("program/help/index.html"))));
        QVERIFY(f.shell.opened.isEmpty());
    }

    void theTextBrowserReadsThePagesAndTheHelp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The same word in two encodings, each named by a charset in the file: Shift_JIS in the
        // page header, UTF-8 in the help. Read with the wrong one, it would not come out as ■ニュース.
        QTest::newRow("a Shift_JIS page")
            << Cp932Codec::encode(test::pageHeader() + QStringLiteral("■ニュース"));
        QTest::newRow("the UTF-8 help") << QByteArray(
            "<html><head><meta charset=\"utf-8\"></head><body>■ニュース</body></html>");
    }
    void theTextBrowserReadsThePagesAndTheHelp()
    {
        QFETCH(QByteArray, bytes);
        test::TreeBuilder tree;
        QWidget parent;
        const auto view = makeFallbackBrowserView(&parent, {});
        view->navigate(tree.file(QStringLiteral("page.html"), bytes));
        // The plain text can only be read through the concrete class, so the cast also proves
        // which widget the fallback view is made of.
        auto *text = qobject_cast<QTextBrowser *>(view->widget());
        QVERIFY(text);
        QVERIFY(text->toPlainText().contains(QStringLiteral("■ニュース")));
    }
};

QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
