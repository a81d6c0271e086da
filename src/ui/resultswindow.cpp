/*
 * Runs a results table from the rows to the actions on them. The model's rows pass through an
 * optional icon proxy and then the filter to the table; rowsShown() and rowsMeant() map back the
 * other way, so actions always get row numbers of the model, not of the table. A button's click
 * leads to runAction(), which ends in refresh() once the action has acted. Derived classes call
 * setModel() first, because the icons, the counts and the filter build on what it stores.
 */
#include "resultswindow.h"

#include "flowrow.h"
#include "shortcuticons.h"

#include "platform/dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvanta {

namespace {

constexpr int kWidestColumn = 320; // a long address must not push the others out of sight

} // namespace

void ResultsFilter::setFilter(int role, const QVariant &value)
{
    m_role = role;
    m_value = value;
    invalidateFilter();
}

bool ResultsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The "全て" item carries no data, so choosing it passes an invalid value and every row stays.
    // For the other items the value is read from column 0, so the model must answer the filter
    // role there.
    if (!m_value.isValid())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(m_role) == m_value;
}

ResultsWindow::ResultsWindow(Dialogs &dialogs, QWidget *owner, const QString &objectName,
                             const QString &caption)
    : QWidget(owner, Qt::Window), m_dialogs(dialogs.ownedBy(this))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(900, 520);

    m_counts = new QLabel(this);
    m_counts->setObjectName(u"counts"_s);
    m_counts->setWordWrap(true); // on a narrow screen in two lines, not out of the window
    m_filter = new QComboBox(this);
    m_filter->setObjectName(u"filter"_s);
    m_filter->addItem(u"全て"_s);
    // Connected after the first item is added: that item changes the current index from -1 to 0,
    // and the handler would then reach fitColumns() before the table exists.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_filtered.setFilter(m_filterRole, m_filter->itemData(i));
        fitColumns(); // other rows, other widths: none of them cut
    });

    m_filtered.setSortLocaleAware(true);
    m_table = new QTableView(this);
    m_table->setObjectName(u"results"_s);
    m_table->setModel(&m_filtered);
    m_table->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current column; -1 afterwards brings back the
    // model's own order until a header is clicked.
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    // Tab goes on to the buttons, as in every window; it would otherwise walk the cells and
    // select the rows it passes, which the buttons then act on.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *top = new QHBoxLayout;
    top->addWidget(m_counts, 1);
    top->addWidget(new QLabel(u"表示:"_s, this));
    top->addWidget(m_filter);
    m_buttons = new FlowRow;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(m_buttons);
}

// Defined here, where Dialogs and ShortcutIconColumn are complete types, as the unique_ptr members
// need to delete them.
ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::setModel(QAbstractItemModel *model, int filterRole, int sortRole)
{
    m_model = model;
    m_filterRole = filterRole;
    m_filtered.setSourceModel(model);
    m_filtered.setSortRole(sortRole);
    // Slots run in the order they were connected, so the filter, connected just above, has taken
    // the new rows before refresh() measures them.
    connect(model, &QAbstractItemModel::modelReset, this, &ResultsWindow::refresh);
}

void ResultsWindow::showShortcutIcons(int column, int pathRole)
{
    m_icons = std::make_unique<ShortcutIconColumn>(column, pathRole);
    m_icons->setSourceModel(m_model);
    // The filter now reads from the icon proxy instead of the model. That proxy keeps rows and
    // columns as they are, so a row mapped back through the filter alone is still the model's row.
    m_filtered.setSourceModel(m_icons.get());
    // The widths are fitted once the table's rows are the new ones: after the proxies took
    // the reset, not when the model itself is reset.
    disconnect(m_model, &QAbstractItemModel::modelReset, this, &ResultsWindow::refresh);
    connect(m_icons.get(), &QAbstractItemModel::modelReset, this, &ResultsWindow::refresh);
}

void ResultsWindow::setFilterChoices(const std::vector<std::pair<QString, QVariant>> &choices)
{
    m_choices = choices;
    for (const auto &[caption, value] : choices)
        m_filter->addItem(caption, value);
}

