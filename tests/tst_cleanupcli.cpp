/*
 * Runs the program as a child process on small trees of shortcuts and checks what its duplicate,
 * empty-folder and folder-merging commands print, return and change on disk. A test builds its
 * tree with makeTree, calls cli, and compares the Run it gets and the tree as treeOf and
 * contentsOf read it. The expected exit status is 0 for nothing found or an undo done, 1 for
 * something found, removed or not, and 2 for a usage error. The runs share one home folder, so a
 * test that checks the trash clears it first, and an undo must directly follow the run it takes
 * back.
 */
#include "linkcheck/checkcache.h"
#include "linkcheck/linkresult.h"
#include "support/treebuilder.h"

#include <QDateTime>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

struct Run
{
    // Stays -1 when the program did not start, crashed or ran out of time. The tests expect 0, 1
    // or 2, so such a run fails at the first status check.
    int status = -1;
    QString out;
    QString err;
};

// "a.url = ADDRESS @ 2020-01-02T00:00:00Z" a shortcut with its date, "dir/" a folder,
// anything else a file holding "x".
void makeTree(const TreeBuilder &tree, const QStringList &lines)
{
    // The order of the lines does not matter to the tests: the dates are set explicitly, and the
    // expected lists are sorted.
    for (const QString &line : lines) {
        if (line.contains(u" = "_s)) {
            const QStringList parts = line.split(u" = "_s);
            const QStringList address = parts[1].split(u" @ "_s);
            const QString path = tree.shortcut(parts[0], address[0].toUtf8());
            // A shortcut without a date gets the first of January 2020, not the time of the test
            // run, so that expected output can hold the date as fixed text.
            const auto when =
                QDateTime::fromString(address.value(1, u"2020-01-01T00:00:00Z"_s), Qt::ISODate);
            // The two fields are the access and the modification time. The second is the one the
            // reports print and the oldest and newest rules compare.
            utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
            QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
        } else if (line.endsWith(u'/')) {
            tree.folder(line.chopped(1));
        } else {
            tree.file(line, "x");
        }
    }
}

// Every file below root with its bytes.
QMap<QString, QByteArray> contentsOf(const QString &root)
{
    // A map ordered by path, so two of them compare equal whatever order the disk lists the files
    // in. Folders are not in it: a test that cares about empty ones must compare treeOf as well.
    QMap<QString, QByteArray> out;
    // Hidden files have to be asked for, or a lost .orvanta.ini would go unnoticed when the tree
    // is compared after an undo.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return out;
}

// Every file and folder below root, folders with "/".
QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.append(QDir(root).relativeFilePath(path) +
                   (it.fileInfo().isDir() ? u"/"_s : QString()));
    }
    // The iterator promises no order. The sort goes by character code, and expected lists must be
    // written that way: capitals before small letters, and "Old/A (2).url" before "Old/A.url"
    // because a space comes before a dot.
    out.sort();
    return out;
}

} // namespace

// The slots run in the order declared here, and a slot with a _data partner runs once for each row
// of it. They share m_home, so what one leaves in the cache or the trash is there for the next.
class TestCleanupCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void duplicateList();
    void duplicateReport();
    void duplicatesNamedInOddBytes();
    void probableAndKeepRules_data();
    void probableAndKeepRules();
    void movedByTheLastCheck();
    void emptyList();
    void mergeList();
    void nothingFound();
    void removeDuplicates_data();
    void removeDuplicates();
    void mergeFoldersAndUndo();
    void removeEmptyFolders();
    void trashMadeWhereItIsMissing();
    void usageErrors_data();
    void usageErrors();
    void runLanguage();

private:
    // An empty workingFolder lets the program inherit the folder the test itself runs in.
    Run cli(const QStringList &arguments, const QString &lang = u"C.UTF-8"_s,
            const QString &workingFolder = {});
    // Must agree with the value cli gives XDG_DATA_HOME, which is a folder of that same name below
    // m_home.
    QString trash() const { return m_home.path() + u"/XDG_DATA_HOME/Trash/files"_s; }

    QTemporaryDir m_home; // cache, data and state of the runs
};

