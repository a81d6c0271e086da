/*
 * Builds small folder trees on disk, runs the finders for duplicate shortcuts, empty folders and
 * mergeable folders over them, and compares what they find and plan with expected text. Each test
 * goes the same way: makeTree writes the tree, waitFor runs a finder to its end, and groupLines or
 * planLines turns the result into strings with paths below the root. The order of those strings is
 * part of what is checked. Plans are only built and read here; no step is carried out, so the
 * trees stay as they were made.
 */
#include "support/treebuilder.h"

#include "commands/duplicatefinder.h"
#include "commands/emptyfolders.h"
#include "commands/foldermerge.h"
#include "commands/treelisting.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <utime.h>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// A tree from lines: "dir/" a folder, "a.url = ADDRESS @ 2020-01-02" a shortcut with its
// date, "link -> TARGET" a link, anything else a file holding "x".
void makeTree(const TreeBuilder &tree, const QStringList &lines)
{
    // The " = " test comes first, so a shortcut line may hold anything but another " = " after it.
    // "a.url = " splits into the name and an empty address, which is how a shortcut without an
    // address is written.
    for (const QString &line : lines) {
        if (line.contains(u" = "_s)) {
            const QStringList parts = line.split(u" = "_s);
            const QStringList address = parts[1].split(u" @ "_s);
            const QString path = tree.shortcut(parts[0], address[0].toUtf8());
            if (address.size() > 1) {
                const auto when = QDateTime::fromString(address[1], Qt::ISODate);
                // Access and modification time are both set, in whole seconds, so a date in a line
                // must be one that Qt::ISODate reads. Shortcuts without a date keep the time at
                // which they were written.
                utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
                QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
            }
        } else if (line.contains(u" -> "_s)) {
            const QStringList parts = line.split(u" -> "_s);
            // A link cannot be created in a folder that does not exist, and lines such as "a/l ->
            // /nowhere" are the only mention of their folder. The target is passed on as written,
            // so it may be relative or lead nowhere.
            QDir().mkpath(QFileInfo(tree.path(parts[0])).path());
            tree.link(parts[0], parts[1]);
        } else if (line.endsWith(u'/')) {
            // The closing slash is dropped: "a/b/c/" makes the folder a/b/c.
            tree.folder(line.chopped(1));
        } else {
            tree.file(line, "x");
        }
    }
}

QString gradeWord(Duplicates::Grade grade)
{
    switch (grade) {
    case Duplicates::Grade::Same:
        return u"same"_s;
    case Duplicates::Grade::Moved:
        return u"moved"_s;
    case Duplicates::Grade::Probable:
        return u"probable"_s;
    }
    // Reached only by a value outside the three grades; without a default case the compiler can
    // point out a grade added later.
    return {};
}

// Each group as "grade: a.url *b/c.url", the kept one starred, "(listed)" when not acted on.
QStringList groupLines(const Duplicates::Findings &findings)
{
    QStringList out;
    // The kept member is an index into the group's own members, while the members themselves are
    // numbers that the findings turn into paths. Members are written in the order the group holds
    // them, so only the star moves when another one is kept.
    for (const Duplicates::Group &g : findings.groups) {
        QString line = gradeWord(g.grade) + (g.acted ? u":"_s : u" (listed):"_s);
        for (size_t p = 0; p < g.members.size(); ++p)
            line += (int(p) == g.kept ? u" *"_s : u" "_s) + findings.relativePath(g.members[p]);
        out.append(line);
    }
    return out;
}

// A plan's steps with paths below its root: "trash a.url", "move a.url -> b/a.url".
QStringList planLines(const FixPlan &plan)
{
    // Cuts the root and the slash after it: with the root "/tmp/t", "/tmp/t/d/a.url" loses seven
    // characters and becomes "d/a.url". This needs a root without a slash at its end.
    const auto below = [&](const QString &path) { return path.mid(plan.root.size() + 1); };
    QStringList out;
    for (const FixStep &step : plan.steps) {
        switch (step.action) {
        case FixStep::Action::Trash:
            out.append(u"trash "_s + below(step.path));
            break;
        case FixStep::Action::Move:
            out.append(u"move "_s + below(step.path) + u" -> "_s + below(step.target));
            break;
        case FixStep::Action::Rewrite:
            out.append(u"rewrite "_s + below(step.path));
            break;
        }
    }
    return out;
}

