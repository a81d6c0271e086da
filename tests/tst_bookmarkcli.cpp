/*
 * Runs the orvanta program as a child process and checks its bookmark import, export and profile
 * listing from the outside: exit status, text on the two output streams, and the names of the
 * files left on disk. A test builds its files with a TreeBuilder, starts the program through
 * runAt, or through startPaused when it must be stopped midway, and compares listings from
 * listTree. Where nothing may be left behind, the listing is taken after the set-up and before the
 * run, and must be the same afterwards. The pause tests depend on a strict order: wait for the
 * program to say it has paused, send the signal, wait for its end, and only then look at the disk.
 */
#include "support/bookmarkfixtures.h"
#include "support/iconfixtures.h"
#include "support/programrun.h"
#include "support/treebuilder.h"

#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/shortcutreader.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

QStringList listTree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.append(QDir(root).relativeFilePath(path) +
                   (it.fileInfo().isDir() ? u"/"_s : QString()));
    }
    out.sort();
    return out;
}

// home, when given, is the child's; shellPrefix, when given, runs in a shell first.
test::ProgramRun runAt(const QStringList &arguments, const QString &home = {},
                       const QString &shellPrefix = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty home leaves the caller's environment as it is. XDG_CONFIG_HOME is dropped only
    // along with a new HOME, and a shellPrefix can still set it again, because the prefix runs
    // after this environment is in place; listsProfiles does so.
    if (!home.isEmpty()) {
        env.insert(u"HOME"_s, home);
        env.remove(u"XDG_CONFIG_HOME"_s); // the home's own .config, not the user's
    }
    if (shellPrefix.isEmpty())
        return test::runOrvanta(arguments, env);
    // Single quotes keep spaces, & and non-ASCII names in one shell word. An argument must
    // therefore hold no single quote itself.
    QStringList quoted;
    for (const QString &a : arguments)
        quoted.append(u'\'' + a + u'\'');
    // exec puts the program in the shell's place: the limits and exports of the prefix stay in
    // force, and the status that comes back is the program's own.
    return test::runProgram(u"sh"_s,
                            {u"-c"_s, shellPrefix + u"; exec "_s + QStringLiteral(ORVANTA_BINARY) +
                                          u' ' + quoted.join(u' ')},
                            env);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and one with a _data partner
// once for each row that partner adds. Each test builds its own TreeBuilder, so no row relies on
// what an earlier one left.
class TestBookmarkCli : public QObject
{
    Q_OBJECT

private slots:
    void importsEachSource_data();
    void importsEachSource();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void interruptLeavesNothing_data();
    void interruptLeavesNothing();
    void interruptAfterTheRenameIsDone_data();
    void interruptAfterTheRenameIsDone();
    void importSaysWhatItDid_data();
    void importSaysWhatItDid();
    void abandonedWorkRemoved_data();
    void abandonedWorkRemoved();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void roundTrip();
    void exportPassesOverAnAddressPastTheLimit();
    void listsProfiles();
};

// The kind column picks how the source is made: "file" writes bytes to a file, while "places"
// ignores bytes and has the test build a database inside a Firefox profile. The files column is
// the whole expected tree in listTree's order, so an extra file fails the row as much as a missing
// one.
void TestBookmarkCli::importsEachSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // In these lists a／b is a single folder: its middle character is the full-width slash, which a
    // file name can hold, and not the / that parts a path.
    QTest::addColumn<QStringList>("files");
    // Firefox's database and its own bookmarks.html give the same tree.
    // Each folder keeps what its names cannot hold in its .orvanta.ini.
    const QStringList firefoxTree{u".orvanta.ini"_s,
                                  u"ブックマークツールバー/"_s,
                                  u"ブックマークツールバー/.orvanta.ini"_s,
                                  u"ブックマークツールバー/a／b/"_s,
                                  u"ブックマークツールバー/a／b/.orvanta.ini"_s,
                                  u"ブックマークツールバー/a／b/日本語のページ.url"_s,
                                  u"ブックマークツールバー/ニュース & 天気.url"_s,
                                  u"ブックマークメニュー/"_s,
                                  u"ブックマークメニュー/.orvanta.ini"_s,
                                  u"ブックマークメニュー/first.url"_s,
                                  u"ブックマークメニュー/second  of   two.url"_s,
                                  u"ブックマークメニュー/空/"_s,
                                  u"ブックマークメニュー/空/.orvanta.ini"_s,
                                  u"他のブックマーク/"_s,
                                  u"他のブックマーク/.orvanta.ini"_s,
                                  u"他のブックマーク/host.example.url"_s};
    QTest::newRow("Firefox bookmark file") << u"file"_s << firefoxBookmarkFile() << firefoxTree;
    QTest::newRow("Bookmarks JSON") << u"file"_s << chromiumBookmarksJson()
                                    << QStringList{u".orvanta.ini"_s,
                                                   u"その他のブックマーク/"_s,
                                                   u"その他のブックマーク/.orvanta.ini"_s,
                                                   u"その他のブックマーク/host.example.url"_s,
                                                   u"ブックマーク バー/"_s,
                                                   u"ブックマーク バー/.orvanta.ini"_s,
                                                   u"ブックマーク バー/a／b/"_s,
                                                   u"ブックマーク バー/a／b/.orvanta.ini"_s,
                                                   u"ブックマーク バー/a／b/日本語のページ.url"_s,
                                                   u"ブックマーク バー/ニュース.url"_s};
    QTest::newRow("places.sqlite by its browser and profile")
        << u"places"_s << QByteArray() << firefoxTree;
}

