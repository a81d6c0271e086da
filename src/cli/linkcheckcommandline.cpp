/*
 * Carries out a link check from the command line, from the parsed options to the exit status. The
 * options are first turned into a checked request, and an event loop then runs until the command
 * says it has finished, whether it came to its end or was cancelled. The rows the command holds
 * afterwards feed the written results, the summary and the exit status. Shortcuts are moved or
 * rewritten only after a check that neither a signal nor a failing network cut short, and only
 * once the results and summary have been made from the rows as checked.
 */
#include "linkcheckcommandline.h"

#include "consoleservices.h"
#include "fixcommandline.h"

#include "commands/commandview.h"
#include "commands/fixrunner.h"
#include "commands/linkcheckcommand.h"
#include "commands/linkreport.h"

#include "linkcheck/checkcache.h"
#include "linkcheck/transport.h"
#include "platform/filesystem.h"
#include "platform/interruptwatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>
#include <cmath>
#include <cstdio>

namespace orvanta {
namespace {

// What the command line asked for, read and checked.
struct Request
{
    // Keeps its own defaults except where an option is given.
    CheckOptions options;
    // Absolute and normalised, unlike the text the user typed, which is what the messages about a
    // missing source show.
    QString source;
    QString deadFolder; // absolute; empty: none
    bool updateMoved = false;
};

// How the check ended.
struct Ending
{
    // 0 when no signal came. It can be set together with networkFailed, and run() then lets the
    // network failure decide the status.
    int signal = 0;             // it was stopped by this signal
    bool networkFailed = false; // it was stopped: the network itself seems to fail
    NetworkTrouble trouble;
    qint64 ms = 0;
};

// Reads a count from 1 to 1000. An option that is not given counts as success and leaves the
// target alone, so the default stays; "0", "1001" and "4x" all give false, also without touching
// it.
bool readCount(const QCommandLineParser &parser, const QCommandLineOption &option, int &into)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int n = parser.value(option).toInt(&ok);
    if (!ok || n < 1 || n > 1000)
        return false;
    into = n;
    return true;
}

// The options that shape the check; a failure's exit status where one is wrong.
std::optional<int> readCheckOptions(const QCommandLineParser &parser,
                                    const LinkCheckCommandLine::Options &o, CheckOptions &options)
{
    if (!readCount(parser, o.jobs, options.jobs))
        return reportFailure(2, QCoreApplication::translate(
                                    "CommandLine", "--jobs takes a whole number from 1 to 1000"));
    if (!readCount(parser, o.perHost, options.perHost))
        return reportFailure(
            2, QCoreApplication::translate("CommandLine",
                                           "--per-host takes a whole number from 1 to 1000"));
    // Fractions are allowed: "2.5" becomes 2500 ms, and the smallest value taken, 0.001, becomes 1
    // ms. The test for a finite number is needed because NaN compares false with both bounds and
    // would otherwise pass as in range.
    if (parser.isSet(o.timeout)) {
        bool ok = false;
        const double seconds = parser.value(o.timeout).toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0.001 || seconds > 3600)
            return reportFailure(
                2, QCoreApplication::translate(
                       "CommandLine", "--timeout takes seconds, more than 0 and at most 3600"));
        options.timeoutMs = std::max(1, int(std::lround(seconds * 1000)));
    }
    options.tryHttps = parser.isSet(o.tryHttps);
    return std::nullopt;
}