// Runs a finder until it reports its end. True means only that it ended, be it done, cancelled or
// without a folder, so a caller that cares has to pass an outcome and check it. False means the
// start was refused or 30 seconds went by, and the outcome is then left untouched.
bool waitFor(TreeFinder &finder, const QString &root, FindOutcome *outcome = nullptr)
{
    // The spy has to exist before the start, or an early signal would be missed. The wait counts
    // only signals that come while it runs the event loop, so a finder must not report its end
    // from within start.
    QSignalSpy ended(&finder, &TreeFinder::finished);
    if (!finder.start(root) || !ended.wait(30000))
        return false;
    if (outcome)
        *outcome = ended.at(0).at(0).value<FindOutcome>();
    return true;
}

} // namespace

// Qt Test calls a slot ending in _data to fill a table, then runs the slot of the same name once
// for each row. Every run makes its own tree and finder, so rows do not affect each other.
class CleanupTest : public QObject
{
    Q_OBJECT

private slots:
    void duplicateGroups_data();
    void duplicateGroups();
    void keepRules_data();
    void keepRules();
    void exactCopies();
    void removalPlan();
    void finderEnds();
    void emptyFolders_data();
    void emptyFolders();
    void folderMerge_data();
    void folderMerge();
};

void CleanupTest::duplicateGroups_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("withProbable");
    QTest::addColumn<QStringList>("movedTo"); // "address => final"
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QStringList{u"a.url = http://a.jp/"_s, u"b.url = http://b.jp/"_s}
                          << false << QStringList{} << QStringList{};
    QTest::newRow("same after normalising, across folders")
        << QStringList{u"a.url = HTTP://A.jp:80/x#top"_s, u"d/b.url = http://a.jp/x"_s,
                       u"d/e/c.url = http://a.jp/%78"_s, u"other.url = http://a.jp/y"_s}
        << false << QStringList{} << QStringList{u"same: *a.url d/b.url d/e/c.url"_s};
    QTest::newRow("no address is no one's duplicate")
        << QStringList{u"a.url = "_s, u"b.url = "_s} << false << QStringList{} << QStringList{};
    QTest::newRow("moved to the same address")
        << QStringList{u"a.url = http://old.jp/"_s, u"b.url = http://older.jp/"_s,
                       u"c.url = http://new.jp/"_s}
        << false
        << QStringList{u"http://old.jp/ => http://new.jp/"_s,
                       u"http://older.jp/ => http://NEW.jp"_s}
        << QStringList{u"moved: *a.url b.url c.url"_s};
    QTest::newRow("probable ones listed apart")
        << QStringList{u"a.url = http://www.a.jp/p/"_s, u"b.url = https://a.jp/p"_s,
                       u"c.url = https://a.jp/p"_s, u"d.url = http://a.jp/p?utm_source=x"_s}
        << false << QStringList{}
        << QStringList{u"same: *b.url c.url"_s, u"probable (listed): *a.url b.url c.url d.url"_s};
    // Once probable matches are acted on, the exact pair b.url and c.url is taken into the wider
    // group and not listed again. The z pair gains nothing from the looser match and so stays
    // "same".
    QTest::newRow("probable ones taken in")
        << QStringList{u"a.url = http://www.a.jp/p/"_s, u"b.url = https://a.jp/p"_s,
                       u"c.url = https://a.jp/p"_s, u"z.url = http://z.jp/"_s,
                       u"zz.url = http://z.jp"_s}
        << true << QStringList{}
        << QStringList{u"probable: *a.url b.url c.url"_s, u"same: *z.url zz.url"_s};
    // Following b.url would pair a shortcut with itself, and following d would find real/c.url a
    // second time as d/c.url.
    QTest::newRow("links are not read")
        << QStringList{u"a.url = http://a.jp/"_s, u"b.url -> a.url"_s,
                       u"real/c.url = http://c.jp/"_s, u"d -> real"_s}
        << false << QStringList{} << QStringList{};
    QTest::newRow("hidden shortcuts are not read")
        << QStringList{u"a.url = http://a.jp/"_s, u".b.url = http://a.jp/"_s} << false
        << QStringList{} << QStringList{};
}

