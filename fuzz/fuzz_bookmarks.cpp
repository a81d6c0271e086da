// Bytes in, as a bookmark file and as a Bookmarks JSON file: never a crash or a hang; every
// bookmark read has an address, which a shortcut written for it gives back whole; every
// name made for an item is one that Linux and Windows both keep, made again the same from
// itself; and a bookmark file written of the titles or of the names gives each back so that
// it makes the same name (export, then import, gives the same names). The bytes as a file's
// name (one that need not be UTF-8): it opens again by them, and is shown and imported
// cleanly.
#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/chromiumbookmarks.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/shortcutreader.h"
#include "platform/filesystem.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

void checkName(const QString &name)
{
    const QByteArray bytes = (name + QStringLiteral(".url")).toUtf8();
    if (name.isEmpty() || bytes.size() > 255 || name.startsWith(u'.') || name.back().isSpace() ||
        name.endsWith(u'.') || name.startsWith(QChar(0xFEFF)))
        std::abort();
    for (qsizetype k = 0; k < name.size(); ++k) {
        const QChar c = name[k];
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
            isNonCharacter(c.unicode()) || QStringView(u"\\/:*?\"<>|").contains(c))
            std::abort();
        // A file name holds no half of a surrogate pair, nor a non-character of another plane.
        if (c.isHighSurrogate() && (k + 1 == name.size() || !name[k + 1].isLowSurrogate()))
            std::abort();
        if (c.isLowSurrogate() && (k == 0 || !name[k - 1].isHighSurrogate()))
            std::abort();
        if (c.isHighSurrogate() && isNonCharacter(QChar::surrogateToUcs4(c, name[k + 1])))
            std::abort();
    }
}

// The titles, and then the names made of them, through a bookmark file and back.
void checkExport(const orvanta::BookmarkTree &tree)
{
    using namespace orvanta;
    const QString kAddress = QStringLiteral("https://a.example/");
    BookmarkTree titles;
    BookmarkTree names;
    std::vector<QString> made;     // of each title and its own address
    std::vector<QString> madeHere; // of each title and the address the file gives it
    const int a = titles.addFolder(BookmarkTree::kRoot, QStringLiteral("f"));
    const int b = names.addFolder(BookmarkTree::kRoot, QStringLiteral("f"));
    for (int i = 1; i < tree.size(); ++i) {
        const BookmarkTree::Item &item = tree.item(i);
        if (item.isSeparator)
            continue;
        titles.addBookmark(a, item.title, kAddress);
        madeHere.push_back(FavoritesWriter::safeName(item.title, kAddress, u".url"));
        made.push_back(FavoritesWriter::safeName(item.title, item.address, u".url"));
        names.addBookmark(b, made.back(), kAddress);
    }
    const BookmarkReadResult fromTitles = BookmarkFile::read(BookmarkFile::bytesOf(titles));
    const BookmarkReadResult fromNames = BookmarkFile::read(BookmarkFile::bytesOf(names));
    if (!fromTitles.ok || !fromNames.ok)
        std::abort();
    const auto &t = fromTitles.tree.item(fromTitles.tree.item(BookmarkTree::kRoot).children[0]);
    const auto &n = fromNames.tree.item(fromNames.tree.item(BookmarkTree::kRoot).children[0]);
    if (t.children.size() != made.size() || n.children.size() != made.size())
        std::abort();
    for (size_t k = 0; k < made.size(); ++k) {
        // The names come back as they are; the titles as titles that make the same names.
        if (fromNames.tree.item(n.children[k]).title != made[k])
            std::abort();
        if (FavoritesWriter::safeName(fromTitles.tree.item(t.children[k]).title, kAddress,
                                      u".url") != madeHere[k])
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
        if (i == BookmarkTree::kRoot || item.isSeparator)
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
        checkName(name);
        if (FavoritesWriter::safeName(name, item.address, u".url") != name)
            std::abort(); // the rule made again of its own name gives it back
    }
    checkExport(tree);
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
