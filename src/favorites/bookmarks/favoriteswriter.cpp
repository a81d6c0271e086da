#include "favoriteswriter.h"

#include "favorites/keptfacts.h"
#include "favorites/shortcutreader.h"
#include "platform/cp932codec.h"
#include "platform/filesystem.h"
#include "platform/newfiles.h"
#include "platform/workfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace orvanta {
namespace {

constexpr qsizetype kMaxNameBytes = 255;

bool isPlainAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

qsizetype utf8Size(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                 QChar::isLowSurrogate(text[i + 1].unicode())) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

char16_t fullWidth(char16_t c)
{
    switch (c) {
    case u'\\':
        return u'\uFF3C';
    case u'/':
        return u'\uFF0F';
    case u':':
        return u'\uFF1A';
    case u'*':
        return u'\uFF0A';
    case u'?':
        return u'\uFF1F';
    case u'"':
        return u'\uFF02';
    case u'<':
        return u'\uFF1C';
    case u'>':
        return u'\uFF1E';
    case u'|':
        return u'\uFF5C';
    default:
        return 0;
    }
}

// No trailing blanks, trailing dots in full width, no leading dot. Leading blanks stay: the
// title's own.
void fixEnds(QString &name)
{
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    for (qsizetype i = name.size(); i > 0 && name[i - 1] == u'.'; --i)
        name[i - 1] = u'\uFF0E';
    if (!name.isEmpty() && name.front() == u'.')
        name[0] = u'\uFF0E';
}

// Cut at the last grapheme boundary that keeps it within maxBytes.
void cutToBytes(QString &name, qsizetype maxBytes)
{
    if (utf8Size(name) <= maxBytes)
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype keep = 0;
    qsizetype bytes = 0;
    qsizetype at = 0;
    while ((at = finder.toNextBoundary()) > 0) {
        // Qt finds a boundary inside some surrogate pairs (after a Myanmar letter, for one):
        // no file name can hold half a pair.
        if (at < name.size() && name[at].isLowSurrogate() && name[at - 1].isHighSurrogate())
            continue;
        const qsizetype add = utf8Size(QStringView(name).sliced(keep, at - keep));
        if (bytes + add > maxBytes)
            break;
        bytes += add;
        keep = at;
    }
    name.truncate(keep);
}

bool isReservedDeviceName(QStringView base)
{
    static const QSet<QString> names = [] {
        QSet<QString> s{QStringLiteral("con"), QStringLiteral("prn"),    QStringLiteral("aux"),
                        QStringLiteral("nul"), QStringLiteral("conin$"), QStringLiteral("conout$")};
        for (const QString &stem : {QStringLiteral("com"), QStringLiteral("lpt")}) {
            for (char16_t d = u'0'; d <= u'9'; ++d)
                s.insert(stem + QChar(d));
            for (const char16_t d : {u'\u00B9', u'\u00B2', u'\u00B3'})
                s.insert(stem + QChar(d));
        }
        return s;
    }();
    return names.contains(base.toString().toLower());
}

void fitWithin(QString &name, qsizetype maxBytes)
{
    cutToBytes(name, maxBytes);
    fixEnds(name);
    // Fixing the ends can make the name longer again (a dot becomes three bytes).
    while (utf8Size(name) > maxBytes) {
        cutToBytes(name, utf8Size(name) - 1);
        fixEnds(name);
    }
}

// Unicode's non-characters (U+FDD0 to U+FDEF, and the last two of each plane), which are
// not for interchange: a bookmark file cannot hold them as they are.
bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Each character as a name holds it: those Windows refuses in their full-width forms,
// control characters (C0, DEL, C1) as blanks, non-characters and halves of surrogate pairs
// as U+FFFD.
QString nameCharacters(QStringView source)
{
    QString name;
    name.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char16_t c = source[i].unicode();
        if (const char16_t wide = fullWidth(c)) {
            name.append(QChar(wide));
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            name.append(u' ');
        } else if (QChar::isHighSurrogate(c) && i + 1 < source.size() &&
                   source[i + 1].isLowSurrogate()) {
            if (isNonCharacter(QChar::surrogateToUcs4(c, source[i + 1].unicode())))
                name.append(QChar::ReplacementCharacter);
            else
                name.append(source[i]).append(source[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c) || isNonCharacter(c)) {
            name.append(QChar::ReplacementCharacter);
        } else {
            name.append(QChar(c));
        }
    }
    return name;
}

} // namespace