void TestCleanupCli::initTestCase()
{
    // Without a valid folder its path is empty, and the runs would be pointed at folders right
    // below the root. A failure here keeps the other tests from running.
    QVERIFY(m_home.isValid());
}

// Starts the program, waits for its end and returns what it said. The environment is fixed so that
// neither the user's own trash and cache nor the machine's language and time zone can change the
// result.
Run TestCleanupCli::cli(const QStringList &arguments, const QString &lang,
                        const QString &workingFolder)
{
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // Starts from the real environment, since the program may need such things as the library
    // path, and replaces what would make results differ.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.insert(QString::fromLatin1(name), m_home.path() + u'/' + QString::fromLatin1(name));
    // These three take precedence over LANG. Left in place, they would override the language a
    // test asks for.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"LANG"_s, lang);
    // The list prints local time. With UTC, a shortcut dated 10:00Z shows as 10:00 on any machine.
    env.insert(u"TZ"_s, u"UTC"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANTA_BINARY), arguments);
    Run run;
    // The wait also fails when the program could not be started. After a timeout, the QProcess
    // going out of scope ends the program, so no run is left behind.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

void TestCleanupCli::duplicateList()
{
    TreeBuilder t;
    // Old/A.url and Old/A (2).url are exact copies: same folder, same name but for the number, and
    // addresses that differ in the host's case and the last slash. Bar/A.url has the same address
    // apart from its fragment but lies in another folder. News/B.url differs by https and www,
    // which is only probably the same. C.url belongs to no group.
    makeTree(t, {u"Old/A.url = http://a.jp/ @ 2019-01-01T10:00:00Z"_s,
                 u"Old/A (2).url = http://A.jp @ 2020-01-01T10:00:00Z"_s,
                 u"Bar/A.url = http://a.jp/#top @ 2021-01-01T10:00:00Z"_s,
                 u"News/B.url = https://www.a.jp/ @ 2018-01-01T10:00:00Z"_s,
                 u"C.url = http://c.jp/"_s});
    const Run run = cli({u"--find-duplicates"_s, t.root()});
    // 1 says that something was found, even though this run only lists.
    QCOMPARE(run.status, 1);
    // Without --keep only the exact copy goes; the probable group is listed apart.
    QCOMPARE(run.out, u"Group 1, the same address:\n"
                      "  -\tBar/A.url\thttp://a.jp/#top\t2021-01-01 10:00\n"
                      "  remove\tOld/A (2).url\thttp://A.jp\t2020-01-01 10:00\n"
                      "  keep\tOld/A.url\thttp://a.jp/\t2019-01-01 10:00\n"
                      "Group 2, probably the same (acted on only with --probable):\n"
                      "  -\tBar/A.url\thttp://a.jp/#top\t2021-01-01 10:00\n"
                      "  -\tNews/B.url\thttps://www.a.jp/\t2018-01-01 10:00\n"
                      "  remove\tOld/A (2).url\thttp://A.jp\t2020-01-01 10:00\n"
                      "  keep\tOld/A.url\thttp://a.jp/\t2019-01-01 10:00\n"_s);
    // The trash count is 1 although "remove" is printed twice: both lines are about Old/A (2).url,
    // which is in both groups. The comparison stops at the bracket, whose content is not fixed
    // here.
    QVERIFY2(run.err.startsWith(u"orvanta: shortcuts: 5; groups of duplicates: 2, probably the "
                                "same: 1; to the trash: 1 ("_s),
             qPrintable(run.err));
    // Nothing changed.
    QCOMPARE(treeOf(t.root()),
             (QStringList{u"Bar/"_s, u"Bar/A.url"_s, u"C.url"_s, u"News/"_s, u"News/B.url"_s,
                          u"Old/"_s, u"Old/A (2).url"_s, u"Old/A.url"_s}));
}

