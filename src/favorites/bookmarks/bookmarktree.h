#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// A browser's bookmarks as one tree: folders and bookmarks in the browser's order. Kept
// flat, each item knowing its children by index, so that no walk over it needs to recurse
// however deeply the source nests.
class BookmarkTree
{
public:
    struct Item
    {
        bool isFolder = false;
        QString title;
        QString address;             // bookmarks only; never empty
        std::optional<qint64> added; // seconds since 1970, where the source has it
        std::vector<int> children;   // folders only
    };

    static constexpr int kRoot = 0;

    BookmarkTree() { m_items.emplace_back().isFolder = true; }

    int addFolder(int parent, const QString &title, std::optional<qint64> added = {});
    // Addresses are cleaned as browsers clean them; one left empty adds nothing (-1).
    int addBookmark(int parent, const QString &title, const QString &address,
                    std::optional<qint64> added = {});
    // Drops the folder again when nothing went into it.
    void dropIfEmpty(int folder);

    // A new top-level folder and the items (indices in this tree) that go into it.
    struct TopFolder
    {
        QString title;
        std::optional<qint64> added;
        std::vector<int> items;
    };
    // Makes the top level exactly these folders, in this order, each holding its items with
    // all below them; one without items is left out, and so is what none of them holds.
    void regroupTop(std::vector<TopFolder> top);

    const Item &item(int index) const { return m_items[size_t(index)]; }
    int size() const { return int(m_items.size()); }
    int bookmarkCount() const { return m_bookmarks; }
    int folderTotal() const { return size() - 1 - m_bookmarks; }

    // Browsers' own queries (place:), which nothing else can open.
    static bool isQuery(QStringView address);

    // Trims the blanks and control characters around an address and drops the tabs and
    // line breaks inside it, as browsers do; other control characters are percent-encoded,
    // so that the address fits on one line of a shortcut. Then it takes the form browsers
    // store: the host in its ASCII (IDNA) form, the rest percent-encoded as UTF-8, what is
    // already encoded kept; an address without a scheme or with a host IDNA refuses as it is.
    static QString cleanAddress(QStringView address);

private:
    std::vector<Item> m_items;
    int m_bookmarks = 0;
};

// A read that failed says why in one line.
struct BookmarkReadResult
{
    bool ok = false;
    BookmarkTree tree;
    QString error;
};

} // namespace orvanta