QString FavoritesWriter::encodeUtf7(QStringView text)
{
    static const char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c <= 0x7E) {
            out.append(c == u'+' ? QStringLiteral("+-") : QString(QChar(c)));
            ++i;
            continue;
        }
        // A run of what is not plain ASCII, as base64 of UTF-16 big-endian, ended by '-'.
        out.append(u'+');
        quint32 bits = 0;
        int count = 0;
        while (i < text.size() && (text[i].unicode() < 0x20 || text[i].unicode() > 0x7E)) {
            bits = (bits << 16) | text[i].unicode();
            count += 16;
            while (count >= 6) {
                count -= 6;
                out.append(QLatin1Char(kBase64[(bits >> count) & 0x3F]));
            }
            ++i;
        }
        if (count > 0)
            out.append(QLatin1Char(kBase64[(bits << (6 - count)) & 0x3F]));
        out.append(u'-');
    }
    return out;
}

QByteArray FavoritesWriter::shortcutBytes(QStringView address,
                                          const KeptFacts::ShortcutFacts &facts)
{
    QByteArray out("[InternetShortcut]\r\nURL=");
    if (isPlainAscii(address)) {
        out.append(address.toLatin1());
        out.append("\r\n");
        out.append(KeptFacts::shortcutIconLines(facts));
        out.append(KeptFacts::shortcutSection(facts));
        return out;
    }
    for (qsizetype i = 0; i < address.size(); ++i) {
        const bool pair = address[i].isHighSurrogate() && i + 1 < address.size() &&
                          address[i + 1].isLowSurrogate();
        const QStringView one = address.sliced(i, pair ? 2 : 1);
        if (pair)
            ++i;
        const char16_t c = one.front().unicode();
        if (c >= 0x20 && c <= 0x7E)
            out.append(char(c));
        else if (!pair && Cp932Codec::canHold(one))
            Cp932Codec::encodeAppend(one, out);
        else
            out.append('?');
    }
    out.append("\r\n");
    out.append(KeptFacts::shortcutIconLines(facts));
    out.append("[InternetShortcut.W]\r\nURL=");
    out.append(encodeUtf7(address).toLatin1());
    out.append("\r\n");
    out.append(KeptFacts::shortcutSection(facts));
    return out;
}

QString FavoritesWriter::safeName(QStringView title, QStringView address, QStringView suffix)
{
    // A U+FEFF at the start reads as a byte-order mark, which a name's reader leaves out.
    const auto withoutMark = [](QString name) {
        while (name.startsWith(QChar(0xFEFF)))
            name.remove(0, 1);
        return name;
    };
    QString name = withoutMark(nameCharacters(title));
    fitWithin(name, kMaxNameBytes - utf8Size(suffix));
    if (name.isEmpty()) {
        // A title of nothing but blanks and control characters: the address's host names it
        // (or the address itself, which may start with a U+FEFF too).
        const QString host = QUrl(address.toString()).host();
        name = withoutMark(nameCharacters(host.isEmpty() ? address : QStringView(host)));
    }
    fitWithin(name, kMaxNameBytes - utf8Size(suffix));
    if (name.isEmpty())
        name = QStringLiteral("無題");
    // "CON", "nul.txt", "COM1 " and the like name devices on Windows.
    qsizetype baseEnd = name.indexOf(u'.');
    if (baseEnd < 0)
        baseEnd = name.size();
    QStringView base = QStringView(name).first(baseEnd);
    while (base.endsWith(u' '))
        base.chop(1);
    if (isReservedDeviceName(base)) {
        name.insert(base.size(), u'_');
        fitWithin(name, kMaxNameBytes - utf8Size(suffix));
    }
    return name;
}