void TestCleanupCli::duplicateReport()
{
    TreeBuilder t;
    // The comma in the address is there for the CSV: a field that holds one must be quoted, or the
    // columns after it would shift.
    makeTree(t, {u"x/A.url = http://a.jp/?q=1,2 @ 2019-01-01T10:00:00Z"_s,
                 u"B.url = http://a.jp/?q=1,2#f @ 2020-06-01T12:30:00Z"_s});
    const QString report = t.path(u"report.csv"_s);
    const Run run =
        cli({u"--find-duplicates"_s, t.root(), u"--keep"_s, u"newest"_s, u"--report"_s, report});
    QCOMPARE(run.status, 1);
    // With a report written to a file, the list is not printed as well.
    QCOMPARE(run.out, QString());
    // Lines end in CR LF and dates are in UTC with a Z. The folder column is empty for a shortcut
    // at the root, and with --keep newest the one of 2020 stays.
    QCOMPARE(readAll(report),
             QByteArray("group,grade,action,folder,name,address,modified\r\n"
                        "1,same,keep,,B.url,\"http://a.jp/?q=1,2#f\",2020-06-01T12:30:00Z\r\n"
                        "1,same,remove,x,A.url,\"http://a.jp/?q=1,2\",2019-01-01T10:00:00Z\r\n"));
    // A report named "-" goes to standard output. Without --keep the action column is empty here,
    // because the two shortcuts differ in folder and name and so neither is a copy of the other.
    const Run toOut = cli({u"--find-duplicates"_s, t.root(), u"--report"_s, u"-"_s});
    QCOMPARE(toOut.out, u"group,grade,action,folder,name,address,modified\r\n"
                        "1,same,,,B.url,\"http://a.jp/?q=1,2#f\",2020-06-01T12:30:00Z\r\n"
                        "1,same,,x,A.url,\"http://a.jp/?q=1,2\",2019-01-01T10:00:00Z\r\n"_s);
}

// A shortcut named in bytes that are not UTF-8 (copied from Windows) is read by its bytes, so
// its address groups it with the other.
void TestCleanupCli::duplicatesNamedInOddBytes()
{
    TreeBuilder t;
    // The escape ends at the dot, since a dot is no hexadecimal digit, so the name holds the
    // single byte E9 followed by ".url".
    t.bytesFile("caf\xe9.url", "[InternetShortcut]\r\nURL=http://same.example/\r\n");
    t.bytesFile("plain.url", "[InternetShortcut]\r\nURL=http://same.example/\r\n");
    const struct timespec dates[2] = {{1577836800, 0}, {1577836800, 0}}; // 2020-01-01
    // The path is joined as bytes. Taken through a QString, the lone byte E9 would turn into
    // another character and the call would look for a file that does not exist.
    for (const char *name : {"/caf\xe9.url", "/plain.url"})
        QCOMPARE(::utimensat(AT_FDCWD, (t.root().toUtf8() + name).constData(), dates, 0), 0);
    const Run run = cli({u"--find-duplicates"_s, t.root(), u"--report"_s, u"-"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith(u"orvanta: shortcuts: 2; groups of duplicates: 1,"_s),
             qPrintable(run.err));
    // The report shows the unreadable byte as the replacement character, while the address beside
    // it proves that the file itself was found and read. Both shortcuts are named differently, so
    // no action is proposed.
    QCOMPARE(run.out, u"group,grade,action,folder,name,address,modified\r\n"
                      "1,same,,,caf\uFFFD.url,http://same.example/,2020-01-01T00:00:00Z\r\n"
                      "1,same,,,plain.url,http://same.example/,2020-01-01T00:00:00Z\r\n"_s);
    // The temporary folder's removal reads names as UTF-8: this one goes by its bytes.
    QCOMPARE(::unlink((t.root().toUtf8() + "/caf\xe9.url").constData()), 0);
}

void TestCleanupCli::probableAndKeepRules_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected"); // the action column of each row
    // The expected text has one word for each row of the report, in its order, with "|" between
    // groups. Here group 1 holds A.url and Bar/Sub/A.url, and group 2 repeats them and adds the
    // two probable ones, which stay "-" because --probable was not given.
    QTest::newRow("oldest, probable listed only")
        << QStringList{u"--keep"_s, u"oldest"_s} << u"keep remove | keep remove - -"_s;
    // With --probable the four shortcuts form one group, so there is no "|". Old/A.url, of 2010,
    // is the oldest and is kept.
    QTest::newRow("probable taken in")
        << QStringList{u"--keep"_s, u"oldest"_s, u"--probable"_s} << u"remove remove keep remove"_s;
    QTest::newRow("newest") << QStringList{u"--keep"_s, u"newest"_s, u"--probable"_s}
                            << u"remove remove remove keep"_s;
    QTest::newRow("shortest") << QStringList{u"--keep"_s, u"shortest"_s, u"--probable"_s}
                              << u"keep remove remove remove"_s;
    // The rule names a folder relative to the root. Bar/Sub/A.url is the second row, and is kept
    // although it is neither the oldest, the newest nor the shortest.
    QTest::newRow("in a folder") << QStringList{u"--keep"_s, u"in:Bar/Sub"_s, u"--probable"_s}
                                 << u"remove keep remove remove"_s;
}

