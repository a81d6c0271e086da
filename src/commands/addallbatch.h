#pragma once

#include <QString>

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

private:
    Workspace &m_workspace;
    PageCommands &m_commands;
};

} // namespace orvanta
