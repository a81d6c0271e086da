/*
 * Runs the batch that writes a page section for a start folder and for the folders below it,
 * through the main window with faked dialogs and through the program's command line. Most window
 * tests build a small tree, start the window on it, set options and click Command1; a
 * zero-interval timer acts from inside that click, because the batch lets the event loop turn
 * while it works. The command line tests start the real binary and compare its exit status, its
 * messages and the bytes of the page with what the window saves. Other tests cover work moved off
 * the window's thread, closing halfway, folders that vanish or are renamed, and failed saves.
 */
#include "support/pagelines.h"
#include "support/programrun.h"
#include "support/windowfixture.h"

#include "commands/addallbatch.h"
#include "page/pagetext.h"
#include "platform/cp932codec.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <chrono>
#include <thread>

#include <QTimer>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// R holds r.url and the entries A (B (C), D) and E (no shortcuts); each folder X holds x.url.
// Links back to R, as an entry and deeper down, add nothing.
void makeTree(test::TreeBuilder &tree)
{
    // The folder is made while the arguments are worked out, so R exists before the link that
    // points back to it.
    tree.link(u"R/loop"_s, tree.folder(u"R"_s));
    tree.folder(u"R/A"_s);
    tree.link(u"R/A/up"_s, tree.path(u"R"_s));
    tree.shortcut(u"R/r.url"_s, "http://r/");
    tree.shortcut(u"R/A/a.url"_s, "http://a/");
    tree.shortcut(u"R/A/B/b.url"_s, "http://b/");
    tree.shortcut(u"R/A/B/C/c.url"_s, "http://c/");
    tree.shortcut(u"R/A/D/d.url"_s, "http://d/");
    tree.folder(u"R/E"_s);
}

// The section titles of a page, in order, as "mark|name".
QStringList titles(const QString &page)
{
    // Keeps the lines that end in the title's two breaks and cuts those 8 characters off:
    // ■A<BR><BR> gives ■A. Lines that begin with a tag are passed over, so this works for pages
    // whose marks are plain text.
    QStringList out;
    for (const QString &line : page.split(u"\r\n"_s))
        if (line.endsWith(u"<BR><BR>") && !line.startsWith(u"<") && line != u"<BR><BR>")
            out.append(line.chopped(8));
    return out;
}

QString section(const QString &mark, const QString &name, const QString &link = {})
{
    QString s = mark + name + u"<BR><BR>\r\n\r\n"_s;
    // Both places marked %1 are filled by the one arg call. The character between href and target
    // is U+3000, the wide blank, and must stay so for the comparison to hold.
    if (!link.isEmpty())
        s += u"<a href='http://%1/'\u3000target=''>\r\n%1\r\n</a>\r\n<BR><BR>\r\n"_s.arg(link);
    return s;
}

// locale, when given, is the child's LC_ALL.
test::ProgramRun runCli(const QStringList &arguments, const QString &locale = {})
{
    // The child inherits this process's environment, and with no locale given its language is that
    // of the test run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!locale.isEmpty())
        env.insert(QStringLiteral("LC_ALL"), locale);
    return test::runOrvanta(arguments, env);
}

} // namespace

