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
    if (clean.isEmpty())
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
