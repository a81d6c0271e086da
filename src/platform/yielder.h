#pragma once

namespace orvanta {

// Lets pending window events run in the middle of a long command. Returns false when the
// command must stop at once (its window was closed).
//
// Any handler of the window may run inside a yield. When it returns, a caller must assume:
// - the shortcut list was refilled or shortened (the user opened another folder): read its
//   count again and never hold an index, a name or a reference into it across the yield;
// - the folder view moved to another folder and its entry position changed: read the path
//   and the listing again;
// - the page settings changed (marks, table, rule, target, depth) and the page was changed
//   by a menu command: read each setting where it is needed, not once before the loop;
// - the window was closed: on false, return at once without writing or showing anything
//   more. The state a command set on the window must still be put back (see the batch's
//   scope guard), as the window object outlives the close.
// What a command reads before the yield and keeps on purpose (the batch keeps its scan
// whole, a section its item count) it copies, and a shorter list then ends its loop.
class Yielder
{
public:
    virtual ~Yielder() = default;
    virtual bool yield() = 0;
};

// For work with nothing to let run in between: benchmarks, fuzzing, the command line.
class NoYield final : public Yielder
{
public:
    bool yield() override { return true; }
};

} // namespace orvanta
