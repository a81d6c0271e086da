/*
 * Runs fix plans against real files in scratch trees and checks what is on disk afterwards: the
 * tree, the trash, the journal and the messages. A test builds a tree, hands a plan to a FixRunner
 * and compares snapshots from before and after; many then run a FixUndo and expect the first
 * snapshot again. FixUndo is not told which run to take back but finds it through the journals, so
 * the tests share the journal folder and the trash as state. initTestCase() must point both at
 * temporary folders before a run starts, and init() empties them between tests.
 */
#include "commands/fixjournal.h"
#include "commands/fixmessages.h"
#include "commands/fixrunner.h"
#include "commands/fixundo.h"
#include "platform/filesystem.h"
#include "support/scratchmount.h"
#include "support/treebuilder.h"
#include "support/treesnapshot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace orvanta;
using test::ScratchMount;
using test::TreeBuilder;

namespace {

// 2001-02-03 04:05:06.789 UTC: a bookmark's date, as the import sets it.
constexpr qint64 kDateNs = 981173106'789000000;

// Sets the access and modification times alike, then the mode. A failing QVERIFY returns from this
// helper, not from the test that called it: the failure is recorded, but the caller goes on.
void setDateAndMode(const QString &path, quint32 mode)
{
    // 981173106789000000 splits into 981173106 seconds and 789000000 nanoseconds. The fraction
    // matters: a fix that kept whole seconds only would fail the date checks.
    const struct timespec times[2] = {{kDateNs / 1'000'000'000, kDateNs % 1'000'000'000},
                                      {kDateNs / 1'000'000'000, kDateNs % 1'000'000'000}};
    // If the last name is a link, the link itself gets the date. Links earlier in the path are
    // still followed, which leftAlone() needs for "locked/c.url".
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times,
                        AT_SYMLINK_NOFOLLOW) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// "a/b.url=bytes" makes a file, "a/" a folder; every file gets the date and the mode.
void build(const TreeBuilder &tree, const QStringList &files, quint32 mode = 0644)
{
    for (const QString &line : files) {
        if (line.endsWith(u'/')) {
            tree.folder(line.chopped(1));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        tree.file(line.left(eq), line.mid(eq + 1).toUtf8());
        // The date has to be set after the write, which itself sets the modification time to now.
        // Folders made above get neither date nor mode.
        setDateAndMode(tree.path(line.left(eq)), mode);
    }
}

// "move a > b", "rewrite a > bytes", "trash a", paths below root.
FixPlan planOf(const QString &root, const QStringList &steps, FixKind kind = FixKind::MoveDead)
{
    FixPlan plan;
    plan.kind = kind;
    plan.root = root;
    for (const QString &line : steps) {
        // The verb ends at the first space and the two operands part at " > ", so names with
        // spaces work: "move A (2)/x.url > A/x.url" gives the verb move and the paths "A
        // (2)/x.url" and "A/x.url".
        const qsizetype space = line.indexOf(u' ');
        const QString verb = line.left(space);
        const QStringList parts = line.mid(space + 1).split(QStringLiteral(" > "));
        FixStep s;
        s.path = root + u'/' + parts[0];
        if (verb == u"move") {
            s.action = FixStep::Action::Move;
            // An absolute target is used as it stands, so that a move can lead out of the tree to
            // another file system.
            s.target = parts[1].startsWith(u'/') ? parts[1] : root + u'/' + parts[1];
        } else if (verb == u"rewrite") {
            s.action = FixStep::Action::Rewrite;
            s.bytes = parts[1].toUtf8();
        } else {
            // Whatever is neither move nor rewrite is taken as trash, so a mistyped verb would
            // trash its file.
            s.action = FixStep::Action::Trash;
        }
        plan.steps.push_back(s);
    }
    return plan;
}

// Every item in a trash, by the names the system holds (a name need not be UTF-8).
QStringList trashed(const QString &trash)
{
    // A trash that is not there yet gives an empty list, the same as an emptied one. Sorting makes
    // the result independent of the order in which the directory is read.
    QStringList names;
    if (const auto entries = FileSystem::listDirectory(trash + QStringLiteral("/files")))
        for (const DirEntry &e : *entries)
            names << e.name;
    names.sort();
    return names;
}

// Turns a journal into short texts for comparing, one for each line that holds a JSON object. A
// line with a state becomes "0 begun"; another line becomes its first key and that key's value,
// such as "end done".
QStringList journalStates(const QString &file)
{
    QFile f(file);
    QStringList states;
    if (!f.open(QIODevice::ReadOnly))
        return states;
    // The piece after the last newline is empty; it parses to an empty object and is passed over,
    // as a line that is not valid JSON would be.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("state")))
            states << QStringLiteral("%1 %2")
                          .arg(o.value(QStringLiteral("step")).toInt())
                          .arg(o.value(QStringLiteral("state")).toString());
        else if (!o.isEmpty())
            states << o.keys().constFirst() + u' ' + o.begin()->toVariant().toString();
    }
    return states;
}

// Makes a list from plain literals read as UTF-8, which keeps the data rows short.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table for the slot of
// the same name without it, and that one then runs once for each row.
class TestFixes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void stepsAndTheirUndo_data();
    void stepsAndTheirUndo();
    void acrossFileSystems_data();
    void acrossFileSystems();
    void leftAlone_data();
    void leftAlone();
    void journalSaysEachStep();
    void undoRefusesWhatChanged_data();
    void undoRefusesWhatChanged();
    void undoTakesBackOneRunAtATime();
    void fullDiskOnAnotherFileSystem();
    void fullDiskWhileRewriting();
    void cancelBetweenTwoSteps();
    void oneAtATime();
    void namesInBytesThatAreNotUtf8();

private:
    // Runs a plan to its end and returns the report. The callback, if given, is called during the
    // run at the points where a file is about to be changed.
    FixReport fix(const FixPlan &plan, const FixFiles::Between &between = {});
    // Takes back the newest run that changed something and is not yet taken back, and returns the
    // report.
    UndoReport undo();
    QString homeTrash() const { return m_data.path() + QStringLiteral("/Trash"); }