// Imports from a file path or from a browser:profile name, then compares the whole tree and reads
// an address back from every .url file, so an empty or unreadable shortcut fails even when its
// name is right.
void TestBookmarkCli::importsEachSource()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, files);
    TreeBuilder dir;
    QString source;
    // Declared out here so that the database, when there is one, lives until the test ends and not
    // just to the end of the branch that makes it.
    std::optional<PlacesDatabase> places;
    if (kind == u"places") {
        // The profile is found by its Name, "main", while its folder is x.main, taken relative to
        // the one that holds profiles.ini. The name and the folder differ, so the lookup has to go
        // through the ini file.
        dir.file(u"home/.mozilla/firefox/profiles.ini"_s,
                 "[Profile0]\nName=main\nIsRelative=1\nPath=x.main\n");
        dir.folder(u"home/.mozilla/firefox/x.main"_s);
        places.emplace(dir.path(u"home/.mozilla/firefox/x.main/places.sqlite"_s));
        source = u"firefox:main"_s;
    } else {
        source = dir.file(u"source"_s, bytes);
    }
    const QString target = dir.path(u"Fav"_s);
    const test::ProgramRun run =
        runAt({u"--import"_s, source, u"--to"_s, target}, dir.path(u"home"_s));
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(listTree(target), files);
    for (const QString &f : files)
        if (f.endsWith(u".url"))
            QVERIFY(!ShortcutReader::readAddress(target + u'/' + f).isEmpty());
}

// Every row must be refused. In the disk-full row the first shortcut is short and fits the limit,
// while the second has an address of over 4000 bytes and passes it, so the failure comes after
// something has already been written.
void TestBookmarkCli::badInputWritesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Empty for no limit, "busy" to have the test put a file in the target first, and otherwise a
    // shell command that runAt puts before the program.
    QTest::addColumn<QString>("limits");
    QTest::newRow("robustness: truncated JSON") << chromiumBookmarksJson().chopped(40) << QString();
    QTest::newRow("robustness: HTML without a bookmark list")
        << QByteArray("<html><body><p>hello</p></body></html>") << QString();
    // The length is given because the text holds a NUL, at which QByteArray would otherwise stop:
    // 15 characters, the NUL and "junk" make 20. The header looks right but no database follows.
    QTest::newRow("robustness: not a database")
        << QByteArray("SQLite format 3\0junk", 20) << QString();
    // Empty bytes make the test skip writing the source, so the path given to --import names
    // nothing.
    QTest::newRow("robustness: unreadable file") << QByteArray() << QString();
    QTest::newRow("robustness: folder exists and is not empty")
        << firefoxBookmarkFile() << u"busy"_s;
    // A file-size limit fails the second shortcut's write as a full disk would.
    QTest::newRow("robustness: disk full midway")
        << QByteArray(
               "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><A HREF=\"https://a.example/\">a</A>"
               "<DT><A HREF=\"https://b.example/") +
               QByteArray(4000, 'b') + "\">b</A></DL>"
        << u"ulimit -f 2"_s;
    // The folders are opened and never closed, so the bookmark sits below 10,000 levels. This must
    // end in the same one-line error as the other rows.
    QTest::newRow("robustness: nested 10,000 deep") << [] {
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        for (int i = 0; i < 10000; ++i)
            html += "<DT><H3>folder</H3>\n<DL><p>\n";
        return html + "<DT><A HREF=\"https://deep.example/\">deep</A>\n";
    }() << QString();
}