// Fills the request, or gives the exit status of the first thing found wrong, after its message is
// out. An empty optional means go on. Nothing has been checked or changed at this point, so a
// refusal leaves no trace.
std::optional<int> readRequest(const QCommandLineParser &parser,
                               const LinkCheckCommandLine::Options &o, Request &request)
{
    // isSet() is also true for an option that only accompanies the check, so a line with just
    // --jobs can come this far. It is refused by the name of the first such option instead of
    // being ignored.
    if (!parser.isSet(o.check)) {
        for (const QCommandLineOption *option : {&o.report, &o.jobs, &o.perHost, &o.timeout,
                                                 &o.tryHttps, &o.moveDeadTo, &o.updateMoved})
            if (parser.isSet(*option))
                return reportFailure(
                    2, QCoreApplication::translate("CommandLine", "--%1 goes with --check-links")
                           .arg(option->names().constFirst()));
    }
    if (!parser.positionalArguments().isEmpty())
        return reportFailure(2,
                             QCoreApplication::translate("CommandLine", "unexpected argument: %1")
                                 .arg(parser.positionalArguments().constFirst()));
    if (const auto status = readCheckOptions(parser, o, request.options))
        return status;
    request.source = FileSystem::absoluteNormalised(parser.value(o.check));
    request.updateMoved = parser.isSet(o.updateMoved);
    // Only a source that exists and is not a folder is refused here. One that does not exist
    // passes and is reported when the command fails to start. With both changing options given,
    // the message names move-dead-to.
    const bool changes = parser.isSet(o.moveDeadTo) || request.updateMoved;
    if (changes && !FileSystem::isFolder(request.source) && FileSystem::exists(request.source))
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "--%1 needs a folder to check")
                   .arg(parser.isSet(o.moveDeadTo) ? QStringLiteral("move-dead-to")
                                                   : QStringLiteral("update-moved")));
    if (parser.isSet(o.moveDeadTo)) {
        request.deadFolder = FileSystem::absoluteNormalised(parser.value(o.moveDeadTo));
        // A folder that does not exist yet is accepted; only something else standing at that path
        // is refused.
        if (FileSystem::exists(request.deadFolder) && !FileSystem::isFolder(request.deadFolder))
            return reportFailure(2, QCoreApplication::translate("CommandLine", "not a folder: %1")
                                        .arg(parser.value(o.moveDeadTo)));
    }
    return std::nullopt;
}

// Runs the check to its end, a signal or a failing network.
Ending runCheck(LinkCheckCommand &command, const Request &request, LinkCheckCommand::Started &how)
{
    // The application object must exist already: its event loop is what drives the check.
    QCoreApplication &app = *QCoreApplication::instance();
    InterruptWatcher interrupts;
    Ending ending;
    const bool terminal = stderrIsTerminal();
    // The carriage return draws each count over the last on one line. Without a terminal nothing
    // is drawn, so a redirected standard error is not filled with counters.
    QObject::connect(&command, &LinkCheckCommand::progress, &command, [&](int done, int total) {
        if (terminal && total > 0) {
            std::fprintf(stderr, "\r%d/%d", done, total);
            std::fflush(stderr);
        }
    });
    // Cancelling does not leave the event loop by itself; the loop ends when the command reports
    // that it has finished. The trouble is kept for the message that run() prints after the
    // summary.
    QObject::connect(&command, &LinkCheckCommand::networkFailing, &command,
                     [&](const NetworkTrouble &trouble) {
                         ending.networkFailed = true;
                         ending.trouble = trouble;
                         command.cancel();
                     });
    // A cache that cannot be written costs only a line: the result of the call is dropped and the
    // check goes on.
    QObject::connect(&command, &LinkCheckCommand::keptNotWritten, &command, [](const QString &why) {
        reportFailure(
            0, QCoreApplication::translate("CommandLine", "the results are not kept: %1").arg(why));
    });
    QObject::connect(&command, &LinkCheckCommand::finished, &app, [&] { app.quit(); });
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &command,
                     [&] { command.cancel(); });
    QElapsedTimer clock;
    clock.start();
    // Started only after the connections above are made, so that no signal of the command is
    // missed. Without a dead folder the list is empty, rather than holding one empty path.
    how = command.start(request.source, request.options,
                        request.deadFolder.isEmpty() ? QStringList()
                                                     : QStringList{request.deadFolder});
    // The loop is not entered, as no finish would come to end it. The ending is then blank, and
    // the caller looks at how first.
    if (how != LinkCheckCommand::Started::yes)
        return ending;
    app.exec();
    // Ends the counter's line, so that the next message does not run on behind it.
    if (terminal && command.addressCount() > 0)
        std::fputc('\n', stderr);
    ending.signal = interrupts.received();
    ending.ms = clock.elapsed();
    return ending;
}

