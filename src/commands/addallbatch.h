#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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

    static QString noSubfoldersMessage() { return QStringLiteral("ディレクトリを確認してください。"); }

    // Told, for each entry, the folders its walk is about to visit.
    void setVisitObserver(std::function<void(const QStringList &folders)> observer)
    {
        m_visitObserver = std::move(observer);
    }

private:
    bool walk(const QString &savedTitleMark, const QString &savedSubMark);

    Workspace &m_workspace;
    PageCommands &m_commands;
    std::function<void(const QStringList &)> m_visitObserver;
};

} // namespace orvanta
