#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

// The shortcuts of one folder, each with a tick. An item keeps the file name it was listed
// under apart from the name it shows (FileSystem::shownName of it), so shortening the shown
// name never loses the file.
class ShortcutList : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ShortcutList(QObject *parent = nullptr);

    int count() const { return int(m_items.size()); }
    QString name(int i) const;
    QString fileName(int i) const;
    bool isTicked(int i) const;
    void setTicked(int i, bool ticked);
    void flipAllTicks();
    void tickAll();
    // Drops the last four characters of the shown name (the ".url" ending) when the file
    // name is longer than four characters. Doing it again changes nothing.
    void shorten(int i);

    void clear();
    void assign(const QString &folder, const QStringList &fileNames, bool ticked);
    void append(const QString &fileName, bool ticked);
    // The folder the list was last filled from.
    const QString &folder() const { return m_folder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Item
    {
        QString fileName;
        QString name;
        bool ticked = false;
    };
    bool valid(int i) const { return i >= 0 && i < count(); }

    std::vector<Item> m_items;
    QString m_folder;
};

} // namespace orvanta
