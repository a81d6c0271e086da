#include "bookmarkcommands.h"

#include "commandguard.h"
#include "messages.h"

#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/bookmarksource.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/bookmarks/profilefinder.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFileInfo>

namespace orvanta {
namespace {

QStringList sourceItems(const std::vector<ProfileFinder::Source> &sources)
{
    QStringList items;
    for (const ProfileFinder::Source &s : sources)
        items.append(s.browser + QStringLiteral(" \u2014 ") + s.profile);
    return items;
}

} // namespace

BookmarkCommands::BookmarkCommands(Workspace &workspace, Services services)
    : m_workspace(workspace), m_services(std::move(services))
{
}

QString BookmarkCommands::home() const
{
    return m_services.home.isEmpty() ? QDir::homePath() : m_services.home;
}

std::vector<ProfileFinder::Source> BookmarkCommands::findSources() const
{
    // A home given by the host is all there is: its config folder is inside it.
    return ProfileFinder::find(
        home(), m_services.home.isEmpty() ? ProfileFinder::userConfigHome(home()) : QString());
}

QString BookmarkCommands::defaultFolder(const QString &home, const QString &sourceName)
{
    QString favorites = home + kPathSeparator + QStringLiteral("Favorites");
    if (!FileSystem::exists(favorites))
        return favorites;
    if (FileSystem::isFolder(favorites)) {
        const auto entries = FileSystem::listDirectory(favorites);
        if (entries && entries->empty())
            return favorites;
    }
    const QString name = FavoritesWriter::safeName(sourceName, QString(), QStringLiteral(" (999)"));
    QString folder = home + kPathSeparator + name;
    for (int n = 2; FileSystem::exists(folder); ++n)
        folder = home + kPathSeparator + name + QStringLiteral(" (%1)").arg(n);
    return folder;
}

void BookmarkCommands::importBookmarks()
{
    if (m_workspace.busy.BatchMode())
        return;
    const std::vector<ProfileFinder::Source> sources = findSources();
    QStringList items = sourceItems(sources);
    items.append(messages::fromFileItem());
    const std::optional<int> chosen =
        m_services.dialogs.chooseItem(messages::chooseBookmarksQuestion(), items);
    if (!chosen || *chosen < 0 || *chosen >= items.size())
        return;
    QString source;
    QString sourceName;
    if (*chosen < int(sources.size())) {
        source = sources[size_t(*chosen)].path;
        sourceName = sources[size_t(*chosen)].browser + u' ' + sources[size_t(*chosen)].profile;
    } else {
        source = m_services.dialogs.openFileName(messages::bookmarkSourceFilter(), QString());
        if (source.isEmpty())
            return;
        sourceName = QFileInfo(source).completeBaseName();
    }
    // A folder that is not there yet cannot be picked in a file dialog; its path is typed.
    const std::optional<QString> folder =
        m_services.dialogs.inputText(messages::importFolderQuestion(), messages::importTitle(),
                                     defaultFolder(home(), sourceName));
    if (!folder || folder->trimmed().isEmpty())
        return;
    importFrom(source, FileSystem::withHomeExpanded(folder->trimmed(), home()));
}

bool BookmarkCommands::offerFirstImport(const QString &favoritesFolder)
{
    // Only the folder the program looks for by default: a folder named on the command line
    // that is not there is a mistyped one, not a first run.
    const QString favorites = FileSystem::absoluteNormalised(favoritesFolder);
    if (favorites != FileSystem::absoluteNormalised(home() + QStringLiteral("/Favorites")) ||
        FileSystem::exists(favorites))
        return false;
    const std::vector<ProfileFinder::Source> sources = findSources();
    if (sources.empty() || !m_services.dialogs.askYesNo(messages::firstImportQuestion()))
        return false;
    size_t chosen = 0;
    if (sources.size() > 1) {
        const QStringList items = sourceItems(sources);
        const std::optional<int> choice =
            m_services.dialogs.chooseItem(messages::chooseBookmarksQuestion(), items);
        if (!choice || *choice < 0 || *choice >= items.size())
            return false;
        chosen = size_t(*choice);
    }
    return importFrom(sources[chosen].path, favorites);
}

bool BookmarkCommands::importFrom(const QString &source, const QString &folder)
{
    IoResult written;
    bool closed = false; // the window closed meanwhile: nothing more is shown
    {
        // No batch and no page command meanwhile.
        const CommandGuard guard(m_workspace.busy, m_services.view, CommandGuard::Hold::Window);
        written = writeTree(source, folder, closed);
    }
    if (closed)
        return false;
    if (!written.ok) {
        m_services.dialogs.message(messages::importFailed(written.error));
        return false;
    }
    // The new tree becomes the folder the window starts from, as at start-up.
    const QString path = FileSystem::absoluteNormalised(folder);
    if (m_workspace.folderView.setPath(path))
        m_workspace.startFolder = m_workspace.folderView.path();
    return true;
}

IoResult BookmarkCommands::writeTree(const QString &source, const QString &folder, bool &closed)
{
    CommandView &view = m_services.view;
    const BookmarkReadResult read = BookmarkSource::read(source);
    if (!read.ok)
        return {false, read.error};
    view.setProgressMaximum(read.tree.size() - 1);
    view.setProgressValue(0);
    view.setProgressVisible(true);
    IoResult written = FavoritesWriter::write(read.tree, folder, [&](int done, int) {
        // A yield per shortcut would cost more than writing it.
        if (done % 64 != 0)
            return true;
        view.setProgressValue(done);
        closed = !m_services.runner.yield();
        return !closed;
    });
    view.setProgressVisible(false);
    return written;
}

void BookmarkCommands::exportBookmarks()
{
    // While the batch or an import holds the window its folder view is theirs.
    if (m_workspace.busy.BatchMode())
        return;
    const QString folder = m_workspace.folderView.path();
    const QString file =
        m_services.dialogs.saveFileName(messages::bookmarkExportFilter(),
                                        home() + kPathSeparator + QStringLiteral("bookmarks.html"));
    if (file.isEmpty())
        return;
    m_services.view.setBusyPointer(true);
    const IoResult written = BookmarkFile::exportFolder(folder, file);
    m_services.view.setBusyPointer(false);
    if (!written.ok)
        m_services.dialogs.message(messages::exportFailed(written.error));
}

} // namespace orvanta
