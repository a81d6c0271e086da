/*
 * Runs the three cleanup commands on one folder from a terminal. The options are checked first and
 * boiled down to a Given; each command then has its finder look at the tree on the event loop,
 * turns a failed or stopped look into an exit status, writes what it found to standard output (or
 * to a report file for duplicates) and a summary to standard error. Only with --remove does it go
 * on to carry out a FixPlan, through one shared function. The interrupt watcher lives across both
 * the look and the change, and an application object has to exist before any of it, since the look
 * runs its event loop.
 */
#include "cleanupcommandline.h"

#include "consoleservices.h"
#include "fixcommandline.h"

#include "commands/duplicatefinder.h"
#include "commands/emptyfolders.h"
#include "commands/foldermerge.h"
#include "commands/linkreport.h"

#include "linkcheck/checkcache.h"
#include "platform/filesystem.h"
#include "platform/interruptwatcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace orvanta {
namespace {

// Milliseconds as seconds with one decimal: 1234 gives "1.2".
QString seconds(const QElapsedTimer &clock)
{
    return QString::number(double(clock.elapsed()) / 1000.0, 'f', 1);
}

// What the one command given takes: its source, and whether it acts.
struct Given
{
    QString source; // absolute
    // Off unless --remove is given, so a Given filled in halfway only lists.
    bool remove = false;
};

// Looks at the tree, the event loop turning, until the finder ends or a signal stops it.
FindOutcome lookAt(TreeFinder &finder, const QString &root, InterruptWatcher &interrupts)
{
    QCoreApplication &app = *QCoreApplication::instance();
    // Cancelled until the finder says otherwise: a loop that ends without finished() then counts
    // as stopped, and no caller goes on to change anything.
    FindOutcome outcome = FindOutcome::Cancelled;
    // The slot writes into this frame and quit() has an effect only on a running loop, so
    // finished() has to come while exec() below turns. Each finder is looked at once; a second
    // call would leave two such slots connected.
    QObject::connect(&finder, &TreeFinder::finished, &app, [&](FindOutcome o) {
        outcome = o;
        app.quit();
    });
    // A signal only asks the finder to cancel. The loop goes on until the finder answers with
    // finished(), so its work is wound up before this returns. The callers declare the finder
    // after the watcher, so it is destroyed first and the connection goes with it.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &finder,
                     [&] { finder.cancel(); });
    // Asked once and captured by value. The counter redraws its line with a carriage return, which
    // would only litter a log that standard error is redirected to.
    const bool terminal = stderrIsTerminal();
    QObject::connect(&finder, &TreeFinder::progress, &finder, [terminal](int done, int total) {
        if (terminal)
            std::fprintf(stderr, "\r%d/%d", done, total);
    });
    finder.start(root);
    app.exec();
    // Back to the first column and clear to the end of the line, so that the summary does not
    // start on top of the last counter.
    if (terminal)
        std::fputs("\r\033[K", stderr);
    return outcome;
}

// The status of a look that did not end with findings, with its line; -1 for one that did.
int notFound(FindOutcome outcome, const QString &source, const InterruptWatcher &interrupts)
{
    if (outcome == FindOutcome::NoFolder)
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "no such folder: %1").arg(source));
    // The status comes from the signal the watcher received, as the header describes: 128 + 2 =
    // 130 for SIGINT. The message holds because the runners call this before carryOut.
    if (outcome == FindOutcome::Cancelled)
        return reportFailure(
            InterruptWatcher::exitStatus(interrupts.received()),
            QCoreApplication::translate("CommandLine", "stopped; nothing was changed"));
    // No exit status is negative, so the callers can test for status >= 0 and return it as it is.
    return -1;
}

