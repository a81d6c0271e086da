/*
 * Brings bookmarks in as a folder tree and writes a folder back out as one bookmark file. The
 * menu's import is a loop of steps that share one state, and each step names the one to run next,
 * so a cancel or a failure can lead back instead of ending it. The first-start import makes a
 * single pass without that loop. Both read the source into a tree in memory, write that tree to
 * disk, then open the new folder. A window closing during either long part is reported through a
 * flag apart from the result, and ends the import without a message.
 */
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

// The items keep the order of the sources, since callers use the chosen item's index as an index
// into the sources.
QStringList sourceItems(const std::vector<ProfileFinder::Source> &sources)
{
    QStringList items;
    for (const ProfileFinder::Source &s : sources)
        items.append(ProfileFinder::displayName(s.browser) + QStringLiteral(" \u2014 ") +
                     s.profile);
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

// Favorites is used when nothing has that name or when it is an empty folder. A listing that fails
// counts as not empty, so the import then goes to a folder named after the source.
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
    // Counting starts at 2 because the plain name is the first: with "Work" and "Work (2)" taken,
    // the result is "Work (3)". The number is put into the suffix alone, so a "%1" within the
    // source's name stays as it is.
    for (int n = 2; FileSystem::exists(folder); ++n)
        folder = home + kPathSeparator + name + QStringLiteral(" (%1)").arg(n);
    return folder;
}

QString BookmarkCommands::folderFor(const QString &chosen, const QString &home,
                                    const QString &sourceName)
{
    const QString parent = QDir::cleanPath(chosen);
    // Both sides are cleaned so that "/home/me/" and "/home/me" compare equal. This test has to
    // precede the one for an empty folder, or an empty home would itself be filled with the
    // bookmarks.
    if (parent == QDir::cleanPath(home))
        return defaultFolder(home, sourceName);
    // An empty folder is used as it is. One with entries, or one that cannot be listed, gets a new
    // subfolder, so the import is not mixed with what is there.
    if (FileSystem::isFolder(chosen)) {
        const auto entries = FileSystem::listDirectory(chosen);
        if (entries && entries->empty())
            return chosen;
    }
    const QString name = FavoritesWriter::safeName(sourceName, QString(), QStringLiteral(" (999)"));
    QString folder = parent + kPathSeparator + name;
    for (int n = 2; FileSystem::exists(folder); ++n)
        folder = parent + kPathSeparator + name + QStringLiteral(" (%1)").arg(n);
    return folder;
}

// What the steps hand to one another; it outlives a step back, so earlier answers are still there.
struct BookmarkCommands::ImportState
{
    std::vector<ProfileFinder::Source> sources;
    QStringList items;
    QString question;
    // Tells the later steps where back is: the file dialog or the list of sources.
    bool fromFile = false;
    QString source;
    QString sourceName;
    // Kept until the import ends, so another folder can be tried after a failed write without
    // reading the source again.
    BookmarkReadResult read;
};

void BookmarkCommands::importBookmarks()
{
    if (m_workspace.busy.BatchMode())
        return;
    ImportState state;
    state.sources = findSources();
    state.items = sourceItems(state.sources);
    // The file item must stay last: its index is then the number of sources. With two sources, 0
    // and 1 are theirs and 2 asks for a file.
    state.items.append(messages::fromFileItem());
    state.question = state.sources.empty() ? messages::chooseBookmarksQuestion() + u'\n' +
                                                 messages::noBrowserBookmarks()
                                           : messages::chooseBookmarksQuestion();
    ImportStep step = ImportStep::Source;
    // Ends when a step returns Done, which happens on success, on a closed window or when the list
    // of sources is cancelled.
    while (step != ImportStep::Done) {
        switch (step) {
        case ImportStep::Source:
            step = chooseSource(state);
            break;
        case ImportStep::File:
            step = chooseFile(state);
            break;
        case ImportStep::Folder:
            step = chooseFolder(state);
            break;
        case ImportStep::Read:
            step = readChosen(state);
            break;
        case ImportStep::Done:
            break;
        }
    }
}

BookmarkCommands::ImportStep BookmarkCommands::chooseSource(ImportState &state)
{
    const std::optional<int> chosen = m_services.dialogs.chooseItem(state.question, state.items);
    if (!chosen || *chosen < 0 || *chosen >= state.items.size())
        return ImportStep::Done;
    state.fromFile = *chosen >= int(state.sources.size());
    if (state.fromFile)
        return ImportStep::File;
    const ProfileFinder::Source &s = state.sources[size_t(*chosen)];
    state.source = s.path;
    state.sourceName = ProfileFinder::displayName(s.browser) + u' ' + s.profile;
    return ImportStep::Read;
}

BookmarkCommands::ImportStep BookmarkCommands::chooseFile(ImportState &state)
{
    // The last source is passed in as the starting path, so after a failed read the dialog gets
    // the same file again. A cancel leaves it empty.
    state.source = m_services.dialogs.openFileName(messages::bookmarkSourceFilter(), state.source);
    if (state.source.isEmpty())
        return ImportStep::Source;
    // Drops the last suffix only: "my.saved.html" gives "my.saved".
    state.sourceName = QFileInfo(state.source).completeBaseName();
    return ImportStep::Read;
}

