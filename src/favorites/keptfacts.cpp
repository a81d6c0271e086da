/*
 * Turns the facts of folders and shortcuts into text and back, sorts listings by a kept order, and
 * names, shrinks and finds icons. Writers pass titles, tags and entry names through encoded(), and
 * parsers split the text first and call decoded() on the pieces, so a separator inside a value
 * survives. Icons are named from their own content by iconFileName(); IconStore uses that both to
 * refuse references with other names and to check the bytes it reads. The store remembers listings
 * and icon bytes, failures included, for as long as it lives, so later changes on disk go unseen
 * by it.
 */
#include "keptfacts.h"

#include "favoriteslog.h"
#include "shortcutreader.h"

#include "platform/filesystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>

#include <algorithm>

namespace orvanta {
namespace {

constexpr qint64 kMaxFolderFileBytes = qint64(16) << 20;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHexDigit() accepted: whatever is neither a decimal digit nor a
// lower-case letter is taken as 'A' to 'F'.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The lines of a text, at LF, CR LF or a lone CR, without the blanks around them.
template <typename Line> void forEachLine(QByteArrayView bytes, Line &&line)
{
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        line(bytes.sliced(pos, end - pos).trimmed());
        pos = end + 1;
        // CR LF counts as one line end: in "a\r\nb" the first line ends at 1 and the next starts
        // at 3. Without this step an empty line would come between them. A line end at the very
        // end of the text adds no further line.
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++pos;
    }
}

bool keyIs(QByteArrayView key, QByteArrayView wanted)
{
    return key.compare(wanted, Qt::CaseInsensitive) == 0;
}

// Zero, negative numbers, overflow and anything that is not a whole number all count as no date.
std::optional<qint64> dateOf(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

QByteArray dateText(qint64 date)
{
    return QByteArray::number(date);
}

// The hexadecimal form of the first 128 bits of SHA-256: the name of one distinct icon.
bool isIconName(QStringView name)
{
    // 32 digits and a four-character ending. Only lower-case digits pass, which is what toHex()
    // gives in iconFileName().
    if (name.size() != 36)
        return false;
    for (const QChar c : name.first(32))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return name.sliced(32) == u".png" || name.sliced(32) == u".ico";
}

// The caller makes sure that at + size lies within the bytes. The bytes 10 01 (hexadecimal) give
// 0x0110, which is 272; the cast to uchar keeps bytes from 0x80 up from being sign-extended.
quint32 littleEndian(QByteArrayView bytes, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | uchar(bytes[at + i]);
    return v;
}

void appendLittleEndian(QByteArray &out, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

bool KeptFacts::isOwnHiddenName(QStringView name)
{
    return name.compare(kFolderFile, Qt::CaseInsensitive) == 0 ||
           name.compare(kIconFolder, Qt::CaseInsensitive) == 0;
}

// Works on UTF-8 bytes, so one character can become several escapes. A blank is escaped only as
// the first or last byte: " a b,c" becomes "%20a b%2Cc". '%' is itself escaped, or decoded() would
// take a literal "%20" in a title for a blank.
QByteArray KeptFacts::encoded(QStringView text, Form form)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto b = uchar(utf8[i]);
        const bool atEnd = i == 0 || i + 1 == utf8.size();
        const bool plain =
            (b > 0x20 && b < 0x7F && b != '%' && b != '"' && b != '\'' && b != ',' && b != ';') ||
            (b == 0x20 && !atEnd) || (b >= 0x80 && form == Form::Utf8);
        if (plain) {
            out.append(char(b));
        } else {
            out.append('%');
            out.append(kHex[b >> 4]);
            out.append(kHex[b & 0xF]);
        }
    }
    return out;
}

// A '%' without two hexadecimal digits after it stays as it is, so text edited by hand still
// reads. The bytes are gathered first and converted at the end, because one character may be
// spread over several escapes: "%C3%A9" is a single letter.
QString KeptFacts::decoded(QByteArrayView text)
{
    QByteArray utf8;
    utf8.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) &&
            isHexDigit(text[i + 2])) {
            utf8.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            utf8.append(text[i]);
        }
    }
    return QString::fromUtf8(utf8);
}