void CleanupTest::duplicateGroups()
{
    QFETCH(QStringList, tree);
    QFETCH(bool, withProbable);
    QFETCH(QStringList, movedTo);
    QFETCH(QStringList, expected);
    TreeBuilder t;
    makeTree(t, tree);
    QHash<QString, QString> moved;
    // The part before " => " is the address as the shortcut has it, and everything after it is
    // where that address leads now.
    for (const QString &m : movedTo)
        moved.insert(m.section(u" => "_s, 0, 0), m.section(u" => "_s, 1));
    DuplicateFinder finder(moved);
    finder.setWithProbable(withProbable);
    // Starts as something other than the expected value, so that Done can only have come from the
    // signal.
    FindOutcome outcome = FindOutcome::NoFolder;
    QVERIFY(waitFor(finder, t.root(), &outcome));
    QCOMPARE(outcome, FindOutcome::Done);
    QCOMPARE(groupLines(finder.findings()), expected);
}

void CleanupTest::keepRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("expected");
    QTest::newRow("oldest") << u"oldest"_s << u"same: top.url x.url a/b/x.url *t/x.url"_s;
    QTest::newRow("newest") << u"newest"_s << u"same: top.url x.url *a/b/x.url t/x.url"_s;
    QTest::newRow("shortest") << u"shortest"_s << u"same: top.url *x.url a/b/x.url t/x.url"_s;
    // The copy lies in a/b, not directly in a, so the rule covers folders further down too.
    QTest::newRow("in a folder") << u"in:a"_s << u"same: top.url x.url *a/b/x.url t/x.url"_s;
    // With no member in the named folder the choice falls back to the oldest, t/x.url.
    QTest::newRow("in a folder not there")
        << u"in:nowhere"_s << u"same: top.url x.url a/b/x.url *t/x.url"_s;
}

void CleanupTest::keepRules()
{
    QFETCH(QString, rule);
    QFETCH(QString, expected);
    TreeBuilder t;
    makeTree(t, {u"x.url = http://a.jp/ @ 2021-05-01T00:00:00Z"_s,
                 u"top.url = http://a.jp/ @ 2020-03-01T00:00:00Z"_s,
                 u"t/x.url = http://a.jp/ @ 2019-01-01T00:00:00Z"_s,
                 u"a/b/x.url = http://a.jp/ @ 2023-07-01T00:00:00Z"_s});
    DuplicateFinder finder;
    QVERIFY(waitFor(finder, t.root()));
    Duplicates::Keep keep;
    // "oldest" has no branch of its own: it relies on a newly made Keep standing for that rule.
    if (rule == u"newest")
        keep.rule = Duplicates::KeepRule::Newest;
    else if (rule == u"shortest")
        keep.rule = Duplicates::KeepRule::Shortest;
    else if (rule.startsWith(u"in:"))
        keep = {Duplicates::KeepRule::InFolder, rule.mid(3)};
    // Changes the kept member inside the finder's own findings, which is why they are read again
    // from the finder afterwards.
    Duplicates::keepBy(finder.findings(), keep);
    QCOMPARE(groupLines(finder.findings()), QStringList{expected});
}

