/*
 * Runs a fix plan or takes the last one back from the command line, turning the asynchronous
 * runners into blocking calls. Both paths start a worker object, spin the application's event loop
 * until it signals that it has finished, then read its report and derive an exit status from it. A
 * QCoreApplication must therefore exist before either is called. An interrupt cancels the worker
 * rather than ending the process, so a report is still read and told. Everything here is printed
 * to standard error.
 */
#include "fixcommandline.h"

#include "consoleservices.h"

#include "commands/fixmessages.h"
#include "commands/fixrunner.h"
#include "commands/fixundo.h"
#include "platform/interruptwatcher.h"

#include <QCoreApplication>

#include <cstdio>

namespace orvanta {
namespace {

void say(const QString &text)
{
    printLine(stderr, QStringLiteral("orvanta: ") + text);
}

void showProgress(int done, int total)
{
    // The carriage return redraws one line in place, as in "3/10" over "2/10", and leaves it open,
    // so callers must end it before printing anything else.
    if (stderrIsTerminal()) {
        std::fprintf(stderr, "\r%d/%d", done, total);
        std::fflush(stderr);
    }
}

} // namespace

FixCommandLine::Options FixCommandLine::addOptions(QCommandLineParser &parser)
{
    Options o{QCommandLineOption(
        QStringLiteral("undo-fix"),
        QCoreApplication::translate("CommandLine",
                                    "Take the last fix run back whole (moves, rewrites and "
                                    "removals to the trash), unless a file changed since."))};
    parser.addOption(o.undo);
    return o;
}

bool FixCommandLine::isSet(const QCommandLineParser &parser, const Options &options)
{
    return parser.isSet(options.undo);
}

int FixCommandLine::undo()
{
    QCoreApplication &app = *QCoreApplication::instance();
    InterruptWatcher interrupts;
    FixUndo undo;
    QObject::connect(&undo, &FixUndo::progress, &undo, showProgress);
    QObject::connect(&undo, &FixUndo::finished, &app, [&] { app.quit(); });
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &undo, [&] { undo.cancel(); });
    undo.start();
    app.exec();
    const UndoReport &report = undo.report();
    if (stderrIsTerminal() && report.undone > 0)
        std::fputc('\n', stderr);
    say(messages::undoOutcome(report));
    // An interrupted undo exits with the signal's own status; any other end but Done gives 1.
    if (report.end == UndoEnd::Interrupted && interrupts.received() != 0)
        return InterruptWatcher::exitStatus(interrupts.received());
    return report.end == UndoEnd::Done ? 0 : 1;
}

FixCommandLine::Ran FixCommandLine::run(FixPlan plan, InterruptWatcher &interrupts)
{
    Ran ran;
    // A signal that came before the start means no step is run: the report has no steps, only the
    // plan's size as its total.
    if ((ran.signal = interrupts.received()) != 0) {
        ran.report.end = FixEnd::Interrupted;
        ran.report.total = plan.steps.size();
        return ran;
    }
    QCoreApplication &app = *QCoreApplication::instance();
    FixRunner runner;
    QObject::connect(&runner, &FixRunner::progress, &runner, showProgress);
    QObject::connect(&runner, &FixRunner::finished, &app, [&] { app.quit(); });
    const QMetaObject::Connection stop = QObject::connect(
        &interrupts, &InterruptWatcher::interrupted, &runner, [&] { runner.cancel(); });
    runner.start(std::move(plan));
    app.exec();
    // From here a late signal can't cancel a runner whose loop has already ended.
    QObject::disconnect(stop);
    ran.report = runner.report();
    if (stderrIsTerminal() && !ran.report.steps.empty())
        std::fputc('\n', stderr);
    // The signal is kept only if it cut the run short; one arriving after the last step leaves 0,
    // and the status then follows the result.
    if (ran.report.end == FixEnd::Interrupted)
        ran.signal = interrupts.received();
    return ran;
}

void FixCommandLine::sayWhereItStopped(const Ran &ran)
{
    if (const QString stopped = messages::fixStopped(ran.report); !stopped.isEmpty())
        say(stopped);
}

int FixCommandLine::statusOf(const Ran &ran)
{
    if (ran.report.end == FixEnd::Interrupted && ran.signal != 0)
        return InterruptWatcher::exitStatus(ran.signal);
    // A run that reached its end still gives 1 if it left even one step alone.
    return ran.report.end == FixEnd::Done && ran.report.leftAlone() == 0 ? 0 : 1;
}

int FixCommandLine::runPlan(FixPlan plan, const StepLines &lines, InterruptWatcher &interrupts)
{
    const Ran ran = run(std::move(plan), interrupts);
    for (const FixStepReport &step : ran.report.steps) {
        // Finished steps are printed bare, while those left alone get the program's name in front
        // and the reason.
        if (step.problem == FixProblem::None)
            printLine(stderr, lines.done(step));
        else
            say(lines.leftAlone(step, messages::fixProblem(step.problem)));
    }
    sayWhereItStopped(ran);
    return statusOf(ran);
}

} // namespace orvanta