    QTemporaryDir m_data;                  // XDG_DATA_HOME: the desktop's trash
    QTemporaryDir m_state;                 // XDG_STATE_HOME: the journals
    std::unique_ptr<ScratchMount> m_other; // another file system, where there can be one
};

// When a check fails here Qt Test runs none of the test functions. The comparison with
// defaultFolder() therefore also keeps the tests from running while journals would go anywhere but
// the temporary folder.
void TestFixes::initTestCase()
{
    QVERIFY(m_data.isValid() && m_state.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
    QCOMPARE(FixJournal::defaultFolder(), m_state.path() + QStringLiteral("/orvanta/fixes"));
    m_other = std::make_unique<ScratchMount>(1 << 20);
}

// Runs before each data row as well, so one row cannot take back the run of another. m_other is
// not cleared here: acrossFileSystems() relies on its own undo to leave it empty for the next row.
void TestFixes::init()
{
    // Each test begins with no run to take back and an empty trash.
    QDir(m_state.path() + QStringLiteral("/orvanta")).removeRecursively();
    QDir(homeTrash()).removeRecursively();
}

FixReport TestFixes::fix(const FixPlan &plan, const FixFiles::Between &between)
{
    // The spy must be connected before start(), or a run that ends at once would go unseen.
    FixRunner runner({{}, between});
    QSignalSpy finished(&runner, &FixRunner::finished);
    runner.start(plan);
    // wait() waits for a further signal, so after a run that ended inside start() it would sit out
    // the full 60 seconds. The spy is looked at first for that reason. A timeout is not reported
    // here; it shows only in the report the caller checks.
    if (finished.isEmpty())
        finished.wait(60000);
    return runner.report();
}

// Works as fix() does, with the same look at the spy before waiting. It takes no argument, so what
// gets undone depends on the journals left by the runs before it.
UndoReport TestFixes::undo()
{
    FixUndo undo;
    QSignalSpy finished(&undo, &FixUndo::finished);
    undo.start();
    if (finished.isEmpty())
        finished.wait(60000);
    return undo.report();
}

void TestFixes::stepsAndTheirUndo_data()
{
    // The columns "files" and "after" use the same notation, "a/" for a folder and "a=bytes" for a
    // file. "after" must list folders too and stand in the order of the listing, so a space sorts
    // before a dot: "A/x (2).url" comes before "A/x.url".
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("inTrash");
    // Dead and Dead/F do not exist beforehand. F stays, since a move takes the file and not its
    // folder.
    QTest::newRow("a move makes the folders it needs")
        << texts({"F/a.url=A", "F/b.url=B"}) << texts({"move F/a.url > Dead/F/a.url"})
        << texts({"Dead/", "Dead/F/", "Dead/F/a.url=A", "F/", "F/b.url=B"}) << QStringList{};
    // Dead/a.url is taken by A.URL once letter case is ignored, and "a (2).url" is taken as well,
    // so the file lands at "a (3).url". F stays behind empty.
    QTest::newRow("a move never replaces a name, letter case ignored")
        << texts({"F/a.url=A", "Dead/A.URL=X", "Dead/a (2).url=Y"})
        << texts({"move F/a.url > Dead/a.url"})
        << texts({"Dead/", "Dead/A.URL=X", "Dead/a (2).url=Y", "Dead/a (3).url=A", "F/"})
        << QStringList{};
    QTest::newRow("a rewrite")
        << texts({"a.url=[InternetShortcut]\r\nURL=http://old/\r\n"})
        << texts({"rewrite a.url > [InternetShortcut]\r\nURL=https://new/\r\n"})
        << texts({"a.url=[InternetShortcut]\r\nURL=https://new/\r\n"}) << QStringList{};
    QTest::newRow("a file to the trash") << texts({"a.url=A", "b.url=B"}) << texts({"trash a.url"})
                                         << texts({"b.url=B"}) << texts({"a.url"});
    // Both files are called a.url but come from different folders. The second gets a numbered name
    // in the trash, and the undo still has to return each to its own folder.
    QTest::newRow("two of one name to the trash")
        << texts({"F/a.url=A", "G/a.url=B"}) << texts({"trash F/a.url", "trash G/a.url"})
        << texts({"F/", "G/"}) << texts({"a.url", "a.url-0001"});
    // One step takes the folder with all that is in it, so the trash holds the single item E.
    QTest::newRow("a tree of empty folders to the trash")
        << texts({"E/", "E/F/", "E/G/", "k.url=K"}) << texts({"trash E"}) << texts({"k.url=K"})
        << texts({"E"});
    // The trash step has to be last: earlier, it would carry the shortcuts still inside "A (2)"
    // along with it. A/x.url is already there with other bytes, so the second x.url becomes "x
    // (2).url".
    QTest::newRow("a merge: the shortcuts moved in, the emptied folder to the trash")
        << texts({"A/x.url=X", "A (2)/x.url=Y", "A (2)/y.url=Z"})
        << texts({"move A (2)/x.url > A/x.url", "move A (2)/y.url > A/y.url", "trash A (2)"})
        << texts({"A/", "A/x (2).url=Y", "A/x.url=X", "A/y.url=Z"}) << texts({"A (2)"});
}

void TestFixes::stepsAndTheirUndo()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    QFETCH(QStringList, inTrash);
    TreeBuilder tree;
    // 0640 differs from the 0644 that build() gives by default, so a step that made its file with
    // a usual mode instead of the old one would show.
    build(tree, files, 0640);
    const auto before = test::snapshot(tree.root());

    const FixReport report = fix(planOf(tree.root(), steps));
    QCOMPARE(report.end, FixEnd::Done);
    QCOMPARE(report.done(), size_t(steps.size()));
    QCOMPARE(test::listing(tree.root()), after);
    QCOMPARE(trashed(homeTrash()), inTrash);
    // Each file keeps its date and mode wherever it went.
    for (const auto &[path, entry] : test::snapshot(tree.root()).asKeyValueRange())
        if (!entry.folder)
            QVERIFY2(entry.modifiedNs == kDateNs && entry.mode == 0640, qPrintable(path));

    const UndoReport back = undo();
    QCOMPARE(back.end, UndoEnd::Done);
    QCOMPARE(back.undone, size_t(steps.size()));
    const auto now = test::snapshot(tree.root());
    QVERIFY2(now == before, qPrintable(test::differences(before, now)));
    QCOMPARE(trashed(homeTrash()), QStringList{});
    // A trash keeps a record in info for each item in files. A record left after the undo would
    // make the desktop show an item that is gone.
    QCOMPARE(QDir(homeTrash() + QStringLiteral("/info")).entryList(QDir::Files), QStringList{});
    // A run that was taken back must no longer count as one, or a second undo would try to reverse
    // it again.
    QCOMPARE(undo().end, UndoEnd::NothingToUndo);
}