class BatchTest : public QObject
{
    Q_OBJECT

private slots:
    void depths_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("storedDepth");
        QTest::addColumn<QStringList>("expected");
        // C lies two levels below A: passed over, and D after it is still written.
        const QStringList depthOne{u"■R"_s, u"■A"_s, u"B"_s, u"D"_s, u"■E"_s};
        // Levels are counted from the entry: B and D are one below A, C is two. B and D carry no ■
        // because they take the sub mark, which is empty here.
        QTest::newRow("depth 1: a deep branch is passed over, the folders after it kept")
            << 1 << 1 << depthOne;
        // The batch itself corrects the setting: the test reads it back afterwards and expects 1.
        QTest::newRow("depth 0 is stored as 1") << 0 << 1 << depthOne;
        QTest::newRow("depth 2") << 2 << 2
                                 << QStringList{u"■R"_s, u"■A"_s, u"B"_s, u"C"_s, u"D"_s, u"■E"_s};
        // The start folder's own section is written before any entry, so it remains even when no
        // entry is.
        QTest::newRow("depth -1 writes no entry") << -1 << -1 << QStringList{u"■R"_s};
        QTest::newRow("depth -2 never stops")
            << -2 << -2 << QStringList{u"■R"_s, u"■A"_s, u"B"_s, u"C"_s, u"D"_s, u"■E"_s};
    }
    void depths()
    {
        QFETCH(int, depth);
        QFETCH(int, storedDepth);
        QFETCH(QStringList, expected);
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(u"R"_s));
        // Set after the start, so that the value under test is the one in force when the batch
        // begins.
        f.ws().settings.Depth = qint16(depth);
        // The click returns when the batch is over, so the page and the settings can be read right
        // after it.
        f.window->Command1_Click();
        QCOMPARE(titles(f.ws().page.text()), expected);
        QCOMPARE(int(f.ws().settings.Depth), storedDepth);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void pageAndWindowAfterTheBatch()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        const QString r = f.tree.path(u"R"_s);
        f.start(r);
        // This tick does not last: the view leaves the folder and comes back before the batch. The
        // tick set after the return is the one that counts.
        f.ws().shortcuts.setTicked(0, true);
        f.ws().settings.TitleMark = u"◆"_s;
        f.ws().settings.SubMark = u"・"_s;
        f.ws().FolderView.setPath(r + u"/A"_s); // the view moves away from the start
        f.ws().FolderView.setPath(r);
        f.ws().shortcuts.setTicked(0, true);
        f.window->Command1_Click();
        // The start folder contributes its ticked shortcut, while the folders below give theirs
        // without ticks. C is absent because it lies two levels below A, and E has a title alone.
        QCOMPARE(f.ws().page.text(),
                 test::pageHeader() + section(u"◆"_s, u"R"_s, u"r"_s) +
                     section(u"◆"_s, u"A"_s, u"a"_s) + section(u"・"_s, u"B"_s, u"b"_s) +
                     section(u"・"_s, u"D"_s, u"d"_s) + section(u"◆"_s, u"E"_s));
        QCOMPARE(f.ws().settings.TitleMark, u"◆"_s);
        // The batch walks the view through the folders; at the end it must stand on the start
        // folder again, with that folder's list loaded and its tick cleared.
        QCOMPARE(f.ws().FolderView.Path(), r);
        QCOMPARE(f.ws().shortcuts.count(), 1);
        QVERIFY(!f.ws().shortcuts.isTicked(0));
        QCOMPARE(f.ws().shortcuts.name(0), u"r.url"_s);
        QVERIFY(!f.ws().busy.BatchMode());
        QVERIFY(f.commandsEnabled());
        for (const char *shown : {"List1", "Dir1"})
            QVERIFY(f.window->findChild<QWidget *>(QString::fromLatin1(shown))->isVisible());
        for (const char *hidden : {"WaitLab", "Pbar"})
            QVERIFY(!f.window->findChild<QWidget *>(QString::fromLatin1(hidden))->isVisible());
        QVERIFY(f.action("mnuOpenFile")->isEnabled() && f.action("NEWFILE")->isEnabled());
        // The preview file is the page in CP932 plus one closing line break.
        QCOMPARE(test::readAll(f.preview), Cp932Codec::encode(f.ws().page.text()) + "\r\n");
    }

    void aFolderWithoutSubfoldersGivesOneSectionAndTheMessage()
    {
        // C holds one shortcut and no folder, so there is no entry to walk. The section of the
        // start folder is written all the same, and the user gets the message about the missing
        // subfolders.
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(u"R/A/B/C"_s));
        f.ws().shortcuts.tickAll();
        f.window->Command1_Click();
        QCOMPARE(f.dialogs.messages, QStringList{u"ディレクトリを確認してください。"_s});
        QCOMPARE(f.ws().page.text(), test::pageHeader() + section(u"■"_s, u"C"_s, u"c"_s));
        QVERIFY(f.commandsEnabled());
    }

    void theBusyStateHoldsForTheWholeBatch()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(u"R"_s));
        f.ws().shortcuts.tickAll();
        f.ws().settings.Depth = -2;
        int checks = 0;
        // Both flags are joined with && at each check, so one bad moment stays recorded however
        // many good ones follow.
        bool alwaysDisabled = true;
        bool waitingShown = true;
        QTimer probe;
        // The timer fires whenever the event loop turns. Turns outside the batch are not counted,
        // since the commands are rightly enabled then.
        connect(&probe, &QTimer::timeout, &probe, [&] {
            if (!f.ws().busy.BatchMode())
                return;
            ++checks;
            alwaysDisabled = alwaysDisabled && f.commandsDisabled() &&
                             !f.action("mnuOpenFile")->isEnabled() &&
                             !f.action("NEWFILE")->isEnabled();
            waitingShown = waitingShown &&
                           f.window->findChild<QWidget *>(u"WaitLab"_s)->isVisible() &&
                           !f.window->findChild<QWidget *>(u"Dir1"_s)->isVisible();
            // A second batch or a start over asked for now is refused.
            f.window->Command1_Click();
            // If either request got through, the page would have sections twice or lose some, and
            // the count of 6 titles below would not hold.
            f.action("NEWFILE")->trigger();
        });
        // An interval of zero makes the timer due at each turn of the loop, so it samples the
        // batch as often as the batch yields.
        probe.start(0);
        f.window->Command1_Click();
        probe.stop();
        // Guards against an empty pass: had the batch never yielded, both flags would still be
        // true without having been tested.
        QVERIFY(checks > 3);
        QVERIFY(alwaysDisabled);
        QVERIFY(waitingShown);
        // With depth -2 these are R, A, B, C, D and E, each once.
        QCOMPARE(titles(f.ws().page.text()).size(), 6);
        QVERIFY(f.commandsEnabled());
    }

    void aFolderThatVanishesGivesATitleOnlySection()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(u"R"_s));
        f.ws().settings.Depth = 2;
        bool removed = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &probe, [&] {
            // The view reaches B before D, so at this moment D is already known to the batch but
            // not yet written. The flag takes the result of the removal, so a removal that failed
            // is tried again on the next turn.
            if (!removed && f.ws().FolderView.Path().endsWith(u"/B")) {
                removed = QDir(f.tree.path(u"R/A/D"_s)).removeRecursively();
            }
        });
        probe.start(0);
        // What the read-ahead held for it is let go, and the log says why when asked.
        QLoggingCategory::setFilterRules(u"orvanta.commands.debug=true"_s);
        // Must stand before the click. Qt Test swallows the expected message, and fails the test
        // if it never comes. The path is escaped because it may hold characters with a meaning in
        // a pattern.
        QTest::ignoreMessage(
            QtDebugMsg,
            QRegularExpression(
                u"^read-ahead passed over: the folder could not be entered: \"%1\"$"_s.arg(
                    QRegularExpression::escape(f.tree.path(u"R/A/D"_s)))));
        f.window->Command1_Click();
        // The filter rules hold for the whole process, so they are cleared for the tests that
        // follow.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(removed);
        // D's title is followed directly by E's: the section is there, without links, and the
        // batch went on to the next entry.
        QVERIFY(f.ws().page.text().contains(section(u""_s, u"D"_s) + section(u"■"_s, u"E"_s)));
        QVERIFY(!f.ws().page.text().contains(u"http://d/"));
        // The window says so once the batch is done (the reason in the run's language: the
        // tests install no translation).
        QCOMPARE(
            f.dialogs.messages,
            QStringList{u"次の 1 件を読めませんでした（ページを作る間に消えたか、変わったか、"
                        u"読めないものです）。そのリンクはアドレスなしで、フォルダーは見出し"
                        u"だけで書かれています。\n\nフォルダー %1（No such file or folder）"_s.arg(
                            f.tree.path(u"R/A/D"_s))});
    }

    // Work done aside keeps the loop turning (timers, painting), but a close waits for the
    // next turn that takes it, as it would have had the work run on this thread.
    void workAsideKeepsTheLoopTurningAndDefersAClose()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(QStringLiteral("R")));
        // These are atomic because the work runs on another thread while the timer and the queued
        // call run on the window's.
        std::atomic<bool> working{false};
        std::atomic<int> turnsWhileWorking{0};
        QTimer tick;
        connect(&tick, &QTimer::timeout, &tick, [&] { turnsWhileWorking += working ? 1 : 0; });
        tick.start(1);
        std::atomic<bool> closeTried{false};
        bool closedWhileWorking = false;
        f.window->runAside([&] {
            working = true;
            // Queued, so the close runs on the window's thread while the work is still going on;
            // the window must stay visible at that point.
            QMetaObject::invokeMethod(
                f.window.get(),
                [&] {
                    f.window->close();
                    closedWhileWorking = !f.window->isVisible();
                    closeTried = true;
                },
                Qt::QueuedConnection);
            // Paced by the loop, not by a clock: the work ends once the loop has turned
            // meanwhile and taken the close (the bound only keeps a broken loop from hanging).
            for (int i = 0; i < 20000 && !(closeTried && turnsWhileWorking >= 3); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            working = false;
        });
        QVERIFY(closeTried);
        QVERIFY(turnsWhileWorking > 0);
        // The close was tried during the work and left undone, and it is still undone once the
        // work has ended.
        QVERIFY(!closedWhileWorking);
        QVERIFY(f.window->isVisible());
        // The yield that comes next takes it, however soon after the loop's last turn: the
        // batch's next work aside would otherwise defer it again, to the batch's end.
        QVERIFY(!f.window->yield());
        QVERIFY(!f.window->isVisible());
        QTRY_VERIFY(!f.window->isVisible());
    }

    // Long work beside the window (the batch's scan) lets every event run meanwhile, a close
    // too, which tells the work to stop and is waited for.
    void workBesideTakesACloseAndStopsTheWork()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(QStringLiteral("R")));
        std::atomic<bool> stopSeen{false};
        std::atomic<bool> visibleWhenStopped{true};
        // Due at once but run only when the loop turns, which happens inside runBeside: the close
        // arrives while the work is under way.
        QTimer::singleShot(0, f.window.get(), [&] { f.window->close(); });
        // The return value tells whether to go on. The work has ended when the call returns, so
        // the locals it captured by reference outlive it.
        const bool goOn = f.window->runBeside([&] {
            // Paced by the stop, not by a clock (the bound only keeps a broken close from
            // hanging).
            for (int i = 0; i < 20000 && !f.window->asideStop()->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopSeen = f.window->asideStop()->load();
        });
        QVERIFY(stopSeen);
        QVERIFY(!goOn);
        QVERIFY(!f.window->isVisible());
    }

    // The batch leaves both copies of the preview whole: the add after it writes about its
    // own section, not the page again.
    void theFirstAddAfterTheBatchWritesOnlyItsSection()
    {
        test::WindowFixture f;
        // 200 addresses of 58 characters are 11600 bytes before any markup, so the page is far
        // larger than the one section added later.
        for (int folder = 0; folder < 4; ++folder)
            for (int i = 0; i < 50; ++i)
                f.tree.shortcut(u"R/F%1/s%2.url"_s.arg(folder).arg(i),
                                "http://example.com/an/address/long/enough/to/fill/the/page");
        f.tree.shortcut(u"R/one.url"_s, "http://one.example/");
        f.start(f.tree.path(u"R"_s));
        f.window->Command1_Click();
        const qint64 whole = QFileInfo(f.preview).size();
        // Makes the last check meaningful: writing the whole page again would cost over 15000
        // bytes, the new section far less.
        QVERIFY(whole > 15000);
        // The batch clears the ticks, so the single shortcut of R is ticked anew.
        f.ws().shortcuts.setTicked(0, true);
        f.window->Cmd_Click(PageCommands::AddTicked);
        const QByteArray added = Cp932Codec::encode(
            u"■R<BR><BR>\r\n\r\n<a href='http://one.example/'\u3000target=''>\r\none\r\n</a>"
            u"\r\n<BR><BR>\r\n"_s);
        QVERIFY(test::readAll(f.preview).endsWith(added + "\r\n"));
        // The two extra bytes are the line break that ends the preview: it moves behind the new
        // section and is written again.
        QVERIFY2(f.window->commands().previewBytesWritten() <= added.size() + 2,
                 QByteArray::number(f.window->commands().previewBytesWritten()).constData());
    }

    void closingDuringTheBatchStopsIt()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(u"R"_s));
        f.ws().settings.Depth = -2;
        // The close asks about the unsaved page; the answer No lets it go ahead without saving.
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);
        QByteArray previewAtClose;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &probe, [&] {
            // Once the window has closed it is no longer visible, so later turns of the loop do
            // not close it again or overwrite the bytes kept for comparison.
            if (f.window->isVisible() && f.ws().FolderView.Path().endsWith(u"/B")) {
                previewAtClose = test::readAll(f.preview); // written by the first add
                f.window->close();
            }
        });
        probe.start(0);
        f.ws().settings.SubMark = u"・"_s;
        f.window->Command1_Click();
        probe.stop();
        QVERIFY(!f.window->isVisible());
        QVERIFY(previewAtClose.contains("R<BR><BR>"));
        // After the close the batch must not write to the preview any more, though its function
        // still has to unwind.
        QCOMPARE(test::readAll(f.preview), previewAtClose);
        QVERIFY(!f.ws().page.text().contains(u"■E"));
        QVERIFY(f.ws().page.text().contains(u"・B<BR><BR>")); // stopped under the sub mark
        // The batch state is put back on this return path too.
        QVERIFY(!f.ws().busy.BatchMode());
        // While subfolders are written the sub mark is in use; the close came at B, so this shows
        // that the title mark is put back on an early end.
        QCOMPARE(f.ws().settings.TitleMark, u"■"_s);
        QVERIFY(f.commandsEnabled());
        QVERIFY(f.action("mnuOpenFile")->isEnabled());
        QVERIFY(f.action("NEWFILE")->isEnabled());
        // The window is hidden now, so isVisible would be false for every child. isVisibleTo asks
        // whether the widget would show if the window did.
        QVERIFY(!f.window->findChild<QWidget *>(u"WaitLab"_s)->isVisibleTo(f.window.get()));
        QVERIFY(!f.window->findChild<QWidget *>(u"Pbar"_s)->isVisibleTo(f.window.get()));
        QVERIFY(f.window->findChild<QWidget *>(u"Dir1"_s)->isVisibleTo(f.window.get()));
        QVERIFY(f.window->findChild<QWidget *>(u"List1"_s)->isVisibleTo(f.window.get()));
        QVERIFY(f.window->cursor().shape() != Qt::WaitCursor);
    }

    // A close that comes while an entry is scanned stops the scan and the batch, before any
    // of the entry is written; called off, the batch goes on to its end.
    void aCloseDuringTheScanStopsIt_data()
    {
        QTest::addColumn<bool>("calledOff");
        QTest::newRow("taken") << false;
        QTest::newRow("called off") << true;
    }
    void aCloseDuringTheScanStopsIt()
    {
        QFETCH(bool, calledOff);
        test::WindowFixture f;
        f.tree.shortcut(u"R/r.url"_s, "http://r/");
        // One folder with many below it: the scan's helpers do not share it out.
        const QByteArray x = QFile::encodeName(f.tree.folder(u"R/A/x"_s));
        // Made with mkdir directly, by bytes, under one parent. The shortcut lies in f1999, and
        // its address in the page shows later whether the entry was written in full.
        for (int i = 0; i < 2000; ++i)
            QVERIFY(::mkdir((x + "/f" + QByteArray::number(i)).constData(), 0755) == 0);
        f.tree.shortcut(u"R/A/x/f1999/last.url"_s, "http://last/");
        f.start(f.tree.path(u"R"_s));
        f.ws().settings.Depth = -2;
        f.ws().shortcuts.setTicked(0, true);
        // Cancel calls the close off and the window stays; No closes it and gives the page up.
        f.dialogs.yesNoCancel.enqueue(calledOff ? Dialogs::Answer::Cancel : Dialogs::Answer::No);
        bool asked = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &probe, [&] {
            if (!asked && f.ws().page.text().contains(u"http://r/")) {
                // Set before the close, so that a turn of the loop during the close does not ask a
                // second time.
                asked = true;
                f.window->close();
            }
        });
        probe.start(0);
        f.window->Command1_Click();
        probe.stop();
        QVERIFY(asked);
        // The three outcomes go together: with the close called off the window stays, A has its
        // section and the deepest shortcut is in it; with the close taken none of these hold.
        QCOMPARE(f.window->isVisible(), calledOff);
        QCOMPARE(f.ws().page.text().contains(u"■A<BR><BR>"), calledOff);
        QCOMPARE(f.ws().page.text().contains(u"http://last/"), calledOff);
        QVERIFY(!f.ws().busy.BatchMode());
    }

    void commandLineMatchesTheWindowByteForByte()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        // An address with an ampersand and quotes, so that the comparison also covers their
        // escapes.
        f.tree.shortcut(u"R/z.url"_s, "http://z/?a=1&b='2'");
        const QString r = f.tree.path(u"R"_s);
        f.start(r);
        PageSettings &s = f.ws().settings;
        s.TitleMark = u"<b>★</b>"_s;
        s.SubMark = u"・"_s;
        s.BothSides = 1;
        s.Depth = 2;
        s.LinkTarget = u"_blank"_s;
        // The table, the rule and the ticks are switched through the menu actions here and through
        // --table, --rule and --tick-all below.
        f.action("tableuse")->trigger();
        f.action("HRline")->trigger();
        f.action("ALLSELECT")->trigger();
        f.window->Command1_Click();
        const QString windowFile = f.tree.path(u"window.html"_s);
        const QByteArray bytes = f.saveAs(windowFile);
        QVERIFY(bytes.contains("http://z/?a=1&amp;b=&#39;2&#39;"));

        const QString cliFile = f.tree.path(u"cli.html"_s);
        // The settings the window was given above, as options.
        const QStringList options{u"--depth"_s,      u"2"_s,          u"--tick-all"_s,
                                  u"--table"_s,      u"--rule"_s,     u"--mark"_s,
                                  u"<b>★</b>"_s,     u"--sub-mark"_s, u"・"_s,
                                  u"--both-sides"_s, u"--target"_s,   u"_blank"_s};
        const test::ProgramRun run =
            runCli(QStringList{u"--batch"_s, r + u"/./"_s, u"--output"_s, cliFile} + options);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(test::readAll(cliFile), bytes);

        // The same page to standard output: nothing else may be mixed in, and line ends must stay
        // as they are in the file.
        const test::ProgramRun toStdout =
            runCli(QStringList{u"--batch"_s, r, u"--output"_s, u"-"_s} + options);
        QCOMPARE(toStdout.status, 0);
        QCOMPARE(toStdout.out, bytes);
    }

    // Enough folders and shortcuts for the read-ahead's threads and runs, entries of every
    // size, a deep branch before shallow ones: the same bytes either way, at every depth.
    void commandLineMatchesTheWindowOnALargerTree_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("depth 1") << 1;
        QTest::newRow("depth 2") << 2;
        QTest::newRow("depth -1") << -1;
        QTest::newRow("whole subtrees") << -2;
    }
    void commandLineMatchesTheWindowOnALargerTree()
    {
        QFETCH(int, depth);
        test::WindowFixture f;
        for (int e = 0; e < 5; ++e) {
            // Entry e gets 3e folders: none for e0, 12 for e4, 30 in all, with 11 shortcuts each.
            // Even k lie directly under the entry, odd k three levels down in deep/er, so a
            // limited depth passes part of them over.
            for (int k = 0; k < e * 3; ++k) {
                const QString folder = QStringLiteral("R/e%1/%2/k%3")
                                           .arg(e)
                                           .arg(k % 2 ? QStringLiteral("deep/er") : QString())
                                           .arg(k);
                for (int s = 0; s < 11; ++s)
                    f.tree.shortcut(
                        QStringLiteral("%1/s%2.url").arg(folder).arg(s),
                        QStringLiteral("http://h/%1/%2/%3").arg(e).arg(k).arg(s).toLatin1());
            }
            // e0 gets no folder from the loop above and would not exist without this; links are
            // put into it below.
            f.tree.folder(QStringLiteral("R/e%1").arg(e));
        }
        // Links out of the tree that fan out and meet across entries (the command line scans
        // the entries side by side, the window one after another), and one into the tree.
        for (const char *folder : {"O/p/q", "O/p", "O"})
            f.tree.shortcut(QStringLiteral("%1/o.url").arg(QLatin1StringView(folder)),
                            "http://o/" + QByteArray(folder));
        // Names in bytes that are not UTF-8.
        f.tree.bytesFile("R/e2/caf\xe9.url", "[InternetShortcut]\r\nURL=http://latin/\r\n");
        f.tree.bytesFile("R/r\xe9sum\xe9/\x93\xfa\x96\x7b.url",
                         "[InternetShortcut]\r\nURL=http://sjis/\r\n");
        // O/p is reached from three places and O from one, which also contains O/p. Each outside
        // folder may be written once, so which link gets it depends on the order of the entries,
        // not on which scan ends first.
        for (const auto &[link, target] : {std::pair{"R/e0/x", "O/p"},
                                           {"R/e0/y", "O/p"},
                                           {"R/e1/out", "O/p/q"},
                                           {"R/e3/out", "O"},
                                           {"R/e4/deep/er/out", "O/p"},
                                           {"R/e2/in", "R/e1"},
                                           {"R/alias", "R/e1"}})
            f.tree.link(QLatin1StringView(link), f.tree.path(QLatin1StringView(target)));
        const QString r = f.tree.path(QStringLiteral("R"));
        f.start(r);
        f.ws().settings.Depth = qint16(depth);
        f.window->Command1_Click();
        // At depth -1 no entry is written, so there is no such section to look for. In the
        // section's title each byte e9 shows as U+FFFD, while the shortcut's name reads as 日本.
        if (depth >= 0)
            QVERIFY(f.ws().page.text().contains(
                u"■r\uFFFDsum\uFFFD<BR><BR>\r\n\r\n<a href='http://sjis/'\u3000target=''>\r\n"
                u"日本\r\n</a>"_s));
        // An entry that is a link into the tree gives nothing: e1 has its own place.
        QVERIFY(!f.ws().page.text().contains(u"alias<BR>"_s));
        if (depth >= 0)
            QCOMPARE(f.ws().page.text().count(u"■e1<BR><BR>"_s), 1);
        if (depth == -2) {
            const QString page = f.ws().page.text();
            QVERIFY(page.contains(u"<a href='http://latin/'\u3000target=''>\r\ncaf\uFFFD\r\n"_s));
            for (const char *address : {"http://o/O'", "http://o/O/p'", "http://o/O/p/q'"})
                QCOMPARE(page.count(QLatin1StringView(address)), 1);
            // e0 took O/p and its q on its first link, e3 took O.
            QVERIFY(page.contains(u"x<BR><BR>\r\n\r\n<a href='http://o/O/p'"_s));
            QVERIFY(page.contains(u"out<BR><BR>\r\n\r\n<a href='http://o/O'"_s));
        }
        const qsizetype links = f.ws().page.text().count(u"<a href=");
        if (depth == -1)
            QCOMPARE(links, 0);
        else
            QVERIFY(links > 100);
        // The saved file is compared, not the text in memory, so encoding and line ends are
        // covered too.
        const QByteArray bytes = f.saveAs(f.tree.path(QStringLiteral("window.html")));
        const test::ProgramRun run =
            runCli({QStringLiteral("--batch"), r, QStringLiteral("--output"), QStringLiteral("-"),
                    QStringLiteral("--depth"), QString::number(depth)});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, bytes);
    }

    void commandLineImageMode()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        const QString out = tree.path(u"p.html"_s);
        const test::ProgramRun run = runCli(
            {u"--batch"_s, tree.path(u"R"_s), u"--output"_s, out, u"--image"_s, u"a'.gif"_s});
        QCOMPARE(run.status, 0);
        const QByteArray page = test::readAll(out);
        // The image stands where the title mark would, with the quote in its name escaped so that
        // it does not end the attribute. R's title is followed directly by A's, as nothing in R is
        // ticked.
        QVERIFY(page.contains(
            "<img src='a&#39;.gif'>R<BR><BR>\r\n\r\n<img src='a&#39;.gif'>A<BR><BR>"));
        QVERIFY(!page.contains("http://r/")); // nothing ticked without --tick-all
    }

    void commandLineFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stderrHas");
        // In the rows, @ stands for the root of the temporary tree, which is not known until the
        // test itself runs.
        QTest::newRow("missing folder")
            << QStringList{u"--batch"_s, u"@/nowhere"_s, u"--output"_s, u"@/p.html"_s}
            << u"no such folder"_s;
        QTest::newRow("unwritable file")
            << QStringList{u"--batch"_s, u"@/R"_s, u"--output"_s, u"@/old.html"_s} << u"old.html"_s;
        QTest::newRow("into a missing folder")
            << QStringList{u"--batch"_s, u"@/R"_s, u"--output"_s, u"@/none/p.html"_s}
            << u"none/p.html"_s;
        QTest::newRow("unknown option")
            << QStringList{u"--batch"_s, u"@/R"_s, u"--bogus"_s} << u"bogus"_s;
        QTest::newRow("no output") << QStringList{u"--batch"_s, u"@/R"_s} << u"--output"_s;
        QTest::newRow("bad depth") << QStringList{u"--batch"_s,  u"@/R"_s,     u"--output"_s,
                                                  u"@/p.html"_s, u"--depth"_s, u"x"_s}
                                   << u"--depth"_s;
        // The depth is kept in 16 bits with a sign, so 32767 is the largest that fits.
        QTest::newRow("depth out of range")
            << QStringList{u"--batch"_s,  u"@/R"_s,     u"--output"_s,
                           u"@/p.html"_s, u"--depth"_s, u"40000"_s}
            << u"--depth"_s;
        QTest::newRow("depth without a number")
            << QStringList{u"--batch"_s,  u"@/R"_s,     u"--output"_s,
                           u"@/p.html"_s, u"--depth"_s, u"&H"_s}
            << u"--depth"_s;
        // Taken as written, 32767.5 is still below the next whole number, but half to even rounds
        // it to 32768, one past the range. The limit therefore has to be tested after rounding.
        QTest::newRow("depth rounding out of range")
            << QStringList{u"--batch"_s,  u"@/R"_s,     u"--output"_s,
                           u"@/p.html"_s, u"--depth"_s, u"32767.5"_s}
            << u"--depth"_s;
        QTest::newRow("Qt's options with --batch")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"--batch"_s,
                           u"@/R"_s,       u"--output"_s,  u"@/p.html"_s}
            << u"-platform"_s;
        QTest::newRow("batch options without --batch") << QStringList{u"--table"_s} << u"--batch"_s;
    }
    void commandLineFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stderrHas);
        test::TreeBuilder tree;
        makeTree(tree);
        // "old.html" is a folder holding a file: saving onto it must fail and keep it.
        tree.file(u"old.html/keep"_s, "kept");
        for (QString &a : arguments)
            a.replace(u'@', tree.root());
        const test::ProgramRun run = runCli(arguments);
        QVERIFY(run.status > 0);
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(stderrHas), run.err.constData());
        // One line and no more: a failure prints no usage text and no second message.
        QCOMPARE(run.err.count('\n'), 1);
        // A failed save must leave what was at the target, and no page may be left behind under
        // the other name either.
        QCOMPARE(test::readAll(tree.path(u"old.html/keep"_s)), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(tree.path(u"p.html"_s)));
    }

    // Standard output that takes nothing (a full disk) fails the run with one line.
    void aStandardOutputThatFailsIsReported_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("the page") << QStringList{u"--batch"_s, u"@/R"_s, u"--output"_s, u"-"_s}
                                  << QByteArray(
                                         "orvanta: cannot write the page to standard output\n");
        QTest::newRow("the bookmarks")
            << QStringList{u"--export-bookmarks"_s, u"@/R"_s, u"--output"_s, u"-"_s}
            << QByteArray("orvanta: cannot write to standard output\n");
    }
    void aStandardOutputThatFailsIsReported()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        test::TreeBuilder tree;
        makeTree(tree);
        for (QString &a : arguments)
            a.replace(u'@', tree.root());
        // The messages are compared word for word, so the language is fixed. LANGUAGE is removed
        // because it can outweigh LC_ALL in the choice of a translation.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        env.remove(u"LANGUAGE"_s);
        const test::ProgramRun run =
            test::runProgram(u"sh"_s,
                             QStringList{u"-c"_s, u"exec \"$0\" \"$@\" >/dev/full"_s,
                                         QStringLiteral(ORVANTA_BINARY)} +
                                 arguments,
                             env);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, err);
    }

    void commandLineRefusesADeviceNode()
    {
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        test::TreeBuilder tree;
        makeTree(tree);
        const QString device = tree.path(u"null"_s);
        // Character device 1, 3 is the null device on Linux. A write to it would succeed, so the
        // run fails only if the program refuses the target by its kind.
        QVERIFY(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);
        const test::ProgramRun run =
            runCli({u"--batch"_s, tree.path(u"R"_s), u"--output"_s, device});
        QVERIFY(run.status > 0);
        QVERIFY(run.err.contains("null"));
        struct stat st;
        // A save that replaces its target would have put a regular file here. lstat looks at the
        // entry itself and does not follow a link.
        QVERIFY(::lstat(QFile::encodeName(device).constData(), &st) == 0 && S_ISCHR(st.st_mode));
    }

    void commandLineWithoutSubfoldersStillSaves()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        const QString out = tree.path(u"p.html"_s);
        // The window's message, said in the command line's language.
        const struct
        {
            QString locale;
            QString message;
        } runs[] = {
            {u"C.UTF-8"_s, u"orvanta: the folder has no subfolders to add"_s},
            {u"ja_JP.UTF-8"_s,
             u"orvanta: 追加するサブフォルダーがありません。ディレクトリを確認してください。"_s}};
        for (const auto &r : runs) {
            // Removed before each run, so that the second cannot pass on the page the first one
            // wrote.
            QFile::remove(out);
            const test::ProgramRun run =
                runCli({u"--batch"_s, tree.path(u"R/E"_s), u"--output"_s, out}, r.locale);
            // The missing subfolders are only a notice: the status stays 0 and a complete page is
            // saved.
            QCOMPARE(run.status, 0);
            QCOMPARE(QString::fromUtf8(run.err).trimmed(), r.message);
            QVERIFY(test::readAll(out).endsWith("<BR><BR><body></html>\r\n"));
        }
    }

    // Folders renamed while the command line's batch runs: either every section's links are
    // right, or the run fails and names each shortcut it could not read (and each folder it
    // could not enter), whose link then has no address. Never an empty address with status 0.
    void foldersRenamedDuringTheBatchAreNamed()
    {
        test::TreeBuilder tree;
        constexpr int kFolders = 200;
        constexpr int kEach = 60;
        // 200 folders of 60 shortcuts. Numbers are padded with zeros, so folder 7 is f007 and its
        // fifth address ends in s04; each address names its folder and file, which lets the page
        // be checked against itself.
        for (int f = 0; f < kFolders; ++f)
            for (int i = 0; i < kEach; ++i)
                tree.shortcut(
                    u"R/f%1/s%2.url"_s.arg(f, 3, 10, QChar(u'0')).arg(i, 2, 10, QChar(u'0')),
                    u"http://f%1.example/s%2"_s.arg(f, 3, 10, QChar(u'0'))
                        .arg(i, 2, 10, QChar(u'0'))
                        .toLatin1());
        const QString r = tree.path(u"R"_s);
        const QString out = tree.path(u"p.html"_s);
        // The title may carry either letter, depending on the name the batch met when it listed R.
        // The digits stay the same through a rename.
        const QRegularExpression sectionStart(u"^■?([fg])(\\d{3})<BR><BR>$"_s);
        const QRegularExpression link(u"^<a href='([^']*)'\u3000target=''>$"_s);
        int failedRuns = 0;
        // Whether a rename hits is a matter of timing, so up to 4 runs are made, ending early once
        // 2 have failed as wanted.
        for (int attempt = 0; attempt < 4 && failedRuns < 2; ++attempt) {
            QProcess batch;
            batch.start(QStringLiteral(ORVANTA_BINARY), {u"--batch"_s, r, u"--output"_s, out,
                                                         u"--tick-all"_s, u"--depth"_s, u"-2"_s});
            QVERIFY(batch.waitForStarted());
            // Half the folders, renamed back and forth until the batch ends (bounded), the
            // last ones first: the batch reads them last.
            QElapsedTimer running;
            running.start();
            bool renamed = false;
            // The loop also goes on while the folders bear their g names, even after the batch has
            // ended, so that they are back to f for the next attempt. Only the bounds on rounds
            // and time can cut this short, which the check after the loop catches.
            for (int round = 0; round < 5000 && running.elapsed() < 30000 &&
                                (renamed || batch.state() != QProcess::NotRunning);
                 ++round) {
                const QChar from = renamed ? u'g' : u'f';
                const QChar to = renamed ? u'f' : u'g';
                for (int f = kFolders - 1; f >= kFolders / 2; --f) {
                    const QString name = u"%1"_s.arg(f, 3, 10, QChar(u'0'));
                    QVERIFY(QDir(r).rename(from + name, to + name));
                }
                renamed = !renamed;
                // Without a turn of the event loop, state() would keep saying that the process
                // runs.
                QCoreApplication::processEvents(); // the process's state
            }
            QVERIFY(!renamed);
            QVERIFY(batch.state() == QProcess::NotRunning || batch.waitForFinished(60000));
            const int status = batch.exitCode();
            const QStringList errors =
                QString::fromUtf8(batch.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
            QSet<QString> named;
            for (const QString &line : errors) {
                QVERIFY2(line.startsWith(u"orvanta: cannot read the shortcut "_s + r + u'/') ||
                             line.startsWith(u"orvanta: cannot enter the folder "_s + r + u'/'),
                         qPrintable(line));
                QVERIFY2(line.endsWith(u": No such file or folder"_s), qPrintable(line));
                named.insert(line);
            }
            // A set keeps one copy of equal lines, so a difference in size means that something
            // was reported twice.
            QCOMPARE(named.size(), errors.size()); // each once
            // Section by section: the folder it names, then each link's address and title.
            const QStringList lines = Cp932Codec::decode(test::readAll(out)).split(u"\r\n"_s);
            QString letter, folder;
            int links = 0;
            int emptyLinks = 0;
            QHash<QString, int> linksOf; // by section
            QSet<QString> accounted;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (const auto m = sectionStart.match(lines.at(i)); m.hasMatch()) {
                    letter = m.captured(1);
                    folder = m.captured(2);
                    continue;
                }
                const auto m = link.match(lines.at(i));
                if (!m.hasMatch())
                    continue;
                ++links;
                ++linksOf[letter + folder];
                const QString title = lines.value(i + 1);
                const QString expected = u"http://f%1.example/%2"_s.arg(folder, title);
                if (m.captured(1).isEmpty()) {
                    ++emptyLinks;
                    // The message must use the letter of the section, since that is the path the
                    // batch tried to read.
                    const QString line = u"orvanta: cannot read the shortcut %1/%2%3/%4.url: "
                                         u"No such file or folder"_s.arg(r, letter, folder, title);
                    QVERIFY2(named.contains(line), qPrintable(line));
                    accounted.insert(line);
                } else {
                    QCOMPARE(m.captured(1), expected);
                }
            }
            // A folder that could not be entered has no links in the page to match its line, so
            // the line is accepted as it stands.
            for (const QString &line : named)
                if (line.contains(u"cannot enter the folder"_s))
                    accounted.insert(line);
            qInfo("run %d: status %d, %d links, %d without an address, %lld lines", attempt, status,
                  links, emptyLinks, qlonglong(errors.size()));
            QCOMPARE(accounted, named); // nothing named that the page does not show
            // A folder the listing of R did not meet (a rename that moved it meanwhile) is
            // not in the page; every section there is holds all its links.
            for (auto it = linksOf.cbegin(); it != linksOf.cend(); ++it)
                QVERIFY2(it.value() == kEach, qPrintable(it.key()));
            if (status == 0) {
                QCOMPARE(emptyLinks, 0);
                QCOMPARE(errors, QStringList());
            } else {
                QCOMPARE(status, 1);
                QVERIFY(!errors.isEmpty());
                ++failedRuns;
            }
        }
        // The tree is big enough that renames land while the batch runs.
        QVERIFY(failedRuns > 0);
    }

    // A shortcut made elsewhere whose address runs on past the 1 MiB its reader reads: the
    // address is not cut into the page; the shortcut is named as one not read, and the run
    // fails.
    void commandLineNamesAnAddressPastTheLimit()
    {
        test::TreeBuilder tree;
        tree.shortcut(u"R/sub/a.url"_s, "https://a.example/");
        // The filler alone is 1 MiB, so with the start of the address in front of it the whole
        // cannot fit into what is read.
        tree.shortcut(u"R/sub/long.url"_s, "https://long.example/?q=" + QByteArray(1 << 20, 'x'));
        const QString out = tree.path(u"p.html"_s);
        const test::ProgramRun run =
            runCli({u"--batch"_s, tree.path(u"R"_s), u"--output"_s, out, u"--tick-all"_s});
        QCOMPARE(run.status, 1);
        QCOMPARE(QString::fromUtf8(run.err),
                 u"orvanta: cannot read the shortcut "_s + tree.path(u"R/sub/long.url"_s) +
                     u": its address runs on past the 1 MiB that is read\n"_s);
        const QByteArray page = test::readAll(out);
        QVERIFY(page.contains("<a href='https://a.example/'"));
        // Not even the beginning of the long address may be in the page: a shortened one would be
        // a working link to somewhere else.
        QVERIFY(!page.contains("long.example"));
    }

    // A page that cannot be saved is said on one line, after the program's name as every
    // failure of the command line.
    void commandLineSaveFailureLine_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("line");
        QTest::newRow("a folder's path")
            << u"old.html"_s << u"C.UTF-8"_s
            << u"orvanta: Could not save to \"@/old.html\": Is a folder"_s;
        QTest::newRow("a missing folder")
            << u"none/p.html"_s << u"C.UTF-8"_s
            << u"orvanta: Could not save to \"@/none/p.html\": No such file or folder"_s;
        QTest::newRow("in Japanese")
            << u"none/p.html"_s << u"ja_JP.UTF-8"_s
            << u"orvanta: 「@/none/p.html」に保存できませんでした: ファイルまたはフォルダーがありません"_s;
    }
    void commandLineSaveFailureLine()
    {
        QFETCH(QString, output);
        QFETCH(QString, locale);
        QFETCH(QString, line);
        test::TreeBuilder tree;
        makeTree(tree);
        tree.folder(u"old.html"_s);
        const test::ProgramRun run =
            runCli({u"--batch"_s, tree.path(u"R"_s), u"--output"_s, tree.path(output)}, locale);
        QCOMPARE(run.status, 1);
        // The expected text is the whole of standard error, with the tree's root put in for @ and
        // one line end.
        QCOMPARE(QString::fromUtf8(run.err), line.replace(u'@', tree.root()) + u'\n');
    }

    void commandLineFullDiskKeepsTheEarlierFile()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        // 300 links with their markup come to far more than the 8 blocks allowed below, so the
        // limit is hit while the page is written.
        for (int i = 0; i < 300; ++i)
            tree.shortcut(u"R/A/many%1.url"_s.arg(i), "http://many.example/");
        const QString out = tree.file(u"p.html"_s, "earlier\r\n");
        QProcess shell;
        shell.start(
            u"/bin/sh"_s,
            {u"-c"_s,
             u"trap '' XFSZ; ulimit -f 8; exec \"$0\" --batch \"$1\" --output \"$2\" --tick-all"_s,
             QStringLiteral(ORVANTA_BINARY), tree.path(u"R"_s), out});
        QVERIFY(shell.waitForFinished(60000));
        // Tells an error that was handled from a death by signal, which would count as a crash.
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
        QVERIFY(shell.exitCode() != 0);
        QVERIFY(shell.readAllStandardError().contains("p.html"));
        // The target still holds its earlier content, so the part of the new page that fitted was
        // never written over it.
        QCOMPARE(test::readAll(out), QByteArray("earlier\r\n"));
    }

    void commandLineReadsADepthAsTheDialogDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("same"); // the whole number it reads as
        QTest::newRow("half to even, down") << u"2.5"_s << u"2"_s;
        // 2.5 and 1.5 both read as 2: a half goes to the even neighbour, not upwards.
        QTest::newRow("half to even, up") << u"1.5"_s << u"2"_s;
        QTest::newRow("below a half") << u"1.4"_s << u"1"_s;
        QTest::newRow("exponent") << u"0.2e1"_s << u"2"_s;
        QTest::newRow("hexadecimal") << u"&H2"_s << u"2"_s;
        QTest::newRow("number then letters") << u" 2 levels"_s << u"2"_s;
    }
    void commandLineReadsADepthAsTheDialogDoes()
    {
        QFETCH(QString, text);
        QFETCH(QString, same);
        test::TreeBuilder tree;
        makeTree(tree);
        const auto page = [&](const QString &depth) {
            const test::ProgramRun run = runCli(
                {u"--batch"_s, tree.path(u"R"_s), u"--output"_s, u"-"_s, u"--depth"_s, depth});
            // A failed run gives no bytes. As the expected page is known not to be empty, a
            // refused depth cannot pass as equal.
            return run.status == 0 ? run.out : QByteArray();
        };
        const QByteArray expected = page(same);
        QVERIFY(!expected.isEmpty());
        // C lies two levels below its entry and appears at depth 2 only. If the two pages were the
        // same, the comparison could not show which depth was read.
        QVERIFY(page(u"1"_s) != page(u"2"_s)); // the tree tells them apart
        QCOMPARE(page(text), expected);
    }

    // Qt warns of a style it does not know only when the option reached it; with no display, the
    // window starts only on the platform given here.
    void windowStartHandsQtItsOptions()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these gone, neither a platform nor a display can come from the environment of the
        // test run.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVANTA_BINARY),
                {u"-platform"_s, u"offscreen"_s, u"-style"_s, u"nosuchstyle"_s, u"-reverse"_s,
                 u"--nograb"_s, u"-display"_s, u":99"_s, tree.path(u"R"_s)});
        QVERIFY(p.waitForStarted());
        // Waiting for input follows the current read channel, which is standard output unless it
        // is changed here.
        p.setReadChannel(QProcess::StandardError);
        QByteArray err;
        const QByteArray warning("invalid style override 'nosuchstyle'");
        // Ends when the warning is there, when the program has stopped, or after 60 seconds
        // without output.
        while (!err.contains(warning) && p.state() == QProcess::Running &&
               p.waitForReadyRead(60000))
            err += p.readAllStandardError();
        err += p.readAllStandardError();
        // Taken before the kill: the program has to be still running, as a window would, and not
        // have ended over one of its options.
        const bool running = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        QVERIFY2(err.contains(warning), err.constData());
        // The program puts its name before its own failures, so this shows that it objected to
        // none of the options meant for Qt.
        QVERIFY2(!err.contains("orvanta:"), err.constData());
        QVERIFY2(running, err.constData());
    }

    void helpAndVersion()
    {
        const test::ProgramRun version = runCli({u"--version"_s});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QByteArray("Orvanta 4.0.0\n"));
        // The text is compared in English, so the locale is set; the version line needs none.
        const test::ProgramRun help = runCli({u"--help"_s}, u"C.UTF-8"_s);
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.startsWith("Usage: orvanta [options] [FOLDER]\n"), help.out.constData());
        for (const char *option :
             {"--batch", "--output", "--depth", "--tick-all", "--table", "--rule", "--mark",
              "--sub-mark", "--both-sides", "--image", "--target"})
            QVERIFY2(help.out.contains(option), option);
        QVERIFY(help.out.contains("half to even"));
        // Qt's own options are left out of the short help and shown by --help-all, which begins
        // with the same text and adds them after it.
        QVERIFY(!help.out.contains("-platform"));

        const test::ProgramRun helpAll = runCli({u"--help-all"_s}, u"C.UTF-8"_s);
        QCOMPARE(helpAll.status, 0);
        QVERIFY(helpAll.out.startsWith(help.out.trimmed()));
        for (const char *option : {"-platform <", "-style <", "-reverse", "-display <"})
            QVERIFY2(helpAll.out.contains(option), option);
    }
};

// The window tests need widgets and an event loop, so this form of main makes the application
// object before the tests run.
QTEST_MAIN(BatchTest)
#include "tst_batch.moc"
