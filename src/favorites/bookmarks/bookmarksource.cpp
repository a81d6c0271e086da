/*
 * Turns a path or a block of bytes into a bookmark tree, picking the reader by content rather than
 * by file name. The path reader looks at the first 4096 bytes to send databases and headed
 * bookmark files to readers that take the path; the rest is loaded whole and goes through the byte
 * reader. Failures come back in the result's error text.
 */
#include "bookmarksource.h"

#include "bookmarkfile.h"
#include "browsericons.h"
#include "chromiumbookmarks.h"
#include "firefoxplaces.h"
#include "profilefinder.h"

#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orvanta {

BookmarkReadResult BookmarkSource::readBytes(QByteArray bytes)
{
    // The path reader repeats this test to decide on icons, so both must agree on which format
    // wins.
    if (ChromiumBookmarks::looksLike(bytes))
        return ChromiumBookmarks::read(std::move(bytes));
    if (BookmarkFile::looksLike(bytes))
        return BookmarkFile::read(std::move(bytes));
    BookmarkReadResult result;
    result.error = QCoreApplication::translate("Bookmarks", "Not a bookmark file");
    return result;
}

BookmarkReadResult BookmarkSource::read(const QString &path, const FileSystem::StopCheck &stopped)
{
    BookmarkReadResult result;
    const QFileInfo info(path);
    // A path that is no regular file passes here and gets its error from the reads below.
    if (info.isFile() && info.size() > kSizeLimit) {
        result.error = QCoreApplication::translate("Bookmarks", "File too large: %1").arg(path);
        return result;
    }
    // A bookmark file, which may be large (its icons in it), is read piece by piece; what
    // its head does not tell is read whole.
    const ReadResult head = FileSystem::readRegularFile(path, 4096);
    // A places database is told by its head and read by its own snapshot: never whole here.
    if (head.ok && FirefoxPlaces::looksLike(head.data))
        return FirefoxPlaces::read(path, stopped);
    if (head.ok && !ChromiumBookmarks::looksLike(head.data) &&
        BookmarkFile::isHeadedAsOne(head.data)) {
        result = BookmarkFile::readFile(path, kSizeLimit);
        // Adds the path only where the message lacks it.
        if (!result.ok && !result.error.contains(path))
            result.error += QStringLiteral(": ") + path;
        return result;
    }
    // The extra byte exposes a file that grew since the size check: 536870913 bytes exceed the
    // limit of 536870912 and are refused, not cut short.
    ReadResult read = FileSystem::readRegularFile(path, kSizeLimit + 1);
    if (!read.ok) {
        result.error =
            QCoreApplication::translate("Bookmarks", "Cannot read %1 (%2)").arg(path, read.error);
        return result;
    }
    if (read.data.size() > kSizeLimit) {
        result.error = QCoreApplication::translate("Bookmarks", "File too large: %1").arg(path);
        return result;
    }
    // Tested before the move below gives the bytes away.
    const bool chromium = ChromiumBookmarks::looksLike(read.data);
    result = readBytes(std::move(read.data));
    if (!result.ok) {
        result.error += QStringLiteral(": ") + path;
        return result;
    }
    // A Chromium-family browser keeps the icons in a database beside its bookmarks.
    if (chromium) {
        const BrowserIcons::Outcome icons = BrowserIcons::addChromiumIcons(
            result.tree, BrowserIcons::chromiumIconsBeside(path), stopped);
        // Only a stop fails the read; other icon trouble keeps the tree and is reported in
        // iconProblem.
        if (icons.stopped) {
            result.ok = false;
            result.error = icons.error;
            return result;
        }
        result.iconProblem = icons.error;
    }
    return result;
}

QString BookmarkSource::resolve(const QString &wanted, const QString &home,
                                const QString &configHome)
{
    // An existing path wins over a browser of the same name.
    if (FileSystem::exists(wanted))
        return wanted;
    const auto sources = ProfileFinder::find(home, configHome);
    const ProfileFinder::Source *found = ProfileFinder::match(sources, wanted);
    return found ? found->path : QString();
}

} // namespace orvanta