void TestFixes::acrossFileSystems_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("644") << 0644;
    QTest::newRow("600") << 0600;
    QTest::newRow("755") << 0755;
}

// The field test's moves across file systems turned 644 into 600 and reset the date.
void TestFixes::acrossFileSystems()
{
    QFETCH(int, mode);
    if (!m_other->mounted())
        QSKIP(qPrintable(m_other->why()));
    TreeBuilder tree;
    build(tree, {QStringLiteral("F/a.url=A"), QStringLiteral("F/b.url=B")}, quint32(mode));
    const auto before = test::snapshot(tree.root());
    const QString dead = m_other->path() + QStringLiteral("/Dead");
    const FixReport report = fix(
        planOf(tree.root(), {QStringLiteral("move F/a.url > ") + dead + QStringLiteral("/a.url")}));
    QCOMPARE(report.end, FixEnd::Done);
    // The report gives the place where the file really ended up, which may differ from the planned
    // target when that name is taken.
    QCOMPARE(report.steps.at(0).now, dead + QStringLiteral("/a.url"));
    QCOMPARE(test::listing(tree.root()), (texts({"F/", "F/b.url=B"})));
    const auto moved = test::snapshot(dead);
    // The only name there is the shortcut's own, so no temporary from the copying is left. This
    // check also has to come before the calls to first(), which need a map that is not empty.
    QCOMPARE(moved.keys(), texts({"a.url"}));
    QCOMPARE(moved.first().bytes, QByteArray("A"));
    QCOMPARE(moved.first().mode, quint32(mode));
    QCOMPARE(moved.first().modifiedNs, kDateNs);

    QCOMPARE(undo().end, UndoEnd::Done);
    const auto now = test::snapshot(tree.root());
    QVERIFY2(now == before, qPrintable(test::differences(before, now)));
    QVERIFY(!QFileInfo::exists(dead)); // the folder the move made went with the undo
}