bool FavoritesWriter::isNameOf(QStringView name, QStringView title, QStringView address,
                               QStringView suffix)
{
    const QString safe = safeName(title, address, suffix);
    if (name == safe)
        return true;
    // "stem (N)": the stem a beginning of the safe form, as uniqueName cuts it.
    if (!name.endsWith(u')'))
        return false;
    const qsizetype open = name.lastIndexOf(u" (");
    if (open < 0)
        return false;
    const QStringView number = name.sliced(open + 2, name.size() - open - 3);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 2 || number.startsWith(u'0') || number.startsWith(u'+'))
        return false;
    const QStringView stem = name.first(open);
    return stem == safe || (!stem.isEmpty() && safe.startsWith(stem));
}

namespace {

// The first name from " (first)" on that names does not hold.
QString firstFree(const QString &safe, QStringView suffix, const QSet<QString> &names, int &first)
{
    QString name = safe + suffix.toString();
    if (!names.contains(name.toCaseFolded()))
        return name;
    for (int &n = first;; ++n) {
        const QString tag = QStringLiteral(" (%1)").arg(n);
        QString stem = safe;
        fitWithin(stem, kMaxNameBytes - utf8Size(suffix) - utf8Size(tag));
        name = stem + tag + suffix.toString();
        if (!names.contains(name.toCaseFolded()))
            return name;
    }
}

} // namespace

QString FavoritesWriter::uniqueName(const QString &safe, QStringView suffix, UsedNames &used)
{
    // Names are only ever added, so each number below the one recorded stays taken.
    const QString key = (safe + suffix.toString()).toCaseFolded();
    auto found = used.nextNumber.find(key);
    if (found == used.nextNumber.end())
        found = used.nextNumber.insert(key, 2);
    int &first = found.value();
    QString name = firstFree(safe, suffix, used.names, first);
    used.names.insert(name.toCaseFolded());
    return name;
}

QString FavoritesWriter::uniqueName(const QString &safe, QStringView suffix, QSet<QString> &used)
{
    int first = 2;
    QString name = firstFree(safe, suffix, used, first);
    used.insert(name.toCaseFolded());
    return name;
}

