// Bytes in, as a bookmark file and as a Bookmarks JSON file: never a crash or a hang; every
// bookmark read has an address, which a shortcut written for it gives back whole, and its
// title and tags, which its kept facts give back whole; every name made for an item is one
// that Linux and Windows both keep; every icon kept is one the tree can name. The same bytes
// as a folder's .orvanta.ini and as a shortcut's facts: what is read, written again, reads
// the same; an icon file cut to its 16 × 16 image is still one.
#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/chromiumbookmarks.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/keptfacts.h"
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
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const orvanta::BookmarkReadResult whole = orvanta::BookmarkFile::read(bytes);
    check(whole);
    // Read in small pieces, with characters and references cut between them: the same.
    if (size > 4096 && described(orvanta::BookmarkFile::read(bytes, qsizetype(1 + data[0] % 61))) !=
                           described(whole))
        std::abort();
    check(orvanta::ChromiumBookmarks::read(bytes));
    checkKeptFacts(bytes);
    return 0;
}