// Links that are ok or skipped are left out of the readable list; they still have their row in the
// CSV report and their count in the summary.
bool listedForPeople(Verdict verdict)
{
    return verdict == Verdict::dead || verdict == Verdict::moved || verdict == Verdict::doubtful ||
           verdict == Verdict::upgradable;
}

// A line of the list a person reads: the verdict, the shortcut, the address and why.
QString readableLine(const LinkCheckCommand::Row &row)
{
    const LinkResult &r = row.result;
    QString line = verdictWord(r.verdict) + u'\t';
    if (!row.relative.isEmpty())
        line += FileSystem::shownPath(row.relative) + u'\t';
    line += withoutPassword(row.address);
    if (r.verdict == Verdict::moved || r.verdict == Verdict::upgradable)
        line += QStringLiteral(" -> ") + withoutPassword(r.finalAddress);
    return line + QStringLiteral(" (") + readableReason(r) + QStringLiteral(")\n");
}

// The report, or the readable list; the exit status a failure to write them gives.
int writeResults(const LinkCheckCommand &command, const QCommandLineParser &parser,
                 const QCommandLineOption &reportOption)
{
    // Both texts are built in one pass over the rows, but only one is written: with --report the
    // CSV of every row, otherwise the readable list on standard output.
    QString report = LinkReport::header();
    QString readable;
    for (const LinkCheckCommand::Row &row : command.rows()) {
        report += LinkReport::row(FileSystem::shownPath(row.relative), row.result);
        if (listedForPeople(row.result.verdict))
            readable += readableLine(row);
    }
    if (!parser.isSet(reportOption))
        return writeToStandardOutput(readable.toUtf8())
                   ? 0
                   : reportFailure(2, QCoreApplication::translate(
                                          "CommandLine", "cannot write to standard output"));
    return writeReport(parser.value(reportOption), report.toUtf8());
}

QString summaryOf(const LinkCheckCommand &command, const Request &request, const Ending &ending)
{
    // One counter for each of the six verdicts, indexed by the enum's value. A verdict added to
    // the enum needs a larger array here, or the count below writes past its end.
    std::array<int, 6> counts{};
    for (const LinkCheckCommand::Row &row : command.rows())
        ++counts[size_t(row.result.verdict)];
    const auto count = [&](Verdict v) { return counts[size_t(v)]; };
    const double seconds = double(ending.ms) / 1000.0;
    QString summary =
        QCoreApplication::translate("CommandLine", "%1 links, %2 addresses checked: %3 ok, %4 "
                                                   "moved, %5 dead, %6 doubtful, %7 skipped")
            .arg(command.rows().size())
            .arg(command.addressesDecided())
            .arg(count(Verdict::ok))
            .arg(count(Verdict::moved))
            .arg(count(Verdict::dead))
            .arg(count(Verdict::doubtful))
            .arg(count(Verdict::skipped));
    // Upgradable is counted only when https was asked for, so the summary otherwise keeps its
    // shorter form.
    if (request.options.tryHttps)
        summary += QCoreApplication::translate("CommandLine", ", %1 upgradable")
                       .arg(count(Verdict::upgradable));
    summary += QCoreApplication::translate("CommandLine", " (%1 s)").arg(seconds, 0, 'f', 1);
    for (const QString &proxy : command.failedProxies())
        summary +=
            QCoreApplication::translate("CommandLine", "; the proxy %1 refused or did not answer")
                .arg(proxy);
    return summary;
}

