/*
 * Shows the results of a link check as a table and offers to move dead shortcuts, rewrite moved
 * ones or save a CSV file. The model holds no rows of its own but reads them from LinkCheckCommand
 * at each call, so reload() has to follow every change to them. A fix outlasts the click that
 * starts it: startFix() plans it from row numbers and starts it, and fixFinished() later applies
 * the report to the rows and tells the user. m_fix, m_fixFolder and m_fixing carry the state
 * between the two.
 */
#include "linkcheckwindow.h"

#include "undofixbutton.h"

#include "commands/fixcommand.h"
#include "commands/fixmessages.h"
#include "commands/linkcheckcommand.h"
#include "commands/linkreport.h"
#include "linkcheck/linkresult.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace orvanta {

namespace {

// The order here is the order of the filter choices and of the counts. countsText() also sizes its
// array by this list and indexes it by verdict number, so a new Verdict has to be added here.
constexpr Verdict kVerdicts[] = {Verdict::ok,       Verdict::moved,   Verdict::dead,
                                 Verdict::doubtful, Verdict::skipped, Verdict::upgradable};

// The shortcut's name as the list shows it: the file name without its ending.
QString shownName(const QString &relative)
{
    // Only the part after the last slash is used: "a/b/News.url" starts as "News.url".
    return withoutUrlEnding(FileSystem::shownName(relative.section(u'/', -1)));
}

QString folderOf(const QString &relative)
{
    // "a/b/News.url" gives "a/b", and a shortcut directly in the checked folder has no slash and
    // gives an empty text.
    const qsizetype slash = relative.lastIndexOf(u'/');
    return slash < 0 ? QString() : FileSystem::shownPath(relative.left(slash));
}

// "301 → 200" where redirects were followed, else the one status.
QString statusText(const LinkResult &r)
{
    // A status of 0 or less counts as none: first 301 and last 0 give "301 → -", first 0 and last
    // 404 give "404", and two zeros give an empty text.
    QString last = r.status > 0 ? QString::number(r.status) : QString();
    if (r.firstStatus <= 0)
        return last;
    return u"%1 → %2"_s.arg(r.firstStatus).arg(last.isEmpty() ? u"-"_s : last);
}

} // namespace

LinkResultsModel::LinkResultsModel(LinkCheckCommand &check, QObject *parent)
    : QAbstractTableModel(parent), m_check(check)
{
}

void LinkResultsModel::reload()
{
    // A full reset makes attached views ask for everything again, which also drops their selection
    // and current row.
    beginResetModel();
    endResetModel();
}

int LinkResultsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_check.rows().size());
}

int LinkResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkResultsModel::data(const QModelIndex &index, int role) const
{
    // An index may be older than the last change of the rows, so it is checked against their
    // present number.
    if (!index.isValid() || size_t(index.row()) >= m_check.rows().size())
        return {};
    const LinkCheckCommand::Row &row = m_check.rows()[size_t(index.row())];
    const LinkResult &r = row.result;
    // This role, the path and the tooltip are answered before the column is looked at, so they are
    // the same in each cell of a row.
    if (role == VerdictRole)
        return int(r.verdict);
    if (role == PathRole)
        return m_check.root() + u'/' + row.relative;
    if (role == Qt::ToolTipRole) {
        const QString why = reasonWord(r);
        return why.isEmpty() ? QVariant() : QVariant(why);
    }
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    switch (index.column()) {
    case Name:
        return shownName(row.relative);
    case Folder:
        return folderOf(row.relative);
    case Address:
        return withoutPassword(row.address);
    case VerdictColumn:
        if (role == SortRole)
            return int(r.verdict);
        return verdictCaption(r.verdict);
    case Status:
        // Sorts by the final status as a number: "301 → 200" is placed at 200, where sorting the
        // shown text would place it by its 301.
        if (role == SortRole)
            return r.status;
        return statusText(r);
    case NewAddress:
        return withoutPassword(r.finalAddress);
    case Reason:
        return reasonWord(r);
    default:
        return {};
    }
}

QVariant LinkResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A caption's position is its column number, so a new column needs a caption at the same
    // place.
    static const char16_t *const names[] = {u"名前", u"フォルダー", u"アドレス", u"判定",
                                            u"状態", u"移転先",     u"理由"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf16(names[section]);
}