IoResult FavoritesWriter::write(const BookmarkTree &tree, const QString &folder,
                                const Progress &progress, BookmarkCounts *counts)
{
    const QString target = FileSystem::absoluteNormalised(folder);
    if (FileSystem::exists(target)) {
        if (!FileSystem::isFolder(target))
            return {false,
                    QCoreApplication::translate("Bookmarks", "Not a folder: %1").arg(target)};
        const auto entries = FileSystem::listDirectory(target);
        if (!entries)
            return {
                false,
                QCoreApplication::translate("Bookmarks", "Cannot read the folder: %1").arg(target)};
        if (!entries->empty())
            return {false, QCoreApplication::translate("Bookmarks", "The folder is not empty: %1")
                               .arg(target)};
    }
    const qsizetype cut = target.lastIndexOf(kPathSeparator);
    const QString parent = cut <= 0 ? target.left(cut + 1) : target.left(cut);
    if (!FileSystem::isFolder(parent))
        return {false, QCoreApplication::translate("Bookmarks", "No such folder: %1").arg(parent)};
    // What an import killed midway left here goes first.
    WorkFolder temp(parent, QStringLiteral(".orvanta-import-"));
    if (!temp.isValid())
        return {false,
                QCoreApplication::translate("Bookmarks", "Cannot make a temporary folder: %1")
                    .arg(temp.errorString())};
    const QString tempRoot = temp.path();
    const qsizetype rootBytes =
        std::max(FileSystem::encodeName(tempRoot).size(), FileSystem::encodeName(target).size());

    // A failure names the file as it would have been, not the temporary folder's name.
    const auto told = [&](IoResult result) {
        result.error.replace(tempRoot, target);
        return result;
    };
    // The icons first, each distinct one once, at the top.
    std::vector<QString> iconNames(size_t(tree.iconCount()));
    if (tree.iconCount() > 0) {
        const QString icons = tempRoot + kPathSeparator + KeptFacts::kIconFolder.toString();
        const IoResult made = NewFiles::makeFolder(icons);
        if (!made.ok)
            return told(made);
        for (int i = 0; i < tree.iconCount(); ++i) {
            iconNames[size_t(i)] = KeptFacts::iconFileName(tree.icon(i));
            const IoResult written =
                NewFiles::writeFile(icons + kPathSeparator + iconNames[size_t(i)], tree.icon(i));
            if (!written.ok)
                return told(written);
        }
    }
    struct Open
    {
        int folder;
        QString path;
        qsizetype pathBytes; // below the root
        size_t next = 0;
        UsedNames used;
        KeptFacts::FolderFacts facts; // what its file keeps, filled as it goes
    };
    // What a file name cannot hold of a folder goes into its own file once it is written.
    const auto closeFolder = [&](const Open &open) -> IoResult {
        if (open.facts.isEmpty())
            return {true, {}};
        return NewFiles::writeFile(open.path + kPathSeparator + KeptFacts::kFolderFile.toString(),
                                   KeptFacts::folderFileBytes(open.facts));
    };
    std::vector<Open> stack;
    stack.push_back({BookmarkTree::kRoot, tempRoot, 0, 0, {}, {}});
    const int total = tree.size() - 1;
    int done = 0;
    int tooLong = 0;
    while (!stack.empty()) {
        Open &open = stack.back();
        const BookmarkTree::Item &parentItem = tree.item(open.folder);
        if (open.next == parentItem.children.size()) {
            const IoResult closed = closeFolder(open);
            if (!closed.ok)
                return told(closed);
            stack.pop_back();
            continue;
        }
        const int index = parentItem.children[open.next++];
        const BookmarkTree::Item &item = tree.item(index);
        if (item.isSeparator) {
            open.facts.order.push_back({true, QString()});
        } else {
            const QStringView suffix = item.isFolder ? QStringView() : QStringView(u".url");
            const QString name =
                uniqueName(safeName(item.title, item.address, suffix), suffix, open.used);
            const QString path = open.path + kPathSeparator + name;
            const qsizetype pathBytes = open.pathBytes + 1 + utf8Size(name);
            if (rootBytes + pathBytes > NewFiles::maxPathBytes())
                return {false, QCoreApplication::translate(
                                   "Bookmarks", "Folders nested too deep make a path too long: %1")
                                   .arg(name)};
            // The title whole, where the name does not hold it as it is.
            std::optional<QString> title;
            if (QStringView(name).chopped(suffix.size()) != item.title)
                title = item.title;
            if (item.isFolder) {
                open.facts.order.push_back({false, name});
                const IoResult made = NewFiles::makeFolder(path);
                if (!made.ok)
                    return told(made);
                KeptFacts::FolderFacts facts;
                facts.title = title;
                facts.added = item.added;
                facts.modified = item.modified;
                stack.push_back({index, path, pathBytes, 0, {}, std::move(facts)}); // open is stale
            } else {
                KeptFacts::ShortcutFacts facts;
                facts.title = title;
                facts.tags = item.tags;
                facts.modified = item.modified;
                if (item.icon >= 0)
                    facts.iconFile = KeptFacts::iconReference(int(stack.size()) - 1,
                                                              iconNames[size_t(item.icon)]);
                const QByteArray bytes = shortcutBytes(item.address, facts);
                // A shortcut the reader would read only the start of is not written.
                if (bytes.size() > ShortcutReader::kReadLimit) {
                    ++tooLong;
                } else {
                    open.facts.order.push_back({false, name});
                    const IoResult written = NewFiles::writeFile(path, bytes, item.added);
                    if (!written.ok)
                        return told(written);
                }
            }
        }
        ++done;
        if (progress && !progress(done, total))
            return {false, QCoreApplication::translate("Bookmarks", "Stopped")};
    }
    IoResult moved = NewFiles::moveFolder(tempRoot, target);
    if (!moved.ok)
        return moved;
    temp.release();
    if (counts) {
        *counts = BookmarkCounts::of(tree);
        counts->bookmarks -= tooLong;
        counts->leftOut.tooLong += tooLong;
    }
    return {true, {}};
}

} // namespace orvanta