void TestCleanupCli::probableAndKeepRules()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    TreeBuilder t;
    makeTree(t, {u"A.url = http://a.jp/p @ 2019-01-01T00:00:00Z"_s,
                 u"Bar/Sub/A.url = http://a.jp/p#x @ 2020-01-01T00:00:00Z"_s,
                 u"Old/A.url = https://a.jp/p @ 2010-01-01T00:00:00Z"_s,
                 u"Old/B.url = http://www.a.jp/p/ @ 2022-01-01T00:00:00Z"_s});
    const Run run =
        cli(QStringList{u"--find-duplicates"_s, t.root(), u"--report"_s, u"-"_s} + options);
    QCOMPARE(run.status, 1);
    QStringList actions;
    int group = 0;
    // The first line is the header and is skipped.
    for (const QString &line : run.out.split(u"\r\n"_s, Qt::SkipEmptyParts).mid(1)) {
        // A plain split is enough because no name or address in this tree holds a comma, so no
        // field is quoted. A new shortcut with a comma would break it.
        const QStringList fields = line.split(u',');
        // Group 0 stands for "no row yet", which keeps a "|" from being put before the first
        // group.
        if (group != 0 && fields[0].toInt() != group)
            actions.append(u"|"_s);
        group = fields[0].toInt();
        actions.append(fields[2].isEmpty() ? u"-"_s : fields[2]);
    }
    QCOMPARE(actions.join(u' '), expected);
}

void TestCleanupCli::movedByTheLastCheck()
{
    TreeBuilder t;
    // The two addresses have different hosts, so nothing in the shortcuts themselves joins them.
    // The saved result of a link check does, by naming the second as the place the first moved to.
    makeTree(t, {u"a.url = http://old.example/page"_s, u"b.url = https://new.example/page"_s});
    LinkResult moved;
    moved.address = u"http://old.example/page"_s;
    moved.verdict = Verdict::moved;
    moved.status = 200;
    moved.finalAddress = u"https://new.example/page"_s;
    // Written through the program's own class, to the place where a run with m_home as its cache
    // folder looks for it.
    QVERIFY(
        CheckCache::save({moved}, m_home.path() + u"/XDG_CACHE_HOME/orvanta/linkcheck.tsv"_s).ok);
    const Run run = cli({u"--find-duplicates"_s, t.root(), u"--report"_s, u"-"_s});
    QCOMPARE(run.out, u"group,grade,action,folder,name,address,modified\r\n"
                      "1,moved,,,a.url,http://old.example/page,2020-01-01T00:00:00Z\r\n"
                      "1,moved,,,b.url,https://new.example/page,2020-01-01T00:00:00Z\r\n"_s);
    // One that cannot be read says so, and the rest goes on.
    const QString cache = m_home.path() + u"/XDG_CACHE_HOME/orvanta/linkcheck.tsv"_s;
    QVERIFY(QFile::remove(cache));
    QFile junk(cache);
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a cache\n") > 0);
    // Closed before the run, so that the text is on disk when the other process opens the file.
    junk.close();
    const Run unread = cli({u"--find-duplicates"_s, t.root()});
    // Without the saved result the two shortcuts have nothing in common, so nothing is found. The
    // unreadable cache earns a message but does not make the run fail.
    QCOMPARE(unread.status, 0);
    QVERIFY2(unread.err.startsWith(u"orvanta: the last link check's results are not read ("_s),
             qPrintable(unread.err));
    QCOMPARE(unread.err.count(u"not read"_s), 1);
    // The cache folder is shared, so the bad file must go before the next test runs.
    QVERIFY(QFile::remove(cache));
}

