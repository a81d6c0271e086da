/*
 * Lists groups of duplicate shortcuts and duplicate folders in a table and lets the user remove,
 * merge or choose what is kept. The window owns the findings and the folder groups; the model
 * refers to both and holds only rows of indices into them, so it must be reloaded after the groups
 * are replaced. Actions receive row numbers, groupsOf turns these into group indices, and a plan
 * is made from the groups and handed to the carryOut service. Choosing what to keep changes only a
 * group's kept position in memory, which the next removal plan is given.
 */
#include "duplicatewindow.h"

#include "undofixbutton.h"

#include "platform/dialogs.h"
#include "platform/filesystem.h"

#include <QCheckBox>
#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>

using namespace Qt::StringLiterals;

namespace orvanta {

namespace {

// Probable leaves the switch for the return below, so every path gives a row kind.
DuplicateModel::RowKind kindOf(Duplicates::Grade grade)
{
    switch (grade) {
    case Duplicates::Grade::Same:
        return DuplicateModel::Same;
    case Duplicates::Grade::Moved:
        return DuplicateModel::Moved;
    case Duplicates::Grade::Probable:
        break;
    }
    return DuplicateModel::Probable;
}

// The captions stand in the order of RowKind and are picked by its number, so a new kind needs its
// caption at the same place. The number is not checked: it must be from 0 (Same) to 3
// (SameFolder).
QString kindCaption(int kind)
{
    static const char16_t *const captions[] = {u"同じ", u"移転先が同じ", u"たぶん同じ",
                                               u"同じフォルダー"};
    return QString::fromUtf16(captions[kind]);
}

} // namespace

// Takes references and reads nothing yet. Both containers must outlive the model, which is why the
// window declares them before it.
DuplicateModel::DuplicateModel(Duplicates::Findings &findings,
                               std::vector<FolderMerge::Group> &folders, QObject *parent)
    : QAbstractTableModel(parent), m_findings(findings), m_folders(folders)
{
}

// Flattens the groups into rows, shortcuts first and folders after. Two shortcut groups of 2 and 3
// members and one folder group of 2 names give rows 0 to 4 and then 5 and 6. The reset makes the
// views drop the indexes they held for the old rows.
void DuplicateModel::reload()
{
    beginResetModel();
    m_rows.clear();
    for (size_t g = 0; g < m_findings.groups.size(); ++g)
        for (size_t p = 0; p < m_findings.groups[g].members.size(); ++p)
            m_rows.push_back({false, int(g), int(p)});
    for (size_t g = 0; g < m_folders.size(); ++g)
        for (qsizetype p = 0; p < m_folders[g].names.size(); ++p)
            m_rows.push_back({true, int(g), int(p)});
    endResetModel();
}

void DuplicateModel::keptChanged()
{
    // With no rows the last index would be row -1, so nothing is sent.
    if (!m_rows.empty())
        emit dataChanged(index(0, Kept), index(int(m_rows.size()) - 1, Kept));
}

int DuplicateModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DuplicateModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DuplicateModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row &r = m_rows[size_t(index.row())];
    // Only a shortcut's row has a path. A folder's row answers with an empty value.
    if (role == PathRole) {
        if (r.folder)
            return {};
        const Duplicates::Group &g = m_findings.groups[size_t(r.group)];
        return m_findings.absolutePath(g.members[size_t(r.position)]);
    }
    if (role != Qt::DisplayRole && role != SortRole && role != KindRole)
        return {};
    // KindRole gives the row's kind whichever column is asked, so a filter need not look at the
    // Kind column.
    return r.folder ? folderData(r, role == KindRole ? Kind : index.column(), role)
                    : memberData(r, role == KindRole ? Kind : index.column(), role);
}

