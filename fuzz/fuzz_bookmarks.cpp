// Bytes in, as a bookmark file and as a Bookmarks JSON file: never a crash or a hang; every
// bookmark read has an address, which a shortcut written for it gives back whole, and its
// title and tags, which its kept facts give back whole; every name made for an item is one
// that Linux and Windows both keep, made again the same from itself; and a bookmark file
// written of the titles or of the names gives each back so that it makes the same name
// (export, then import, gives the same names); every icon kept is one the tree can name. The
// bytes as a file's name (one that need not be UTF-8): it opens again by them, and is shown
// and imported cleanly. The same bytes as a folder's .orvanta.ini and as a shortcut's facts:
// what is read, written again, reads the same; an icon file cut to its 16 × 16 image is still
// one; a bookmark file read in small pieces gives the tree it gives read whole.
#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/chromiumbookmarks.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/keptfacts.h"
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
            // As UTF-8 holds them: half a surrogate pair is no character.
            KeptFacts::ShortcutFacts facts;
            facts.title = QString::fromUtf8(item.title.toUtf8());
            for (const QString &tag : item.tags)
                facts.tags.append(QString::fromUtf8(tag.toUtf8()));
            facts.tags.removeDuplicates();
            facts.modified = item.modified;
            const QByteArray shortcut = FavoritesWriter::shortcutBytes(item.address, facts);
            const QString back = ShortcutReader::profileValue(
                shortcut, QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString());
            if (back != item.address)
                std::abort();
            const KeptFacts::ShortcutFacts kept = KeptFacts::parseShortcut(shortcut);
            if (kept.title != facts.title || kept.tags != facts.tags ||
                kept.modified != facts.modified)
                std::abort();
            if (item.icon >= 0 && KeptFacts::iconFileName(tree.icon(item.icon)).isEmpty())
                std::abort();
        }
        const QString name = FavoritesWriter::safeName(item.title, item.address, u".url");
        checkName(name);
        if (FavoritesWriter::safeName(name, item.address, u".url") != name)
            std::abort(); // the rule made again of its own name gives it back
    }
    checkExport(tree);
}

// Everything a tree holds, one line per item.
QStringList described(const orvanta::BookmarkReadResult &read)
{
    using namespace orvanta;
    QStringList lines{read.ok ? QStringLiteral("ok") : read.error};
    const BookmarkTree &tree = read.tree;
    for (int i = 0; i < tree.size(); ++i) {
        const BookmarkTree::Item &item = tree.item(i);
        QStringList children;
        for (const int child : item.children)
            children.append(QString::number(child));
        lines.append(QStringList{QString::number(int(item.isFolder) + 2 * int(item.isSeparator)),
                                 item.title, item.address, QString::number(item.added.value_or(-1)),
                                 QString::number(item.modified.value_or(-1)), item.tags.join(u','),
                                 QString::number(item.icon), children.join(u',')}
                         .join(u'|'));
    }
    return lines;
}

// The kept-facts readers: what they read, written again, reads the same.
void checkKeptFacts(const QByteArray &bytes)
{
    using namespace orvanta;
    const KeptFacts::FolderFacts folder = KeptFacts::parseFolderFile(bytes);
    if (KeptFacts::parseFolderFile(KeptFacts::folderFileBytes(folder)) != folder)
        std::abort();
    for (const KeptFacts::FolderFacts::Entry &e : folder.order)
        if (e.separator != e.name.isEmpty())
            std::abort();
    const KeptFacts::ShortcutFacts shortcut = KeptFacts::parseShortcut(bytes);
    KeptFacts::ShortcutFacts again = KeptFacts::parseShortcut("[InternetShortcut]\r\nURL=x\r\n" +
                                                              KeptFacts::shortcutSection(shortcut));
    again.iconFile = shortcut.iconFile;
    if (again != shortcut)
        std::abort();
    for (const QString &tag : shortcut.tags)
        if (tag.isEmpty())
            std::abort();
    if (KeptFacts::iconKind(bytes) == KeptFacts::IconKind::Ico) {
        const QByteArray small = KeptFacts::smallIcon(bytes);
        if (!small.isEmpty() && KeptFacts::iconKind(small) != KeptFacts::IconKind::Ico)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const BookmarkReadResult whole = BookmarkFile::read(bytes);
    check(whole);
    // Read in small pieces, with characters and references cut between them: the same.
    if (size > 4096 &&
        described(BookmarkFile::read(bytes, qsizetype(1 + data[0] % 61))) != described(whole))
        std::abort();
    check(ChromiumBookmarks::read(bytes));
    checkKeptFacts(bytes);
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