KeptFacts::FolderFacts KeptFacts::parseFolderFile(QByteArrayView bytes)
{
    FolderFacts facts;
    // An editor may have put a UTF-8 byte order mark first; left there, it would hide the '[' of
    // the first section.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    enum class In
    {
        None,
        Folder,
        Order
    } in = In::None;
    bool folderSeen = false;
    bool orderSeen = false;
    forEachLine(bytes, [&](QByteArrayView line) {
        if (line.isEmpty() || line.front() == ';')
            return;
        if (line.front() == '[') {
            // A header without its ']' takes the rest of the line as the name.
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name =
                line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed();
            // Only the first section of each name counts, as in a shortcut.
            in = In::None;
            // Any other name, and a repeated one, leaves the state at None, so the lines below it
            // are ignored up to the next header.
            if (keyIs(name, "Folder") && !folderSeen)
                in = In::Folder, folderSeen = true;
            else if (keyIs(name, "Order") && !orderSeen)
                in = In::Order, orderSeen = true;
            return;
        }
        const qsizetype eq = line.indexOf('=');
        // A line without '=' is all key, which is how a bare "Separator" is recognised; an "Entry"
        // needs a value.
        const QByteArrayView key = (eq < 0 ? line : line.first(eq)).trimmed();
        const QByteArrayView value = eq < 0 ? QByteArrayView() : line.sliced(eq + 1).trimmed();
        if (in == In::Order) {
            if (keyIs(key, "Separator"))
                facts.order.push_back({true, QString()});
            else if (keyIs(key, "Entry") && eq >= 0 && !value.isEmpty())
                facts.order.push_back({false, decoded(value)});
        } else if (in == In::Folder && eq >= 0) {
            // The first title counts, even an empty one. A date that cannot be read leaves its
            // field unset, so a later line with the same key can still fill it.
            if (keyIs(key, "Title") && !facts.title)
                facts.title = decoded(value);
            else if (keyIs(key, "Added") && !facts.added)
                facts.added = dateOf(value);
            else if (keyIs(key, "Modified") && !facts.modified)
                facts.modified = dateOf(value);
        }
    });
    return facts;
}

// Both headers are written even when nothing follows them. Encoding turns line breaks inside a
// title or name into escapes, so each value stays on its own line and parseFolderFile() gets it
// back.
QByteArray KeptFacts::folderFileBytes(const FolderFacts &facts)
{
    QByteArray out("[Folder]\r\n");
    if (facts.title)
        out.append("Title=").append(encoded(*facts.title)).append("\r\n");
    if (facts.added)
        out.append("Added=").append(dateText(*facts.added)).append("\r\n");
    if (facts.modified)
        out.append("Modified=").append(dateText(*facts.modified)).append("\r\n");
    out.append("[Order]\r\n");
    for (const FolderFacts::Entry &e : facts.order) {
        if (e.separator)
            out.append("Separator\r\n");
        else
            out.append("Entry=").append(encoded(e.name)).append("\r\n");
    }
    return out;
}

KeptFacts::FolderFacts KeptFacts::readFolderFacts(const QString &folder)
{
    const ReadResult read = FileSystem::readRegularFile(
        FileSystem::childPath(folder, kFolderFile.toString()), kMaxFolderFileBytes);
    if (!read.ok)
        return {};
    return parseFolderFile(read.data);
}

KeptFacts::ShortcutFacts KeptFacts::parseShortcut(const QByteArray &bytes)
{
    ShortcutFacts facts;
    const QString text = ShortcutReader::profileText(bytes); // decoded once for every value
    const auto value = [&text](QStringView section, QStringView key, const QString &none) {
        return ShortcutReader::profileValueOfText(text, section, key, none);
    };
    // Stands for "no such key", to tell a missing title from an empty one. A title written by
    // shortcutSection() cannot equal it, since encoded() writes that control character as "%01".
    const QString none = QStringLiteral("\x01");
    const QString title = value(kShortcutSection, u"Title", none);
    if (title != none)
        facts.title = decoded(title.toUtf8());
    const QString tags = value(kShortcutSection, u"Tags", {});
    // Split before decoding, so that an escaped comma stays inside its tag: "a%2Cb,c" gives "a,b"
    // and "c". Empty tags and repeats are dropped, and the first mention keeps its place.
    for (const QStringView tag : QStringView(tags).split(u',', Qt::SkipEmptyParts)) {
        const QString t = decoded(tag.trimmed().toUtf8());
        if (!t.isEmpty() && !facts.tags.contains(t))
            facts.tags.append(t);
    }
    facts.modified = dateOf(value(kShortcutSection, u"Modified", {}).toUtf8());
    facts.iconFile = value(u"InternetShortcut", u"IconFile", {});
    return facts;
}

