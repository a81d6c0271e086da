#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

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
        bool isSeparator = false;
        QString title;
        QString address;                // bookmarks only; never empty
        std::optional<qint64> added;    // seconds since 1970, where the source has it
        std::optional<qint64> modified; // the same
        QStringList tags;               // bookmarks only: Firefox's
        int icon = -1;                  // bookmarks only: in icon(), -1 for none
        std::vector<int> children;      // folders only
    };

    // What a read left out, by kind.
    struct LeftOut
    {
        int queries = 0;   // Firefox's place: queries
        int tags = 0;      // tags of no bookmark that was read
        int noAddress = 0; // bookmarks without an address
        int icons = 0;     // icons that are not PNG or ICO, or too large
        // Bookmarks whose shortcut would pass the 1 MiB a shortcut's reader reads (the
        // import's), or shortcuts whose address runs past it (the export's).
        int tooLong = 0;
        friend bool operator==(const LeftOut &, const LeftOut &) = default;
    };

    static constexpr int kRoot = 0;

    BookmarkTree() { m_items.emplace_back().isFolder = true; }

    int addFolder(int parent, const QString &title, std::optional<qint64> added = {});
    // Addresses are cleaned as browsers clean them; one left empty, or a query, adds nothing
    // (-1) and is counted as left out.
    int addBookmark(int parent, const QString &title, const QString &address,
                    std::optional<qint64> added = {});
    int addSeparator(int parent);
    void setModified(int index, std::optional<qint64> modified);
    void setTags(int index, QStringList tags);
    // An icon for a bookmark, each distinct one kept once; one the tree does not keep (not
    // PNG or ICO, or too large) is counted as left out.
    void setIcon(int bookmark, const QByteArray &bytes);
    // An icon the tree already keeps, by its index.
    void setIconIndex(int bookmark, int icon);
    // Drops the folder again when nothing went into it.
    void dropIfEmpty(int folder);

    // A new top-level folder and the items (indices in this tree) that go into it.
    struct TopFolder
    {
        QString title;
        std::optional<qint64> added;
        std::optional<qint64> modified;
        std::vector<int> items;
    };
    // Makes the top level exactly these folders, in this order, each holding its items with
    // all below them; one without items is left out, and so is what none of them holds.
    void regroupTop(std::vector<TopFolder> top);

    const Item &item(int index) const { return m_items[size_t(index)]; }
    int size() const { return int(m_items.size()); }
    int bookmarkCount() const { return m_bookmarks; }
    int separatorCount() const { return m_separators; }
    int folderTotal() const { return size() - 1 - m_bookmarks - m_separators; }
    const QByteArray &icon(int index) const { return m_icons[size_t(index)]; }
    int iconCount() const { return int(m_icons.size()); }
    LeftOut &leftOut() { return m_leftOut; }
    const LeftOut &leftOut() const { return m_leftOut; }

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
    int m_separators = 0;
    std::vector<QByteArray> m_icons;
    QHash<QByteArray, int> m_iconIndex; // by the icon's bytes
    LeftOut m_leftOut;
};

// What an import made or an export wrote, and what it left out.
struct BookmarkCounts
{
    int bookmarks = 0;
    int folders = 0;
    int separators = 0;
    int icons = 0; // distinct ones
    BookmarkTree::LeftOut leftOut;
    friend bool operator==(const BookmarkCounts &, const BookmarkCounts &) = default;

    static BookmarkCounts of(const BookmarkTree &tree)
    {
        return {tree.bookmarkCount(), tree.folderTotal(), tree.separatorCount(), tree.iconCount(),
                tree.leftOut()};
    }
};

// A read that failed says why in one line.
struct BookmarkReadResult
{
    bool ok = false;
    BookmarkTree tree;
    QString error;
    // Why the icons beside the bookmarks could not be read, when they could not (the
    // bookmarks were read all the same).
    QString iconProblem;
};

} // namespace orvanta