// A refused import must give a positive status and exactly one line on standard error that starts
// with the program's name, and must leave the directory listing as it was.
void TestBookmarkCli::badInputWritesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, limits);
    TreeBuilder dir;
    const QString source = dir.path(u"source"_s);
    if (!bytes.isEmpty())
        dir.file(u"source"_s, bytes);
    if (limits == u"busy")
        dir.file(u"Fav/mine.txt"_s, "mine");
    // Taken of the whole root and not just of Fav, so that work left beside the target shows up as
    // well. It must come after the set-up above, or mine.txt would count as a change.
    const QStringList before = listTree(dir.root());
    // "busy" is a mark for this test and not a command, so it must not reach the shell.
    const test::ProgramRun run = runAt({u"--import"_s, source, u"--to"_s, dir.path(u"Fav"_s)}, {},
                                       limits == u"busy" ? QString() : limits);
    QVERIFY(run.status > 0);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.startsWith("orvanta: "));
    // The import works under a name of this form beside the target. The user never gave that name,
    // so an error must not speak of it.
    QVERIFY(!run.err.contains(".orvanta-import-"));
    QCOMPARE(listTree(dir.root()), before);
}

namespace {

// A bookmark file with enough bookmarks for an import to be stopped midway.
QByteArray manyBookmarks()
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>f</H3>\n<DL><p>\n";
    // The count has to stay well above the 5 that the file rows pass as their pause point, or the
    // import could be over before it pauses.
    for (int i = 0; i < 20; ++i)
        html += "<DT><A HREF=\"https://e.example/" + QByteArray::number(i) + "\">b" +
                QByteArray::number(i) + "</A>\n";
    return html + "</DL><p>\n</DL><p>\n";
}

// The program started with its import paused at a point (see ORVANTA_IMPORT_PAUSE), once it
// has said so; null when it never got there.
std::unique_ptr<QProcess> startPaused(const QStringList &arguments, const QString &tmp,
                                      const QString &pauseAt)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With TMPDIR inside the test's own tree, the temporary copy of a database shows up in
    // listTree, and leftovers of other programs do not.
    env.insert(u"TMPDIR"_s, tmp);
    env.insert(u"ORVANTA_IMPORT_PAUSE"_s, pauseAt);
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(ORVANTA_BINARY), arguments);
    // Gathered over all reads, since "paused\n" may arrive in pieces. What is read here is gone
    // from the process, so a later readAllStandardError gives only what came after it.
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    // Ends on the message, after about 30 seconds, or when the program has exited, so a program
    // that never pauses cannot hang the test.
    while (!err.contains("paused\n") && clock.elapsed() < 30000 &&
           p->state() != QProcess::NotRunning) {
        // This waits on the current read channel, which is standard output unless changed, but
        // takes in standard error meanwhile. A round can thus last its full second although the
        // message is already there.
        p->waitForReadyRead(1000);
        err += p->readAllStandardError();
    }
    // Decides by the text and not by why the loop ended. The child is killed and waited for before
    // the pointer goes, so that no running process is left to the destructor; its own words go to
    // the test log.
    if (!err.contains("paused\n")) {
        qWarning("%s", err.constData());
        p->kill();
        p->waitForFinished(10000);
        return nullptr;
    }
    // The program is still running, and the caller now owns it: it must send a signal or kill it,
    // and wait for its end.
    return p;
}

// An import source: a bookmark file, or a places.sqlite kept open as Firefox keeps it.
QString makeSource(TreeBuilder &dir, const QString &kind, std::optional<PlacesDatabase> &places)
{
    if (kind == u"places") {
        // The optional belongs to the caller, so the database stays open after this returns and
        // while the program reads it.
        places.emplace(dir.path(u"places.sqlite"_s));
        return dir.path(u"places.sqlite"_s);
    }
    return dir.file(u"source.html"_s, manyBookmarks());
}

} // namespace

