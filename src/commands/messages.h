#pragma once

#include "favorites/bookmarks/bookmarktree.h"
#include "favorites/shortcutreader.h"

#include <QString>

#include <vector>

// Every text the commands show (messages, questions, dialog titles, file filters), in one place
// so that the window, the help window and the command line say the same thing.
namespace orvanta::messages {

// Start-up, when the Favorites folder is not there.
QString favoritesMissing();
QString favoritesPathPrompt();
QString favoritesPathTitle();
// Why a typed Favorites folder was not taken: the line before the question asked again.
enum class FolderProblem
{
    NoneTyped,
    Missing,
    NotAFolder,
    Unreadable
};
QString typedFolderRefused(const QString &typed, FolderProblem problem);
// ... and a browser's bookmarks are found.
QString firstImportQuestion();

// The page and its preview.
QString previewNotWritten(const QString &previewFile, const QString &reason);
QString checkInBrowserQuestion();
// リンク切れを除いて追加する left count ticked shortcuts out of an add or a batch.
QString deadLinksLeftOut(int count);
QString browserFailed(const QString &target);
QString unsavedQuestion();
QString notSaved(const QString &path, const QString &reason);
QString notOpened(const QString &path, const QString &reason);
QString saveFilter();
QString openFilter();

// The batch.
QString noSubfolders();
// What the batch could not read: the first few, each with its reason, and how many more.
QString batchUnread(const std::vector<ReadFailure> &failures);

// Bookmarks in and out.
QString chooseBookmarksQuestion();
QString fromFileItem();
QString bookmarkSourceFilter();
QString importTitle();
QString noBrowserBookmarks();
QString importFolderTitle(const QString &sourceName);
// One line, in the run's language: what an import made, by kind, then what it left out;
// iconProblem, when not empty, why no icons could be read.
QString importSummary(const BookmarkCounts &made, const QString &iconProblem = {});
QString exportSummary(const BookmarkCounts &wrote);
// The window's closing messages: where it went, then the summary.
QString importDone(const BookmarkCounts &made, const QString &iconProblem, const QString &folder);
QString exportDone(const BookmarkCounts &wrote, const QString &file);
QString exportTitle(const QString &folder);
QString importFailed(const QString &reason);
QString bookmarkExportFilter();
QString exportFailed(const QString &reason);

} // namespace orvanta::messages
