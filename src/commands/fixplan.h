#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace orvanta {

// What a fix would do to the user's files, as data: the finders (dead links, moved links,
// duplicates, duplicate and empty folders) make a plan, the fix runner carries it out step by
// step under a journal and can take a whole run back. Nothing else changes the user's tree.
enum class FixKind
{
    MoveDead,           // dead shortcuts moved into a folder of their own
    RewriteMoved,       // moved or upgradable shortcuts given their new address
    RemoveDuplicates,   // all but the kept one of each group of duplicates to the trash
    MergeFolders,       // sibling folders that are one folder merged into the first
    RemoveEmptyFolders, // folders holding nothing but empty folders to the trash
};

struct FixStep
{
    enum class Action
    {
        // The file at `path` goes to `target`, its folders made as needed. It never replaces
        // a file: where `target` is taken, the runner names it as the import names a clash
        // (" (2)", " (3)", …) and the journal keeps the name it took.
        Move,
        // The shortcut at `path` gets `bytes` in one atomic replace; its old bytes, date and
        // mode are kept for the undo.
        Rewrite,
        // The file or folder at `path` goes to the desktop's trash, never unlinked.
        Trash,
    };
    Action action = Action::Move;
    QString path;     // absolute
    QString target;   // Move: the wanted new path, absolute
    QByteArray bytes; // Rewrite: the whole new content
    // Rewrite: the bytes the plan was made from; where the shortcut no longer holds them it
    // is left alone, so that a change made meanwhile is not lost. Empty: not compared.
    QByteArray before;
};

struct FixPlan
{
    FixKind kind = FixKind::MoveDead;
    QString root; // the tree the plan was made for, absolute
    std::vector<FixStep> steps;
};

} // namespace orvanta
