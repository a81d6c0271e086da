#pragma once

#include "fixfiles.h"

#include <QString>

namespace orvanta {

struct FixReport;
struct UndoReport;

// The words of the fixes and their undo, in the run's language, for the window and the
// command line alike.
namespace messages {

// Why one file was left alone, or why a run stopped or an undo refused ("the disk is full").
QString fixProblem(FixProblem problem);
// A run's end when it did not come to every step, or empty: "Stopped: the disk is full. 3
// of 10 changes were made; the rest is as it was."
QString fixStopped(const FixReport &report);
// An undo's end: what was taken back, or why nothing was, one line per file that keeps it.
QString undoOutcome(const UndoReport &report, const QString &root = {});
// What the undo button and --undo-fix ask.
QString undoQuestion();

} // namespace messages

} // namespace orvanta