void TestFixes::leftAlone_data()
{
    // Each row gives one step that must fail and the problem it must report. An empty
    // "planMadeFrom" sets no expectation, as the plain rewrite of b.url in the same plan shows.
    // The problem is held as an int and compared as one.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("planMadeFrom"); // what the plan's rewrite expects there
    QTest::addColumn<int>("problem");
    QTest::newRow("gone before its step") << QStringLiteral("move gone.url > Dead/gone.url")
                                          << QByteArray() << int(FixProblem::Missing);
    // An ordinary open of a FIFO for reading waits until a writer comes, so the fix has to notice
    // the kind of file before it reads, or the run could hang.
    QTest::newRow("a FIFO") << QStringLiteral("rewrite fifo.url > X") << QByteArray()
                            << int(FixProblem::NotRegular);
    QTest::newRow("changed since the plan")
        << QStringLiteral("rewrite a.url > NEW") << QByteArray("what the plan saw")
        << int(FixProblem::Changed);
    QTest::newRow("a folder the fix may not change")
        << QStringLiteral("rewrite locked/c.url > NEW") << QByteArray()
        << int(FixProblem::FolderNotWritable);
    QTest::newRow("a trash in a folder the fix may not change")
        << QStringLiteral("trash locked/c.url") << QByteArray()
        << int(FixProblem::FolderNotWritable);
}