QByteArray KeptFacts::shortcutIconLines(const ShortcutFacts &facts)
{
    if (facts.iconFile.isEmpty())
        return {};
    // As Windows reads it: the program's references are plain ASCII without blanks.
    return "IconFile=" + facts.iconFile.toUtf8() + "\r\nIconIndex=0\r\n";
}

// The icon does not count here, as it goes into the other section: a shortcut with nothing but an
// icon gets no section of ours.
QByteArray KeptFacts::shortcutSection(const ShortcutFacts &facts)
{
    if (!facts.title && facts.tags.isEmpty() && !facts.modified)
        return {};
    QByteArray out = '[' + kShortcutSection.toLatin1() + "]\r\n";
    if (facts.title)
        out.append("Title=").append(encoded(*facts.title, Form::Ascii)).append("\r\n");
    if (!facts.tags.isEmpty()) {
        out.append("Tags=");
        for (qsizetype i = 0; i < facts.tags.size(); ++i)
            out.append(i ? "," : "").append(encoded(facts.tags.at(i), Form::Ascii));
        out.append("\r\n");
    }
    if (facts.modified)
        out.append("Modified=").append(dateText(*facts.modified)).append("\r\n");
    return out;
}

namespace {

// Separators take no rank, so the order a, separator, b, a gives a rank 0 and b rank 1. Names must
// match exactly, letter case included.
QHash<QString, int> ranks(const KeptFacts::FolderFacts &facts)
{
    QHash<QString, int> rank;
    rank.reserve(qsizetype(facts.order.size()));
    int n = 0;
    for (const KeptFacts::FolderFacts::Entry &e : facts.order)
        if (!e.separator && !rank.contains(e.name))
            rank.insert(e.name, n++); // the first mention counts
    return rank;
}

template <typename T, typename Name>
void orderBy(std::vector<T> &items, const QHash<QString, int> &rank, Name name)
{
    constexpr int kUnranked = std::numeric_limits<int>::max();
    // Names without a rank all compare equal at the highest value, and the stable sort keeps them
    // as they came. With only b ranked, c, a, b becomes b, c, a.
    std::stable_sort(items.begin(), items.end(), [&](const T &a, const T &b) {
        return rank.value(name(a), kUnranked) < rank.value(name(b), kUnranked);
    });
}

} // namespace

void KeptFacts::putInOrder(std::vector<DirEntry> &entries, const FolderFacts &facts)
{
    if (facts.order.empty())
        return;
    orderBy(entries, ranks(facts), [](const DirEntry &e) -> const QString & { return e.name; });
}

void KeptFacts::putInKeptOrder(const QString &folder, std::vector<DirEntry> &entries)
{
    for (const DirEntry &e : entries)
        if (e.kind == EntryKind::RegularFile && e.name == kFolderFile) {
            // The loop is walking the very vector that is sorted here, so it must end right after.
            putInOrder(entries, readFolderFacts(folder));
            return;
        }
}

QStringList KeptFacts::inOrder(const QStringList &names, const FolderFacts &facts)
{
    if (facts.order.empty())
        return names;
    std::vector<QString> items(names.begin(), names.end());
    orderBy(items, ranks(facts), [](const QString &s) -> const QString & { return s; });
    return QStringList(items.begin(), items.end());
}

// Looks at the leading bytes and, for an ICO, at whether its whole directory is there: 6 bytes of
// header and 16 for each entry. smallIcon() relies on this when it reads the entries. The images
// themselves are not examined.
KeptFacts::IconKind KeptFacts::iconKind(QByteArrayView bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1A\n") && bytes.size() > 8)
        return IconKind::Png;
    // The length is given because the signature holds zero bytes, at which a plain literal would
    // end.
    if (bytes.size() >= 6 + 16 && bytes.startsWith(QByteArrayView("\0\0\1\0", 4))) {
        const quint32 count = littleEndian(bytes, 4, 2);
        if (count > 0 && bytes.size() >= 6 + 16 * qsizetype(count))
            return IconKind::Ico;
    }
    return IconKind::None;
}

QString KeptFacts::iconFileName(QByteArrayView bytes)
{
    const IconKind kind = iconKind(bytes);
    if (kind == IconKind::None || bytes.size() > kMaxIconBytes)
        return {};
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // 16 bytes of the hash make 32 digits. Equal bytes give equal names, so an icon shared by many
    // shortcuts needs one file.
    return QString::fromLatin1(hash.first(16).toHex()) +
           (kind == IconKind::Png ? QStringLiteral(".png") : QStringLiteral(".ico"));
}

