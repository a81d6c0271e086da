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
    if (report.end == UndoEnd::Interrupted && interrupts.received() != 0)
        return InterruptWatcher::exitStatus(interrupts.received());
    return report.end == UndoEnd::Done ? 0 : 1;
}

int FixCommandLine::runPlan(FixPlan plan, const StepLines &lines, InterruptWatcher &interrupts)
{
    if (interrupts.received() != 0)
        return InterruptWatcher::exitStatus(interrupts.received());
    QCoreApplication &app = *QCoreApplication::instance();
    FixRunner runner;
    QObject::connect(&runner, &FixRunner::progress, &runner, showProgress);
    QObject::connect(&runner, &FixRunner::finished, &app, [&] { app.quit(); });
    const QMetaObject::Connection stop = QObject::connect(
        &interrupts, &InterruptWatcher::interrupted, &runner, [&] { runner.cancel(); });
    runner.start(std::move(plan));
    app.exec();
    QObject::disconnect(stop);
    const FixReport &report = runner.report();
    if (stderrIsTerminal() && !report.steps.empty())
        std::fputc('\n', stderr);
    bool allDone = report.end == FixEnd::Done;
    for (const FixStepReport &step : report.steps) {
        if (step.problem == FixProblem::None) {
            printLine(stderr, lines.done(step));
        } else {
            allDone = false;
            say(lines.leftAlone(step, messages::fixProblem(step.problem)));
        }
    }
    if (const QString stopped = messages::fixStopped(report); !stopped.isEmpty())
        say(stopped);
    if (report.end == FixEnd::Interrupted && interrupts.received() != 0)
        return InterruptWatcher::exitStatus(interrupts.received());
    return allDone ? 0 : 1;
}

} // namespace orvanta
