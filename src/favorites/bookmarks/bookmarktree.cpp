#include "bookmarktree.h"

namespace orvanta {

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
    if (clean.isEmpty() || isQuery(clean))
        return -1;
    const int index = size();
    Item &bookmark = m_items.emplace_back();
    bookmark.title = title;
    bookmark.address = std::move(clean);
    bookmark.added = added;
    m_items[size_t(parent)].children.push_back(index);
    ++m_bookmarks;
    return index;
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
    struct Open
    {
        int folder;            // in the new tree
        const int *next, *end; // old indices still to copy into it
    };
    for (TopFolder &group : top) {
        if (group.items.empty())
            continue;
        const int folder = addFolder(kRoot, group.title, group.added);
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
            to.title = std::move(from.title);
            to.address = std::move(from.address);
            to.added = from.added;
            if (!to.isFolder)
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
    // A value in matching quotes loses them when a shortcut is read.
    if (out.size() >= 2 && (out.front() == u'"' || out.front() == u'\'') &&
        out.back() == out.front())
        out.replace(0, 1, out.front() == u'"' ? QStringLiteral("%22") : QStringLiteral("%27"));
    return out;
}

} // namespace orvanta
