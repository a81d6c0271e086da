#pragma once

#include "resultswindow.h"

#include "commands/emptyfolders.h"
#include "commands/fixplan.h"

#include <QAbstractTableModel>

#include <functional>

namespace orvanta {

class FixCommand;

// The empty folders found, one row each: the outermost of them, with the empty folders inside.
class EmptyFolderModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Folder,
        Inside,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole;
    // 0: nothing inside, 1: only empty folders inside.
    static constexpr int KindRole = Qt::UserRole + 1;

    explicit EmptyFolderModel(const std::vector<EmptyFolders::Folder> &folders,
                              QObject *parent = nullptr);
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<EmptyFolders::Folder> &m_folders;
};

// "空のフォルダーを探す..."'s results, and their removal to the trash through the one fix
// runner; the tree is looked at again after it.
class EmptyFolderWindow : public ResultsWindow
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs &dialogs;
        std::function<QString()> refusal;
        std::function<void(FixPlan plan, std::function<void(QString said)> done)> carryOut;
        FixCommand &fixes; // for "元に戻す"
        // A fix was taken back: the tree is looked at again.
        std::function<void()> undone;
    };

    EmptyFolderWindow(Services services, QWidget *owner);

    void setFolders(const QString &root, std::vector<EmptyFolders::Folder> folders);

private:
    Services m_services;
    QString m_root;
    std::vector<EmptyFolders::Folder> m_folders;
    EmptyFolderModel m_model;
};

} // namespace orvanta
