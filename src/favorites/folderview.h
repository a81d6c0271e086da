#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// The browsing position in the Favorites tree. Entry -1 is the current folder, entries 0 to
// ListCount() - 1 its subfolders, and -2, -3, ... the folders above it, nearest first. As a
// list model its rows run from the root down to the current folder, then the subfolders.
class FolderViewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        LevelRole = Qt::UserRole + 1, // indentation: 0 for the root
        EntryRole,                    // the entry index of the row
        IsCurrentRole,
        PathRole,
    };

    explicit FolderViewModel(QObject *parent = nullptr);

    const QString &Path() const { return m_path; }
    // Moves the view to an existing folder; false (and no change) for anything else.
    bool setPath(const QString &path);
    // The same for a folder that a scan has just listed: it is not looked at again.
    void enterScanned(const QString &path);
    QString List(int entry) const;
    int ListCount() const;
    int ListIndex() const { return m_listIndex; }
    void setListIndex(int entry);
    int ancestorCount() const { return int(m_ancestors.size()); }
    // The subfolders in the order the folder's .orvanta.ini keeps (the browser's), those it
    // does not name after them; off, the listing's order.
    bool browserOrder() const { return m_browserOrder; }
    void setBrowserOrder(bool on);

    int entryForRow(int row) const
    {
        return row < ancestorCount() ? -1 - (ancestorCount() - row) : row - ancestorCount() - 1;
    }
    int rowForEntry(int entry) const { return ancestorCount() + 1 + entry; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    static QString parentOf(const QString &path); // empty for a root

signals:
    // The folder changed (the list of shortcuts follows it).
    void pathChanged(const QString &path);

private:
    const QStringList &subfolders() const;
    void moveTo(const QString &path);

    QString m_path;
    QStringList m_ancestors;                         // nearest first
    mutable std::optional<QStringList> m_subfolders; // listed when first asked for
    int m_listIndex = -1;
    bool m_browserOrder = false;
};

} // namespace orvanta