// Moves and rewrites, after a whole check only, as one fix run: 0 when each was done, 1 when
// one was not, 128 + the signal that stopped it.
int applyChanges(LinkCheckCommand &command, const Request &request)
{
    // The plan is asked for every row, by index; which of them need a change is left to planFix,
    // with an empty dead folder or a false updateMoved standing for what was not asked.
    std::vector<size_t> all(command.rows().size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    const LinkCheckCommand::Fix fix = command.planFix(all, request.deadFolder, request.updateMoved);
    if (fix.rows.empty())
        return 0;
    // A move changes a row's path: the one it had is said.
    std::vector<QString> before;
    for (const LinkCheckCommand::Row &row : command.rows())
        before.push_back(row.relative);
    // The watcher of the check ended with runCheck, so the changes need one of their own.
    InterruptWatcher interrupts;
    const FixCommandLine::Ran ran = FixCommandLine::run(fix.planned.plan, interrupts);
    bool anyFailed = false;
    for (const LinkCheckCommand::Change &c : command.fixed(fix, ran.report)) {
        // A dead row is a move's, whether it was done or not; a rewritten one is ok now.
        const bool moved = command.rows()[c.row].result.verdict == Verdict::dead;
        // Kept apart from the run's own status, because fixed() can report a change as failed.
        // Every change is still told, not just the first failure.
        anyFailed = anyFailed || !c.ok;
        if (c.ok && moved)
            printLine(stderr, QCoreApplication::translate("CommandLine", "moved: %1 -> %2")
                                  .arg(FileSystem::shownPath(before[c.row]),
                                       FileSystem::shownPath(c.path)));
        else if (c.ok)
            printLine(stderr, QCoreApplication::translate("CommandLine", "updated: %1 -> %2")
                                  .arg(FileSystem::shownPath(before[c.row]),
                                       withoutPassword(command.rows()[c.row].address)));
        else
            reportFailure(
                0, (moved ? QCoreApplication::translate("CommandLine", "cannot move %1: %2")
                          : QCoreApplication::translate("CommandLine", "cannot update %1: %2"))
                       .arg(FileSystem::shownPath(before[c.row]), c.error));
    }
    FixCommandLine::sayWhereItStopped(ran);
    const int status = FixCommandLine::statusOf(ran);
    // A failed change turns 0 into 1 but never hides a stronger status: a run stopped by signal 2
    // still gives 130.
    return status == 0 && anyFailed ? 1 : status;
}

// Words the reason a check did not start; each case ends with status 2. The source is shown as the
// user typed it.
int notStarted(LinkCheckCommand::Started how, const QString &source, const QString &error)
{
    switch (how) {
    case LinkCheckCommand::Started::noSource:
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "no such folder or page file: %1")
                   .arg(source));
    case LinkCheckCommand::Started::pageUnread:
        return reportFailure(2, error);
    default:
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "another check is running"));
    }
}

QString networkLine(const NetworkTrouble &trouble)
{
    QString line = QCoreApplication::translate(
                       "CommandLine",
                       "the network itself seems to fail: %1 hosts could not be reached and none "
                       "answered; nothing was called dead and nothing was moved")
                       .arg(trouble.hosts);
    for (const QString &proxy : trouble.proxies)
        line +=
            QCoreApplication::translate("CommandLine", "; the proxy %1 refused or did not answer")
                .arg(proxy);
    return line;
}

} // namespace