// A file a step cannot change is reported and left alone, and the run goes on; a shortcut
// in a folder it may not write is never rewritten in place.
void TestFixes::leftAlone()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, planMadeFrom);
    QFETCH(int, problem);
    TreeBuilder tree;
    build(tree, {QStringLiteral("a.url=A"), QStringLiteral("b.url=B")});
    tree.fifo(QStringLiteral("fifo.url"));
    std::unique_ptr<ScratchMount> locked;
    if (step.contains(QStringLiteral("locked/"))) {
        // Root writes anywhere a file system lets it: a read-only one stops even root.
        locked = std::make_unique<ScratchMount>(65536);
        if (!locked->mounted())
            QSKIP(qPrintable(locked->why()));
        // The link lets the step name "locked/c.url" as a path below the tree while the file
        // itself lies on the scratch mount.
        QFile::link(locked->path(), tree.path(QStringLiteral("locked")));
        // The shortcut must be made before the remount below; afterwards nothing can be written
        // there.
        build(tree, {QStringLiteral("locked/c.url=C")});
        QVERIFY(::mount(nullptr, QFile::encodeName(locked->path()).constData(), nullptr,
                        MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    }
    // The second step is one that can be done. Its success shows that the problem in the first did
    // not stop the run.
    FixPlan plan = planOf(tree.root(), {step, QStringLiteral("rewrite b.url > NEW")});
    plan.steps[0].before = planMadeFrom;
    const auto before = test::snapshot(tree.root());
    const FixReport report = fix(plan);
    QCOMPARE(report.end, FixEnd::Done);
    QCOMPARE(report.steps.size(), size_t(2));
    QCOMPARE(int(report.steps[0].problem), problem);
    QCOMPARE(report.steps[1].problem, FixProblem::None);
    // The expected tree is the old one with new bytes in b.url and nothing else, so a changed date
    // or mode, or a Dead folder made for the file that is gone, would fail the comparison.
    auto expected = before;
    expected[QStringLiteral("b.url")].bytes = "NEW";
    const auto now = test::snapshot(tree.root());
    QVERIFY2(now == expected, qPrintable(test::differences(expected, now)));
    // The mount is listed by its own path, to see that c.url has its old bytes and that no
    // temporary lies beside it.
    if (locked)
        QCOMPARE(test::listing(locked->path()), texts({"c.url=C"}));
}

void TestFixes::journalSaysEachStep()
{
    TreeBuilder tree;
    build(tree,
          {QStringLiteral("a.url=OLD"), QStringLiteral("b.url=B"), QStringLiteral("c.url=C")});
    QStringList seenAtChange;
    // Step 1 names a file that does not exist. It is there to show that such a step is written
    // down as "left" without ever being "begun".
    const FixReport report = fix(
        planOf(tree.root(),
               {QStringLiteral("rewrite a.url > NEW"), QStringLiteral("move gone.url > x.url"),
                QStringLiteral("trash b.url")}),
        [&] {
            // At every point where the fix is about to change a file, its step is written
            // down already.
            seenAtChange.append(
                journalStates(FixJournal::newest(FixJournal::defaultFolder())->file()).constLast());
        });
    QCOMPARE(report.end, FixEnd::Done);
    QVERIFY(report.journal.startsWith(m_state.path() + QStringLiteral("/orvanta/fixes/")));
    // Steps count from 0. The first line opens the journal and the last closes it, so a journal
    // without an "end" line belongs to a run that did not finish.
    QCOMPARE(journalStates(report.journal), (texts({"journal 1", "0 begun", "0 done", "1 left",
                                                    "2 begun", "2 done", "end done"})));
    // The lower bound keeps the loop below from passing because the callback was hardly called.
    QVERIFY(seenAtChange.size() >= 4);
    for (const QString &seen : std::as_const(seenAtChange))
        QVERIFY2(seen == u"0 begun" || seen == u"2 begun", qPrintable(seen));
    // The old bytes are in the journal before the new ones replace them.
    QFile f(report.journal);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Base64 lets a JSON text hold any bytes, valid UTF-8 or not: OLD is stored as T0xE. The
    // search expects no space after the colon.
    QVERIFY(f.readAll().contains("\"old\":\"" + QByteArray("OLD").toBase64() + '"'));
}

void TestFixes::undoRefusesWhatChanged_data()
{
    // A change is written as build() reads it, or with a leading '-' for a file to remove. The
    // message names only the file in the way, though the other two steps could still be reversed.
    QTest::addColumn<QString>("change"); // what happens between the fix and the undo
    QTest::addColumn<QString>("said");
    QTest::newRow("a moved shortcut edited")
        << QStringLiteral("Dead/a.url=EDITED")
        << QStringLiteral("The last fix run is not taken back: files changed since the fix.\n"
                          "Dead/a.url: it has changed since");
    QTest::newRow("a rewritten shortcut edited")
        << QStringLiteral("b.url=EDITED")
        << QStringLiteral("The last fix run is not taken back: files changed since the fix.\n"
                          "b.url: it has changed since");
    QTest::newRow("a moved shortcut's old place taken")
        << QStringLiteral("a.url=ANOTHER")
        << QStringLiteral("The last fix run is not taken back: files changed since the fix.\n"
                          "a.url: its old place is taken by another file");
    QTest::newRow("a moved shortcut removed")
        << QStringLiteral("-Dead/a.url")
        << QStringLiteral("The last fix run is not taken back: files changed since the fix.\n"
                          "Dead/a.url: it is not there any more");
    QTest::newRow("a trashed shortcut's old place taken")
        << QStringLiteral("c.url=NEW ONE")
        << QStringLiteral("The last fix run is not taken back: files changed since the fix.\n"
                          "c.url: its old place is taken by another file");
}

void TestFixes::undoRefusesWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, said);
    TreeBuilder tree;
    build(tree, {QStringLiteral("a.url=A"), QStringLiteral("b.url=B"), QStringLiteral("c.url=C")});
    // One step of each kind, so that the rows can disturb a move, a rewrite and a trashing in the
    // same run.
    const FixReport report = fix(planOf(tree.root(), {QStringLiteral("move a.url > Dead/a.url"),
                                                      QStringLiteral("rewrite b.url > NEW"),
                                                      QStringLiteral("trash c.url")}));
    // All three must have been done, or a row might change a file the fix had not touched.
    QCOMPARE(report.done(), size_t(3));
    if (change.startsWith(u'-'))
        QVERIFY(QFile::remove(tree.path(change.mid(1))));
    else
        build(tree, {change});
    // Taken after the change, because the refused undo must leave the user's edit standing too.
    const auto beforeUndo = test::snapshot(tree.root());
    const UndoReport back = undo();
    QCOMPARE(back.end, UndoEnd::Refused);
    QCOMPARE(messages::undoOutcome(back, tree.root()), said);
    // Nothing at all was taken back.
    const auto now = test::snapshot(tree.root());
    QVERIFY2(now == beforeUndo, qPrintable(test::differences(beforeUndo, now)));
    // c.url still being in the trash shows that the undo looks at all steps before it reverses the
    // first.
    QCOMPARE(trashed(homeTrash()), texts({"c.url"}));
}

