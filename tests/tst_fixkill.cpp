/*
 * Kills a fix with SIGKILL at chosen points and checks that no shortcut is lost or half written
 * and that the program's --undo-fix restores the tree. A template tree is made once and copied
 * afresh for every run. A child program carries out a plan read from a file, first whole, to learn
 * how many points it passes, then again for each kill. After a run the files are checked before
 * the undo, while its traces are still there, and the undo must also clear the trash and the other
 * file system for the next run.
 */
#include "support/planfile.h"
#include "support/programrun.h"
#include "support/scratchmount.h"
#include "support/treesnapshot.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace orvanta;
using test::Entry;
using test::ScratchMount;

namespace {

// 30 × 50 single shortcuts and 10 × 2 × 25 in twins make 2,000. That total is written out in
// initTestCase() and undoAndCompare(), so a change to these counts must be made there too.
constexpr int kFolders = 30; // S00..S29, 50 shortcuts each
constexpr int kInFolder = 50;
constexpr int kTwins = 10; // M0..M9 and "M0 (2)".."M9 (2)", 25 shortcuts each
constexpr int kInTwin = 25;
constexpr int kEmpty = 40; // E00..E39, some with empty folders inside
constexpr qint64 kDateNs = 981173106'000000000;
constexpr int kPointsPerFix = 9; // killed at a point between two changes on disk
// A fixed seed gives the same kill points on every run as long as the number of points stays the
// same, so a failure can be repeated.
constexpr quint32 kSeed = 26052;

// The address contains the file's own path, so no two shortcuts have the same bytes, and a file
// can be recognised by its bytes wherever a fix has put it.
QByteArray shortcutTo(const QString &address)
{
    return "[InternetShortcut]\r\nURL=" + address.toUtf8() + "\r\n";
}

void writeShortcut(const QString &root, const QString &relative, int i)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    const QByteArray bytes = shortcutTo(QStringLiteral("http://site.example/") + relative);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the tree");
    // The bytes must be out before the date is set, or a late write would change it.
    f.close();
    const quint32 modes[] = {0644, 0600, 0640};
    ::chmod(QFile::encodeName(path).constData(), modes[i % 3]);
    // Each file is dated one day after the one before, counted by i. With i below 2,000 the sum
    // stays near 1.15e18, well inside 64 bits.
    const struct timespec at = {(kDateNs + qint64(i) * 86'400'000'000'000) / 1'000'000'000, 0};
    const struct timespec times[2] = {at, at};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// 2,000 shortcuts, each with bytes of its own, three modes and a date each; twin folders
// (some names in both) and empty folders.
void makeTree(const QString &root)
{
    int i = 0;
    for (int f = 0; f < kFolders; ++f)
        for (int s = 0; s < kInFolder; ++s)
            writeShortcut(root, QStringLiteral("S%1/s%2.url").arg(f, 2, 10, QChar(u'0')).arg(s),
                          i++);
    for (int f = 0; f < kTwins; ++f)
        for (int s = 0; s < kInTwin; ++s) {
            // The second twin holds m0 to m4, which the first has too, and then m105 to m124,
            // which it has not. That makes 5 names to settle in each pair.
            writeShortcut(root, QStringLiteral("M%1/m%2.url").arg(f).arg(s), i++);
            // The first five names are in both twins: the merge names them as the import does.
            writeShortcut(root, QStringLiteral("M%1 (2)/m%2.url").arg(f).arg(s < 5 ? s : s + 100),
                          i++);
        }
    // Every fourth folder, E00, E04 and so on, holds inner/deeper, so a trashed folder can be a
    // small tree as well as a bare one.
    for (int e = 0; e < kEmpty; ++e)
        QDir().mkpath(root + QStringLiteral("/E%1").arg(e, 2, 10, QChar(u'0')) +
                      (e % 4 == 0 ? QStringLiteral("/inner/deeper") : QString()));
}

// The values travel through the test data as ints and are also added to the seed, so reordering
// them changes the kill points.
enum class Fix
{
    MoveDead,
    MoveDeadAcross,
    Rewrite,
    RemoveDuplicates,
    Merge,
    RemoveEmpty,
};

// The plan a finder would make for the tree at root.
FixPlan planFor(Fix fix, const QString &root, const QString &other)
{
    // The steps are worked out from the same counts and names as in makeTree(), without a look at
    // the disk, so the two must be changed together. Moves and rewrites give 17 steps per folder,
    // 510 in all.
    FixPlan plan;
    plan.root = root;
    const auto add = [&](FixStep::Action action, const QString &path, const QString &target = {},
                         const QByteArray &bytes = {}) {
        plan.steps.push_back({action, path, target, bytes, {}});
    };
    for (int f = 0; f < kFolders; ++f)
        for (int s = 0; s < kInFolder; ++s) {
            const QString rel = QStringLiteral("S%1/s%2.url").arg(f, 2, 10, QChar(u'0')).arg(s);
            if (fix == Fix::MoveDead && s % 3 == 0)
                add(FixStep::Action::Move, root + u'/' + rel,
                    root + QStringLiteral("/Dead/") + rel);
            if (fix == Fix::MoveDeadAcross && s % 3 == 0)
                add(FixStep::Action::Move, root + u'/' + rel,
                    other + QStringLiteral("/Dead/") + rel);
            if (fix == Fix::Rewrite && s % 3 == 1)
                add(FixStep::Action::Rewrite, root + u'/' + rel, {},
                    shortcutTo(QStringLiteral("https://site.example/") + rel));
            if (fix == Fix::RemoveDuplicates && s % 4 == 2)
                add(FixStep::Action::Trash, root + u'/' + rel);
        }
    if (fix == Fix::Merge)
        for (int f = 0; f < kTwins; ++f) {
            const QString twin = root + QStringLiteral("/M%1 (2)").arg(f);
            // The targets of the first five are taken in the other twin, so the fix has to find
            // free names for them. The twin itself goes to the trash last, when it is empty.
            for (int s = 0; s < kInTwin; ++s) {
                const QString name = QStringLiteral("m%1.url").arg(s < 5 ? s : s + 100);
                add(FixStep::Action::Move, twin + u'/' + name,
                    root + QStringLiteral("/M%1/").arg(f) + name);
            }
            add(FixStep::Action::Trash, twin);
        }
    if (fix == Fix::RemoveEmpty)
        for (int e = 0; e < kEmpty; ++e)
            add(FixStep::Action::Trash, root + QStringLiteral("/E%1").arg(e, 2, 10, QChar(u'0')));
    // Moves to another file system have no kind of their own and fall through to MoveDead.
    plan.kind = fix == Fix::Rewrite            ? FixKind::RewriteMoved
                : fix == Fix::RemoveDuplicates ? FixKind::RemoveDuplicates
                : fix == Fix::Merge            ? FixKind::MergeFolders
                : fix == Fix::RemoveEmpty      ? FixKind::RemoveEmptyFolders
                                               : FixKind::MoveDead;
    return plan;
}

// Every file below each folder, with where it is.
QList<QPair<QString, Entry>> filesUnder(const QStringList &folders)
{
    QList<QPair<QString, Entry>> out;
    for (const QString &folder : folders)
        for (const auto &[path, e] : test::snapshot(folder).asKeyValueRange())
            if (!e.folder)
                out.append({folder + u'/' + path, e});
    return out;
}

} // namespace

class TestFixKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAnywhere_data();
    void killedAnywhere();

private:
    QProcessEnvironment environment() const;
    QStringList places(const QString &root) const;
    void copyTree(const QString &to) const;
    void checkWholeAndNothingLost(const QString &root, const FixPlan &plan,
                                  const QString &why) const;
    void undoAndCompare(const QString &root, const QString &why) const;

