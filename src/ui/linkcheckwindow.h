#pragma once

#include "resultswindow.h"

#include "commands/linkcheckcommand.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>

namespace orvanta {

class Dialogs;
class FixCommand;
class UndoFixButton;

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
        Reason,
        ColumnCount
    };
    // The role the sort and the verdict filter read: numbers sort as numbers.
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int VerdictRole = Qt::UserRole + 1;
    // The shortcut's own path, for its icon.
    static constexpr int PathRole = Qt::UserRole + 2;

    explicit LinkResultsModel(LinkCheckCommand &check, QObject *parent = nullptr);
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    LinkCheckCommand &m_check;
};

// The results of the last link check, on the shared results window: the verdict filter and
// counts, and what can be done about dead and moved shortcuts, and the CSV.
class LinkCheckWindow : public ResultsWindow
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs &dialogs;
        LinkCheckCommand &check;
        FixCommand &fixes;
        // Shortcuts were moved or rewritten: the window's list follows.
        std::function<void()> shortcutsChanged;
    };

    LinkCheckWindow(Services services, QWidget *owner);

    // Shows the check's rows afresh.
    void reload();

    void moveDead_Click() { runAction(QStringLiteral("moveDead")); }
    void updateMoved_Click() { runAction(QStringLiteral("updateMoved")); }
    void saveCsv_Click() { runAction(QStringLiteral("saveCsv")); }
    UndoFixButton *undoFixButton() const { return m_undo; }

protected:
    QString countsText() const override;

private:
    void addMoveDead();
    void addUpdateMoved();
    void addSaveCsv();
    QString refusal() const;
    void changed();
    QString startFix(const std::vector<int> &rows, const QString &deadFolder);
    void fixFinished();

    Services m_services;
    LinkResultsModel m_model;
    QString m_chosen; // what the running action's prepare chose: a folder, a file
    UndoFixButton *m_undo = nullptr;
    // The fix this window started, and the folder it moves to (empty: a rewrite).
    LinkCheckCommand::Fix m_fix;
    QString m_fixFolder;
    bool m_fixing = false;
};

} // namespace orvanta