// The base class is initialised first and so reads services.dialogs before the move empties
// services. From then on only m_services may be used, as m_model does.
LinkCheckWindow::LinkCheckWindow(Services services, QWidget *owner)
    : ResultsWindow(services.dialogs, owner, u"LinkCheckWindow"_s, u"リンク切れを調べた結果"_s),
      m_services(std::move(services)), m_model(m_services.check)
{
    setModel(&m_model, LinkResultsModel::VerdictRole, LinkResultsModel::SortRole);
    showShortcutIcons(LinkResultsModel::Name, LinkResultsModel::PathRole);
    std::vector<std::pair<QString, QVariant>> choices;
    // Each choice carries the same number that data() returns for VerdictRole, which is how a
    // choice can be matched to rows.
    for (Verdict v : kVerdicts)
        choices.emplace_back(verdictCaption(v), int(v));
    setFilterChoices(choices);
    addMoveDead();
    addUpdateMoved();
    addSaveCsv();
    // The check corrects its rows first, and only then does changed() show them again.
    m_undo = new UndoFixButton(m_services.fixes, dialogs(), [this](const UndoReport &report) {
        m_services.check.fixUndone(report);
        changed();
    });
    connect(&m_services.fixes, &FixCommand::finished, this, &LinkCheckWindow::fixFinished);
    addExtraButton(m_undo);
    reload();
}

void LinkCheckWindow::reload()
{
    m_model.reload();
}

QString LinkCheckWindow::countsText() const
{
    // Indexed by verdict number, while the loop below reads it in the order of kVerdicts.
    int counts[std::size(kVerdicts)] = {};
    for (const LinkCheckCommand::Row &row : m_services.check.rows())
        ++counts[int(row.result.verdict)];
    QStringList parts;
    for (Verdict v : kVerdicts) {
        // Only a check that also asked https finds any: otherwise it is not counted.
        if (v != Verdict::upgradable || counts[int(v)] > 0)
            parts.append(u"%1 %2"_s.arg(verdictCaption(v)).arg(counts[int(v)]));
    }
    QString text = parts.join(u"\u3000"_s);
    if (m_services.check.lastCancelled())
        text += u"\u3000（途中で中止しました）"_s;
    return text;
}

QString LinkCheckWindow::refusal() const
{
    // An empty text means that shortcuts may be changed.
    return m_services.check.mayChangeShortcuts()
               ? QString()
               : u"処理中のため、ショートカットは変更できません。"_s;
}

void LinkCheckWindow::changed()
{
    // The table is renewed before the owner is told, and the callback may be unset.
    reload();
    if (m_services.shortcutsChanged)
        m_services.shortcutsChanged();
}

void LinkCheckWindow::addMoveDead()
{
    Action a;
    a.name = u"moveDead"_s;
    a.text = u"リンク切れをフォルダへ移す..."_s;
    a.applies = [this](int row) { return m_services.check.isMovable(size_t(row)); };
    a.nothingToDo = u"移すリンク切れはありません。"_s;
    a.refusal = [this] { return refusal(); };
    // Stores the folder in m_chosen, which question and act read, so it has to run before them.
    // Returning false stands for a cancelled or unsuitable choice.
    a.prepare = [this](const std::vector<int> &, Dialogs &dialogs) {
        const QString folder = dialogs.chooseFolder(u"リンク切れを移すフォルダーを選んで下さい。"_s,
                                                    m_services.check.root());
        if (folder.isEmpty())
            return false;
        // Normalised first because the test against root() compares plain strings.
        m_chosen = FileSystem::absoluteNormalised(folder);
        if (m_chosen == m_services.check.root()) {
            // Each shortcut would land where it is.
            dialogs.message(u"調べたフォルダーそのものへは移せません。"_s);
            return false;
        }
        return true;
    };
    a.question = [this](const std::vector<int> &rows) {
        return u"%1件のリンク切れを「%2」へ移します。よろしいですか？"_s.arg(rows.size())
            .arg(m_chosen);
    };
    a.act = [this](const std::vector<int> &rows) { return startFix(rows, m_chosen); };
    addAction(std::move(a));
}