BookmarkCommands::ImportStep BookmarkCommands::readChosen(ImportState &state)
{
    bool closed = false;
    state.read = readSource(state.source, closed);
    // Tested before the result, so that a closing window gets no failure message.
    if (closed)
        return ImportStep::Done;
    if (!state.read.ok) {
        m_services.dialogs.message(messages::importFailed(state.read.error));
        return state.fromFile ? ImportStep::File : ImportStep::Source; // the same step again
    }
    return ImportStep::Folder;
}

BookmarkCommands::ImportStep BookmarkCommands::chooseFolder(ImportState &state)
{
    const QString chosen =
        m_services.dialogs.chooseFolder(messages::importFolderTitle(state.sourceName), home());
    if (chosen.isEmpty())
        return state.fromFile ? ImportStep::File : ImportStep::Source;
    const QString folder = folderFor(chosen, home(), state.sourceName);
    bool closed = false;
    BookmarkCounts made;
    const IoResult written = writeRead(state.read.tree, folder, closed, made);
    if (closed)
        return ImportStep::Done;
    if (!written.ok) {
        m_services.dialogs.message(messages::importFailed(written.error));
        return ImportStep::Folder;
    }
    openTree(folder);
    m_services.dialogs.message(
        messages::importDone(made, state.read.iconProblem, FileSystem::absoluteNormalised(folder)));
    return ImportStep::Done;
}

// True only when an import ran to its end; a refusal, a cancel, a failure and a closed window all
// give false.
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
    // A single source is taken without showing a list.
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

// Writes to exactly the folder given, without looking for a free name, and stops at the first
// failure.
bool BookmarkCommands::importFrom(const QString &source, const QString &folder)
{
    bool closed = false;
    const BookmarkReadResult read = readSource(source, closed);
    if (closed)
        return false;
    if (!read.ok) {
        m_services.dialogs.message(messages::importFailed(read.error));
        return false;
    }
    BookmarkCounts made;
    const IoResult written = writeRead(read.tree, folder, closed, made);
    if (closed)
        return false;
    if (!written.ok) {
        m_services.dialogs.message(messages::importFailed(written.error));
        return false;
    }
    openTree(folder);
    // The first start's import says what it did as the menu's does.
    m_services.dialogs.message(
        messages::importDone(made, read.iconProblem, FileSystem::absoluteNormalised(folder)));
    return true;
}

void BookmarkCommands::openTree(const QString &folder)
{
    // The new tree becomes the folder the window starts from, as at start-up.
    const QString path = FileSystem::absoluteNormalised(folder);
    // The start folder changes only if the view accepted the path, and takes the path the view
    // then reports.
    if (m_workspace.FolderView.setPath(path))
        m_workspace.startFolder = m_workspace.FolderView.Path();
}

BookmarkReadResult BookmarkCommands::readSource(const QString &source, bool &closed)
{
    // No batch and no page command meanwhile; a window that closes stops the read.
    const CommandGuard guard(m_workspace.busy, m_services.view, CommandGuard::Hold::Window);
    return BookmarkSource::read(source, [&]() -> std::optional<QString> {
        // Once closed is set it stays set, and no further yield is made.
        closed = closed || !m_services.runner.yield();
        if (closed)
            return QStringLiteral("closed");
        return std::nullopt;
    });
}

IoResult BookmarkCommands::writeRead(const BookmarkTree &tree, const QString &folder, bool &closed,
                                     BookmarkCounts &made)
{
    // The hold ends when this function returns, so callers show their messages after the window is
    // released.
    const CommandGuard guard(m_workspace.busy, m_services.view, CommandGuard::Hold::Window);
    CommandView &view = m_services.view;
    view.setProgressMaximum(tree.size() - 1);
    view.setProgressValue(0);
    view.setProgressVisible(true);
    IoResult written = FavoritesWriter::write(
        tree, folder,
        [&](int done, int) {
            // A yield per shortcut would cost more than writing it.
            if (done % 64 != 0)
                return true;
            // The bar moves and a close is noticed only at multiples of 64: at 130 the bar still
            // stands at 128.
            view.setProgressValue(done);
            closed = !m_services.runner.yield();
            return !closed;
        },
        &made);
    view.setProgressVisible(false);
    return written;
}

void BookmarkCommands::exportBookmarks()
{
    // While the batch or an import holds the window its folder view is theirs.
    if (m_workspace.busy.BatchMode())
        return;
    // Taken once, before the dialog, so the folder named in the title is the one exported.
    const QString folder = m_workspace.FolderView.Path();
    const QString file = m_services.dialogs.saveFileNameAs(
        messages::exportTitle(folder), messages::bookmarkExportFilter(),
        home() + kPathSeparator + QStringLiteral("bookmarks.html"));
    if (file.isEmpty())
        return;
    m_services.view.setBusyPointer(true);
    BookmarkCounts wrote;
    const IoResult written = BookmarkFile::exportFolder(folder, file, &wrote);
    m_services.view.setBusyPointer(false);
    m_services.dialogs.message(written.ok ? messages::exportDone(wrote, file)
                                          : messages::exportFailed(written.error));
}

} // namespace orvanta