// The returned options are needed later to look up the values. They are all of one type, so the
// order here must follow the order of the struct's members: a swapped pair would still compile.
// The defaults in the help texts (32, 4, 15) are plain words, to be changed along with the real
// ones.
LinkCheckCommandLine::Options LinkCheckCommandLine::addOptions(QCommandLineParser &parser)
{
    Options o{
        QCommandLineOption(QStringLiteral("check-links"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "Check the links of SOURCE: a folder (every shortcut of its "
                               "tree) or a saved page (its links)."),
                           QStringLiteral("SOURCE")),
        QCommandLineOption(
            QStringLiteral("report"),
            QCoreApplication::translate("CommandLine",
                                        "Write every row as CSV to FILE (- for standard output)."),
            QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("jobs"),
                           QCoreApplication::translate("CommandLine", "Requests at once (32)."),
                           QStringLiteral("N")),
        QCommandLineOption(
            QStringLiteral("per-host"),
            QCoreApplication::translate("CommandLine", "Requests at once to one host (4)."),
            QStringLiteral("N")),
        QCommandLineOption(
            QStringLiteral("timeout"),
            QCoreApplication::translate("CommandLine", "Seconds each request may take (15)."),
            QStringLiteral("S")),
        QCommandLineOption(QStringLiteral("try-https"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "Also ask each http address on https; where that answers, the "
                               "verdict is upgradable.")),
        QCommandLineOption(
            QStringLiteral("move-dead-to"),
            QCoreApplication::translate("CommandLine",
                                        "Move each dead shortcut into FOLDER, under its path in "
                                        "SOURCE, never replacing a file."),
            QStringLiteral("FOLDER")),
        QCommandLineOption(QStringLiteral("update-moved"),
                           QCoreApplication::translate(
                               "CommandLine", "Write each moved shortcut's new address into it.")),
    };
    parser.addOptions(
        {o.check, o.report, o.jobs, o.perHost, o.timeout, o.tryHttps, o.moveDeadTo, o.updateMoved});
    return o;
}

// Counts the accompanying options as well, so that one given without --check-links reaches the
// refusal in readRequest.
bool LinkCheckCommandLine::isSet(const QCommandLineParser &parser, const Options &o)
{
    for (const QCommandLineOption *option : {&o.check, &o.report, &o.jobs, &o.perHost, &o.timeout,
                                             &o.tryHttps, &o.moveDeadTo, &o.updateMoved})
        if (parser.isSet(*option))
            return true;
    return false;
}

int LinkCheckCommandLine::run(const QCommandLineParser &parser, const Options &o)
{
    Request request;
    if (const auto status = readRequest(parser, o, request))
        return *status;
    // Declared before the command, so that they are destroyed after it.
    CommandGuard::State busy;
    CommandView view;
    NetworkTransport transport;
    LinkCheckCommand command({busy, view, transport, CheckCache::path()});
    LinkCheckCommand::Started how = LinkCheckCommand::Started::busy;
    const Ending ending = runCheck(command, request, how);
    if (how != LinkCheckCommand::Started::yes)
        return notStarted(how, parser.value(o.check), command.error());

    // Taken before any change, so a dead shortcut that is then moved away still gives status 1.
    bool anyDead = false;
    for (const LinkCheckCommand::Row &row : command.rows())
        anyDead = anyDead || row.result.verdict == Verdict::dead;
    int status = anyDead ? 1 : 0;
    // A failure to write replaces 0 or 1. The results are also written after a stopped check, with
    // the rows as far as they came.
    if (const int written = writeResults(command, parser, o.report))
        status = written;
    // Made before the changes, which alter the rows: a rewritten shortcut would be counted as ok
    // instead of moved.
    const QString summary = summaryOf(command, request, ending);
    // Looked at before the signal, so 3 wins when both happened. Returning here, and for a signal
    // below, is what keeps a partial check from moving or rewriting anything.
    if (ending.networkFailed) {
        reportFailure(0, summary);
        return reportFailure(3, networkLine(ending.trouble));
    }
    if (ending.signal) {
        reportFailure(0, summary + QCoreApplication::translate("CommandLine",
                                                               "; stopped after %1 of %2 addresses")
                                       .arg(command.addressesDecided())
                                       .arg(command.addressCount()));
        return InterruptWatcher::exitStatus(ending.signal);
    }
    reportFailure(0, summary);
    const int changed = applyChanges(command, request);
    if (changed > 1)
        return changed; // a signal stopped the changes
    // A failed change only raises 0 to 1. If the report could not be written and the status is 2,
    // it stays 2; if links were dead and all changes went well, it stays 1.
    return changed == 1 && status == 0 ? 1 : status;
}

} // namespace orvanta