// Carries a plan out through the one runner of fixes, a line for each step; 0 when every
// step was done.
int carryOut(const FixPlan &plan, InterruptWatcher &interrupts)
{
    const QString root = plan.root;
    // Paths are shown relative to the plan's root: with the root /home/u/Fav,
    // /home/u/Fav/News/a.url becomes News/a.url, the + 1 dropping the slash. The slash in the test
    // keeps /home/u/Favorites from passing as a path below /home/u/Fav. A path outside the root is
    // shown whole.
    const auto below = [root](const QString &path) {
        return path.startsWith(root + u'/') ? path.mid(root.size() + 1) : path;
    };
    FixCommandLine::StepLines lines;
    // The place named is step.now, what the step reports after it was done, whereas the list
    // printed beforehand shows the plan's target.
    lines.done = [below](const FixStepReport &step) {
        return step.action == FixStep::Action::Move
                   ? QCoreApplication::translate("CommandLine", "moved: %1 -> %2")
                         .arg(below(step.path), below(step.now))
                   : QCoreApplication::translate("CommandLine", "to the trash: %1")
                         .arg(below(step.path));
    };
    lines.leftAlone = [below](const FixStepReport &step, const QString &reason) {
        return step.action == FixStep::Action::Move
                   ? QCoreApplication::translate("CommandLine", "cannot move %1: %2")
                         .arg(below(step.path), reason)
                   : QCoreApplication::translate("CommandLine", "cannot move %1 to the trash: %2")
                         .arg(below(step.path), reason);
    };
    return FixCommandLine::runPlan(plan, lines, interrupts);
}

// --- duplicates ---

enum class Act
{
    None, // listed only
    Keep,
    Remove,
};

// The grade as the report writes it. These words are not translated, unlike the list's, so a
// script reads the same ones in each language.
QString gradeWord(Duplicates::Grade grade)
{
    switch (grade) {
    case Duplicates::Grade::Same:
        return QStringLiteral("same");
    case Duplicates::Grade::Moved:
        return QStringLiteral("moved");
    // Leaves the switch for the return below instead of using a default, so that a compiler that
    // warns about unhandled enumerators points here when a grade is added.
    case Duplicates::Grade::Probable:
        break;
    }
    return QStringLiteral("probable");
}

// The action column of the report; a shortcut that is only listed gets an empty field, where the
// list on the terminal shows "-".
QString actWord(Act act)
{
    return act == Act::Keep     ? QStringLiteral("keep")
           : act == Act::Remove ? QStringLiteral("remove")
                                : QString();
}

// A plan for the duplicates, with the lookups that tell each shortcut's part in it. The list and
// the report both ask actOf, so they cannot disagree about what goes.
struct DuplicateRun
{
    // Not owned: it points into the finder, which has to outlive this object.
    Duplicates::Findings *findings = nullptr;
    FixPlan plan;
    QSet<QString> going; // the plan's paths
    QSet<int> kept;      // shortcuts the plan keeps on purpose
    Act actOf(int shortcut) const
    {
        // Removal is asked first, so a shortcut found in both sets is shown as going. The lookup
        // compares text, so it needs absolutePath to spell a path just as the plan's steps do.
        if (going.contains(findings->absolutePath(shortcut)))
            return Act::Remove;
        return kept.contains(shortcut) ? Act::Keep : Act::None;
    }
};