// The expected status is 128 plus the signal's number, as shells report it: SIGINT is 2 and gives
// 130, SIGTERM is 15 and gives 143. The pause points stop the import at two kinds of work,
// shortcuts beside the target and a database copy in TMPDIR.
void TestBookmarkCli::interruptLeavesNothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pauseAt");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGINT while the shortcuts are written") << SIGINT << u"file"_s << u"5"_s << 130;
    QTest::newRow("SIGTERM while the shortcuts are written")
        << SIGTERM << u"file"_s << u"5"_s << 143;
    QTest::newRow("SIGINT while the database is copied")
        << SIGINT << u"places"_s << u"copy"_s << 130;
    QTest::newRow("SIGTERM while the database is copied")
        << SIGTERM << u"places"_s << u"copy"_s << 143;
}

// Stops an import midway with a signal that it can catch, and expects it to clear its work, say
// one line and exit by itself.
void TestBookmarkCli::interruptLeavesNothing()
{
    QFETCH(int, signal);
    QFETCH(QString, kind);
    QFETCH(QString, pauseAt);
    QFETCH(int, status);
    TreeBuilder dir;
    std::optional<PlacesDatabase> places;
    const QString source = makeSource(dir, kind, places);
    // Made before the listing is taken, so that tmp/ itself is in both lists and only what is put
    // into it can differ.
    const QString tmp = dir.folder(u"tmp"_s);
    const QStringList before = listTree(dir.root());
    auto p = startPaused({u"--import"_s, source, u"--to"_s, dir.path(u"Fav"_s)}, tmp, pauseAt);
    QVERIFY(p);
    // It is midway: its work is there.
    QVERIFY(listTree(dir.root()) != before);
    // Sent with the system's kill because QProcess::kill sends SIGKILL, which the program could
    // not catch and so could not clean up after.
    QCOMPARE(::kill(pid_t(p->processId()), signal), 0);
    QVERIFY(p->waitForFinished(30000));
    // A process that dies of the signal itself is reported as CrashExit. NormalExit shows that the
    // program caught it and chose its own exit code.
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), status);
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()), u"orvanta: interrupted\n"_s);
    QCOMPARE(listTree(dir.root()), before);
}

