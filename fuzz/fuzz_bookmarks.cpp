// Bytes in, as a bookmark file and as a Bookmarks JSON file: never a crash or a hang; every
// bookmark read has an address, which a shortcut written for it gives back whole; every
// name made for an item is one that Linux and Windows both keep. The bytes as a file's name
// (one that need not be UTF-8): it opens again by them, and is shown and imported cleanly.
#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/chromiumbookmarks.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/shortcutreader.h"
#include "platform/filesystem.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A name made for an item: one that Linux and Windows both keep.
void checkName(const QString &name)
{
    const QByteArray bytes = (name + QStringLiteral(".url")).toUtf8();
    if (name.isEmpty() || bytes.size() > 255 || name.startsWith(u'.') || name.endsWith(u' ') ||
        name.endsWith(u'.'))
        std::abort();
    for (qsizetype k = 0; k < name.size(); ++k) {
        const QChar c = name[k];
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"\\/:*?\"<>|").contains(c))
            std::abort();
        // A file name holds no half of a surrogate pair.
        if (c.isHighSurrogate() && (k + 1 == name.size() || !name[k + 1].isLowSurrogate()))
            std::abort();
        if (c.isLowSurrogate() && (k == 0 || !name[k - 1].isHighSurrogate()))
            std::abort();
    }
}

void check(const orvanta::BookmarkReadResult &read)
{
    using namespace orvanta;
    if (!read.ok)
        return;
    const BookmarkTree &tree = read.tree;
    for (int i = 0; i < tree.size(); ++i) {
        const BookmarkTree::Item &item = tree.item(i);
        for (const int child : item.children)
            if (child <= i || child >= tree.size())
                std::abort();
        if (i == BookmarkTree::kRoot)
            continue;
        if (!item.isFolder) {
            if (item.address.isEmpty())
                std::abort();
            const QString back = ShortcutReader::profileValue(
                FavoritesWriter::shortcutBytes(item.address), QStringLiteral("InternetShortcut"),
                QStringLiteral("URL"), QString());
            if (back != item.address)
                std::abort();
        }
        checkName(FavoritesWriter::safeName(item.title, item.address, u".url"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(BookmarkFile::read(bytes));
    check(ChromiumBookmarks::read(bytes));
    // The bytes as a name in a tree copied from elsewhere: it opens again by its bytes, it is
    // shown with no odd byte left, and an import of what is shown (an export's title) makes
    // a name both systems keep.
    const QString name = FileSystem::decodeName(bytes);
    if (FileSystem::encodeName(name) != bytes)
        std::abort();
    const QString shown = FileSystem::shownName(name);
    if (FileSystem::hasOddBytes(shown) || (!FileSystem::hasOddBytes(name) && shown != name))
        std::abort();
    checkName(FavoritesWriter::safeName(shown, QStringLiteral("http://x.example/"), u".url"));
    return 0;
}