    // The tree as first made; the fixes work on copies and leave this one alone.
    QTemporaryDir m_template;
    // Its snapshot by relative path, which every undo must match.
    QMap<QString, Entry> m_original;
    QTemporaryDir m_data;  // XDG_DATA_HOME: the trash
    QTemporaryDir m_state; // XDG_STATE_HOME: the journals
    std::unique_ptr<ScratchMount> m_other;
};

void TestFixKill::initTestCase()
{
    QVERIFY(m_template.isValid() && m_data.isValid() && m_state.isValid());
    // The tree has to be complete before its snapshot is taken, since all later comparisons go
    // back to that.
    makeTree(m_template.path());
    m_original = test::snapshot(m_template.path());
    QCOMPARE(std::count_if(m_original.cbegin(), m_original.cend(),
                           [](const Entry &e) { return !e.folder; }),
             2000);
    m_other = std::make_unique<ScratchMount>(64 << 20);
}

QProcessEnvironment TestFixKill::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_state.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // LC_ALL would override the LANG set above.
    env.remove(QStringLiteral("LC_ALL"));
    return env;
}

// Wherever a fix may put a file: the tree, the other file system, the trashes.
QStringList TestFixKill::places(const QString &root) const
{
    QStringList folders{root, m_data.path() + QStringLiteral("/Trash/files")};
    if (m_other->mounted())
        folders << m_other->path();
    return folders;
}