// A signal after the tree is in place: the import is done, and says so, as if none had come.
void TestBookmarkCli::interruptAfterTheRenameIsDone_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// The counterpart of interruptLeavesNothing: the pause now comes once the tree has its final name,
// so the same signals must change neither the status nor the output. The last listing keeps only
// top-level entries, those with no / except at the end, and so would show a work folder or lock
// file beside Fav.
void TestBookmarkCli::interruptAfterTheRenameIsDone()
{
    QFETCH(int, signal);
    TreeBuilder dir;
    const QString source = dir.file(u"source.html"_s, firefoxBookmarkFile());
    const QString tmp = dir.folder(u"tmp"_s);
    const QString target = dir.path(u"Fav"_s);
    auto p = startPaused({u"--import"_s, source, u"--to"_s, target}, tmp, u"renamed"_s);
    QVERIFY(p);
    QCOMPARE(::kill(pid_t(p->processId()), signal), 0);
    QVERIFY(p->waitForFinished(30000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(p->readAllStandardError(), QByteArray());
    QCOMPARE(
        QString::fromUtf8(p->readAllStandardOutput()),
        u"Made 5 bookmarks, 5 folders, 1 separator and 0 icons. Left out: 1 place: query.\n"_s);
    // The five shortcuts match the "5 bookmarks" of the message, so the report and the disk are
    // checked against each other.
    QCOMPARE(listTree(target).filter(u".url"_s).size(), 5);
    // Nothing of the work is left beside it.
    QCOMPARE(listTree(dir.root()).filter(QRegularExpression(u"^[^/]+/?$"_s)),
             (QStringList{u"Fav/"_s, u"source.html"_s, u"tmp/"_s}));
    // The temporary folder must be empty too, not merely present.
    QCOMPARE(listTree(tmp), QStringList());
}

// One line on standard output, in the run's language: what was made, then what was left out.
void TestBookmarkCli::importSaysWhatItDid_data()
{
    // Set as LC_ALL, which overrides LANG and the other locale variables of whoever runs the
    // tests.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("said");
    // The counts can be checked against firefoxTree in importsEachSource: five .url files and five
    // folders. The separator has no entry of its own there.
    QTest::newRow("Firefox's file")
        << u"C"_s << firefoxBookmarkFile()
        << u"Made 5 bookmarks, 5 folders, 1 separator and 0 icons. Left out: 1 place: query.\n"_s;
    QTest::newRow("Firefox's file, in Japanese")
        << u"ja_JP.UTF-8"_s << firefoxBookmarkFile()
        << u"ブックマーク 5 件、フォルダー 5 個、区切り線 1 本、アイコン 0 個を作りました。"
           u"除いたもの: place: クエリ 1 件。\n"_s;
    // With one of each kind, this row holds the singular forms; the others show the plural, which
    // 0 takes as well.
    QTest::newRow("one of each, an icon, nothing left out")
        << u"C"_s
        << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>f</H3>\n<DL><p>\n"
                      "<DT><A HREF=\"https://a.example/\" ICON=\"data:image/png;base64,") +
               test::pngIcon(16, 0xFF0000FF).toBase64() + "\">a</A>\n<HR>\n</DL><p>\n</DL><p>\n"
        << u"Made 1 bookmark, 1 folder, 1 separator and 1 icon. Nothing was left out.\n"_s;
    // The two place: addresses give the 2 queries. The entry with an empty HREF counts once as a
    // bookmark without an address, and its tags a and b as 2 tags. The last entry loses only its
    // GIF icon and is still made, hence 1 bookmark.
    QTest::newRow("what a file leaves out, by kind")
        << u"C"_s
        << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                      "<DT><A HREF=\"place:sort=8\">q1</A>\n<DT><A HREF=\"place:x\">q2</A>\n"
                      "<DT><A HREF=\"\" TAGS=\"a,b\">none</A>\n"
                      "<DT><A HREF=\"https://g.example/\" ICON=\"data:image/gif;base64,"
                      "R0lGODlhAQABAAAAACw=\">gif</A>\n</DL><p>\n")
        << u"Made 1 bookmark, 0 folders, 0 separators and 0 icons. Left out: 2 place: queries, 2 "
           u"tags of no bookmark read, 1 bookmark without an address, 1 icon neither PNG nor "
           u"ICO.\n"_s;
    // A shortcut's reader reads 1 MiB: a longer one would be read cut.
    const QByteArray longAddress = "https://long.example/?q=" + QByteArray(1 << 20, 'a');
    // The address is 24 characters and then 1,048,576 more, so it passes 1 MiB. Only that bookmark
    // is dropped; the short one after it is still made.
    QTest::newRow("an address too long for a shortcut")
        << u"C"_s
        << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"" + longAddress +
               "\">long</A>\n<DT><A HREF=\"https://a.example/\">a</A>\n</DL><p>\n"
        << u"Made 1 bookmark, 0 folders, 0 separators and 0 icons. Left out: 1 bookmark too long "
           u"for a shortcut (1 MiB).\n"_s;
    // The second address has one more character, so the two are different bookmarks and both are
    // counted. Nothing at all is made here, yet the import must still end with status 0.
    QTest::newRow("an address too long for a shortcut, in Japanese")
        << u"ja_JP.UTF-8"_s
        << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"" + longAddress +
               "\">long</A>\n<DT><A HREF=\"" + longAddress + "b\">longer</A>\n</DL><p>\n"
        << u"ブックマーク 0 件、フォルダー 0 個、区切り線 0 本、アイコン 0 個を作りました。"
           u"除いたもの: ショートカットに収まらない (1 MiB を超える) ブックマーク 2 件。\n"_s;
}

// Only standard output is compared, and exactly, with its line end. Standard error serves to
// explain a failed run.
void TestBookmarkCli::importSaysWhatItDid()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, source);
    QFETCH(QString, said);
    TreeBuilder dir;
    const test::ProgramRun run =
        runAt({u"--import"_s, dir.file(u"source.html"_s, source), u"--to"_s, dir.path(u"Fav"_s)},
              {}, u"export LC_ALL="_s + locale);
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(QString::fromUtf8(run.out), said);
}

void TestBookmarkCli::abandonedWorkRemoved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pauseAt");
    QTest::newRow("killed while the shortcuts are written") << u"file"_s << u"5"_s;
    QTest::newRow("killed while the database is copied") << u"places"_s << u"copy"_s;
}

