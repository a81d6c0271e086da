#pragma once

#include <QString>
#include <QStringList>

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

    // The address of a shortcut for the section writer: during the walk the one read ahead
    // for the folder being visited, otherwise (or for anything else) read now.
    QString readAddress(const QString &shortcutPath);

private:
    bool walk(const QString &savedTitleMark, const QString &savedSubMark);

    Workspace &m_workspace;
    PageCommands &m_commands;
    // The folder being visited, with what was read ahead for it.
    struct ReadAhead
    {
        QString folder;
        QStringList names;
        const std::vector<QString> *addresses = nullptr; // the read-ahead's
        qsizetype next = 0;
    };
    ReadAhead m_current;
};

} // namespace orvanta