QString KeptFacts::iconReference(int levelsBelowTop, const QString &iconName)
{
    QString out;
    for (int i = 0; i < levelsBelowTop; ++i)
        out.append(QStringLiteral("..\\"));
    return out + kIconFolder.toString() + u'\\' + iconName;
}

// The type follows from the bytes, not from a file name; whatever is not an ICO is labelled as
// PNG.
QByteArray KeptFacts::dataAddress(QByteArrayView bytes)
{
    const QByteArray type =
        iconKind(bytes) == IconKind::Ico ? QByteArray("image/x-icon") : QByteArray("image/png");
    return "data:" + type + ";base64," + QByteArray(bytes.data(), bytes.size()).toBase64();
}

QByteArray KeptFacts::smallIcon(const QByteArray &bytes)
{
    if (iconKind(bytes) != IconKind::Ico)
        return bytes;
    const quint32 count = littleEndian(bytes, 4, 2);
    int best = -1;
    int bestScore = 0;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * qsizetype(i);
        // The width is a single byte, in which the ICO format writes 256 as 0.
        const int width = uchar(bytes[at]) == 0 ? 256 : uchar(bytes[at]);
        const quint32 size = littleEndian(bytes, at + 8, 4);
        const quint32 offset = littleEndian(bytes, at + 12, 4);
        // Entries whose image does not lie within the file are passed over. Subtracting the
        // offset, once it is known to fit, avoids the overflow that offset + size could have: with
        // 1000 bytes, offset 900 and size 200, 200 is more than the 100 left.
        if (size == 0 || offset > quint32(bytes.size()) || size > quint32(bytes.size()) - offset)
            continue;
        // 16 itself, then the smallest above it, then the largest below it; more colours first.
        const int bits = int(littleEndian(bytes, at + 6, 2));
        // Widths above 16 score 1999 down to 1744 and widths below it 1001 to 1015, so the three
        // groups never overlap: of 8, 32 and 48, the scores 1008, 1968 and 1952 choose 32. The
        // factor 64 leaves room for the colour depth, cut to 63, which thus decides only between
        // equal widths. Of full ties the first entry stays.
        const int score = (width == 16  ? 3000
                           : width > 16 ? 2000 - width
                                        : 1000 + width) *
                              64 +
                          std::min(bits, 63);
        if (score > bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    if (best < 0)
        return {};
    const qsizetype at = 6 + 16 * qsizetype(best);
    const quint32 size = littleEndian(bytes, at + 8, 4);
    const quint32 offset = littleEndian(bytes, at + 12, 4);
    // A header for one image, then the first 12 bytes of the chosen entry unchanged. Only its
    // offset is new: the image now follows directly, at 6 + 16 = 22.
    QByteArray out("\0\0\1\0\1\0", 6);
    out.append(bytes.sliced(at, 12));
    appendLittleEndian(out, 6 + 16, 4);
    out.append(bytes.sliced(offset, size));
    return out;
}

QByteArray KeptFacts::iconOfDataAddress(QStringView address)
{
    if (!address.startsWith(u"data:", Qt::CaseInsensitive))
        return {};
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return {};
    // The part between "data:" and the comma, such as "image/png;base64"; the base64 mark must
    // come last in it.
    const QStringView head = address.sliced(5, comma - 5);
    if (!head.endsWith(u";base64", Qt::CaseInsensitive))
        return {};
    // One bad character refuses the whole address, where the default decoding would skip it and
    // return damaged bytes.
    const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
        address.sliced(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    return *bytes;
}

bool KeptFacts::IconStore::holds(const QString &iconFolder, const QString &name)
{
    auto known = m_listed.constFind(iconFolder);
    if (known == m_listed.constEnd()) {
        QSet<QString> names;
        // A folder that cannot be listed is remembered as holding nothing. This matters for
        // find(), which asks about the same few folders for one shortcut after another.
        if (const auto entries = FileSystem::listDirectory(iconFolder))
            for (const DirEntry &e : *entries)
                if (e.kind == EntryKind::RegularFile)
                    names.insert(e.name);
        known = m_listed.insert(iconFolder, names);
    }
    return known->contains(name);
}

// Tries the folder the reference gives, then climbs from the shortcut's own folder. For "/fav/a/b"
// and "..\..\.orvanta-icons\N.png", where N stands for the 32 digits, two steps up lead to
// "/fav/.orvanta-icons". Had the shortcut been moved to "/fav/c", the climb would look beside it
// and then find the same folder in "/fav".
QString KeptFacts::IconStore::find(const QString &folder, const QString &iconFile)
{
    if (iconFile.isEmpty())
        return {};
    QString relative = iconFile;
    relative.replace(u'\\', u'/');
    if (relative.startsWith(u'/') || relative.contains(u':'))
        return {}; // never a path outside the tree
    const qsizetype cut = relative.lastIndexOf(u'/');
    const QString name = relative.sliced(cut + 1);
    if (!isIconName(name))
        return {};
    // A bare file name has no slash, so cut is -1 and the parent is empty; such a reference goes
    // straight to the climb below.
    const QStringView parent = QStringView(relative).first(std::max<qsizetype>(cut, 0));
    const QStringView parentName = parent.sliced(parent.lastIndexOf(u'/') + 1);
    const QString iconFolder = kIconFolder.toString();
    // The folder above, by its path ("/" stays itself).
    const auto up = [](const QString &dir) {
        const qsizetype slash = dir.lastIndexOf(u'/');
        return slash <= 0 ? (slash == 0 ? QStringLiteral("/") : QString()) : dir.first(slash);
    };
    // Cleaned so that up() takes off one real folder at a time; a trailing slash would otherwise
    // cost a step.
    const QString start = QDir::cleanPath(folder);
    if (parentName.compare(kIconFolder, Qt::CaseInsensitive) == 0) {
        // As the import writes it, "..\" once for each level below the top; any other form
        // as the path gives it.
        QStringView rest = parent;
        int ups = 0;
        while (rest.startsWith(u"../")) {
            rest = rest.sliced(3);
            ++ups;
        }
        QString dir = start;
        // Climbs by the text of the path and stops at "/", so surplus "../" parts do no harm.
        for (int i = 0; i < ups && !dir.isEmpty() && dir != u"/"; ++i)
            dir = up(dir);
        const QString at = rest == kIconFolder ? FileSystem::childPath(dir, iconFolder)
                                               : QDir::cleanPath(folder + u'/' + parent.toString());
        if (holds(at, name))
            return FileSystem::childPath(at, name);
    }
    // Moved, or copied with the folder that holds it: the icons' folder above it.
    QString dir = start;
    const QString top = m_top.isEmpty() ? QString() : QDir::cleanPath(m_top);
    // Ends at the top, at "/", or when a relative path has no part left. Without a top given it
    // climbs to "/"; the count bounds it for very deep paths.
    for (int i = 0; i < 256 && !dir.isEmpty(); ++i) {
        const QString at = FileSystem::childPath(dir, iconFolder);
        if (holds(at, name))
            return FileSystem::childPath(at, name);
        if (dir == top || dir == u"/")
            break;
        dir = up(dir);
    }
    return {};
}

// Reads only the IconFile value and leaves the rest to find(), so the shortcut's other facts are
// not parsed.
QString KeptFacts::IconStore::findFor(const QString &shortcutPath)
{
    const ReadResult read = FileSystem::readRegularFile(shortcutPath, ShortcutReader::kReadLimit);
    if (!read.ok)
        return {};
    const QString iconFile = ShortcutReader::profileValue(
        read.data, QStringLiteral("InternetShortcut"), QStringLiteral("IconFile"), {});
    const qsizetype slash = shortcutPath.lastIndexOf(u'/');
    return iconFile.isEmpty() ? QString()
                              : find(shortcutPath.left(std::max<qsizetype>(slash, 0)), iconFile);
}

// An empty path from find() passes through readFound() as empty bytes, so a missing icon needs no
// case of its own.
QByteArray KeptFacts::IconStore::read(const QString &folder, const QString &iconFile)
{
    return readFound(find(folder, iconFile));
}

QByteArray KeptFacts::IconStore::readFound(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (const auto known = m_read.constFind(path); known != m_read.constEnd())
        return *known;
    // Data longer than kMaxIconBytes gets no name from iconFileName(), so it fails the comparison
    // below like a changed file.
    ReadResult read = FileSystem::readRegularFile(path, kMaxIconBytes + 1);
    QByteArray bytes;
    // What the name says the file holds, or nothing.
    if (read.ok && iconFileName(read.data) == path.sliced(path.lastIndexOf(u'/') + 1))
        bytes = std::move(read.data);
    else
        qCInfo(lcFavorites) << "icons: passed over" << path;
    // A refused file is kept as empty bytes, so it is neither read nor logged again for the next
    // shortcut that uses it.
    m_read.insert(path, bytes);
    return bytes;
}

} // namespace orvanta
