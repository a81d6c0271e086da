/*
 * Runs the orvanta binary as a child process on small folder trees of .url shortcuts and checks
 * what its link-fixing options leave on disk. Each test that fixes links builds a tree whose
 * shortcuts point at a local HTTP server, calls the orvanta() helper, then compares exit status,
 * messages and folder snapshots with what it expects. The server is started once and shared by all
 * tests, while the folder holding the program's cache, state and data is emptied before each one.
 * Within a test that folder persists between calls, which is what lets a second call undo the
 * first.
 */
#include "support/fateserver.h"
#include "support/scratchmount.h"
#include "support/treebuilder.h"
#include "support/treesnapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvanta;
using namespace Qt::StringLiterals;
using test::FateServer;
using test::ScratchMount;
using test::TreeBuilder;

namespace {

// 2001-02-03 04:05:06 UTC: a bookmark's date, as the import sets it.
constexpr qint64 kDateNs = 981173106'000000000;

struct Run
{
    // Stays -1 when the program did not start, crashed, was killed by a signal or ran out of time,
    // so it matches none of the statuses the tests expect.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

struct Child
{
    bool withoutPowers = false; // root without its capabilities: the permission bits hold
    qint64 fileSizeLimit = 0;   // a disk full once a file passes it
    std::function<void(QProcess &)> during;
};

// Sets access and modification time alike. The QVERIFY calls return from this helper only, so
// after a failure the calling test still runs on, though it is recorded as failed.
void setDateAndMode(const QString &path, quint32 mode)
{
    const struct timespec at = {kDateNs / 1'000'000'000, 0};
    const struct timespec times[2] = {at, at};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// The text in more goes in verbatim after the URL line, so it has to bring its own line endings.
QByteArray shortcutTo(const QString &address, const QByteArray &more = {})
{
    return "[InternetShortcut]\r\nURL=" + address.toLatin1() + "\r\n" + more;
}

// Folders are in the snapshot too and add nothing here: a tree with Sub and Sub/gone.url counts as
// 1.
qsizetype filesIn(const QString &folder)
{
    qsizetype n = 0;
    for (const auto &[path, e] : test::snapshot(folder).asKeyValueRange())
        n += e.folder ? 0 : 1;
    return n;
}

} // namespace

// The faults a field test found in the link check's two fixes, --move-dead-to and
// --update-moved, each through the real program against a server of the test's own.
class TestFixCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void moveAcrossFileSystemsKeepsDateAndMode_data();
    void moveAcrossFileSystemsKeepsDateAndMode();
    void updateKeepsDateAndMode();
    void fullDiskAcrossFileSystemsLeavesNothing();
    void readOnlyFolderIsLeftAlone();
    void interruptStopsTheMoves();
    void deadFolderInsideTheTree();
    void undoFixBringsEverythingBack();
    void undoFixUsage();

private:
    Run orvanta(const QStringList &arguments, const Child &child = {});
    // The host is the last number of a loopback address and must be 1 to 4, the addresses
    // initTestCase() listens on.
    QString url(const QString &path, int host = 1) const
    {
        return m_server.url(u"127.0.0.%1"_s.arg(host), path);
    }

    FateServer m_server;
    QTemporaryDir m_xdg; // the cache, the journals, the trash
};

void TestFixCli::initTestCase()
{
    QVERIFY(m_server.listen({QHostAddress(u"127.0.0.1"_s), QHostAddress(u"127.0.0.2"_s),
                             QHostAddress(u"127.0.0.3"_s), QHostAddress(u"127.0.0.4"_s)}));
    QVERIFY(m_xdg.isValid());
}

// Qt Test calls this before every test function and every data row. Without it, a journal left by
// one test could be undone by the next, or a cached link result reused.
void TestFixCli::init()
{
    QDir(m_xdg.path()).removeRecursively();
    QDir().mkpath(m_xdg.path());
}

// Returns only once the child has ended or been given up on, so callbacks in child may capture the
// caller's locals by reference. Output is read at the end and stays empty if the start fails or
// the time runs out.
Run TestFixCli::orvanta(const QStringList &arguments, const Child &child)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"cache", "state", "data"})
        env.insert(u"XDG_%1_HOME"_s.arg(QString::fromLatin1(name).toUpper()),
                   m_xdg.path() + u'/' + QString::fromLatin1(name));
    // LC_ALL, LC_MESSAGES and LANGUAGE would take precedence over the LANG set below, and the
    // tests compare messages word for word. The proxy settings go so that requests reach the
    // loopback addresses directly.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                             "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"no_proxy"_s, u"*"_s);
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    p.setProcessEnvironment(env);
    if (child.fileSizeLimit > 0)
        p.setChildProcessModifier([limit = child.fileSizeLimit] {
            // Passing the size limit raises SIGXFSZ, which ends a process by default. An ignored
            // signal stays ignored across exec, so the program sees a failed write instead, much
            // as on a full disk. This runs in the child before exec, so the test process itself is
            // not limited.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &small);
        });
    QStringList line = arguments;
    QString program = QStringLiteral(ORVANTA_BINARY);
    // The program still runs as root and still owns the files, but with an empty bounding set exec
    // grants it no capabilities, so the kernel applies the owner's permission bits. The "--" keeps
    // setpriv from reading the program's options as its own.
    if (child.withoutPowers) {
        line = QStringList{u"--inh-caps=-all"_s, u"--bounding-set=-all"_s, u"--"_s, program} + line;
        program = u"setpriv"_s;
    }
    p.start(program, line);
    Run run;
    if (!p.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    // Polls in short waits instead of blocking until the end, so that events are handled and the
    // during callback gets its turn while the program works. The limit is two minutes.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        QTest::qWait(2);
        if (child.during)
            child.during(p);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    // Death by signal counts as -1, so an expected 130 can only be a status the program itself
    // exited with after handling the interrupt.
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

void TestFixCli::moveAcrossFileSystemsKeepsDateAndMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("644") << 0644;
    QTest::newRow("640") << 0640;
}