// A folder given to in: below the source, as the findings name folders; an absolute one
// inside the source is made relative.
QString keptFolder(const QString &root, const QString &given)
{
    QString folder = given;
    // With the root /home/u/Fav, "/home/u/Fav/News/" becomes "News", while /srv/other, being
    // outside, stays absolute. A relative name is taken as already below the root.
    if (folder.startsWith(u'/')) {
        folder = FileSystem::absoluteNormalised(folder);
        if (folder.startsWith(root + u'/'))
            folder = folder.mid(root.size() + 1);
    }
    // The findings' folder names carry no trailing slash, so "News/" has to become "News" to
    // match.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// Without --keep only exact copies go; with it every group acted on keeps the rule's choice.
DuplicateRun planDuplicates(Duplicates::Findings &findings, const QString &keepText)
{
    DuplicateRun run;
    run.findings = &findings;
    // A null text means that --keep was not given. An empty one cannot get here, since validKeep
    // refuses it.
    if (keepText.isNull()) {
        // The first of each set is the copy that stays. It has to be the same one that copiesPlan
        // spares, or the list would mark the wrong shortcut as kept.
        for (const std::vector<int> &set : Duplicates::copies(findings))
            run.kept.insert(set.front());
        run.plan = Duplicates::copiesPlan(findings);
    } else {
        // "oldest" has no branch below: it leaves the rule as a Keep is constructed. An unknown
        // word would do the same, which is why validKeep turns those away beforehand.
        Duplicates::Keep keep;
        if (keepText == u"newest")
            keep.rule = Duplicates::KeepRule::Newest;
        else if (keepText == u"shortest")
            keep.rule = Duplicates::KeepRule::Shortest;
        else if (keepText.startsWith(u"in:"))
            keep = {Duplicates::KeepRule::InFolder, keptFolder(findings.root, keepText.mid(3))};
        // Chooses the kept member in the findings themselves, so it has to run before the groups
        // are read below and before the plan is made from them.
        Duplicates::keepBy(findings, keep);
        // g.kept is a position within the group, not a shortcut's number: with the members 4, 9,
        // 12 and kept 1, shortcut 9 stays. Groups that are not acted on have nobody marked as
        // kept.
        for (const Duplicates::Group &g : findings.groups)
            if (g.acted)
                run.kept.insert(g.members[size_t(g.kept)]);
        run.plan = Duplicates::removalPlan(findings);
    }
    // Taken from the finished plan, whichever way it was made, so that "remove" in the list means
    // exactly a step of the plan.
    for (const FixStep &step : run.plan.steps)
        run.going.insert(step.path);
    return run;
}

// A date as the list shows it (local time) and as the report keeps it (UTC).
QString listedDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString reportedDate(qint64 ms)
{
    // In UTC the ISO form ends in Z, so the report reads the same in any time zone: 0 gives
    // 1970-01-01T00:00:00Z. Fractions of a second are dropped.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

QString groupHeading(int number, const Duplicates::Group &group)
{
    switch (group.grade) {
    case Duplicates::Grade::Same:
        return QCoreApplication::translate("CommandLine", "Group %1, the same address:")
            .arg(number);
    case Duplicates::Grade::Moved:
        return QCoreApplication::translate("CommandLine", "Group %1, moved to the same address:")
            .arg(number);
    case Duplicates::Grade::Probable:
        break;
    }
    // Only this grade depends on --probable, so only its heading has two forms; a group that is
    // left alone names the option that would include it.
    return group.acted
               ? QCoreApplication::translate("CommandLine", "Group %1, probably the same:")
                     .arg(number)
               : QCoreApplication::translate(
                     "CommandLine", "Group %1, probably the same (acted on only with --probable):")
                     .arg(number);
}

QString duplicateList(const DuplicateRun &run)
{
    const Duplicates::Findings &f = *run.findings;
    QString out;
    for (size_t g = 0; g < f.groups.size(); ++g) {
        // Groups are numbered from 1, here and in the report, so that a number means the same
        // group in both.
        out += groupHeading(int(g) + 1, f.groups[g]) + u'\n';
        for (const int m : f.groups[g].members) {
            const Act act = run.actOf(m);
            const QString word =
                act == Act::Keep     ? QCoreApplication::translate("CommandLine", "keep")
                : act == Act::Remove ? QCoreApplication::translate("CommandLine", "remove")
                                     : QStringLiteral("-");
            const Duplicates::Shortcut &s = f.shortcuts[size_t(m)];
            // The fields are separated by tabs, so that a path with blanks in it still stays one
            // field for tools such as cut.
            out += QStringLiteral("  ") + word + u'\t' + f.relativePath(m) + u'\t' + s.address +
                   u'\t' + listedDate(s.modifiedMs) + u'\n';
        }
    }
    return out;
}

// The findings as CSV, a row for each member of each group, the group's number and grade repeated
// in each row so that rows can be sorted or filtered on their own.
QString duplicateReport(const DuplicateRun &run)
{
    const Duplicates::Findings &f = *run.findings;
    QString out = QStringLiteral("group,grade,action,folder,name,address,modified\r\n");
    for (size_t g = 0; g < f.groups.size(); ++g)
        for (const int m : f.groups[g].members) {
            const Duplicates::Shortcut &s = f.shortcuts[size_t(m)];
            // These have to stay in the order of the header line above; nothing else ties a value
            // to its column.
            const QStringList fields{
                QString::number(g + 1),        gradeWord(f.groups[g].grade),
                actWord(run.actOf(m)),         FileSystem::shownPath(f.folders.at(s.folder)),
                FileSystem::shownName(s.name), s.address,
                reportedDate(s.modifiedMs)};
            QStringList quoted;
            // Each field goes through LinkReport::field before the join, since the join itself
            // adds bare commas.
            for (const QString &field : fields)
                quoted.append(LinkReport::field(field));
            out += quoted.join(u',') + QStringLiteral("\r\n");
        }
    return out;
}

int runDuplicates(const Given &given, const QString &keepText, bool withProbable,
                  const QString &report)
{
    QElapsedTimer clock;
    clock.start();
    InterruptWatcher interrupts;
    const CheckCache::Loaded cache = CheckCache::read();
    // Status 0 only prints the line: without the last check's results the search still finds the
    // other duplicates, so the command goes on.
    if (!cache.ok)
        reportFailure(0, QCoreApplication::translate("CommandLine",
                                                     "the last link check's results are not "
                                                     "read (%1): moves are left out")
                             .arg(cache.error));
    // Known redirects and the --probable choice both have to be with the finder before the look
    // starts, as they decide which shortcuts form a group.
    DuplicateFinder finder(Duplicates::movedAddresses(cache.results));
    finder.setWithProbable(withProbable);
    if (const int status =
            notFound(lookAt(finder, given.source, interrupts), given.source, interrupts);
        status >= 0)
        return status;
    // Not const, because planDuplicates marks the kept members in it. It belongs to the finder, as
    // does what run points to.
    Duplicates::Findings &findings = finder.findings();
    const DuplicateRun run = planDuplicates(findings, keepText);
    // A report takes the place of the list on standard output. Either one failing to be written
    // ends the command here, before anything is removed unseen.
    if (!report.isNull()) {
        if (const int status = writeReport(report, duplicateReport(run).toUtf8()); status != 0)
            return status;
    } else if (!writeToStandardOutput(duplicateList(run).toUtf8())) {
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "cannot write to standard output"));
    }
    const int probable = int(std::count_if(
        findings.groups.begin(), findings.groups.end(),
        [](const Duplicates::Group &g) { return g.grade == Duplicates::Grade::Probable; }));
    // The probable groups are counted among all groups too: five groups, two of them probable,
    // print as 5 and 2. The trash figure is the plan's and is printed whether or not --remove
    // carries it out.
    const QString summary =
        QCoreApplication::translate("CommandLine", "shortcuts: %1; groups of duplicates: %2, "
                                                   "probably the same: %3; to the trash: %4 (%5 s)")
            .arg(findings.shortcuts.size())
            .arg(findings.groups.size())
            .arg(probable)
            .arg(run.plan.steps.size())
            .arg(seconds(clock));
    printLine(stderr, QStringLiteral("orvanta: ") + summary);
    // Finding something is status 1 even when the removal then succeeds; a failed or interrupted
    // removal puts its own status in place of it.
    const int found = findings.groups.empty() ? 0 : 1;
    if (!given.remove || run.plan.steps.empty())
        return found;
    const int carried = carryOut(run.plan, interrupts);
    return carried != 0 ? carried : found;
}

