#pragma once

#include "fixfiles.h"
#include "fixplan.h"

#include <QString>

namespace orvanta {

class FixJournal;
struct FixRecord;

// What became of one step of a fix run or of its undo.
struct FixStepReport
{
    size_t step = 0;
    FixStep::Action action = FixStep::Action::Move;
    QString path; // the file the step is about, where the plan found it
    QString now;  // where it is after the step: the name a move took, its place in the trash
    FixProblem problem = FixProblem::None; // None: done
};

// The steps of a fix and of its undo, each written down in the journal before it changes
// anything and marked when it has ended.
namespace FixSteps {

// Carries out one step of the plan. A problem with this one file leaves it alone; DiskFull
// and JournalFailed are meant to stop the run.
FixStepReport carryOut(FixJournal &journal, size_t index, const FixStep &step,
                       const FixFiles::Between &between = {});

// Settles every step that a run or undo that died left begun: each is found done, or what
// it had begun is taken away (a whole copy, a temporary, a folder it made), and the journal
// says which.
void settle(FixJournal &journal);

// Whether a done step can be taken back: None, or why not (Changed, Missing, Taken).
// Sets alreadyBack when an undo that died took it back already.
FixProblem checkBack(const FixRecord &record, bool &alreadyBack);
// Takes the done step back and marks it undone.
FixProblem takeBack(FixJournal &journal, FixRecord record, const FixFiles::Between &between = {});

} // namespace FixSteps

} // namespace orvanta