void TestFixKill::copyTree(const QString &to) const
{
    // The target must not exist: cp would then put the copy inside it, one level too deep. With -a
    // the dates and modes are copied too, and the comparisons need them.
    QDir(to).removeRecursively();
    const test::ProgramRun cp =
        test::runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), m_template.path(), to});
    QVERIFY2(cp.status == 0, cp.err.constData());
}

void TestFixKill::killedAnywhere_data()
{
    QTest::addColumn<int>("fix");
    QTest::newRow("dead shortcuts moved") << int(Fix::MoveDead);
    QTest::newRow("dead shortcuts moved to another file system") << int(Fix::MoveDeadAcross);
    QTest::newRow("moved shortcuts rewritten") << int(Fix::Rewrite);
    QTest::newRow("duplicates to the trash") << int(Fix::RemoveDuplicates);
    QTest::newRow("folders merged") << int(Fix::Merge);
    QTest::newRow("empty folders to the trash") << int(Fix::RemoveEmpty);
}

// Each fix is ended by SIGKILL at points between two changes on disk, chosen from a seed:
// each shortcut is then whole, as it was or as the fix made it, and --undo-fix brings the
// tree back byte for byte, with its dates and modes.
void TestFixKill::killedAnywhere()
{
    QFETCH(int, fix);
    if (Fix(fix) == Fix::MoveDeadAcross && !m_other->mounted())
        QSKIP(qPrintable(m_other->why()));
    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/tree");
    // The plan lies beside the tree, not in it, so that no snapshot includes it. Its paths name
    // root, so it serves for each new copy made there.
    const QString planFile = work.path() + QStringLiteral("/plan.json");
    const FixPlan plan = planFor(Fix(fix), root, m_other->mounted() ? m_other->path() : QString());
    QVERIFY(test::writePlan(planFile, plan));
    const QString journals = m_state.path() + QStringLiteral("/orvanta/fixes");

    // A whole run first: how many points it has, and that its undo is whole too.
    copyTree(root);
    const test::ProgramRun whole =
        test::runProgram(QStringLiteral(FIXCHILD_BINARY), {planFile, journals}, environment());
    QVERIFY2(whole.status == 0, whole.err.constData());
    // Takes the second word of the output, up to the line's end: "x 1530" followed by a line "end
    // 0 done 510" gives 1530. Output of another shape gives 0 and fails the check below.
    const long points = whole.out.split(' ').value(1).split('\n').value(0).toLong();
    QVERIFY2(whole.out.contains(QByteArray("end 0 done ") + QByteArray::number(plan.steps.size())),
             whole.out.constData());
    // With more points than steps, some of them fall inside a step and not just between two.
    QVERIFY(points > qsizetype(plan.steps.size()));
    checkWholeAndNothingLost(root, plan, QStringLiteral("after a whole run"));
    undoAndCompare(root, QStringLiteral("after a whole run"));

    QRandomGenerator random(kSeed + quint32(fix));
    QElapsedTimer clock;
    clock.start();
    // At most nine kills, and none is begun once two minutes have passed, so a slow machine tests
    // fewer points instead of running on.
    for (int k = 0; k < kPointsPerFix && clock.elapsed() < 120000; ++k) {
        // bounded() gives 0 to points - 1, so the point is between 1 and points, both included.
        const long at = 1 + long(random.bounded(quint32(points)));
        const QString why = QStringLiteral("killed at point %1 of %2").arg(at).arg(points);
        copyTree(root);
        const test::ProgramRun killed =
            test::runProgram(QStringLiteral(FIXCHILD_BINARY),
                             {planFile, journals, QString::number(at)}, environment());
        // A normal exit means that the kill did not happen, and the checks after it would prove
        // nothing about one.
        QVERIFY2(killed.status == -1, qPrintable(why + QStringLiteral(": not killed")));
        checkWholeAndNothingLost(root, plan, why);
        undoAndCompare(root, why);
    }
}