void TestFixes::undoTakesBackOneRunAtATime()
{
    TreeBuilder tree;
    build(tree, {QStringLiteral("a.url=A"), QStringLiteral("b.url=B")});
    const auto first = test::snapshot(tree.root());
    QCOMPARE(fix(planOf(tree.root(), {QStringLiteral("rewrite a.url > A2")})).done(), size_t(1));
    const auto second = test::snapshot(tree.root());
    QCOMPARE(fix(planOf(tree.root(), {QStringLiteral("trash b.url")})).done(), size_t(1));
    // A run that changed nothing is none to take back.
    QCOMPARE(fix(planOf(tree.root(), {QStringLiteral("trash gone.url")})).done(), size_t(0));

    // Runs come back newest first: this undo leads to the tree between the two runs, the next one
    // to the tree before both.
    QCOMPARE(undo().end, UndoEnd::Done);
    QCOMPARE(test::snapshot(tree.root()), second);
    QCOMPARE(undo().end, UndoEnd::Done);
    QCOMPARE(test::snapshot(tree.root()), first);
    const UndoReport none = undo();
    QCOMPARE(none.end, UndoEnd::NothingToUndo);
    QCOMPARE(messages::undoOutcome(none), QStringLiteral("There is no fix run to take back."));
}

// The field test's full disk on another file system left a partial copy and up to 1,000
// empty "NAME (N).url" files. The run stops at the first full disk, leaving nothing there.
void TestFixes::fullDiskOnAnotherFileSystem()
{
    // 64 KiB has room for the one-byte a.url but not for big.url with its 200 KiB, so the disk
    // fills in the second of three steps.
    ScratchMount small(64 * 1024);
    if (!small.mounted())
        QSKIP(qPrintable(small.why()));
    TreeBuilder tree;
    const QString big = QStringLiteral("big.url=") + QString(200 * 1024, u'x');
    build(tree, {QStringLiteral("a.url=A"), big, QStringLiteral("c.url=C")});
    const auto before = test::snapshot(tree.root());
    const QString dead = small.path() + QStringLiteral("/Dead/");
    const FixReport report = fix(
        planOf(tree.root(), {QStringLiteral("move a.url > ") + dead + QStringLiteral("a.url"),
                             QStringLiteral("move big.url > ") + dead + QStringLiteral("big.url"),
                             QStringLiteral("move c.url > ") + dead + QStringLiteral("c.url")}));
    QCOMPARE(report.end, FixEnd::Stopped);
    QCOMPARE(report.problem, FixProblem::DiskFull);
    // Two steps in the report for a plan of three: c.url was not tried once the disk was full. The
    // message still counts against the whole plan, 1 of 3.
    QCOMPARE(report.steps.size(), size_t(2));
    QCOMPARE(messages::fixStopped(report),
             QStringLiteral("Stopped: the disk is full. 1 of 3 changes were made; the rest is as "
                            "it was."));
    QCOMPARE(test::listing(small.path()), (texts({"Dead/", "Dead/a.url=A"})));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(test::listing(tree.root()), (QStringList{big, QStringLiteral("c.url=C")}));

    // A run that stopped halfway can be taken back like a finished one. The undo brings a.url home
    // and removes the Dead folder the move had made.
    QCOMPARE(undo().end, UndoEnd::Done);
    QCOMPARE(test::snapshot(tree.root()), before);
    QCOMPARE(test::listing(small.path()), QStringList{});
}

