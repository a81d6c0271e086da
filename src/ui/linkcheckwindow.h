#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orvanta {

class Dialogs;
class LinkCheckCommand;
enum class Verdict;

// The rows of the last link check, one per shortcut.
class LinkResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        Folder,
        Address,
        VerdictColumn,
        Status,
        NewAddress,
        ColumnCount
    };
    // The role the sort and the verdict filter read: numbers sort as numbers.
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int VerdictRole = Qt::UserRole + 1;

    explicit LinkResultsModel(LinkCheckCommand &check, QObject *parent = nullptr);
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    LinkCheckCommand &m_check;
};

// Keeps the rows of one verdict, or all of them.
class VerdictFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setVerdict(std::optional<Verdict> verdict);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    std::optional<Verdict> m_verdict;
};

// The results of the last link check: a table that sorts and filters by verdict, the count
// of each verdict, and what can be done about them. Every change to the shortcuts is asked
// for first and reported after.
class LinkCheckWindow : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs &dialogs;
        LinkCheckCommand &check;
        // Shortcuts were moved or rewritten: the window's list follows.
        std::function<void()> shortcutsChanged;
    };

    LinkCheckWindow(Services services, QWidget *owner);

    // Shows the check's rows afresh.
    void reload();

    void moveDead_Click();
    void updateMoved_Click();
    void saveCsv_Click();

private:
    void showCounts();
    bool mayChange();

    Services m_services;
    LinkResultsModel m_model;
    VerdictFilter m_filtered;
    QTableView *m_table = nullptr;
    QComboBox *m_filter = nullptr;
    QLabel *m_counts = nullptr;
    QPushButton *m_moveDead = nullptr;
    QPushButton *m_updateMoved = nullptr;
    QPushButton *m_saveCsv = nullptr;
};

} // namespace orvanta