void TestCleanupCli::emptyList()
{
    TreeBuilder t;
    // A folder with nothing but the program's own .orvanta.ini counts as empty, while h, with
    // another hidden file, does not. The eight folders are a, a/b, a/b/c, a/d, e, e/f, g and h.
    makeTree(t, {u"a/b/c/"_s, u"a/d/.orvanta.ini"_s, u"e/f/"_s, u"e/s.url = http://e.jp/"_s,
                 u"g/"_s, u"h/.hidden"_s});
    const Run run = cli({u"--find-empty"_s, t.root()});
    QCOMPARE(run.status, 1);
    // Just the topmost empty folder is listed, with the number of those inside: a holds b, b/c and
    // d, hence 3. The summary below counts lines, not folders, so it says 3 for a, e/f and g.
    QCOMPARE(run.out, u"a/\t(empty folders inside: 3)\ne/f/\ng/\n"_s);
    QVERIFY2(run.err.startsWith(u"orvanta: folders: 8; empty: 3 ("_s), qPrintable(run.err));
}

void TestCleanupCli::mergeList()
{
    TreeBuilder t;
    // Folders side by side count as one when their names differ in case, in a number such as "(2)"
    // or in spaces. News and news together need a file system that tells case apart.
    makeTree(t, {u"News/s.url = http://1.example/"_s, u"news/s.url = http://2.example/"_s,
                 u"News (2)/t.url = http://3.example/"_s, u"d/My Links/"_s,
                 u"d/MyLinks/x/u.url = http://4.example/"_s});
    const Run run = cli({u"--merge-folders"_s, t.root()});
    QCOMPARE(run.status, 1);
    // A move takes the largest piece that fits: d/MyLinks/x goes over whole because d/My Links has
    // no x. The name s.url is taken in News, so the one from news becomes s (2).url. A folder goes
    // to the trash after what it held has moved out.
    QCOMPARE(run.out, u"d/My Links <- d/MyLinks\n"
                      "News <- news, News (2)\n"
                      "  move: d/MyLinks/x -> d/My Links/x\n"
                      "  to the trash: d/MyLinks\n"
                      "  move: news/s.url -> News/s (2).url\n"
                      "  move: News (2)/t.url -> News/t.url\n"
                      "  to the trash: news\n"
                      "  to the trash: News (2)\n"_s);
    QVERIFY2(run.err.startsWith(u"orvanta: groups of folders that are one: 2; moves: 3 ("_s),
             qPrintable(run.err));
}

void TestCleanupCli::nothingFound()
{
    TreeBuilder t;
    // The two shortcuts share a name but not an address, which must not make them duplicates. The
    // run includes --remove, to show that it is no error when there is nothing to remove.
    makeTree(t, {u"a/s.url = http://a.jp/"_s, u"b/s.url = http://b.jp/"_s});
    for (const QString &command :
         {u"--find-duplicates"_s, u"--find-empty"_s, u"--merge-folders"_s}) {
        const Run run = cli({command, t.root(), u"--remove"_s});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString());
    }
}