void TestFixes::fullDiskWhileRewriting()
{
    // The old and the new text are 80 KiB each, 160 KiB together, and do not fit in 128 KiB.
    // Replacing the file by way of a full copy beside it must therefore run out of room while the
    // old one is still whole.
    ScratchMount small(128 * 1024);
    if (!small.mounted())
        QSKIP(qPrintable(small.why()));
    const QString old = QString(80 * 1024, u'o');
    QFile f(small.path() + QStringLiteral("/a.url"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old.toUtf8()) == old.size());
    // Closing writes out what is still buffered. It has to come before the date is set, or that
    // last write would change the date again.
    f.close();
    setDateAndMode(f.fileName(), 0644);
    const auto before = test::snapshot(small.path());
    FixPlan plan;
    plan.kind = FixKind::RewriteMoved;
    plan.root = small.path();
    plan.steps.push_back(
        {FixStep::Action::Rewrite, f.fileName(), {}, QByteArray(80 * 1024, 'n'), {}});
    const FixReport report = fix(plan);
    QCOMPARE(report.end, FixEnd::Stopped);
    QCOMPARE(report.problem, FixProblem::DiskFull);
    // The shortcut as it was, and no temporary beside it.
    QCOMPARE(test::snapshot(small.path()), before);
}

void TestFixes::cancelBetweenTwoSteps()
{
    TreeBuilder tree;
    QStringList files, steps;
    for (int i = 0; i < 200; ++i) {
        // arg() fills both places marked %1, so 7 gives "F/7.url=7" and each file has bytes of its
        // own.
        files << QStringLiteral("F/%1.url=%1").arg(i);
        steps << QStringLiteral("move F/%1.url > Dead/%1.url").arg(i);
    }
    build(tree, files);
    const auto before = test::snapshot(tree.root());
    FixRunner runner;
    QSignalSpy finished(&runner, &FixRunner::finished);
    // The handler runs on the fiftieth step's progress signal. The exact counts below hold only if
    // the cancel takes effect before step 51 begins.
    connect(&runner, &FixRunner::progress, &runner, [&](int done, int) {
        if (done == 50)
            runner.cancel();
    });
    runner.start(planOf(tree.root(), steps));
    // Here wait() is called without a look at the spy, so the test needs start() to return before
    // the run is over.
    QVERIFY(finished.wait(60000));
    QCOMPARE(runner.report().end, FixEnd::Interrupted);
    QCOMPARE(runner.report().done(), size_t(50));
    QCOMPARE(QDir(tree.path(QStringLiteral("F"))).entryList(QDir::Files).size(), 150);
    QCOMPARE(QDir(tree.path(QStringLiteral("Dead"))).entryList(QDir::Files).size(), 50);
    QCOMPARE(undo().end, UndoEnd::Done);
    QCOMPARE(test::snapshot(tree.root()), before);
}