void CleanupTest::exactCopies()
{
    TreeBuilder t;
    // Only shortcuts in one folder, with one address and names alike but for letter case and a
    // number, are copies. Other.url fails by name, d/News.url by folder and Page (2).url by
    // address.
    makeTree(t, {u"News (2).url = http://a.jp/"_s, u"News.url = http://A.jp"_s,
                 u"news (3).url = http://a.jp/#x"_s, u"Other.url = http://a.jp/"_s,
                 u"d/News.url = http://a.jp/"_s, u"Page.url = http://b.jp/"_s,
                 u"Page (2).url = http://b.jp/other"_s});
    DuplicateFinder finder;
    QVERIFY(waitFor(finder, t.root()));
    const Duplicates::Findings &f = finder.findings();
    QStringList sets;
    for (const std::vector<int> &set : Duplicates::copies(f)) {
        QStringList names;
        for (const int m : set)
            names.append(f.relativePath(m));
        sets.append(names.join(u' '));
    }
    // The plain name leads its set although "News (2).url" was written first, and the plan below
    // trashes all but that leader.
    QCOMPARE(sets, QStringList{u"News.url News (2).url news (3).url"_s});
    QCOMPARE(planLines(Duplicates::copiesPlan(f)),
             (QStringList{u"trash News (2).url"_s, u"trash news (3).url"_s}));
}

void CleanupTest::removalPlan()
{
    TreeBuilder t;
    makeTree(t, {u"a.url = http://a.jp/ @ 2020-01-01T00:00:00Z"_s,
                 u"b.url = http://a.jp/ @ 2019-01-01T00:00:00Z"_s,
                 u"c.url = https://a.jp/ @ 2018-01-01T00:00:00Z"_s,
                 u"x.url = http://x.jp/ @ 2018-01-01T00:00:00Z"_s,
                 u"y.url = http://x.jp/ @ 2019-01-01T00:00:00Z"_s});
    DuplicateFinder finder;
    QVERIFY(waitFor(finder, t.root()));
    // A reference to what the finder holds, so the changes made below are to those findings
    // themselves, and the finder has to outlive it.
    Duplicates::Findings &f = finder.findings();
    // The oldest is kept in each group: b.url from 2019, x.url from 2018, and in the probable
    // group c.url from 2018, which differs from the others by https.
    QCOMPARE(groupLines(f), (QStringList{u"same: a.url *b.url"_s, u"same: *x.url y.url"_s,
                                         u"probable (listed): a.url b.url *c.url"_s}));
    // The probable group is not acted on, and a group chosen by hand keeps its choice.
    f.groups[1].kept = 1;
    QCOMPARE(planLines(Duplicates::removalPlan(f)),
             (QStringList{u"trash a.url"_s, u"trash x.url"_s}));
    // The list picks groups by index: only group 1, the x.jp pair, goes into the plan, and b.url's
    // group is left out.
    QCOMPARE(planLines(Duplicates::removalPlan(f, {1})), QStringList{u"trash x.url"_s});
    QCOMPARE(Duplicates::removalPlan(f).kind, FixKind::RemoveDuplicates);
    // Grouping again builds the groups afresh, so the choice of y.url made by hand is gone and
    // x.url is kept once more.
    Duplicates::group(f, true);
    QCOMPARE(groupLines(f),
             (QStringList{u"probable: a.url b.url *c.url"_s, u"same: *x.url y.url"_s}));
    QCOMPARE(planLines(Duplicates::removalPlan(f)),
             (QStringList{u"trash a.url"_s, u"trash b.url"_s, u"trash y.url"_s}));
}

