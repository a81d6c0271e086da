#pragma once

#include "favorites/shortcutreader.h"

#include <QString>

#include <vector>

namespace orvanta {

class PageCommands;
class Workspace;

// Builds a whole page in one go: the ticked shortcuts of the folder on screen, then a section
// for every folder in the subtrees of its subfolders, down to the depth setting.
class AddAllBatch
{
public:
    AddAllBatch(Workspace &workspace, PageCommands &commands);

    // False when it was stopped (its window closed) before the end.
    bool Command1_Click();
    // What the last batch that ran to its end could not read (a shortcut listed but gone, or
    // unreadable, or no longer a file; a folder it could not enter), in the page's order.
    // Their links were written as for a tree that does not change, without an address.
    const std::vector<ReadFailure> &unread() const { return m_unread; }

private:
    Workspace &m_workspace;
    PageCommands &m_commands;
    std::vector<ReadFailure> m_unread;
};

} // namespace orvanta