void TestCleanupCli::removeDuplicates_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("trashed");
    // Old/A (2).url and Old/a (3).url are copies of Old/A.url within its folder. Z.url and
    // Bar/A.url have the same address but lie elsewhere, so without a keep rule they stay.
    QTest::newRow("exact copies only")
        << QStringList{} << QStringList{u"Bar/"_s,      u"Bar/A.url"_s, u"Old/"_s, u"Old/A.url"_s,
                                        u"Old/B.url"_s, u"Old/C.url"_s, u"Z.url"_s}
        << 2;
    // Old/A.url, of 2019, wins over its two copies, Bar/A.url and Z.url, so four go. Old/B.url is
    // older than none of them and is only probably the same, so it is left. Bar stays as a folder
    // even when emptied.
    QTest::newRow("every group keeps the oldest")
        << QStringList{u"--keep"_s, u"oldest"_s}
        << QStringList{u"Bar/"_s, u"Old/"_s, u"Old/A.url"_s, u"Old/B.url"_s, u"Old/C.url"_s} << 4;
    QTest::newRow("the newest") << QStringList{u"--keep"_s, u"newest"_s}
                                << QStringList{u"Bar/"_s, u"Old/"_s, u"Old/B.url"_s, u"Old/C.url"_s,
                                               u"Z.url"_s}
                                << 4;
    QTest::newRow("the shortest path, probable ones too")
        << QStringList{u"--keep"_s, u"shortest"_s, u"--probable"_s}
        << QStringList{u"Bar/"_s, u"Old/"_s, u"Old/C.url"_s, u"Z.url"_s} << 5;
    QTest::newRow("probable ones too, the one in Bar kept")
        << QStringList{u"--keep"_s, u"in:Bar"_s, u"--probable"_s}
        << QStringList{u"Bar/"_s, u"Bar/A.url"_s, u"Old/"_s, u"Old/C.url"_s} << 5;
}

void TestCleanupCli::removeDuplicates()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, tree);
    QFETCH(int, trashed);
    // Earlier rows and tests use the same trash, and the number of files in it is compared below.
    QDir(trash()).removeRecursively();
    TreeBuilder t;
    makeTree(t, {u"Old/A.url = http://a.jp/ @ 2019-01-01T00:00:00Z"_s,
                 u"Old/A (2).url = http://a.jp/ @ 2020-01-01T00:00:00Z"_s,
                 u"Old/a (3).url = http://A.jp @ 2021-01-01T00:00:00Z"_s,
                 u"Bar/A.url = http://a.jp/#x @ 2022-01-01T00:00:00Z"_s,
                 u"Old/B.url = https://www.a.jp/ @ 2023-01-01T00:00:00Z"_s,
                 u"Z.url = http://a.jp @ 2024-01-01T00:00:00Z"_s, u"Old/C.url = http://c.jp/"_s});
    const QMap<QString, QByteArray> before = contentsOf(t.root());
    const Run run = cli(QStringList{u"--find-duplicates"_s, t.root(), u"--remove"_s} + options);
    QCOMPARE(run.status, 1);
    QCOMPARE(treeOf(t.root()), tree);
    QCOMPARE(QDir(trash()).entryList(QDir::Files).size(), trashed);
    // What went is said, a line each.
    QVERIFY2(run.err.contains(u"to the trash: Old/A (2).url\n"_s), qPrintable(run.err));
    // And the undo brings the tree back byte for byte.
    const Run undo = cli({u"--undo-fix"_s});
    QCOMPARE(undo.status, 0);
    QCOMPARE(contentsOf(t.root()), before);
    // The undo moves the files back and leaves no second copy in the trash.
    QCOMPARE(QDir(trash()).entryList(QDir::Files), QStringList());
}