void TestFixKill::checkWholeAndNothingLost(const QString &root, const FixPlan &plan,
                                           const QString &why) const
{
    // What each file may hold: an original's bytes, or the bytes a rewrite gives it.
    QHash<QByteArray, QString> originalOf;
    for (const auto &[path, e] : m_original.asKeyValueRange())
        if (!e.folder)
            originalOf.insert(e.bytes, path);
    QHash<QByteArray, QString> rewrittenOf;
    for (const FixStep &s : plan.steps)
        if (s.action == FixStep::Action::Rewrite)
            rewrittenOf.insert(s.bytes, QDir(root).relativeFilePath(s.path));
    QHash<QString, int> copies;
    for (const auto &[path, e] : filesUnder(places(root))) {
        // Looks for the bytes among the originals first, then among the rewrites. Both lead to the
        // same relative path, and no match at all means a file that is cut short or mixed. Where
        // the file lies is not judged, since a merge or the trash may rename it.
        const QString was = originalOf.value(e.bytes, rewrittenOf.value(e.bytes));
        QVERIFY2(!was.isEmpty(), qPrintable(why + QStringLiteral(": a half file: ") + path));
        // A rewritten shortcut is held to its original's mode and date too.
        const Entry &original = m_original.value(was);
        QVERIFY2(e.mode == original.mode && e.modifiedNs == original.modifiedNs,
                 qPrintable(why + QStringLiteral(": date or mode lost: ") + path));
        ++copies[was];
    }
    // Folders are passed over, so a lost empty folder shows only in the comparison after the undo.
    for (const auto &[path, e] : m_original.asKeyValueRange()) {
        if (e.folder)
            continue;
        // Two whole copies only while a move to another file system was under way.
        QVERIFY2(copies.value(path) >= 1 && copies.value(path) <= 2,
                 qPrintable(why +
                            QStringLiteral(": %1 copies of %2").arg(copies.value(path)).arg(path)));
    }
}

void TestFixKill::undoAndCompare(const QString &root, const QString &why) const
{
    // The real program does the undo in a process of its own, so all it can know of the killed run
    // is what the journal on disk says.
    const test::ProgramRun undo = test::runOrvanta({QStringLiteral("--undo-fix")}, environment());
    QVERIFY2(undo.status == 0, qPrintable(why + u'\n' + QString::fromUtf8(undo.err)));
    const QMap<QString, Entry> now = test::snapshot(root);
    QVERIFY2(now == m_original,
             qPrintable(why + QStringLiteral(", undone:\n") + test::differences(m_original, now)));
    // The tree alone has 2,000 files after the comparison above, so one more in the trash or on
    // the other file system would raise the count.
    QVERIFY2(filesUnder(places(root)).size() == qsizetype(2000),
             qPrintable(why + QStringLiteral(": files left in the trash or elsewhere")));
    QVERIFY2(QDir(m_data.path() + QStringLiteral("/Trash/info")).isEmpty(),
             qPrintable(why + QStringLiteral(": the trash still tells of an item")));
    // The undo left no folder of the fix's making on the other file system.
    if (m_other->mounted())
        QVERIFY2(!QFileInfo::exists(m_other->path() + QStringLiteral("/Dead")), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestFixKill)
#include "tst_fixkill.moc"