void TestFixes::oneAtATime()
{
    TreeBuilder tree;
    build(tree, {QStringLiteral("a.url=A"), QStringLiteral("b.url=B")});
    FixRunner first;
    QSignalSpy firstDone(&first, &FixRunner::finished);
    FixReport second;
    first.start(
        planOf(tree.root(), {QStringLiteral("trash a.url"), QStringLiteral("trash b.url")}));
    // Connected after start(), which works as long as progress arrives through the event loop that
    // runs in wait() below. The handler then starts a second run in the middle of the first.
    connect(&first, &FixRunner::progress, &first, [&](int done, int) {
        if (done == 1)
            second = fix(planOf(tree.root(), {QStringLiteral("trash b.url")}));
    });
    QVERIFY(firstDone.wait(60000));
    QCOMPARE(second.end, FixEnd::NotStarted);
    QCOMPARE(messages::fixStopped(second),
             QStringLiteral("Nothing was changed: another fix or undo is running."));
    // Both steps done by the first run means that the second did not take b.url away from it.
    QCOMPARE(first.report().done(), size_t(2));
}

// A tree copied from Windows keeps its Shift_JIS names: the journal holds them by their
// bytes, so that the undo finds each file again.
void TestFixes::namesInBytesThatAreNotUtf8()
{
    TreeBuilder tree;
    // The names are built as bytes and made with mkdir() and open(), because 0x83 cannot begin a
    // character in UTF-8 and an ordinary QString path would not lead back to the same bytes.
    const QByteArray folder = QFile::encodeName(tree.root()) + "/\x83\x6a\x83\x85\x81\x5b\x83\x58";
    const QByteArray file = folder + "/\x96\x88\x93\xfa.url";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0 && ::write(fd, "A", 1) == 1 && ::close(fd) == 0);
    // decodeName() gives a QString that keeps such bytes recoverable. The plan needs paths in this
    // form.
    const QString path = FileSystem::decodeName(file);
    QVERIFY(FileSystem::hasOddBytes(path));
    FixPlan plan;
    plan.root = tree.root();
    plan.steps.push_back(
        {FixStep::Action::Move,
         path,
         FileSystem::decodeName(QFile::encodeName(tree.root()) + "/Dead/\x96\x88\x93\xfa.url"),
         {},
         {}});
    // This names the place the step before has just emptied, so it must be reported as missing:
    // two of the three steps are done.
    plan.steps.push_back({FixStep::Action::Rewrite, path, {}, "B", {}});
    const QByteArray other = folder + "/\x83\x65.url";
    const int fd2 = ::open(other.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd2 >= 0 && ::close(fd2) == 0);
    plan.steps.push_back({FixStep::Action::Trash, FileSystem::decodeName(other), {}, {}, {}});
    const FixReport report = fix(plan);
    QCOMPARE(report.done(), size_t(2));
    QVERIFY2(report.steps[2].now.startsWith(homeTrash() + QStringLiteral("/files/")),
             qPrintable(report.steps[2].now));
    QCOMPARE(trashed(homeTrash()).size(), 1);
    QCOMPARE(FileSystem::listDirectory(homeTrash() + QStringLiteral("/info"))->size(), size_t(1));
    // access() is given the raw bytes here and below, so the checks do not lean on the name
    // conversion under test.
    QVERIFY(::access(other.constData(), F_OK) != 0);
    QCOMPARE(report.steps[1].problem, FixProblem::Missing); // it was moved by the step before
    QVERIFY(::access((QFile::encodeName(tree.root()) + "/Dead/\x96\x88\x93\xfa.url").constData(),
                     F_OK) == 0);
    QVERIFY(::access(file.constData(), F_OK) != 0);
    QCOMPARE(undo().end, UndoEnd::Done);
    QVERIFY(::access(file.constData(), F_OK) == 0);
    QVERIFY(::access(other.constData(), F_OK) == 0);
    QCOMPARE(trashed(homeTrash()), QStringList{});
    QCOMPARE(FileSystem::listDirectory(homeTrash() + QStringLiteral("/info"))->size(), size_t(0));
    QVERIFY(::access((QFile::encodeName(tree.root()) + "/Dead").constData(), F_OK) != 0);
}

// Needs no display: a core application is enough for the signals and waits. As the class is
// declared in this source file, the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestFixes)
#include "tst_fixes.moc"
