#include "support/windowfixture.h"

#include "commands/addallbatch.h"
#include "page/pagetext.h"
#include "platform/cp932codec.h"

#include <QProcess>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QTimer>

using namespace orvanta;

namespace {

// R holds r.url and the entries A (B (C), D) and E (no shortcuts); each folder X holds x.url.
// Links back to R, as an entry and deeper down, add nothing.
void makeTree(test::TreeBuilder &tree)
{
    tree.link(QStringLiteral("R/loop"), tree.folder(QStringLiteral("R")));
    tree.folder(QStringLiteral("R/A"));
    tree.link(QStringLiteral("R/A/up"), tree.path(QStringLiteral("R")));
    tree.shortcut(QStringLiteral("R/r.url"), "http://r/");
    tree.shortcut(QStringLiteral("R/A/a.url"), "http://a/");
    tree.shortcut(QStringLiteral("R/A/B/b.url"), "http://b/");
    tree.shortcut(QStringLiteral("R/A/B/C/c.url"), "http://c/");
    tree.shortcut(QStringLiteral("R/A/D/d.url"), "http://d/");
    tree.folder(QStringLiteral("R/E"));
}

// The section titles of a page, in order, as "mark|name".
QStringList titles(const QString &page)
{
    QStringList out;
    for (const QString &line : page.split(QStringLiteral("\r\n")))
        if (line.endsWith(u"<BR><BR>") && !line.startsWith(u"<") && line != u"<BR><BR>")
            out.append(line.chopped(8));
    return out;
}

QString section(const QString &mark, const QString &name, const QString &link = {})
{
    QString s = mark + name + QStringLiteral("<BR><BR>\r\n\r\n");
    if (!link.isEmpty())
        s += QStringLiteral("<a href='http://%1/'\u3000target=''>\r\n%1\r\n</a>\r\n<BR><BR>\r\n").arg(link);
    return s;
}

struct CliRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(ORVANTA_BINARY), arguments);
    CliRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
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
        const QStringList depthOne{QStringLiteral("■R"), QStringLiteral("■A"), QStringLiteral("B"),
                                   QStringLiteral("■E")};
        QTest::newRow("depth 1: one deep branch ends the entry") << 1 << 1 << depthOne;
        QTest::newRow("depth 0 is stored as 1") << 0 << 1 << depthOne;
        QTest::newRow("depth 2") << 2 << 2
                                 << QStringList{QStringLiteral("■R"), QStringLiteral("■A"), QStringLiteral("B"),
                                                QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("■E")};
        QTest::newRow("depth -1 writes no entry") << -1 << -1 << QStringList{QStringLiteral("■R")};
        QTest::newRow("depth -2 never stops")
            << -2 << -2
            << QStringList{QStringLiteral("■R"), QStringLiteral("■A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("D"), QStringLiteral("■E")};
    }
    void depths()
    {
        QFETCH(int, depth);
        QFETCH(int, storedDepth);
        QFETCH(QStringList, expected);
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(QStringLiteral("R")));
        f.ws().settings.depth = qint16(depth);
        f.window->Command1_Click();
        QCOMPARE(titles(f.ws().page.text()), expected);
        QCOMPARE(int(f.ws().settings.depth), storedDepth);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void pageAndWindowAfterTheBatch()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        const QString r = f.tree.path(QStringLiteral("R"));
        f.start(r);
        f.ws().shortcuts.setTicked(0, true);
        f.ws().settings.titleMark = QStringLiteral("◆");
        f.ws().settings.subMark = QStringLiteral("・");
        f.ws().folderView.setPath(r + QStringLiteral("/A")); // the view moves away from the start
        f.ws().folderView.setPath(r);
        f.ws().shortcuts.setTicked(0, true);
        f.window->Command1_Click();
        QCOMPARE(f.ws().page.text(),
                 PageText::header() + section(QStringLiteral("◆"), QStringLiteral("R"), QStringLiteral("r")) +
                     section(QStringLiteral("◆"), QStringLiteral("A"), QStringLiteral("a")) +
                     section(QStringLiteral("・"), QStringLiteral("B"), QStringLiteral("b")) +
                     section(QStringLiteral("◆"), QStringLiteral("E")));
        QCOMPARE(f.ws().settings.titleMark, QStringLiteral("◆"));
        QCOMPARE(f.ws().folderView.path(), r);
        QCOMPARE(f.ws().shortcuts.count(), 1);
        QVERIFY(!f.ws().shortcuts.isTicked(0));
        QCOMPARE(f.ws().shortcuts.name(0), QStringLiteral("r.url"));
        QVERIFY(!f.ws().batchMode);
        QVERIFY(f.commandsEnabled());
        for (const char *shown : {"List1", "Dir1"})
            QVERIFY(f.window->findChild<QWidget *>(QString::fromLatin1(shown))->isVisible());
        for (const char *hidden : {"WaitLab", "Pbar"})
            QVERIFY(!f.window->findChild<QWidget *>(QString::fromLatin1(hidden))->isVisible());
        QVERIFY(f.action("mnuOpenFile")->isEnabled() && f.action("NEWFILE")->isEnabled());
        QCOMPARE(test::readAll(f.preview), Cp932Codec::encode(f.ws().page.text()) + "\r\n");
    }

    void aFolderWithoutSubfoldersGivesOneSectionAndTheMessage()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(QStringLiteral("R/A/B/C")));
        f.ws().shortcuts.tickAll();
        f.window->Command1_Click();
        QCOMPARE(f.dialogs.messages, QStringList{AddAllBatch::noSubfoldersMessage()});
        QCOMPARE(f.ws().page.text(), PageText::header() +
                                         section(QStringLiteral("■"), QStringLiteral("C"), QStringLiteral("c")));
        QVERIFY(f.commandsEnabled());
    }

    void theBusyStateHoldsForTheWholeBatch()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(QStringLiteral("R")));
        f.ws().shortcuts.tickAll();
        f.ws().settings.depth = -2;
        int checks = 0;
        bool alwaysDisabled = true;
        bool waitingShown = true;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &probe, [&] {
            if (!f.ws().batchMode)
                return;
            ++checks;
            alwaysDisabled = alwaysDisabled && f.commandsDisabled() &&
                             !f.action("mnuOpenFile")->isEnabled() && !f.action("NEWFILE")->isEnabled();
            waitingShown = waitingShown && f.window->findChild<QWidget *>(QStringLiteral("WaitLab"))->isVisible() &&
                           !f.window->findChild<QWidget *>(QStringLiteral("Dir1"))->isVisible();
            // A second batch or a start over asked for now is refused.
            f.window->Command1_Click();
            f.action("NEWFILE")->trigger();
        });
        probe.start(0);
        f.window->Command1_Click();
        probe.stop();
        QVERIFY(checks > 3);
        QVERIFY(alwaysDisabled);
        QVERIFY(waitingShown);
        QCOMPARE(titles(f.ws().page.text()).size(), 6);
        QVERIFY(f.commandsEnabled());
    }

    void aFolderThatVanishesGivesATitleOnlySection()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(QStringLiteral("R")));
        f.ws().settings.depth = 2;
        bool removed = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &probe, [&] {
            if (!removed && f.ws().folderView.path().endsWith(u"/B")) {
                removed = QDir(f.tree.path(QStringLiteral("R/A/D"))).removeRecursively();
            }
        });
        probe.start(0);
        f.window->Command1_Click();
        QVERIFY(removed);
        QVERIFY(f.ws().page.text().contains(section(QStringLiteral(""), QStringLiteral("D")) +
                                            section(QStringLiteral("■"), QStringLiteral("E"))));
        QVERIFY(!f.ws().page.text().contains(u"http://d/"));
    }

    void closingDuringTheBatchStopsIt()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.start(f.tree.path(QStringLiteral("R")));
        f.ws().settings.depth = -2;
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);
        QByteArray previewAtClose;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &probe, [&] {
            if (f.window->isVisible() && f.ws().folderView.path().endsWith(u"/B")) {
                previewAtClose = test::readAll(f.preview); // written by the first add
                f.window->close();
            }
        });
        probe.start(0);
        f.window->Command1_Click();
        probe.stop();
        QVERIFY(!f.window->isVisible());
        QVERIFY(previewAtClose.contains("R<BR><BR>"));
        QCOMPARE(test::readAll(f.preview), previewAtClose);
        QVERIFY(!f.ws().page.text().contains(u"■E"));
    }

    void commandLineMatchesTheWindowByteForByte()
    {
        test::WindowFixture f;
        makeTree(f.tree);
        f.tree.shortcut(QStringLiteral("R/z.url"), "http://z/?a=1&b='2'");
        const QString r = f.tree.path(QStringLiteral("R"));
        f.start(r);
        PageSettings &s = f.ws().settings;
        s.titleMark = QStringLiteral("<b>★</b>");
        s.subMark = QStringLiteral("・");
        s.bothSides = 1;
        s.depth = 2;
        s.linkTarget = QStringLiteral("_blank");
        f.action("tableuse")->trigger();
        f.action("HRline")->trigger();
        f.action("ALLSELECT")->trigger();
        f.window->Command1_Click();
        const QString windowFile = f.tree.path(QStringLiteral("window.html"));
        const QByteArray bytes = f.saveAs(windowFile);
        QVERIFY(bytes.contains("http://z/?a=1&amp;b=&#39;2&#39;"));

        const QString cliFile = f.tree.path(QStringLiteral("cli.html"));
        const CliRun run = runCli({QStringLiteral("--batch"), r + QStringLiteral("/./"), QStringLiteral("--output"),
                                   cliFile, QStringLiteral("--depth"), QStringLiteral("2"),
                                   QStringLiteral("--tick-all"), QStringLiteral("--table"),
                                   QStringLiteral("--rule"), QStringLiteral("--mark"),
                                   QStringLiteral("<b>★</b>"), QStringLiteral("--sub-mark"),
                                   QStringLiteral("・"), QStringLiteral("--both-sides"),
                                   QStringLiteral("--target"), QStringLiteral("_blank")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(test::readAll(cliFile), bytes);

        const CliRun toStdout = runCli({QStringLiteral("--batch"), r, QStringLiteral("--output"), QStringLiteral("-"),
                                        QStringLiteral("--depth"), QStringLiteral("2"), QStringLiteral("--tick-all"),
                                        QStringLiteral("--table"), QStringLiteral("--rule"),
                                        QStringLiteral("--mark"), QStringLiteral("<b>★</b>"),
                                        QStringLiteral("--sub-mark"), QStringLiteral("・"),
                                        QStringLiteral("--both-sides"), QStringLiteral("--target"),
                                        QStringLiteral("_blank")});
        QCOMPARE(toStdout.status, 0);
        QCOMPARE(toStdout.out, bytes);
    }

    void commandLineImageMode()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        const QString out = tree.path(QStringLiteral("p.html"));
        const CliRun run = runCli({QStringLiteral("--batch"), tree.path(QStringLiteral("R")),
                                   QStringLiteral("--output"), out, QStringLiteral("--image"),
                                   QStringLiteral("a'.gif")});
        QCOMPARE(run.status, 0);
        const QByteArray page = test::readAll(out);
        QVERIFY(page.contains("<img src='a&#39;.gif'>R<BR><BR>\r\n\r\n<img src='a&#39;.gif'>A<BR><BR>"));
        QVERIFY(!page.contains("http://r/")); // nothing ticked without --tick-all
    }

    void commandLineFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("missing folder") << QStringList{QStringLiteral("--batch"), QStringLiteral("@/nowhere"),
                                                       QStringLiteral("--output"), QStringLiteral("@/p.html")}
                                        << QStringLiteral("no such folder");
        QTest::newRow("unwritable file") << QStringList{QStringLiteral("--batch"), QStringLiteral("@/R"),
                                                        QStringLiteral("--output"), QStringLiteral("@/old.html")}
                                         << QStringLiteral("old.html");
        QTest::newRow("into a missing folder") << QStringList{QStringLiteral("--batch"), QStringLiteral("@/R"),
                                                              QStringLiteral("--output"),
                                                              QStringLiteral("@/none/p.html")}
                                               << QStringLiteral("none/p.html");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--batch"), QStringLiteral("@/R"),
                                                       QStringLiteral("--bogus")}
                                        << QStringLiteral("bogus");
        QTest::newRow("no output") << QStringList{QStringLiteral("--batch"), QStringLiteral("@/R")}
                                   << QStringLiteral("--output");
        QTest::newRow("bad depth") << QStringList{QStringLiteral("--batch"), QStringLiteral("@/R"),
                                                  QStringLiteral("--output"), QStringLiteral("@/p.html"),
                                                  QStringLiteral("--depth"), QStringLiteral("x")}
                                   << QStringLiteral("--depth");
        QTest::newRow("depth out of range") << QStringList{QStringLiteral("--batch"), QStringLiteral("@/R"),
                                                           QStringLiteral("--output"), QStringLiteral("@/p.html"),
                                                           QStringLiteral("--depth"), QStringLiteral("40000")}
                                            << QStringLiteral("--depth");
        QTest::newRow("depth without a number")
            << QStringList{QStringLiteral("--batch"),  QStringLiteral("@/R"),
                           QStringLiteral("--output"), QStringLiteral("@/p.html"),
                           QStringLiteral("--depth"),  QStringLiteral("&H")}
            << QStringLiteral("--depth");
        QTest::newRow("depth rounding out of range")
            << QStringList{QStringLiteral("--batch"),  QStringLiteral("@/R"),
                           QStringLiteral("--output"), QStringLiteral("@/p.html"),
                           QStringLiteral("--depth"),  QStringLiteral("32767.5")}
            << QStringLiteral("--depth");
        QTest::newRow("Qt's options with --batch")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                           QStringLiteral("--batch"),   QStringLiteral("@/R"),
                           QStringLiteral("--output"),  QStringLiteral("@/p.html")}
            << QStringLiteral("-platform");
        QTest::newRow("batch options without --batch")
            << QStringList{QStringLiteral("--table")} << QStringLiteral("--batch");
    }
    void commandLineFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stderrHas);
        test::TreeBuilder tree;
        makeTree(tree);
        // "old.html" is a folder holding a file: saving onto it must fail and keep it.
        tree.file(QStringLiteral("old.html/keep"), "kept");
        for (QString &a : arguments)
            a.replace(u'@', tree.root());
        const CliRun run = runCli(arguments);
        QVERIFY(run.status > 0);
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(stderrHas), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QCOMPARE(test::readAll(tree.path(QStringLiteral("old.html/keep"))), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("p.html"))));
    }

    void commandLineRefusesADeviceNode()
    {
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        test::TreeBuilder tree;
        makeTree(tree);
        const QString device = tree.path(QStringLiteral("null"));
        QVERIFY(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);
        const CliRun run = runCli({QStringLiteral("--batch"), tree.path(QStringLiteral("R")),
                                   QStringLiteral("--output"), device});
        QVERIFY(run.status > 0);
        QVERIFY(run.err.contains("null"));
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(device).constData(), &st) == 0 && S_ISCHR(st.st_mode));
    }

    void commandLineWithoutSubfoldersStillSaves()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        const QString out = tree.path(QStringLiteral("p.html"));
        const CliRun run = runCli({QStringLiteral("--batch"), tree.path(QStringLiteral("R/E")),
                                   QStringLiteral("--output"), out});
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromLocal8Bit(run.err).trimmed(), AddAllBatch::noSubfoldersMessage());
        QVERIFY(test::readAll(out).endsWith("<BR><BR><body></html>\r\n"));
    }

    void commandLineFullDiskKeepsTheEarlierFile()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        for (int i = 0; i < 300; ++i)
            tree.shortcut(QStringLiteral("R/A/many%1.url").arg(i), "http://many.example/");
        const QString out = tree.file(QStringLiteral("p.html"), "earlier\r\n");
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap '' XFSZ; ulimit -f 8; exec \"$0\" --batch \"$1\" --output \"$2\" --tick-all"),
                     QStringLiteral(ORVANTA_BINARY), tree.path(QStringLiteral("R")), out});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
        QVERIFY(shell.exitCode() != 0);
        QVERIFY(shell.readAllStandardError().contains("p.html"));
        QCOMPARE(test::readAll(out), QByteArray("earlier\r\n"));
    }

    void commandLineReadsADepthAsTheDialogDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("same"); // the whole number it reads as
        QTest::newRow("half to even, down") << QStringLiteral("2.5") << QStringLiteral("2");
        QTest::newRow("half to even, up") << QStringLiteral("1.5") << QStringLiteral("2");
        QTest::newRow("below a half") << QStringLiteral("1.4") << QStringLiteral("1");
        QTest::newRow("exponent") << QStringLiteral("0.2e1") << QStringLiteral("2");
        QTest::newRow("hexadecimal") << QStringLiteral("&H2") << QStringLiteral("2");
        QTest::newRow("number then letters") << QStringLiteral(" 2 levels") << QStringLiteral("2");
    }
    void commandLineReadsADepthAsTheDialogDoes()
    {
        QFETCH(QString, text);
        QFETCH(QString, same);
        test::TreeBuilder tree;
        makeTree(tree);
        const auto page = [&](const QString &depth) {
            const CliRun run = runCli({QStringLiteral("--batch"), tree.path(QStringLiteral("R")),
                                       QStringLiteral("--output"), QStringLiteral("-"),
                                       QStringLiteral("--depth"), depth});
            return run.status == 0 ? run.out : QByteArray();
        };
        const QByteArray expected = page(same);
        QVERIFY(!expected.isEmpty());
        QVERIFY(page(QStringLiteral("1")) !=
                page(QStringLiteral("2"))); // the tree tells them apart
        QCOMPARE(page(text), expected);
    }

    // Qt warns of a style it does not know only when the option reached it; with no display, the
    // window starts only on the platform given here.
    void windowStartHandsQtItsOptions()
    {
        test::TreeBuilder tree;
        makeTree(tree);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVANTA_BINARY),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                 QStringLiteral("nosuchstyle"), QStringLiteral("-reverse"),
                 QStringLiteral("--nograb"), QStringLiteral("-display"), QStringLiteral(":99"),
                 tree.path(QStringLiteral("R"))});
        QVERIFY(p.waitForStarted());
        p.setReadChannel(QProcess::StandardError);
        QByteArray err;
        const QByteArray warning("invalid style override 'nosuchstyle'");
        while (!err.contains(warning) && p.state() == QProcess::Running &&
               p.waitForReadyRead(60000))
            err += p.readAllStandardError();
        err += p.readAllStandardError();
        const bool running = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        QVERIFY2(err.contains(warning), err.constData());
        QVERIFY2(!err.contains("orvanta:"), err.constData());
        QVERIFY2(running, err.constData());
    }

    void helpAndVersion()
    {
        const CliRun version = runCli({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QByteArray("Orvanta 4.0.0\n"));
        const CliRun help = runCli({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.startsWith("Usage: orvanta [options] [FOLDER]\n"), help.out.constData());
        for (const char *option : {"--batch", "--output", "--depth", "--tick-all", "--table", "--rule",
                                   "--mark", "--sub-mark", "--both-sides", "--image", "--target"})
            QVERIFY2(help.out.contains(option), option);
        QVERIFY(help.out.contains("half to even"));
        QVERIFY(!help.out.contains("-platform"));

        const CliRun helpAll = runCli({QStringLiteral("--help-all")});
        QCOMPARE(helpAll.status, 0);
        QVERIFY(helpAll.out.startsWith(help.out.trimmed()));
        for (const char *option : {"-platform <", "-style <", "-reverse", "-display <"})
            QVERIFY2(helpAll.out.contains(option), option);
    }
};

QTEST_MAIN(BatchTest)
#include "tst_batch.moc"