void TestCleanupCli::mergeFoldersAndUndo()
{
    TreeBuilder t;
    // Several clashes at once: s.url is in both News and news, and news also has an S (2).url. The
    // folders sub and Sub differ in case one level down. The folder only has no partner and holds
    // an empty folder.
    makeTree(t, {u"News/s.url = http://1.example/"_s, u"news/s.url = http://2.example/"_s,
                 u"news/S (2).url = http://3.example/"_s, u"news/sub/t.url = http://4.example/"_s,
                 u"news/.orvanta.ini"_s, u"News (2)/Sub/u.url = http://5.example/"_s,
                 u"News (2)/notes.txt"_s, u"Other/x.url = http://6.example/"_s,
                 u"news/only/v.url = http://7.example/"_s, u"news/only/empty/"_s});
    const QMap<QString, QByteArray> before = contentsOf(t.root());
    // Kept beside the contents because those list files alone, and news/only/empty would not be
    // missed there.
    const QStringList beforeTree = treeOf(t.root());
    const Run run = cli({u"--merge-folders"_s, t.root(), u"--remove"_s});
    QCOMPARE(run.status, 1);
    // Nothing replaced: each clash named as the import names it; the program's own hidden
    // file goes with its folder.
    QCOMPARE(treeOf(t.root()),
             (QStringList{u"News/"_s, u"News/S (2).url"_s, u"News/notes.txt"_s, u"News/only/"_s,
                          u"News/only/empty/"_s, u"News/only/v.url"_s, u"News/s (3).url"_s,
                          u"News/s.url"_s, u"News/sub/"_s, u"News/sub/t.url"_s, u"News/sub/u.url"_s,
                          u"Other/"_s, u"Other/x.url"_s}));
    // The name s (2).url is not free, as S (2).url from the same folder differs from it just in
    // case, so the number goes on to 3. The bytes show which shortcut got which name.
    QCOMPARE(contentsOf(t.root()).value(u"News/s (3).url"_s),
             QByteArray("[InternetShortcut]\r\nURL=http://2.example/\r\n"));
    QCOMPARE(contentsOf(t.root()).value(u"News/S (2).url"_s),
             QByteArray("[InternetShortcut]\r\nURL=http://3.example/\r\n"));
    const Run undo = cli({u"--undo-fix"_s});
    QCOMPARE(undo.status, 0);
    QCOMPARE(contentsOf(t.root()), before);
    QCOMPARE(treeOf(t.root()), beforeTree);
}

void TestCleanupCli::removeEmptyFolders()
{
    // The whole trash is compared below, so nothing from earlier tests may be in it.
    QDir(trash()).removeRecursively();
    TreeBuilder t;
    makeTree(t, {u"a/b/c/"_s, u"a/d/.orvanta.ini"_s, u"e/f/"_s, u"e/s.url = http://e.jp/"_s});
    const Run run = cli({u"--find-empty"_s, t.root(), u"--remove"_s});
    QCOMPARE(run.status, 1);
    QCOMPARE(treeOf(t.root()), (QStringList{u"e/"_s, u"e/s.url"_s}));
    // The folder a goes as one piece with everything in it. e/f lands as plain f, without its
    // parent, and the undo after this has to put it back under e.
    QCOMPARE(treeOf(trash()), (QStringList{u"a/"_s, u"a/b/"_s, u"a/b/c/"_s, u"a/d/"_s,
                                           u"a/d/.orvanta.ini"_s, u"f/"_s}));
    QCOMPARE(cli({u"--undo-fix"_s}).status, 0);
    QCOMPARE(treeOf(t.root()),
             (QStringList{u"a/"_s, u"a/b/"_s, u"a/b/c/"_s, u"a/d/"_s, u"a/d/.orvanta.ini"_s,
                          u"e/"_s, u"e/f/"_s, u"e/s.url"_s}));
}

void TestCleanupCli::trashMadeWhereItIsMissing()
{
    // The data folder is not there yet: the trash is made in it, never in the working folder.
    QVERIFY(QDir(m_home.path() + u"/XDG_DATA_HOME"_s).removeRecursively());
    TreeBuilder t;
    makeTree(t, {u"gone/"_s, u"work/keep.txt"_s});
    // The run starts inside work. Anything made relative to the working folder would show up in
    // the tree compared below.
    const Run run =
        cli({u"--find-empty"_s, t.root(), u"--remove"_s}, u"C.UTF-8"_s, t.path(u"work"_s));
    QCOMPARE(run.status, 1);
    QCOMPARE(treeOf(t.root()), (QStringList{u"work/"_s, u"work/keep.txt"_s}));
    QCOMPARE(treeOf(trash()), QStringList{u"gone/"_s});
}

void TestCleanupCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // The commands below are given "/" because it exists on any machine: the error has to come
    // from the options, and before any look through the disk begins.
    QTest::newRow("remove alone")
        << QStringList{u"--remove"_s}
        << u"orvanta: --remove goes with --find-duplicates, --find-empty or --merge-folders\n"_s;
    QTest::newRow("two commands")
        << QStringList{u"--find-empty"_s, u"/"_s, u"--merge-folders"_s, u"/"_s}
        << u"orvanta: one of --find-duplicates, --find-empty and --merge-folders at a time\n"_s;
    QTest::newRow("keep without duplicates")
        << QStringList{u"--find-empty"_s, u"/"_s, u"--keep"_s, u"oldest"_s}
        << u"orvanta: --keep goes with --find-duplicates\n"_s;
    QTest::newRow("report without duplicates")
        << QStringList{u"--merge-folders"_s, u"/"_s, u"--report"_s, u"-"_s}
        << u"orvanta: --report goes with --find-duplicates\n"_s;
    QTest::newRow("a rule that is none")
        << QStringList{u"--find-duplicates"_s, u"/"_s, u"--keep"_s, u"best"_s}
        << u"orvanta: --keep takes oldest, newest, shortest or in:FOLDER\n"_s;
    QTest::newRow("in: without a folder")
        << QStringList{u"--find-duplicates"_s, u"/"_s, u"--keep"_s, u"in:"_s}
        << u"orvanta: --keep takes oldest, newest, shortest or in:FOLDER\n"_s;
    // The options are in order here, so this row is the one that tests the folder itself.
    QTest::newRow("no folder") << QStringList{u"--find-duplicates"_s, u"/no/such/folder"_s}
                               << u"orvanta: no such folder: /no/such/folder\n"_s;
    QTest::newRow("with the link check")
        << QStringList{u"--find-empty"_s, u"/"_s, u"--check-links"_s, u"/"_s}
        << u"orvanta: --find-duplicates, --find-empty and --merge-folders go with neither "
           "--batch, --check-links nor the bookmark commands\n"_s;
    QTest::newRow("a link-check option")
        << QStringList{u"--find-empty"_s, u"/"_s, u"--jobs"_s, u"3"_s}
        << u"orvanta: --jobs goes with --check-links\n"_s;
    QTest::newRow("the https tries") << QStringList{u"--find-empty"_s, u"/"_s, u"--try-https"_s}
                                     << u"orvanta: --try-https goes with --check-links\n"_s;
    QTest::newRow("an argument") << QStringList{u"--find-empty"_s, u"/"_s, u"more"_s}
                                 << u"orvanta: unexpected argument: more\n"_s;
}

void TestCleanupCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Run run = cli(arguments);
    QCOMPARE(run.status, 2);
    // Compared whole, so a second message or a help text after the error would fail.
    QCOMPARE(run.err, error);
    QCOMPARE(run.out, QString());
}

void TestCleanupCli::runLanguage()
{
    TreeBuilder t;
    makeTree(t, {u"a/"_s, u"b.url = http://b.jp/"_s, u"c.url = http://b.jp/"_s});
    const Run empty = cli({u"--find-empty"_s, t.root()}, u"ja_JP.UTF-8"_s);
    QCOMPARE(empty.out, u"a/\n"_s);
    QVERIFY2(empty.err.startsWith(u"orvanta: フォルダー 1、空のフォルダー 1（"_s),
             qPrintable(empty.err));
    // Both shortcuts have the same date, as makeTree gives a fixed one, so neither is older. The
    // expected result keeps b.url, which is listed first.
    const Run dup =
        cli({u"--find-duplicates"_s, t.root(), u"--keep"_s, u"oldest"_s}, u"ja_JP.UTF-8"_s);
    QCOMPARE(dup.out, u"グループ 1、同じアドレス:\n"
                      "  残す\tb.url\thttp://b.jp/\t2020-01-01 00:00\n"
                      "  除く\tc.url\thttp://b.jp/\t2020-01-01 00:00\n"_s);
    const Run usage =
        cli({u"--find-empty"_s, t.root(), u"--keep"_s, u"oldest"_s}, u"ja_JP.UTF-8"_s);
    // The program's name and the option names are the same in both languages; the words around
    // them are translated.
    QCOMPARE(usage.err, u"orvanta: --keep は --find-duplicates と一緒に使います\n"_s);
}

// No display is needed, as the program under test runs in its own process.
QTEST_GUILESS_MAIN(TestCleanupCli)
#include "tst_cleanupcli.moc"
