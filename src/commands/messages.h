#pragma once

#include <QString>

// Every text the commands show (messages, questions, dialog titles, file filters), in one place
// so that the window, the help window and the command line say the same thing.
namespace orvanta::messages {

// Start-up, when the Favorites folder is not there.
QString favoritesMissing();
QString favoritesPathPrompt();
QString favoritesPathTitle();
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

// Bookmarks in and out.
QString chooseBookmarksQuestion();
QString fromFileItem();
QString bookmarkSourceFilter();
QString importTitle();
QString noBrowserBookmarks();
QString importFolderTitle(const QString &sourceName);
QString importDone(int bookmarks, int folders, const QString &folder);
QString exportTitle(const QString &folder);
QString importFailed(const QString &reason);
QString bookmarkExportFilter();
QString exportFailed(const QString &reason);

} // namespace orvanta::messages