void LinkCheckWindow::addUpdateMoved()
{
    Action a;
    a.name = u"updateMoved"_s;
    a.text = u"移転先に書き換える"_s;
    a.applies = [this](int row) { return m_services.check.isUpdatable(size_t(row)); };
    a.nothingToDo = u"書き換える移転はありません。"_s;
    a.refusal = [this] { return refusal(); };
    a.question = [](const std::vector<int> &rows) {
        return u"%1件のショートカットを移転先のアドレスに書き換えます。よろしいですか？"_s.arg(
            rows.size());
    };
    // The empty folder is what tells startFix() to rewrite addresses instead of moving files.
    a.act = [this](const std::vector<int> &rows) { return startFix(rows, QString()); };
    addAction(std::move(a));
}

QString LinkCheckWindow::startFix(const std::vector<int> &rows, const QString &deadFolder)
{
    // An empty deadFolder turns the last argument true, so one plan either moves dead links or
    // updates moved ones. The plan is kept in m_fix because fixed() needs it along with the
    // report.
    m_fix = m_services.check.planFix(std::vector<size_t>(rows.begin(), rows.end()), deadFolder,
                                     deadFolder.isEmpty());
    m_fixFolder = deadFolder;
    // If the start fails, m_fixing stays false and the refusal is returned as the text to show.
    m_fixing = m_services.fixes.start(m_fix.planned.plan);
    return m_fixing ? QString() : refusal(); // what it did is said when the fix has ended
}

// The rows follow what the fix did, and the window says it.
void LinkCheckWindow::fixFinished()
{
    // FixCommand is shared with others, such as the undo button, so an end that does not belong to
    // a fix started here is passed over.
    if (!m_fixing)
        return;
    // Cleared at once, so that a further finished signal cannot apply m_fix a second time.
    m_fixing = false;
    LinkCheckCommand &check = m_services.check;
    const FixReport &report = m_services.fixes.report();
    int done = 0;
    QStringList failures;
    for (const LinkCheckCommand::Change &c : check.fixed(m_fix, report)) {
        if (c.ok)
            ++done;
        else
            failures.append(
                u"%1 (%2)"_s.arg(FileSystem::shownPath(check.rows()[c.row].relative), c.error));
    }
    // Done before the message, so the table behind the box is already up to date.
    changed();
    // Decided by m_fixFolder and not by m_chosen, which saving a CSV file may have overwritten
    // since the start.
    const bool moved = !m_fixFolder.isEmpty();
    QString text = moved ? u"%1件を「%2」へ移しました。"_s.arg(done).arg(m_fixFolder)
                         : u"%1件を移転先のアドレスに書き換えました。"_s.arg(done);
    // With five changes of which two failed, the text says 3 done, then 2 not done, then gives one
    // line for each failure with its reason.
    if (!failures.isEmpty())
        text +=
            (moved ? u"\n%1件は移せませんでした:\n"_s : u"\n%1件は書き換えられませんでした:\n"_s)
                .arg(failures.size()) +
            failures.join(u'\n');
    if (const QString stopped = messages::fixStopped(report); !stopped.isEmpty())
        text += u'\n' + stopped;
    dialogs().message(text);
}

void LinkCheckWindow::addSaveCsv()
{
    Action a;
    a.name = u"saveCsv"_s;
    a.text = u"CSVで保存..."_s;
    a.prepare = [this](const std::vector<int> &, Dialogs &dialogs) {
        // Suggests the checked folder's own name: for a root ending in "/links" that is
        // "links.csv". A cancel gives an empty name, which ends the action.
        m_chosen = dialogs.saveFileName(u"CSV文書|*.csv"_s,
                                        QDir(m_services.check.root()).dirName() + u".csv"_s);
        return !m_chosen.isEmpty();
    };
    a.act = [this](const std::vector<int> &rows) {
        // The byte-order mark tells spreadsheet programs that the text is UTF-8.
        QString text = u"\uFEFF"_s + LinkReport::header();
        // The rows passed in are numbers into check.rows(), and the lines follow their order.
        for (int i : rows) {
            const LinkCheckCommand::Row &row = m_services.check.rows()[size_t(i)];
            text += LinkReport::row(FileSystem::shownPath(row.relative), row.result);
        }
        const IoResult written = FileSystem::writeFileAtomically(m_chosen, text.toUtf8());
        // The two-argument arg() fills both markers in one pass, so a "%2" inside the file name is
        // left alone.
        if (!written.ok)
            return u"「%1」に保存できませんでした。\n%2"_s.arg(m_chosen, written.error);
        return u"%1件の結果を「%2」に保存しました。"_s.arg(rows.size()).arg(m_chosen);
    };
    addAction(std::move(a));
}

} // namespace orvanta