// --- empty folders ---

int runEmpty(const Given &given)
{
    QElapsedTimer clock;
    clock.start();
    InterruptWatcher interrupts;
    EmptyFolderFinder finder;
    if (const int status =
            notFound(lookAt(finder, given.source, interrupts), given.source, interrupts);
        status >= 0)
        return status;
    QString list;
    // One folder a line with a slash at its end; where it holds further empty folders a tab and
    // their number follow, as in "Old/", a tab and "(empty folders inside: 2)".
    for (const EmptyFolders::Folder &f : finder.folders())
        list += FileSystem::shownPath(f.relative) + u'/' +
                (f.inside > 0 ? u'\t' + QCoreApplication::translate("CommandLine",
                                                                    "(empty folders inside: %1)")
                                            .arg(f.inside)
                              : QString()) +
                u'\n';
    if (!writeToStandardOutput(list.toUtf8()))
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "cannot write to standard output"));
    printLine(stderr,
              QStringLiteral("orvanta: ") +
                  QCoreApplication::translate("CommandLine", "folders: %1; empty: %2 (%3 s)")
                      .arg(finder.looked() - 1)
                      .arg(finder.folders().size())
                      .arg(seconds(clock)));
    const int found = finder.folders().empty() ? 0 : 1;
    if (!given.remove || finder.folders().empty())
        return found;
    // The plan is made from the very folders listed above, not from a second look.
    const int carried = carryOut(EmptyFolders::plan(finder.root(), finder.folders()), interrupts);
    return carried != 0 ? carried : found;
}