void CleanupTest::finderEnds()
{
    DuplicateFinder finder;
    FindOutcome outcome = FindOutcome::Done;
    // A missing folder does not make start refuse; the search begins and ends with its own
    // outcome.
    QVERIFY(waitFor(finder, u"/nonexistent/folder"_s, &outcome));
    QCOMPARE(outcome, FindOutcome::NoFolder);
    // A second start while one runs is refused; a cancelled one says so and finds nothing.
    TreeBuilder t;
    // Fifty folders of forty shortcuts each give the search enough to do that it is still running
    // at the second start and at the cancel. They share one address, so the full run at the end
    // must give a single group of 2000.
    for (int i = 0; i < 2000; ++i)
        t.shortcut(u"d%1/s%2.url"_s.arg(i % 50).arg(i), "http://a.jp/");
    QSignalSpy ended(&finder, &TreeFinder::finished);
    QVERIFY(finder.start(t.root()));
    QVERIFY(!finder.start(t.root()));
    // Cancelling still leads to the finished signal, which has to be awaited; by the time it
    // arrives the finder no longer counts as running.
    finder.cancel();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).value<FindOutcome>(), FindOutcome::Cancelled);
    QVERIFY(!finder.isRunning());
    // And it starts again.
    QVERIFY(waitFor(finder, t.root(), &outcome));
    QCOMPARE(outcome, FindOutcome::Done);
    QCOMPARE(finder.findings().groups.size(), size_t(1));
    QCOMPARE(finder.findings().groups[0].members.size(), size_t(2000));
}

void CleanupTest::emptyFolders_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("expected"); // "folder (folders inside)"
    QTest::newRow("an empty folder")
        << QStringList{u"a/"_s, u"b/s.url = http://b.jp/"_s} << QStringList{u"a (0)"_s};
    // Only the topmost empty folder is listed, with the folders at every depth inside it counted:
    // b, c and d make 3. Because e holds a file, it is e/f that is listed instead.
    QTest::newRow("only empty folders inside")
        << QStringList{u"a/b/c/"_s, u"a/d/"_s, u"e/f/"_s, u"e/g.txt"_s}
        << QStringList{u"a (3)"_s, u"e/f (0)"_s};
    // These names match in any letter case, and .orvanta-icons is not counted as a folder inside,
    // so c has 0 while a counts only b.
    QTest::newRow("only our hidden files")
        << QStringList{u"a/.orvanta.ini"_s, u"a/b/.ORVANTA.INI"_s, u"c/.orvanta-icons/x.ico"_s}
        << QStringList{u"a (1)"_s, u"c (0)"_s};
    QTest::newRow("someone else's hidden file makes it full")
        << QStringList{u"a/.directory"_s, u"b/.s.url = http://a.jp/"_s} << QStringList{};
    // A link counts as content whether its target exists or not. The folder c, which b/l leads to,
    // is still empty itself.
    QTest::newRow("a link makes it full")
        << QStringList{u"a/l -> /nowhere"_s, u"b/l -> ../c"_s, u"c/"_s} << QStringList{u"c (0)"_s};
    // The file fills b and with it a, so only a/c is left to list.
    QTest::newRow("any file makes it full")
        << QStringList{u"a/b/desktop.ini"_s, u"a/c/"_s} << QStringList{u"a/c (0)"_s};
    QTest::newRow("the root is never listed") << QStringList{} << QStringList{};
}

void CleanupTest::emptyFolders()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, expected);
    TreeBuilder t;
    makeTree(t, tree);
    EmptyFolderFinder finder;
    QVERIFY(waitFor(finder, t.root()));
    QStringList found;
    for (const EmptyFolders::Folder &f : finder.folders())
        found.append(u"%1 (%2)"_s.arg(f.relative).arg(f.inside));
    QCOMPARE(found, expected);
    QStringList steps;
    // The steps follow from the expected findings: "a (3)" becomes "trash a". The folders inside
    // get no steps, as they go with the one above them.
    for (const QString &f : expected)
        steps.append(u"trash "_s + f.section(u" ("_s, 0, 0));
    QCOMPARE(planLines(EmptyFolders::plan(t.root(), finder.folders())), steps);
}