// The field test: moves across file systems turned 644 into 600 and reset the date.
void TestFixCli::moveAcrossFileSystemsKeepsDateAndMode()
{
    QFETCH(int, mode);
    // The target must be a separate file system, because a plain rename cannot cross from one to
    // another and the file has to be copied.
    ScratchMount other(1 << 20);
    if (!other.mounted())
        QSKIP(qPrintable(other.why()));
    TreeBuilder tree;
    const QByteArray gone = shortcutTo(url(u"/gone"_s), "IconIndex=3\r\n");
    setDateAndMode(tree.file(u"F/Sub/gone.url"_s, gone), quint32(mode));
    tree.file(u"F/ok.url"_s, shortcutTo(url(u"/ok"_s)));
    const QString dead = other.path() + u"/Dead"_s;
    const Run run = orvanta({u"--check-links"_s, tree.path(u"F"_s), u"--move-dead-to"_s, dead});
    QCOMPARE(run.status, 1);
    const auto moved = test::snapshot(dead);
    // The path below F is kept under the target folder, and ok.url is absent because its link
    // works.
    QCOMPARE(moved.keys(), (QStringList{u"Sub"_s, u"Sub/gone.url"_s}));
    QCOMPARE(moved.value(u"Sub/gone.url"_s).bytes, gone);
    QCOMPARE(moved.value(u"Sub/gone.url"_s).mode, quint32(mode));
    QCOMPARE(moved.value(u"Sub/gone.url"_s).modifiedNs, kDateNs);
    QVERIFY2(
        run.err.contains("moved: Sub/gone.url -> " + QFile::encodeName(dead) + "/Sub/gone.url"),
        run.err.constData());
}

// The field test: updates reset the date, the bookmark's date that the export writes.
void TestFixCli::updateKeepsDateAndMode()
{
    TreeBuilder tree;
    setDateAndMode(tree.file(u"F/moved.url"_s, shortcutTo(url(u"/moved"_s), "IconIndex=0\r\n")),
                   0640);
    const Run run = orvanta({u"--check-links"_s, tree.path(u"F"_s), u"--update-moved"_s});
    QCOMPARE(run.status, 0);
    const auto now = test::snapshot(tree.path(u"F"_s));
    // Only the address changes, from /moved to /ok; the IconIndex line has to survive the rewrite.
    QCOMPARE(now.value(u"moved.url"_s).bytes, shortcutTo(url(u"/ok"_s), "IconIndex=0\r\n"));
    QCOMPARE(now.value(u"moved.url"_s).mode, 0640u);
    QCOMPARE(now.value(u"moved.url"_s).modifiedNs, kDateNs);
    // A single key also shows that no temporary file stays behind next to the shortcut.
    QCOMPARE(now.keys(), QStringList{u"moved.url"_s});
}