// --- duplicate folders ---

QString mergeList(const FixPlan &plan, const std::vector<FolderMerge::Group> &groups)
{
    QString out;
    // The first name of a group is the folder that stays and the others merge into it: the parent
    // News with the names Sport and "sport (2)" gives "News/Sport <- News/sport (2)". A group
    // therefore needs at least one name.
    for (const FolderMerge::Group &g : groups) {
        const QString parent = g.parent.isEmpty() ? QString() : g.parent + u'/';
        QStringList others;
        for (qsizetype i = 1; i < g.names.size(); ++i)
            others.append(FileSystem::shownPath(parent + g.names[i]));
        out += QCoreApplication::translate("CommandLine", "%1 <- %2")
                   .arg(FileSystem::shownPath(parent + g.names.first()),
                        others.join(QStringLiteral(", "))) +
               u'\n';
    }
    // Cuts without testing the prefix, so it relies on each path and target of the plan lying
    // below the root.
    const auto below = [&](const QString &path) { return path.mid(plan.root.size() + 1); };
    for (const FixStep &step : plan.steps)
        out += QStringLiteral("  ") +
               (step.action == FixStep::Action::Move
                    ? QCoreApplication::translate("CommandLine", "move: %1 -> %2")
                          .arg(below(step.path), below(step.target))
                    : QCoreApplication::translate("CommandLine", "to the trash: %1")
                          .arg(below(step.path))) +
               u'\n';
    return out;
}

int runMerge(const Given &given)
{
    QElapsedTimer clock;
    clock.start();
    InterruptWatcher interrupts;
    FolderMergeFinder finder;
    if (const int status =
            notFound(lookAt(finder, given.source, interrupts), given.source, interrupts);
        status >= 0)
        return status;
    // Made before the list, because the list shows its steps; with --remove this same plan is
    // carried out.
    const FixPlan plan = FolderMerge::plan(finder.root(), finder.groups());
    if (!writeToStandardOutput(mergeList(plan, finder.groups()).toUtf8()))
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "cannot write to standard output"));
    // Steps that send something to the trash are listed too but not counted as moves.
    const auto moves = std::count_if(plan.steps.begin(), plan.steps.end(), [](const FixStep &s) {
        return s.action == FixStep::Action::Move;
    });
    printLine(stderr, QStringLiteral("orvanta: ") +
                          QCoreApplication::translate(
                              "CommandLine", "groups of folders that are one: %1; moves: %2 (%3 s)")
                              .arg(finder.groups().size())
                              .arg(moves)
                              .arg(seconds(clock)));
    const int found = finder.groups().empty() ? 0 : 1;
    // Groups may be found and still need no step; that is status 1 with nothing to carry out.
    if (!given.remove || plan.steps.empty())
        return found;
    const int carried = carryOut(plan, interrupts);
    return carried != 0 ? carried : found;
}

// The words that planDuplicates understands, in lower case only. "in:" needs a folder after it:
// "in:" has three characters and is refused, "in:a" has four and passes.
bool validKeep(const QString &text)
{
    return text == u"oldest" || text == u"newest" || text == u"shortest" ||
           (text.startsWith(u"in:") && text.size() > 3);
}

} // namespace

CleanupCommandLine::Options CleanupCommandLine::addOptions(QCommandLineParser &parser)
{
    // The order is that of the fields in Options. They share one type, so two entries that change
    // places would still compile and give each other's option. The texts are translated here, so a
    // translator has to be installed before this call to have an effect.
    Options o{
        QCommandLineOption(QStringLiteral("find-duplicates"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "List the shortcuts of the folder SOURCE that lead to the same "
                               "page, in groups."),
                           QStringLiteral("SOURCE")),
        QCommandLineOption(QStringLiteral("find-empty"),
                           QCoreApplication::translate(
                               "CommandLine", "List the empty folders of the folder SOURCE."),
                           QStringLiteral("SOURCE")),
        QCommandLineOption(QStringLiteral("merge-folders"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "List the sibling folders of SOURCE that are one folder (names "
                               "that differ in case, blanks or \" (2)\") and how they merge."),
                           QStringLiteral("SOURCE")),
        QCommandLineOption(QStringLiteral("keep"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "With --find-duplicates: the one each group keeps: oldest, "
                               "newest, shortest or in:FOLDER. Without it only exact copies go."),
                           QStringLiteral("RULE")),
        QCommandLineOption(QStringLiteral("probable"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "With --find-duplicates: also act on the groups only probably the "
                               "same (http and https, www., a trailing /, tracking parameters).")),
        QCommandLineOption(QStringLiteral("remove"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "Do what is listed: the shortcuts and folders that go are moved "
                               "to the trash.")),
    };
    parser.addOptions(
        {o.findDuplicates, o.findEmpty, o.mergeFolders, o.keep, o.probable, o.remove});
    return o;
}