void CleanupTest::folderMerge_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("groups"); // "parent: kept, others"
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("letter case") << QStringList{u"News/a.url = http://a.jp/"_s,
                                                u"news/b.url = http://b.jp/"_s}
                                 << QStringList{u": News, news"_s}
                                 << QStringList{u"move news/b.url -> News/b.url"_s,
                                                u"trash news"_s};
    // Blanks, letter case and a number in brackets are ignored when names are compared, but "(x)"
    // is no number, so that folder stays out. The first name in a group is the one kept, and a
    // numbered name comes last. All moves stand before the first trash step, or files would go
    // with their old folder.
    QTest::newRow("blanks and an import's number, the plain name kept")
        << QStringList{u"My Links (2)/a.url = http://a.jp/"_s, u"MyLinks/b.url = http://b.jp/"_s,
                       u"My  links/c.url = http://c.jp/"_s, u"My Links (x)/"_s}
        << QStringList{u": My  links, MyLinks, My Links (2)"_s}
        << QStringList{u"move MyLinks/b.url -> My  links/b.url"_s,
                       u"move My Links (2)/a.url -> My  links/a.url"_s, u"trash MyLinks"_s,
                       u"trash My Links (2)"_s};
    // Names clash regardless of letter case, and names given earlier in the same plan count as
    // taken. S.url meets s.url, finds (2) in use and gets (3); the next s.url then gets (4). Each
    // keeps its own letter case.
    QTest::newRow("a clash named as the import names it")
        << QStringList{u"A/s.url = http://1.example/"_s, u"A/S (2).url = http://2.example/"_s,
                       u"a/S.url = http://3.example/"_s, u"A (2)/s.url = http://4.example/"_s}
        << QStringList{u": A, a, A (2)"_s}
        << QStringList{u"move a/S.url -> A/S (3).url"_s, u"move A (2)/s.url -> A/s (4).url"_s,
                       u"trash a"_s, u"trash A (2)"_s};
    // X has a counterpart in T, so its file moves singly and is renamed on the clash; y has none
    // and moves whole. The .orvanta.ini gets no move and goes to the trash with t.
    QTest::newRow("folders inside merge in turn")
        << QStringList{u"T/x/a.url = http://a.jp/"_s, u"t/X/a.url = http://b.jp/"_s,
                       u"t/y/z/b.url = http://c.jp/"_s, u"t/.orvanta.ini"_s, u"t/notes.txt"_s}
        << QStringList{u": T, t"_s}
        << QStringList{u"move t/notes.txt -> T/notes.txt"_s, u"move t/X/a.url -> T/x/a (2).url"_s,
                       u"move t/y -> T/y"_s, u"trash t"_s};
    QTest::newRow("deeper groups") << QStringList{u"d/Q/a.url = http://a.jp/"_s, u"d/q/"_s, u"e/"_s}
                                   << QStringList{u"d: Q, q"_s} << QStringList{u"trash d/q"_s};
    // The pair x and X gets no group of its own, since k is merged away as a whole. No step makes
    // K/X, so whatever carries out the move has to create the target's folder.
    QTest::newRow("a group inside one merged away is merged with it")
        << QStringList{u"K/"_s, u"k/x/"_s, u"k/X/s.url = http://a.jp/"_s}
        << QStringList{u": K, k"_s} << QStringList{u"move k/X/s.url -> K/X/s.url"_s, u"trash k"_s};
    QTest::newRow("no duplicates")
        << QStringList{u"a/"_s, u"b/"_s, u"ab/"_s} << QStringList{} << QStringList{};
    QTest::newRow("a link is not a folder to merge")
        << QStringList{u"real/"_s, u"Real -> real"_s} << QStringList{} << QStringList{};
}

void CleanupTest::folderMerge()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, steps);
    TreeBuilder t;
    makeTree(t, tree);
    FolderMergeFinder finder;
    QVERIFY(waitFor(finder, t.root()));
    QStringList found;
    // The parent is empty for folders directly below the root, hence expected lines that begin
    // with a colon.
    for (const FolderMerge::Group &g : finder.groups())
        found.append(g.parent + u": "_s + g.names.join(u", "_s));
    QCOMPARE(found, groups);
    QCOMPARE(planLines(FolderMerge::plan(t.root(), finder.groups())), steps);
}

// A QCoreApplication is enough here: the waits need an event loop, but no window is shown.
QTEST_GUILESS_MAIN(CleanupTest)
#include "tst_cleanup.moc"