// Kills an import with SIGKILL, which leaves it no chance to clean up, and checks that the next
// import removes those leftovers but spares work whose lock is held.
void TestBookmarkCli::abandonedWorkRemoved()
{
    QFETCH(QString, kind);
    QFETCH(QString, pauseAt);
    TreeBuilder dir;
    std::optional<PlacesDatabase> places;
    const QString source = makeSource(dir, kind, places);
    const QString tmp = dir.folder(u"tmp"_s);
    // Work of an import that still runs (its lock is held here) stays whatever comes.
    const QString live = kind == u"file" ? dir.root() : tmp;
    // Both kinds of work folder are put in the one place, but only the kind under test gets a lock
    // file below. The other stands where its kind does not belong, beside the target or in TMPDIR,
    // and must be left alone too.
    dir.file(QDir(dir.root()).relativeFilePath(live) + u"/.orvanta-import-living/x.url"_s, "x");
    dir.file(QDir(dir.root()).relativeFilePath(live) + u"/orvanta-places-living/places.sqlite"_s,
             "x");
    const QString liveLockFile = dir.file(QDir(dir.root()).relativeFilePath(live) +
                                              (kind == u"file" ? u"/.orvanta-import-living.lock"_s
                                                               : u"/orvanta-places-living.lock"_s),
                                          "");
    // An flock lock lasts as long as the open file does, so the descriptor is kept to the end of
    // the test. O_CLOEXEC keeps it from the programs started below, which would otherwise share
    // the lock.
    const int liveLock = ::open(QFile::encodeName(liveLockFile).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(liveLock >= 0);
    // LOCK_NB makes a lock that is already taken fail the test at once, where a plain flock would
    // wait.
    QCOMPARE(::flock(liveLock, LOCK_EX | LOCK_NB), 0);
    // Holds the living work but nothing of the run to be killed, so it is also the state expected
    // after the next import.
    const QStringList before = listTree(dir.root());

    auto p = startPaused({u"--import"_s, source, u"--to"_s, dir.path(u"Fav"_s)}, tmp, pauseAt);
    QVERIFY(p);
    p->kill();
    // Waiting until the process is gone matters here: the system then drops the locks it held, and
    // the next import can tell its work from the living one.
    QVERIFY(p->waitForFinished(30000));
    const QString abandoned = kind == u"file" ? u".orvanta-import-"_s : u"tmp/orvanta-places-"_s;
    const QStringList left = listTree(dir.root());
    // Proves that the kill did leave something, or the rest would pass without testing anything.
    // The living work matches the filter with three entries, its folder, the file inside and the
    // lock, so the count must grow beyond those.
    QVERIFY2(left.filter(abandoned).size() > before.filter(abandoned).size(),
             qPrintable(left.join(u' ')));

    // The next import clears what the killed one left, and only that.
    const test::ProgramRun run = runAt({u"--import"_s, source, u"--to"_s, dir.path(u"Again"_s)}, {},
                                       u"export TMPDIR='"_s + tmp + u'\'');
    QVERIFY2(run.status == 0, run.err.constData());
    QStringList after = listTree(dir.root());
    // Again/ is the wanted result of the second import and is taken out, folder and contents. What
    // remains must be the earlier state, with the leftovers gone and the living work still there.
    after.removeIf([](const QString &f) { return f.startsWith(u"Again/"); });
    QCOMPARE(after, before);
    ::close(liveLock);
}

// A trailing / asks for a folder of that name; without it the test makes a FIFO.
void TestBookmarkCli::specialFilesRefused_data()
{
    QTest::addColumn<QString>("special");
    QTest::newRow("robustness: the database's log is a FIFO") << u"places.sqlite-wal"_s;
    QTest::newRow("robustness: its shared-memory file is a FIFO") << u"places.sqlite-shm"_s;
    QTest::newRow("robustness: the database is a FIFO") << u"places.sqlite"_s;
    QTest::newRow("robustness: the log is a folder") << u"places.sqlite-wal/"_s;
}

// Opening a FIFO to read waits until someone opens it to write, and nobody does here. The program
// must therefore notice the kind of file beforehand, and for the files beside the database as well
// as for the database itself.
void TestBookmarkCli::specialFilesRefused()
{
    QFETCH(QString, special);
    TreeBuilder dir;
    if (special != u"places.sqlite") {
        // A database of Firefox's, closed: no log of its own.
        {
            PlacesDatabase(dir.path(u"places.sqlite"_s));
        }
        // Clears the names so that the special file can be made under one of them. Either file may
        // already be gone, so the results are not looked at.
        QFile::remove(dir.path(u"places.sqlite-wal"_s));
        QFile::remove(dir.path(u"places.sqlite-shm"_s));
    }
    if (special.endsWith(u'/'))
        dir.folder(special.chopped(1));
    else
        dir.fifo(special);
    const QString tmp = dir.folder(u"tmp"_s);
    const QStringList before = listTree(dir.root());
    const test::ProgramRun run =
        runAt({u"--import"_s, dir.path(u"places.sqlite"_s), u"--to"_s, dir.path(u"Fav"_s)}, {},
              u"export LC_ALL=ja_JP.UTF-8 TMPDIR='"_s + tmp + u'\'');
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains(u"通常のファイルではありません"_s.toUtf8()), run.err.constData());
    // The message must name the very file that is at fault, such as the -wal, and not just the
    // database that was asked for.
    QVERIFY2(
        run.err.contains(dir.path(special.endsWith(u'/') ? special.chopped(1) : special).toUtf8()),
        run.err.constData());
    QCOMPARE(listTree(dir.root()), before);
}

