// Bytes in, as a bookmark file and as a Bookmarks JSON file: never a crash or a hang; every
// bookmark read has an address, which a shortcut written for it gives back whole; every
// name made for an item is one that Linux and Windows both keep.
#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/chromiumbookmarks.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/shortcutreader.h"

#include <cstdint>
#include <cstdlib>

namespace {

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
        const QString name = FavoritesWriter::safeName(item.title, item.address, u".url");
        const QByteArray bytes = (name + QStringLiteral(".url")).toUtf8();
        if (name.isEmpty() || bytes.size() > 255 || name.startsWith(u'.') || name.endsWith(u' ') ||
            name.endsWith(u'.'))
            std::abort();
        for (qsizetype k = 0; k < name.size(); ++k) {
            const QChar c = name[k];
            if (c.unicode() < 0x20 || c.unicode() == 0x7F ||
                QStringView(u"\\/:*?\"<>|").contains(c))
                std::abort();
            // A file name holds no half of a surrogate pair.
            if (c.isHighSurrogate() && (k + 1 == name.size() || !name[k + 1].isLowSurrogate()))
                std::abort();
            if (c.isLowSurrogate() && (k == 0 || !name[k - 1].isHighSurrogate()))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(orvanta::BookmarkFile::read(bytes));
    check(orvanta::ChromiumBookmarks::read(bytes));
    return 0;
}
