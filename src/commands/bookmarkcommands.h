#pragma once

#include "commandrunner.h"
#include "commandview.h"
#include "workspace.h"

#include "favorites/bookmarks/bookmarktree.h"
#include "favorites/bookmarks/profilefinder.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"

#include <QString>

namespace orvanta {

// The window's bookmark commands: import a browser's bookmarks as a Favorites tree and open
// it in the folder view, export the folder view's folder as a bookmark file.
class BookmarkCommands
{
public:
    struct Services
    {
        CommandView &view;
        CommandRunner &runner;
        Dialogs &dialogs;
        QString home; // where browsers keep their profiles and new trees go; empty: the user's
    };

    BookmarkCommands(Workspace &workspace, Services services);

    void importBookmarks();
    void exportBookmarks();
    // Imports the source into a new folder with the progress bar, then opens that folder.
    // Failures are told in a message; false then, and nothing is written.
    bool importFrom(const QString &source, const QString &folder);

    // At start-up, when the Favorites folder in the home folder is not there but a browser's
    // bookmarks are: asks whether to make the folder from them, and imports them into it.
    // True when the folder was made; false leaves the start-up to ask for a folder.
    bool offerFirstImport(const QString &favoritesFolder);

    // ~/Favorites when there is none (or it is empty); otherwise a new folder in home named after
    // the source.
    static QString defaultFolder(const QString &home, const QString &sourceName);
    // Where the import goes for a folder chosen in the chooser: for home, the default folder;
    // an empty folder itself; in any other, a new folder named after the source.
    static QString folderFor(const QString &chosen, const QString &home, const QString &sourceName);

private:
    QString home() const;
    // The browsers' bookmark stores, as --list-bookmarks finds them.
    std::vector<ProfileFinder::Source> findSources() const;
    // closed tells whether the window closed meanwhile.
    BookmarkReadResult readSource(const QString &source, bool &closed);
    // Writes the tree with the progress bar.
    IoResult writeRead(const BookmarkTree &tree, const QString &folder, bool &closed,
                       BookmarkCounts &made);
    void openTree(const QString &folder);

    // The import's questions, each a step that asks again when the next one fails or is
    // cancelled, so a wrong file or a folder in use costs one step, not the whole import.
    struct ImportState;
    enum class ImportStep
    {
        Source,
        File,
        Folder,
        Read, // a source was named: it is read, and so recognised, before a folder is asked for
        Done,
    };
    ImportStep chooseSource(ImportState &state);
    ImportStep chooseFile(ImportState &state);
    ImportStep chooseFolder(ImportState &state);
    ImportStep readChosen(ImportState &state);

    Workspace &m_workspace;
    Services m_services;
};

} // namespace orvanta