void ResultsWindow::addAction(Action action)
{
    auto *button = new QPushButton(action.text, this);
    button->setObjectName(action.name);
    // The name is captured rather than a pointer to the action, because m_actions may move its
    // elements as it grows.
    connect(button, &QPushButton::clicked, this, [this, name = action.name] { runAction(name); });
    // Actions stay left of the extras whatever the order of calls: after two actions and an extra
    // at 0, 1 and 2, a third action goes in at 2 and pushes the extra to 3.
    m_buttons->insertWidget(m_nextActionAt++, button);
    m_actions.push_back(std::move(action));
}

void ResultsWindow::addExtraButton(QPushButton *button)
{
    addExtraWidget(button);
}

void ResultsWindow::addExtraWidget(QWidget *widget)
{
    widget->setParent(this);
    m_buttons->insertWidget(m_nextActionAt, widget);
}

std::vector<int> ResultsWindow::rowsShown() const
{
    std::vector<int> rows;
    rows.reserve(size_t(m_filtered.rowCount()));
    for (int r = 0; r < m_filtered.rowCount(); ++r)
        rows.push_back(m_filtered.mapToSource(m_filtered.index(r, 0)).row());
    return rows;
}

std::vector<int> ResultsWindow::rowsMeant() const
{
    // The selection comes in no promised order, so it is sorted by table row before the rows are
    // mapped to the model.
    QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return rowsShown();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    std::vector<int> rows;
    rows.reserve(size_t(selected.size()));
    for (const QModelIndex &index : selected)
        rows.push_back(m_filtered.mapToSource(index).row());
    return rows;
}

void ResultsWindow::runAction(const QString &name)
{
    const auto found = std::find_if(m_actions.begin(), m_actions.end(),
                                    [&](const Action &a) { return a.name == name; });
    if (found == m_actions.end())
        return;
    const Action &action = *found;
    std::vector<int> rows = rowsMeant();
    if (action.applies)
        std::erase_if(rows, [&](int row) { return !action.applies(row); });
    // With no nothingToDo text the action goes on with an empty list, so its later steps must cope
    // with no rows.
    if (rows.empty() && !action.nothingToDo.isEmpty()) {
        m_dialogs->message(action.nothingToDo);
        return;
    }
    if (action.refusal) {
        if (const QString refused = action.refusal(); !refused.isEmpty()) {
            m_dialogs->message(refused);
            return;
        }
    }
    // Comes before the question so that the question can name what was chosen here. Declining
    // either one leaves before act() and refresh().
    if (action.prepare && !action.prepare(rows, *m_dialogs))
        return;
    if (action.question) {
        const QString question = action.question(rows);
        if (!question.isEmpty() && !m_dialogs->askYesNo(question))
            return;
    }
    const QString done = action.act(rows);
    // Before the message, so the table and counts behind the dialog already show the outcome.
    refresh();
    if (!done.isEmpty())
        m_dialogs->message(done);
}

QString withoutUrlEnding(const QString &fileName)
{
    // "News.URL" becomes "News", while a name that is only ".url" stays whole rather than turning
    // empty.
    return fileName.endsWith(u".url"_s, Qt::CaseInsensitive) && fileName.size() > 4
               ? fileName.chopped(4)
               : fileName;
}

QString ResultsWindow::countsText() const
{
    QStringList parts;
    for (const auto &[caption, value] : m_choices) {
        int count = 0;
        // Counts the model's rows, not the filtered ones, so the line stays the same whichever
        // filter is chosen. A value no row holds is shown with 0.
        for (int r = 0; m_model && r < m_model->rowCount(); ++r)
            count += m_model->index(r, 0).data(m_filterRole) == value ? 1 : 0;
        parts.append(u"%1 %2"_s.arg(caption).arg(count));
    }
    return parts.join(u"\u3000"_s);
}

void ResultsWindow::fitColumns()
{
    // To the rows the filter shows, which are all a reader sees.
    m_table->resizeColumnsToContents();
    // A column needing 500 pixels gets 320 and one needing 90 keeps 90; the last one still
    // stretches to fill the table.
    for (int c = 0; m_model && c < m_model->columnCount(); ++c)
        m_table->setColumnWidth(c, std::min(m_table->columnWidth(c), kWidestColumn));
}

void ResultsWindow::refresh()
{
    fitColumns();
    m_counts->setText(countsText());
}

} // namespace orvanta
