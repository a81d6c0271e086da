#pragma once

#include "resultswindow.h"

#include "commands/duplicates.h"
#include "commands/fixplan.h"
#include "commands/foldermerge.h"

#include <QAbstractTableModel>

#include <functional>

class QCheckBox;

namespace orvanta {

class FixCommand;

// The rows of the duplicate finder: one per member of each group of shortcuts (a member of
// a probable group listed apart shows there again), then one per folder of each group of
// duplicate folders.
class DuplicateModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Group,
        Kind,
        Kept,
        Name,
        Folder,
        Address,
        Date,
        ColumnCount
    };
    enum RowKind
    {
        Same,
        Moved,
        Probable,
        SameFolder,
    };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int PathRole = Qt::UserRole + 2; // a shortcut's row: its absolute path

    struct Row
    {
        bool folder = false;
        int group = 0;    // in the findings' groups, or in the folder groups
        int position = 0; // in the group's members, or in its names
    };

    DuplicateModel(Duplicates::Findings &findings, std::vector<FolderMerge::Group> &folders,
                   QObject *parent = nullptr);
    void reload();
    // The kept ones changed, nothing else: the rows and the selection stay.
    void keptChanged();
    const Row &row(int i) const { return m_rows[size_t(i)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant memberData(const Row &row, int column, int role) const;
    QVariant folderData(const Row &row, int column, int role) const;

    Duplicates::Findings &m_findings;
    std::vector<FolderMerge::Group> &m_folders;
    std::vector<Row> m_rows;
};

// "重複を探す..."'s results: the groups of duplicates with the one each keeps, the rules that
// choose it for every group at once and the choice by hand, the removal of the rest or of
// exact copies only, and the merging of duplicate folders. Each action works on the groups of
// the rows selected (all the filter shows when none is); what changes files goes through the
// one fix runner, and the tree is looked at again after it.
class DuplicateWindow : public ResultsWindow
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs &dialogs;
        // Why nothing may change now (a long command runs); empty: it may.
        std::function<QString()> refusal;
        // Carries a plan out; done gets what to say after. The tree is then looked at again.
        std::function<void(FixPlan plan, std::function<void(QString said)> done)> carryOut;
        FixCommand &fixes; // for "元に戻す"
        // A fix was taken back: the tree is looked at again.
        std::function<void()> undone;
    };

    DuplicateWindow(Services services, QWidget *owner);

    // New findings (the window's own copy): the rows afresh.
    void setFindings(Duplicates::Findings findings, std::vector<FolderMerge::Group> folders);
    // The bulk rules, on the groups of the rows meant.
    void keepBy(const Duplicates::Keep &keep);
    void setWithProbable(bool withProbable);

protected:
    QString countsText() const override;

private:
    void addRemoveDuplicates();
    void addRemoveCopies();
    void addMergeFolders();
    void addKeepThis();
    void addKeepRules();
    std::vector<int> groupsOf(const std::vector<int> &rows, bool folders) const;
    void carryOut(FixPlan plan);

    Services m_services;
    Duplicates::Findings m_findings;
    std::vector<FolderMerge::Group> m_folders;
    DuplicateModel m_model;
    QCheckBox *m_withProbable = nullptr;
};

} // namespace orvanta
