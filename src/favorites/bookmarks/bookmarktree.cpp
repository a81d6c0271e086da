#include "bookmarktree.h"

#include "favorites/keptfacts.h"

#include <QUrl>

namespace orvanta {
namespace {

bool needsEncoding(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80 || c == u' ')
            return true;
    return false;
}

// What is not ASCII as UTF-8 percent-encoded (half a surrogate pair as U+FFFD), and blanks
// too where the address has an authority; '%' and the rest of ASCII as they stand, so what
// is already encoded stays so.
void appendEncoded(QString &out, QStringView text, bool blanks)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 && (c != u' ' || !blanks)) {
            out.append(QChar(c));
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            cp = QChar::surrogateToUcs4(c, text[++i].unicode());
        else if (QChar::isSurrogate(c))
            cp = 0xFFFD;
        // By hand: QString::fromUcs4 would take a U+FEFF here for a byte-order mark and drop it.
        char utf8[4];
        int n = 0;
        if (cp < 0x80) {
            utf8[n++] = char(cp);
        } else {
            if (cp < 0x800) {
                utf8[n++] = char(0xC0 | (cp >> 6));
            } else if (cp < 0x10000) {
                utf8[n++] = char(0xE0 | (cp >> 12));
                utf8[n++] = char(0x80 | ((cp >> 6) & 0x3F));
            } else {
                utf8[n++] = char(0xF0 | (cp >> 18));
                utf8[n++] = char(0x80 | ((cp >> 12) & 0x3F));
                utf8[n++] = char(0x80 | ((cp >> 6) & 0x3F));
            }
            utf8[n++] = char(0x80 | (cp & 0x3F));
        }
        for (const char b : QByteArrayView(utf8, n)) {
            out.append(u'%');
            out.append(QChar(kHex[uchar(b) >> 4]));
            out.append(QChar(kHex[uchar(b) & 0xF]));
        }
    }
}