bool CleanupCommandLine::isSet(const QCommandLineParser &parser, const Options &o)
{
    // The options that only modify a command count as well, so that --keep on its own reaches
    // run() and is told what it goes with. --report does not count, being shared with the link
    // check.
    for (const QCommandLineOption *option :
         {&o.findDuplicates, &o.findEmpty, &o.mergeFolders, &o.keep, &o.probable, &o.remove})
        if (parser.isSet(*option))
            return true;
    return false;
}

int CleanupCommandLine::run(const QCommandLineParser &parser, const Options &o,
                            const QCommandLineOption &report)
{
    int commands = 0;
    for (const QCommandLineOption *c : {&o.findDuplicates, &o.findEmpty, &o.mergeFolders})
        commands += parser.isSet(*c) ? 1 : 0;
    // Without a command, one of the modifying options must have led here; the first that is set is
    // named, in the order --remove, --keep, --probable.
    if (commands == 0)
        return reportFailure(
            2, QCoreApplication::translate("CommandLine",
                                           "--%1 goes with --find-duplicates, --find-empty or "
                                           "--merge-folders")
                   .arg((parser.isSet(o.remove) ? o.remove
                         : parser.isSet(o.keep) ? o.keep
                                                : o.probable)
                            .names()
                            .constFirst()));
    if (commands > 1)
        return reportFailure(2, QCoreApplication::translate(
                                    "CommandLine",
                                    "one of --find-duplicates, --find-empty and --merge-folders "
                                    "at a time"));
    // The folder is the command option's own value, so a loose argument is a mistake rather than a
    // second source.
    if (!parser.positionalArguments().isEmpty())
        return reportFailure(2,
                             QCoreApplication::translate("CommandLine", "unexpected argument: %1")
                                 .arg(parser.positionalArguments().constFirst()));
    const bool duplicates = parser.isSet(o.findDuplicates);
    for (const QCommandLineOption *option : {&o.keep, &o.probable, &report})
        if (!duplicates && parser.isSet(*option))
            return reportFailure(
                2, QCoreApplication::translate("CommandLine", "--%1 goes with --find-duplicates")
                       .arg(option->names().constFirst()));
    if (parser.isSet(o.keep) && !validKeep(parser.value(o.keep)))
        return reportFailure(
            2, QCoreApplication::translate("CommandLine",
                                           "--keep takes oldest, newest, shortest or in:FOLDER"));
    // Exactly one command is set by now, so the last case needs no test.
    const QCommandLineOption &command = duplicates                  ? o.findDuplicates
                                        : parser.isSet(o.findEmpty) ? o.findEmpty
                                                                    : o.mergeFolders;
    // The finders and plans work with the absolute form; the error message below shows the folder
    // as it was typed.
    Given given{FileSystem::absoluteNormalised(parser.value(command)), parser.isSet(o.remove)};
    if (!FileSystem::isFolder(given.source))
        return reportFailure(2, QCoreApplication::translate("CommandLine", "no such folder: %1")
                                    .arg(parser.value(command)));
    // An option that was not given is passed on as a null string, which planDuplicates and
    // runDuplicates test for.
    if (duplicates)
        return runDuplicates(given, parser.isSet(o.keep) ? parser.value(o.keep) : QString(),
                             parser.isSet(o.probable),
                             parser.isSet(report) ? parser.value(report) : QString());
    return parser.isSet(o.findEmpty) ? runEmpty(given) : runMerge(given);
}

} // namespace orvanta
