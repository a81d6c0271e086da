#pragma once

#include "commands/fixplan.h"
#include "commands/fixrunner.h"
#include "commands/fixsteps.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <functional>

namespace orvanta {

class InterruptWatcher;

// The fixes on the command line: every command that changes the user's files runs its plan
// here, through the one runner, and `orvanta --undo-fix` takes the last run back.
namespace FixCommandLine {

struct Options
{
    QCommandLineOption undo;
};
Options addOptions(QCommandLineParser &parser);
bool isSet(const QCommandLineParser &parser, const Options &options);

// --undo-fix: 0 when the last fix run is taken back, 1 when there is none or it is refused
// (a line per file that changed since the fix) or stopped, 128 + the signal when stopped
// by one. Runs on the application object that is there.
int undo();

// Carries the plan out, giving way to the watcher's signals between two steps, with a
// progress counter while standard error is a terminal. The caller says what each step did,
// then sayWhereItStopped().
struct Ran
{
    FixReport report;
    int signal = 0; // the signal that stopped it
};
Ran run(FixPlan plan, InterruptWatcher &interrupts);
// 0 when every step was done, 1 when one was left alone or the run stopped, 128 + the
// signal when stopped by one.
int statusOf(const Ran &ran);
// A line on standard error where the run did not come to every step: why, and how far.
void sayWhereItStopped(const Ran &ran);

// One line on standard error for each step: the caller's words for a step done, and for
// one left alone (with the reason, worded here).
struct StepLines
{
    std::function<QString(const FixStepReport &)> done;
    std::function<QString(const FixStepReport &, const QString &reason)> leftAlone;
};
// Carries the plan out, giving way to the watcher's signals between two steps. 0 when every
// step was done, 1 when one was left alone or the run stopped (a full disk: a line says
// so), 128 + the signal when stopped by one.
int runPlan(FixPlan plan, const StepLines &lines, InterruptWatcher &interrupts);

} // namespace FixCommandLine

} // namespace orvanta
