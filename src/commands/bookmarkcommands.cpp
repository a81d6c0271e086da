#include "bookmarkcommands.h"

#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/bookmarksource.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/bookmarks/profilefinder.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFileInfo>

namespace orvanta {

BookmarkCommands::BookmarkCommands(Workspace &workspace, Services services)
    : m_workspace(workspace), m_services(std::move(services))
{
}

QString BookmarkCommands::home() const
{
    return m_services.home.isEmpty() ? QDir::homePath() : m_services.home;
}

QString BookmarkCommands::defaultFolder(const QString &home, const QString &sourceName)
{
    const QString favorites = home + kPathSeparator + QStringLiteral("Favorites");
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
    if (m_running || m_workspace.BatchMode)
        return;
    const std::vector<ProfileFinder::Source> sources = ProfileFinder::find(home());
    QStringList items;
    for (const ProfileFinder::Source &s : sources)
        items.append(s.browser + QStringLiteral(" \u2014 ") + s.profile);
    items.append(fromFileItem());
    const std::optional<int> chosen = m_services.dialogs.chooseItem(chooseQuestion(), items);
    if (!chosen || *chosen < 0 || *chosen >= items.size())
        return;
    QString source;
    QString sourceName;
    if (*chosen < int(sources.size())) {
        source = sources[size_t(*chosen)].path;
        sourceName = sources[size_t(*chosen)].browser + u' ' + sources[size_t(*chosen)].profile;
    } else {
        source = m_services.dialogs.openFileName(sourceFilter(), QString());
        if (source.isEmpty())
            return;
        sourceName = QFileInfo(source).completeBaseName();
    }
    // A folder that is not there yet cannot be picked in a file dialog; its path is typed.
    const std::optional<QString> folder = m_services.dialogs.inputText(
        folderQuestion(), importTitle(), defaultFolder(home(), sourceName));
    if (!folder || folder->trimmed().isEmpty())
        return;
    importFrom(source, folder->trimmed());
}

bool BookmarkCommands::importFrom(const QString &source, const QString &folder)
{
    CommandHost &host = m_services.host;
    m_running = true;
    m_workspace.BatchMode = true; // no batch and no page command meanwhile
    host.setBusyPointer(true);
    host.setCommandsEnabled(false);
    host.setBatchRunning(true);
    const BookmarkReadResult read = BookmarkSource::read(source);
    IoResult written{false, read.error};
    bool closed = false; // the window closed meanwhile: nothing more is shown
    if (read.ok) {
        host.setProgressMaximum(read.tree.size() - 1);
        host.setProgressValue(0);
        host.setProgressVisible(true);
        written = FavoritesWriter::write(read.tree, folder, [&](int done, int) {
            // A yield per shortcut would cost more than writing it.
            if (done % 64 != 0)
                return true;
            host.setProgressValue(done);
            closed = !host.yield();
            return !closed;
        });
        host.setProgressVisible(false);
    }
    m_workspace.BatchMode = false;
    host.setBatchRunning(false);
    host.setBusyPointer(false);
    host.setCommandsEnabled(true);
    m_running = false;
    if (closed)
        return false;
    if (!written.ok) {
        m_services.dialogs.message(
            QStringLiteral("ブックマークを取り込めませんでした。\n%1").arg(written.error));
        return false;
    }
    // The new tree becomes the folder the window starts from, as at start-up.
    const QString path = FileSystem::absoluteNormalised(folder);
    if (m_workspace.folderView.setPath(path))
        m_workspace.startFolder = m_workspace.folderView.path();
    return true;
}

void BookmarkCommands::exportBookmarks()
{
    if (m_running)
        return;
    const QString folder = m_workspace.folderView.path();
    const QString file = m_services.dialogs.saveFileName(
        exportFilter(), home() + kPathSeparator + QStringLiteral("bookmarks.html"));
    if (file.isEmpty())
        return;
    m_services.host.setBusyPointer(true);
    const IoResult written = BookmarkFile::exportFolder(folder, file);
    m_services.host.setBusyPointer(false);
    if (!written.ok)
        m_services.dialogs.message(
            QStringLiteral("ブックマークを書き出せませんでした。\n%1").arg(written.error));
}

} // namespace orvanta