bool isSchemeStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSchemeChar(QChar c)
{
    return isSchemeStart(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The address as browsers store it: the host in its ASCII (IDNA) form, what is not ASCII
// elsewhere percent-encoded as UTF-8. A shortcut then holds it in its plain section alone,
// and a page in Shift_JIS sends the query the server expects. An address without a scheme,
// or with a host that IDNA refuses, stays as it is. (QUrl's own encoding is not used: it
// turns every '%' into "%25" once one stands alone, and encodes ASCII that browsers keep.)
QString browserForm(const QString &address)
{
    if (!needsEncoding(address) || address.isEmpty() || !isSchemeStart(address[0]))
        return address;
    qsizetype i = 1;
    while (i < address.size() && isSchemeChar(address[i]))
        ++i;
    if (i == address.size() || address[i] != u':')
        return address;
    ++i;
    const QStringView view(address);
    QString out = address.left(i);
    out.reserve(address.size() * 3);
    const bool hasAuthority = view.sliced(i).startsWith(u"//");
    if (hasAuthority) {
        const qsizetype from = i + 2;
        qsizetype to = from;
        while (to < view.size() && view[to] != u'/' && view[to] != u'?' && view[to] != u'#')
            ++to;
        const QStringView authority = view.sliced(from, to - from);
        const qsizetype at = authority.lastIndexOf(u'@');
        const QStringView userInfo = authority.first(at + 1);
        const QStringView hostAndPort = authority.sliced(at + 1);
        qsizetype colon = hostAndPort.lastIndexOf(u':');
        if (colon >= 0 && hostAndPort.sliced(colon).contains(u']'))
            colon = -1; // inside an IPv6 address
        const QStringView host = colon >= 0 ? hostAndPort.first(colon) : hostAndPort;
        const QStringView port = colon >= 0 ? hostAndPort.sliced(colon) : QStringView();
        if (host.contains(u' ') || needsEncoding(port))
            return address;
        QString ace = host.toString();
        if (needsEncoding(host)) {
            ace = QString::fromLatin1(QUrl::toAce(ace));
            if (ace.isEmpty())
                return address;
        }
        out.append(u"//");
        appendEncoded(out, userInfo, true);
        out.append(ace).append(port);
        i = to;
    }
    appendEncoded(out, view.sliced(i), hasAuthority);
    return out;
}

} // namespace

int BookmarkTree::addFolder(int parent, const QString &title, std::optional<qint64> added)
{
    const int index = size();
    Item &folder = m_items.emplace_back();
    folder.isFolder = true;
    folder.title = title;
    folder.added = added;
    m_items[size_t(parent)].children.push_back(index);
    return index;
}

int BookmarkTree::addBookmark(int parent, const QString &title, const QString &address,
                              std::optional<qint64> added)
{
    QString clean = cleanAddress(address);
    if (clean.isEmpty() || isQuery(clean)) {
        ++(clean.isEmpty() ? m_leftOut.noAddress : m_leftOut.queries);
        return -1;
    }
    const int index = size();
    Item &bookmark = m_items.emplace_back();
    bookmark.title = title;
    bookmark.address = std::move(clean);
    bookmark.added = added;
    m_items[size_t(parent)].children.push_back(index);
    ++m_bookmarks;
    return index;
}

int BookmarkTree::addSeparator(int parent)
{
    const int index = size();
    m_items.emplace_back().isSeparator = true;
    m_items[size_t(parent)].children.push_back(index);
    ++m_separators;
    return index;
}

void BookmarkTree::setModified(int index, std::optional<qint64> modified)
{
    if (index > kRoot && index < size())
        m_items[size_t(index)].modified = modified;
}

void BookmarkTree::setTags(int index, QStringList tags)
{
    if (index > kRoot && index < size() && !m_items[size_t(index)].isFolder)
        m_items[size_t(index)].tags = std::move(tags);
}

void BookmarkTree::setIcon(int bookmark, const QByteArray &bytes)
{
    if (bookmark <= kRoot || bookmark >= size() || bytes.isEmpty())
        return;
    Item &item = m_items[size_t(bookmark)];
    if (item.isFolder || item.isSeparator)
        return;
    if (KeptFacts::iconFileName(bytes).isEmpty()) {
        ++m_leftOut.icons;
        return;
    }
    const auto known = m_iconIndex.constFind(bytes);
    if (known != m_iconIndex.constEnd()) {
        item.icon = *known;
        return;
    }
    item.icon = int(m_icons.size());
    m_icons.push_back(bytes);
    m_iconIndex.insert(bytes, item.icon);
}

void BookmarkTree::setIconIndex(int bookmark, int icon)
{
    if (bookmark > kRoot && bookmark < size() && icon >= 0 && icon < iconCount() &&
        !m_items[size_t(bookmark)].isFolder && !m_items[size_t(bookmark)].isSeparator)
        m_items[size_t(bookmark)].icon = icon;
}

void BookmarkTree::dropIfEmpty(int folder)
{
    if (folder <= kRoot || folder != size() - 1 || !m_items.back().children.empty())
        return;
    m_items.pop_back();
    for (Item &item : m_items) {
        if (!item.children.empty() && item.children.back() == folder) {
            item.children.pop_back();
            break;
        }
    }
}

void BookmarkTree::regroupTop(std::vector<TopFolder> top)
{
    // Copied afresh, parents before children, so that every child still comes after its
    // folder and nothing left out stays behind unreachable.
    std::vector<Item> old = std::move(m_items);
    m_items.clear();
    m_items.emplace_back().isFolder = true;
    m_bookmarks = 0;
    m_separators = 0;
    // Only the icons of what is kept stay.
    std::vector<QByteArray> oldIcons = std::move(m_icons);
    m_icons.clear();
    m_iconIndex.clear();
    struct Open
    {
        int folder;            // in the new tree
        const int *next, *end; // old indices still to copy into it
    };
    for (TopFolder &group : top) {
        if (group.items.empty())
            continue;
        const int folder = addFolder(kRoot, group.title, group.added);
        m_items[size_t(folder)].modified = group.modified;
        std::vector<Open> stack{
            {folder, group.items.data(), group.items.data() + group.items.size()}};
        while (!stack.empty()) {
            Open &open = stack.back();
            if (open.next == open.end) {
                stack.pop_back();
                continue;
            }
            Item &from = old[size_t(*open.next++)];
            const int parent = open.folder;
            const int index = size();
            m_items[size_t(parent)].children.push_back(index);
            Item &to = m_items.emplace_back();
            to.isFolder = from.isFolder;
            to.isSeparator = from.isSeparator;
            to.title = std::move(from.title);
            to.address = std::move(from.address);
            to.added = from.added;
            to.modified = from.modified;
            to.tags = std::move(from.tags);
            if (from.icon >= 0) {
                to.icon = -1;
                setIcon(index, oldIcons[size_t(from.icon)]);
            }
            if (to.isSeparator)
                ++m_separators;
            else if (!to.isFolder)
                ++m_bookmarks;
            else if (!from.children.empty())
                stack.push_back({index, from.children.data(),
                                 from.children.data() + from.children.size()}); // open is stale now
        }
    }
}

bool BookmarkTree::isQuery(QStringView address)
{
    return address.startsWith(u"place:", Qt::CaseInsensitive);
}

QString BookmarkTree::cleanAddress(QStringView address)
{
    const auto c0OrBlank = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype from = 0;
    qsizetype to = address.size();
    while (from < to && c0OrBlank(address[from]))
        ++from;
    while (to > from && c0OrBlank(address[to - 1]))
        --to;
    QString out;
    out.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = address[i].unicode();
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c < 0x20 || c == 0x7F) {
            out.append(u'%' + QString::number(uint(c), 16).rightJustified(2, u'0').toUpper());
            continue;
        }
        out.append(QChar(c));
    }
    out = browserForm(out);
    // A value in matching quotes loses them when a shortcut is read.
    if (out.size() >= 2 && (out.front() == u'"' || out.front() == u'\'') &&
        out.back() == out.front())
        out.replace(0, 1, out.front() == u'"' ? QStringLiteral("%22") : QStringLiteral("%27"));
    return out;
}

} // namespace orvanta