// Exports a tree to bookmarks.html, imports that file into another folder and compares the two.
// The names and addresses hold &, quotes and Japanese text, which must survive being written into
// HTML and read out again.
void TestBookmarkCli::roundTrip()
{
    TreeBuilder dir;
    dir.shortcut(u"Fav/top & 'co'.url"_s, "https://top.example/?a=1&b=2");
    dir.file(u"Fav/日本語/ページ.url"_s,
             FavoritesWriter::shortcutBytes(u"https://例え.jp/パス?q=値"));
    dir.shortcut(u"Fav/日本語/深い/x.url"_s, "https://x.example/");
    dir.shortcut(u"Fav/Zeta/same.url"_s, "https://z1.example/");
    dir.shortcut(u"Fav/Zeta/Same (2).url"_s, "https://z2.example/");
    // A folder without shortcuts has to come through the file as well.
    dir.folder(u"Fav/empty"_s);
    const QString file = dir.path(u"bookmarks.html"_s);
    test::ProgramRun run =
        runAt({u"--export-bookmarks"_s, dir.path(u"Fav"_s), u"--output"_s, file});
    QVERIFY2(run.status == 0, run.err.constData());
    // Five shortcuts, and four folders: 日本語, 深い, Zeta and empty. Fav itself is the root and is not
    // counted.
    const QByteArray said =
        "Wrote 5 bookmarks, 4 folders, 0 separators and 0 icons. Nothing was left out.\n";
    QCOMPARE(run.out, said);
    run = runAt({u"--import"_s, file, u"--to"_s, dir.path(u"Back"_s)});
    QVERIFY2(run.status == 0, run.err.constData());
    const QStringList files = listTree(dir.path(u"Fav"_s));
    // The same files, and beside them what the import keeps of each folder.
    QStringList back = listTree(dir.path(u"Back"_s));
    // One for the root and one for each of the four folders, the empty one included. They are
    // checked first and then taken out, because Fav has none to compare them with.
    QCOMPARE(back.filter(u".orvanta.ini"_s),
             (QStringList{u".orvanta.ini"_s, u"Zeta/.orvanta.ini"_s, u"empty/.orvanta.ini"_s,
                          u"日本語/.orvanta.ini"_s, u"日本語/深い/.orvanta.ini"_s}));
    back.removeIf([](const QString &f) { return f.endsWith(u".orvanta.ini"); });
    QCOMPARE(back, files);
    for (const QString &f : files) {
        if (!f.endsWith(u".url"))
            continue;
        // Four of the addresses must come back as they were. The one in ページ.url changes: its host
        // becomes xn--r8jz45g.jp, and パス and 値 are percent-encoded as UTF-8.
        const QString address = ShortcutReader::readAddress(dir.path(u"Fav/"_s + f));
        QVERIFY(!address.isEmpty());
        // Read in again, an address comes in the form browsers store.
        QCOMPARE(ShortcutReader::readAddress(dir.path(u"Back/"_s + f)),
                 f.endsWith(u"ページ.url"_s)
                     ? u"https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9?q=%E5%80%A4"_s
                     : address);
    }
    // The export to standard output is the same file.
    run = runAt({u"--export-bookmarks"_s, dir.path(u"Fav"_s), u"--output"_s, u"-"_s});
    // With - the bookmark page takes standard output, so the summary that came there before must
    // now go to standard error, or it would end up in the exported page. The comparison also needs
    // two exports of one tree to be the same byte for byte.
    QCOMPARE(run.out, readAll(file));
    QCOMPARE(run.err, said); // beside it
    QCOMPARE(run.status, 0);
}