// A row leads to its shortcut in two steps: its position picks an entry of the group's members,
// and that entry is an index into the findings' shortcuts.
QVariant DuplicateModel::memberData(const Row &r, int column, int role) const
{
    const Duplicates::Group &g = m_findings.groups[size_t(r.group)];
    const int member = g.members[size_t(r.position)];
    const Duplicates::Shortcut &s = m_findings.shortcuts[size_t(member)];
    switch (column) {
    // Groups are counted from 1 on screen but sorted by their number, so that 10 comes after 9.
    case Group:
        return role == SortRole ? QVariant(r.group) : QVariant(QString::number(r.group + 1));
    case Kind:
        return role == Qt::DisplayRole ? QVariant(kindCaption(kindOf(g.grade)))
                                       : QVariant(int(kindOf(g.grade)));
    case Kept:
        // kept is a position in the group's members, not an index of a shortcut, and so compares
        // with the row's position.
        return g.kept == r.position ? u"残す"_s : QString();
    case Name:
        return withoutUrlEnding(FileSystem::shownName(s.name));
    case Folder:
        return FileSystem::shownPath(m_findings.folders.at(s.folder));
    case Address:
        return s.address;
    case Date:
        // Sorting uses the milliseconds, as the text stops at the minute: two shortcuts changed
        // within one minute look alike but still have an order.
        if (role == SortRole)
            return s.modifiedMs;
        return QDateTime::fromMSecsSinceEpoch(s.modifiedMs).toString(u"yyyy/MM/dd HH:mm"_s);
    default:
        return {};
    }
}

// The cells of a duplicate folder's row. Address and Date have no meaning here and stay empty.
QVariant DuplicateModel::folderData(const Row &r, int column, int role) const
{
    const FolderMerge::Group &g = m_folders[size_t(r.group)];
    switch (column) {
    case Group:
        // Folder groups sort after all the shortcut groups: with 3 of those, the first folder
        // group is shown as F1 and sorts as 3.
        return role == SortRole ? QVariant(int(m_findings.groups.size()) + r.group)
                                : QVariant(u"F%1"_s.arg(r.group + 1));
    case Kind:
        return role == Qt::DisplayRole ? QVariant(kindCaption(SameFolder))
                                       : QVariant(int(SameFolder));
    // The first name of a folder group is the one kept. Unlike a shortcut group's, this cannot be
    // chosen in the window.
    case Kept:
        return r.position == 0 ? u"残す"_s : u"まとめる"_s;
    case Name:
        return FileSystem::shownName(g.names[r.position]);
    case Folder:
        return FileSystem::shownPath(g.parent);
    default:
        return {};
    }
}

QVariant DuplicateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char16_t *const names[] = {u"グループ",   u"種類",     u"残す", u"名前",
                                            u"フォルダー", u"アドレス", u"日付"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf16(names[section]);
}

DuplicateWindow::DuplicateWindow(Services services, QWidget *owner)
    : ResultsWindow(services.dialogs, owner, u"DuplicateWindow"_s, u"重複を探した結果"_s),
      m_services(std::move(services)), m_model(m_findings, m_folders)
{
    setModel(&m_model, DuplicateModel::KindRole, DuplicateModel::SortRole);
    showShortcutIcons(DuplicateModel::Name, DuplicateModel::PathRole);
    std::vector<std::pair<QString, QVariant>> choices;
    // Runs over RowKind by number, so Same must stay its first value and SameFolder its last. The
    // numbers are those KindRole answers with.
    for (int kind = DuplicateModel::Same; kind <= DuplicateModel::SameFolder; ++kind)
        choices.emplace_back(kindCaption(kind), kind);
    setFilterChoices(choices);
    addRemoveDuplicates();
    addRemoveCopies();
    addMergeFolders();
    addKeepThis();
    // The extras go in from the right: the undo last of all.
    addExtraButton(new UndoFixButton(m_services.fixes, dialogs(), [this](const UndoReport &) {
        if (m_services.undone)
            m_services.undone();
    }));
    m_withProbable = new QCheckBox(u"たぶん同じものも除く"_s);
    m_withProbable->setObjectName(u"withProbable"_s);
    connect(m_withProbable, &QCheckBox::toggled, this, &DuplicateWindow::setWithProbable);
    addExtraWidget(m_withProbable);
    addKeepRules();
}

// The new data is moved into the same two members the model refers to, so its references stay
// good. With the box unticked the groups are used as they were handed in; with it ticked they are
// made again to take in the probable ones.
void DuplicateWindow::setFindings(Duplicates::Findings findings,
                                  std::vector<FolderMerge::Group> folders)
{
    m_findings = std::move(findings);
    m_folders = std::move(folders);
    if (m_withProbable->isChecked())
        Duplicates::group(m_findings, true);
    m_model.reload();
}

void DuplicateWindow::setWithProbable(bool withProbable)
{
    // The groups are made anew: a choice by hand gives way to the oldest.
    Duplicates::group(m_findings, withProbable);
    // Until this runs the rows still hold positions in the groups just replaced.
    m_model.reload();
}