// The field test: with a full disk on another file system a move left a partial copy and up
// to 1,000 empty "NAME (N).url" files. The run stops at the first full disk and says so.
void TestFixCli::fullDiskAcrossFileSystemsLeavesNothing()
{
    ScratchMount small(32 * 1024);
    if (!small.mounted())
        QSKIP(qPrintable(small.why()));
    TreeBuilder tree;
    // Over 100,000 bytes against a mount made with 32 * 1024, so this file cannot fit, while b.url
    // easily would. That b.url stays put too shows the run ended at the first full disk rather
    // than trying the next file.
    const QByteArray big =
        shortcutTo(url(u"/gone?big"_s), "Comment=" + QByteArray(100000, 'x') + "\r\n");
    tree.file(u"F/a.url"_s, big);
    tree.file(u"F/b.url"_s, shortcutTo(url(u"/gone?b"_s)));
    const auto before = test::snapshot(tree.path(u"F"_s));
    const Run run = orvanta(
        {u"--check-links"_s, tree.path(u"F"_s), u"--move-dead-to"_s, small.path() + u"/Dead"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("orvanta: cannot move a.url: the disk is full\n"),
             run.err.constData());
    QVERIFY2(run.err.contains("orvanta: Stopped: the disk is full. 0 of 2 changes were made; the "
                              "rest is as it was.\n"),
             run.err.constData());
    // Not even the Dead folder made for the move may remain.
    QCOMPARE(test::listing(small.path()), QStringList{});
    QCOMPARE(test::snapshot(tree.path(u"F"_s)), before);
}

// The field test: an update in a folder it may not write left a truncated shortcut (it was
// written in place, and the disk filled up). It is left alone and said to be.
void TestFixCli::readOnlyFolderIsLeftAlone()
{
    if (::geteuid() != 0)
        QSKIP("the test gives up root's powers, which it needs to have");
    if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    TreeBuilder tree;
    // Over 5,000 bytes, above the 4,096 limit given to the run below: writing it in place would
    // cut it short, and mode 0555 on the folder forbids creating a new file beside it. The
    // shortcut in open.url is far smaller and must still be updated, so one refusal does not end
    // the run.
    const QByteArray big =
        shortcutTo(url(u"/moved"_s), "Comment=" + QByteArray(5000, 'x') + "\r\n");
    tree.file(u"F/Locked/big.url"_s, big);
    tree.file(u"F/open.url"_s, shortcutTo(url(u"/moved?open"_s)));
    QVERIFY(::chmod(QFile::encodeName(tree.path(u"F/Locked"_s)).constData(), 0555) == 0);
    const Run run =
        orvanta({u"--check-links"_s, tree.path(u"F"_s), u"--update-moved"_s}, {true, 4096, {}});
    ::chmod(QFile::encodeName(tree.path(u"F/Locked"_s)).constData(), 0755);
    // The folder is writable again before this point because a failing check returns from the test
    // at once.
    QCOMPARE(run.status, 1);
    QVERIFY2(
        run.err.contains("orvanta: cannot update Locked/big.url: its folder may not be changed\n"),
        run.err.constData());
    QCOMPARE(test::readAll(tree.path(u"F/Locked/big.url"_s)), big);
    QCOMPARE(test::readAll(tree.path(u"F/open.url"_s)), shortcutTo(url(u"/ok"_s)));
    QCOMPARE(test::listing(tree.path(u"F/Locked"_s)),
             QStringList{u"big.url="_s + QString::fromLatin1(big)});
}

// The field test: Ctrl+C during 5,000 moves was ignored. The moves stop between two of them,
// with 130, and what was moved can be taken back.
void TestFixCli::interruptStopsTheMoves()
{
    TreeBuilder tree;
    // Makes 50 folders of 100 files and spreads the links evenly over the four hosts. For example,
    // i = 4999 becomes F/49/4999.url on host 1 + 4999 % 4 = 4.
    for (int i = 0; i < 5000; ++i)
        tree.file(u"F/%1/%2.url"_s.arg(i / 100).arg(i),
                  shortcutTo(url(u"/gone?%1"_s.arg(i), 1 + i % 4)));
    const auto before = test::snapshot(tree.path(u"F"_s));
    const QString dead = tree.path(u"Dead"_s);
    bool sent = false;
    const Run run = orvanta({u"--check-links"_s, tree.path(u"F"_s), u"--move-dead-to"_s, dead,
                             u"--per-host"_s, u"32"_s},
                            {false, 0, [&](QProcess &p) {
                                 // Waits for the first moved file, so the signal arrives during
                                 // the moves and not during the link check. The sent flag keeps
                                 // later polls from interrupting again.
                                 if (!sent && QFileInfo::exists(dead) && filesIn(dead) > 0) {
                                     ::kill(pid_t(p.processId()), SIGINT);
                                     sent = true;
                                 }
                             }});
    QVERIFY(sent);
    QCOMPARE(run.status, 130);
    const qsizetype moved = filesIn(dead);
    // Both bounds matter: 0 would mean nothing had been moved, and 5000 that the signal came too
    // late to stop anything. The sum below then shows that no file was lost or left in both
    // places.
    QVERIFY2(moved > 0 && moved < 5000, qPrintable(QString::number(moved)));
    QCOMPARE(filesIn(tree.path(u"F"_s)) + moved, qsizetype(5000));
    QVERIFY2(run.err.contains("orvanta: Stopped. "), run.err.right(300).constData());

    QCOMPARE(orvanta({u"--undo-fix"_s}).status, 0);
    QCOMPARE(test::snapshot(tree.path(u"F"_s)), before);
    // The run created this folder, so undoing it must remove the folder as well as empty it.
    QVERIFY(!QFileInfo::exists(dead));
}

// The field test: a dead folder inside the checked tree nested one level deeper at every run.
void TestFixCli::deadFolderInsideTheTree()
{
    TreeBuilder tree;
    tree.file(u"F/a/gone.url"_s, shortcutTo(url(u"/gone"_s)));
    tree.file(u"F/ok.url"_s, shortcutTo(url(u"/ok"_s)));
    const QStringList line{u"--check-links"_s, tree.path(u"F"_s), u"--move-dead-to"_s,
                           tree.path(u"F/Dead"_s)};
    QCOMPARE(orvanta(line).status, 1);
    // The repeated runs find the dead shortcut already under F/Dead. The listing must look as it
    // would after one run, with no Dead/Dead, and with the emptied folder a still in place.
    orvanta(line);
    orvanta(line);
    QCOMPARE(test::listing(tree.path(u"F"_s)),
             (QStringList{u"Dead/"_s, u"Dead/a/"_s,
                          u"Dead/a/gone.url="_s + QString::fromLatin1(shortcutTo(url(u"/gone"_s))),
                          u"a/"_s, u"ok.url="_s + QString::fromLatin1(shortcutTo(url(u"/ok"_s)))}));
}

void TestFixCli::undoFixBringsEverythingBack()
{
    TreeBuilder tree;
    setDateAndMode(tree.file(u"F/gone.url"_s, shortcutTo(url(u"/gone"_s))), 0644);
    setDateAndMode(tree.file(u"F/Sub/moved.url"_s, shortcutTo(url(u"/moved"_s))), 0600);
    // Occupies the name the move wants, so the moved shortcut becomes "gone (2).url" and this file
    // keeps its content.
    tree.file(u"Dead/gone.url"_s, "already here");
    // Taken at the root, so it covers F and Dead together, including the dates and modes set
    // above.
    const auto before = test::snapshot(tree.root());
    const Run fix = orvanta({u"--check-links"_s, tree.path(u"F"_s), u"--move-dead-to"_s,
                             tree.path(u"Dead"_s), u"--update-moved"_s});
    QCOMPARE(fix.status, 1);
    QCOMPARE(test::listing(tree.path(u"Dead"_s)),
             (QStringList{u"gone (2).url="_s + QString::fromLatin1(shortcutTo(url(u"/gone"_s))),
                          u"gone.url=already here"_s}));
    const Run undo = orvanta({u"--undo-fix"_s});
    QCOMPARE(undo.status, 0);
    // The two changes are one move, gone.url, and one address update, Sub/moved.url.
    QCOMPARE(QString::fromUtf8(undo.err),
             u"orvanta: The last fix run is taken back: 2 changes.\n"_s);
    const auto now = test::snapshot(tree.root());
    QVERIFY2(now == before, qPrintable(test::differences(before, now)));
    // A fix run can be taken back once; after that nothing is left to undo, and the status is 1.
    const Run again = orvanta({u"--undo-fix"_s});
    QCOMPARE(again.status, 1);
    QCOMPARE(QString::fromUtf8(again.err), u"orvanta: There is no fix run to take back.\n"_s);
}

// Both mistakes end with status 2, distinct from the 1 given when there is no run to undo.
void TestFixCli::undoFixUsage()
{
    const Run withOther = orvanta({u"--undo-fix"_s, u"--batch"_s, u"x"_s});
    QCOMPARE(withOther.status, 2);
    QCOMPARE(QString::fromUtf8(withOther.err),
             u"orvanta: --undo-fix takes no other option: batch\n"_s);
    const Run withFolder = orvanta({u"--undo-fix"_s, u"somewhere"_s});
    QCOMPARE(withFolder.status, 2);
    QCOMPARE(QString::fromUtf8(withFolder.err), u"orvanta: unexpected argument: somewhere\n"_s);
}

// Runs on a core application, so no display is needed. The moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFixCli)
#include "tst_fixcli.moc"