void TestBookmarkCli::exportPassesOverAnAddressPastTheLimit()
{
    // A shortcut made elsewhere whose address runs on past the 1 MiB its reader reads: the
    // export leaves it out, and says so, rather than write the address cut.
    TreeBuilder dir;
    dir.shortcut(u"Fav/a.url"_s, "https://a.example/");
    dir.shortcut(u"Fav/long.url"_s, "https://long.example/?q=" + QByteArray(1 << 20, 'a'));
    const QString file = dir.path(u"bookmarks.html"_s);
    const test::ProgramRun run =
        runAt({u"--export-bookmarks"_s, dir.path(u"Fav"_s), u"--output"_s, file});
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(QString::fromUtf8(run.out),
             u"Wrote 1 bookmark, 0 folders, 0 separators and 0 icons. Left out: 1 shortcut whose "
             u"address passes 1 MiB.\n"_s);
    const QByteArray bytes = readAll(file);
    // Stops at the closing quote of the address, as further attributes may follow it.
    QVERIFY(bytes.contains("<A HREF=\"https://a.example/\""));
    QVERIFY(!bytes.contains("long.example"));
}

// Checks the listing, one line of browser, profile name and path parted by tabs, and that a
// browser's name from it works as an import source. Wrong option pairs come last.
void TestBookmarkCli::listsProfiles()
{
    TreeBuilder home;
    // info_cache maps the profile's folder, Default, to the name shown to the user. The listing
    // must give that name, while the path keeps the folder's.
    home.file(u".config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"個人"}}}})");
    home.file(u".config/google-chrome/Default/Bookmarks"_s, chromiumBookmarksJson());
    test::ProgramRun run = runAt({u"--list-bookmarks"_s}, home.root());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromUtf8(run.out), u"google-chrome\t個人\t"_s + home.root() +
                                             u"/.config/google-chrome/Default/Bookmarks\n"_s);
    // The browser's name alone is enough here, where it has a single profile.
    run = runAt({u"--import"_s, u"google-chrome"_s, u"--to"_s, home.path(u"Fav"_s)}, home.root());
    QCOMPARE(run.status, 0);
    QVERIFY(QFileInfo(home.path(u"Fav/ブックマーク バー/ニュース.url"_s)).isFile());
    // A Firefox that keeps its profiles in $XDG_CONFIG_HOME, by name as by default.
    home.file(u"xdg/mozilla/firefox/profiles.ini"_s,
              "[Profile0]\nName=main\nIsRelative=1\nPath=x.main\n");
    // Just the 16 bytes of the header, the final NUL included. That will do for a listing, and
    // this file is not imported.
    home.file(u"xdg/mozilla/firefox/x.main/places.sqlite"_s, QByteArray("SQLite format 3\0", 16));
    // Goes through the shell because runAt removes XDG_CONFIG_HOME whenever it is given a home.
    const QString xdg = u"export XDG_CONFIG_HOME='"_s + home.path(u"xdg"_s) + u'\'';
    run = runAt({u"--list-bookmarks"_s}, home.root(), xdg);
    QCOMPARE(run.status, 0);
    // Only Firefox is listed: with XDG_CONFIG_HOME set, the Chrome profile under the home's
    // .config is no longer looked at.
    QCOMPARE(QString::fromUtf8(run.out),
             u"firefox\tmain\t"_s + home.path(u"xdg/mozilla/firefox/x.main/places.sqlite"_s) +
                 u'\n');
    // Options that do not go together.
    QCOMPARE(runAt({u"--import"_s, u"google-chrome"_s}, home.root()).status, 2);
    // A command line that makes no sense ends with 2, apart from the 1 that specialFilesRefused
    // expects of an import that fails. Here --output is lacking; the cases below give the listing
    // options it does not take.
    QCOMPARE(runAt({u"--export-bookmarks"_s, home.root()}, home.root()).status, 2);
    QCOMPARE(runAt({u"--list-bookmarks"_s, u"--batch"_s, home.root()}, home.root()).status, 2);
    QCOMPARE(runAt({u"--list-bookmarks"_s, u"--depth"_s, u"2"_s}, home.root()).status, 2);
    QCOMPARE(runAt({u"--list-bookmarks"_s, u"-platform"_s, u"offscreen"_s}, home.root()).status, 2);
}

// Runs the tests under a QCoreApplication, so they need no display. The .moc file has to be
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBookmarkCli)
#include "tst_bookmarkcli.moc"