QString DuplicateWindow::countsText() const
{
    int counts[3] = {};
    for (const Duplicates::Group &g : m_findings.groups)
        ++counts[kindOf(g.grade)];
    return u"重複 %1組（同じ %2、移転先が同じ %3、たぶん同じ %4）\u3000同じフォルダー %5組"_s
        .arg(m_findings.groups.size())
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(m_folders.size());
}

// The groups the rows belong to, each once and in ascending order: rows of groups 2, 0 and 2 give
// 0 and 2. The folders flag is needed because both lists count from 0, so a shortcut group and a
// folder group can share a number.
std::vector<int> DuplicateWindow::groupsOf(const std::vector<int> &rows, bool folders) const
{
    std::vector<int> out;
    QSet<int> seen;
    for (const int r : rows) {
        const DuplicateModel::Row &row = m_model.row(r);
        if (row.folder == folders && !seen.contains(row.group)) {
            seen.insert(row.group);
            out.push_back(row.group);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Hands the plan over and shows what comes back, unless that is empty. The guarded pointer turns
// null when the window is destroyed, and the message is then dropped.
void DuplicateWindow::carryOut(FixPlan plan)
{
    // The window may be closed before the fix ends.
    m_services.carryOut(std::move(plan),
                        [self = QPointer<DuplicateWindow>(this)](const QString &said) {
                            if (self && !said.isEmpty())
                                self->dialogs().message(said);
                        });
}

void DuplicateWindow::addRemoveDuplicates()
{
    Action a;
    a.name = u"removeDuplicates"_s;
    a.text = u"重複をごみ箱へ移す"_s;
    // A group's acted flag decides whether its rows can be removed here; folder rows are left to
    // the merge action.
    a.applies = [this](int row) {
        const DuplicateModel::Row &r = m_model.row(row);
        return !r.folder && m_findings.groups[size_t(r.group)].acted;
    };
    a.nothingToDo = u"ごみ箱へ移す重複はありません（たぶん同じものは、「たぶん同じものも除く」に"
                    "チェックを付けると除けます）。"_s;
    a.refusal = m_services.refusal;
    // The plan is built here only to count its steps, and act builds it again from the same rows.
    // Both must use the same call, or the number asked about would differ from what is done.
    a.question = [this](const std::vector<int> &rows) {
        const std::vector<int> groups = groupsOf(rows, false);
        return u"重複%1組から、「残す」のもの以外の%2件をごみ箱へ移します。よろしいですか？"_s
            .arg(groups.size())
            .arg(Duplicates::removalPlan(m_findings, groups).steps.size());
    };
    a.act = [this](const std::vector<int> &rows) {
        carryOut(Duplicates::removalPlan(m_findings, groupsOf(rows, false)));
        return QString();
    };
    addAction(std::move(a));
}

void DuplicateWindow::addRemoveCopies()
{
    Action a;
    a.name = u"removeCopies"_s;
    a.text = u"完全な重複をごみ箱へ移す"_s;
    // Any shortcut's row will do, whether or not its group is acted on, since copiesPlan picks out
    // the exact copies itself.
    a.applies = [this](int row) { return !m_model.row(row).folder; };
    a.nothingToDo = u"ごみ箱へ移す重複はありません。"_s;
    a.refusal = m_services.refusal;
    a.question = [this](const std::vector<int> &rows) -> QString {
        const FixPlan plan = Duplicates::copiesPlan(m_findings, groupsOf(rows, false));
        // A group may hold no exact copies. There is then nothing to ask, and act gives the
        // message instead.
        if (plan.steps.empty())
            return {};
        return u"同じフォルダーにある、名前とアドレスが同じショートカットのうち%1件を"
               "ごみ箱へ移します。よろしいですか？"_s.arg(plan.steps.size());
    };
    a.act = [this](const std::vector<int> &rows) {
        FixPlan plan = Duplicates::copiesPlan(m_findings, groupsOf(rows, false));
        if (plan.steps.empty())
            return u"同じフォルダーに、名前とアドレスが同じショートカットはありません。"_s;
        carryOut(std::move(plan));
        return QString();
    };
    addAction(std::move(a));
}

void DuplicateWindow::addMergeFolders()
{
    Action a;
    a.name = u"mergeFolders"_s;
    a.text = u"同じフォルダーをまとめる"_s;
    a.applies = [this](int row) { return m_model.row(row).folder; };
    a.nothingToDo = u"まとめるフォルダーはありません。"_s;
    a.refusal = m_services.refusal;
    a.question = [this](const std::vector<int> &rows) {
        const std::vector<int> groups = groupsOf(rows, true);
        const FixPlan plan = FolderMerge::plan(m_findings.root, m_folders, groups);
        // Steps that are not moves are reported as folders going to the trash: 12 steps with 10
        // moves read as 10 items moved and 2 folders removed. Another kind of step in the merge
        // plan would make this count wrong.
        const auto moves =
            std::count_if(plan.steps.begin(), plan.steps.end(),
                          [](const FixStep &s) { return s.action == FixStep::Action::Move; });
        return u"同じフォルダー%1組を、それぞれ「残す」のフォルダーにまとめます（%2件を移し、"
               "空になったフォルダー%3個をごみ箱へ移します。名前が重なるものには (2)、(3)… "
               "を付けます）。よろしいですか？"_s.arg(groups.size())
                   .arg(moves)
                   .arg(plan.steps.size() - size_t(moves));
    };
    a.act = [this](const std::vector<int> &rows) {
        carryOut(FolderMerge::plan(m_findings.root, m_folders, groupsOf(rows, true)));
        return QString();
    };
    addAction(std::move(a));
}

// Has no question and no refusal, because it touches no file: it only sets which member each group
// keeps.
void DuplicateWindow::addKeepThis()
{
    Action a;
    a.name = u"keepThis"_s;
    a.text = u"これを残す"_s;
    a.applies = [this](int row) { return !m_model.row(row).folder; };
    a.nothingToDo = u"残すショートカットを選んで下さい。"_s;
    a.act = [this](const std::vector<int> &rows) {
        // The last row chosen of a group is the one it keeps.
        for (const int r : rows) {
            const DuplicateModel::Row &row = m_model.row(r);
            m_findings.groups[size_t(row.group)].kept = row.position;
        }
        m_model.keptChanged();
        return QString();
    };
    addAction(std::move(a));
}

// Applies one rule to each shortcut group among the rows meant. chosen answers with a position in
// the group's members, the same measure the choice by hand stores.
void DuplicateWindow::keepBy(const Duplicates::Keep &keep)
{
    for (const int g : groupsOf(rowsMeant(), false)) {
        Duplicates::Group &group = m_findings.groups[size_t(g)];
        group.kept = Duplicates::chosen(m_findings, group, keep);
    }
    m_model.keptChanged();
}

void DuplicateWindow::addKeepRules()
{
    auto *button = new QPushButton(u"残すものを選ぶ"_s);
    button->setObjectName(u"keepRules"_s);
    // The button is the menu's parent because setMenu does not take ownership.
    auto *menu = new QMenu(button);
    menu->setObjectName(u"keepRulesMenu"_s);
    const auto rule = [&](const QString &name, const QString &text, Duplicates::KeepRule r) {
        QAction *item = menu->addAction(text);
        item->setObjectName(name);
        // The rule is captured by value, as the slot runs long after this function has returned.
        connect(item, &QAction::triggered, this, [this, r] { keepBy({r, {}}); });
    };
    rule(u"keepOldest"_s, u"一番古いもの"_s, Duplicates::KeepRule::Oldest);
    rule(u"keepNewest"_s, u"一番新しいもの"_s, Duplicates::KeepRule::Newest);
    rule(u"keepShortest"_s, u"パスが一番短いもの"_s, Duplicates::KeepRule::Shortest);
    QAction *inFolder = menu->addAction(u"選んだフォルダーにあるもの..."_s);
    inFolder->setObjectName(u"keepInFolder"_s);
    connect(inFolder, &QAction::triggered, this, [this] {
        const QString root = m_findings.root;
        const QString chosen =
            dialogs().chooseFolder(u"残すものがあるフォルダーを選んで下さい。"_s, root);
        // An empty answer leaves the kept ones as they are.
        if (chosen.isEmpty())
            return;
        const QString folder = FileSystem::absoluteNormalised(chosen);
        // The slash keeps out a sibling whose name merely begins alike: with the root C:/Fav,
        // C:/Favourites is refused and C:/Fav/News accepted.
        if (folder != root && !folder.startsWith(root + u'/')) {
            dialogs().message(u"「%1」の中のフォルダーを選んで下さい。"_s.arg(root));
            return;
        }
        // Cuts the root and its slash off: C:/Fav/News becomes News. The root itself becomes an
        // empty string.
        keepBy({Duplicates::KeepRule::InFolder, folder.mid(root.size() + 1)});
    });
    button->setMenu(menu);
    addExtraButton(button);
}

} // namespace orvanta
