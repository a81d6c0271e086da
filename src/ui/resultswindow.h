#pragma once

#include <QSortFilterProxyModel>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orvanta {

class Dialogs;
class FlowRow;
class ShortcutIconColumn;

// A shortcut's file name as the results show it: without its ".url".
QString withoutUrlEnding(const QString &fileName);

// Keeps the rows whose filter role holds one value, or every row while the value is unset.
class ResultsFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFilter(int role, const QVariant &value);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_role = Qt::UserRole;
    QVariant m_value;
};

// The base of the program's results windows (the link check's, the finders'): a table of one
// row per finding that sorts by any column, a filter by one value of the rows ("全て" first),
// the count of rows of each value, and action buttons. A button acts on the rows selected, or
// on every row the filter shows when none is; it asks before it acts and says after what it
// did. Every dialog it raises belongs to this window and stays in front of it.
//
// How a results window uses it:
//   1. Derive from ResultsWindow; give its constructor the program's dialogs, the owner window
//      (the window stays over it), an object name and the caption.
//   2. setModel(model, filterRole, sortRole): the rows. filterRole holds each row's value for
//      the filter and the counts; sortRole what a column sorts by (numbers as numbers).
//   3. setFilterChoices({{caption, value}, ...}): the filter's items after "全て", which are
//      also the counts, in that order. Override countsText() to add to the counts.
//   4. addAction({...}) for each button, in order from the left (see Action).
//   5. addExtraButton(button) for a button of its own (such as "元に戻す"): it goes at the
//      right of the actions, and dialogs() gives it this window's dialogs.
//   6. After the rows change, refresh(): the counts and the column widths follow (the widths
//      also follow the filter).
class ResultsWindow : public QWidget
{
    Q_OBJECT

public:
    struct Action
    {
        QString name; // its button's object name
        QString text; // its button's text
        // Which of the rows meant it acts on; unset: every one (the rows may be none).
        std::function<bool(int row)> applies;
        QString nothingToDo; // said when it applies to none of the rows meant
        // Why it may not act now (a long command runs); empty: it may.
        std::function<QString()> refusal;
        // What it must know before the question (a folder, a file name), asked in dialogs;
        // false when the user declined. Unset: nothing.
        std::function<bool(const std::vector<int> &rows, Dialogs &dialogs)> prepare;
        // The question before it acts. Unset, or an empty text: it acts without asking (for
        // what changes no file of the user's).
        std::function<QString(const std::vector<int> &rows)> question;
        // Does it, and gives what to say after.
        std::function<QString(const std::vector<int> &rows)> act;
    };

    ResultsWindow(Dialogs &dialogs, QWidget *owner, const QString &objectName,
                  const QString &caption);
    ~ResultsWindow() override;

    // Rows of the model, in the order the table shows them: the selected ones, or every one
    // the filter shows when none is selected.
    std::vector<int> rowsMeant() const;
    // Every row the filter shows, in the table's order.
    std::vector<int> rowsShown() const;
    // Runs the action of that button name as its click does.
    void runAction(const QString &name);

protected:
    void setModel(QAbstractItemModel *model, int filterRole, int sortRole);
    // The rows are shortcuts: each one's kept icon beside it in that column, its path read
    // from pathRole. After setModel().
    void showShortcutIcons(int column, int pathRole);
    void setFilterChoices(const std::vector<std::pair<QString, QVariant>> &choices);
    void addAction(Action action);
    void addExtraButton(QPushButton *button);
    // The same for another widget of its own (a tick).
    void addExtraWidget(QWidget *widget);
    void refresh();
    // The counts line: "caption count" for each filter choice.
    virtual QString countsText() const;
    Dialogs &dialogs() { return *m_dialogs; }
    QTableView *table() const { return m_table; }

private:
    // Each column as wide as what it shows, up to a bound.
    void fitColumns();

    std::unique_ptr<Dialogs> m_dialogs;
    QAbstractItemModel *m_model = nullptr;
    std::unique_ptr<ShortcutIconColumn> m_icons;
    ResultsFilter m_filtered;
    int m_filterRole = Qt::UserRole;
    std::vector<std::pair<QString, QVariant>> m_choices;
    std::vector<Action> m_actions;
    QTableView *m_table = nullptr;
    QComboBox *m_filter = nullptr;
    QLabel *m_counts = nullptr;
    FlowRow *m_buttons = nullptr; // wraps where the window is narrow
    int m_nextActionAt = 0;       // where the next action's button goes in the row of buttons
};

} // namespace orvanta
