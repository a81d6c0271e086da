#include "linkcheckwindow.h"

#include "undofixbutton.h"

#include "commands/checkedshortcuts.h"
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

constexpr Verdict kVerdicts[] = {Verdict::ok, Verdict::moved, Verdict::dead, Verdict::doubtful,
                                 Verdict::skipped};

// The shortcut's name as the list shows it: the file name without its ending.
QString shownName(const QString &relative)
{
    QString name = relative.section(u'/', -1);
    if (name.endsWith(u".url"_s, Qt::CaseInsensitive) && name.size() > 4)
        name.chop(4);
    return name;
}

QString folderOf(const QString &relative)
{
    const qsizetype slash = relative.lastIndexOf(u'/');
    return slash < 0 ? QString() : relative.left(slash);
}

// "301 → 200" where redirects were followed, else the one status.
QString statusText(const LinkResult &r)
{
    const QString last = r.status > 0 ? QString::number(r.status) : QString();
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
    beginResetModel();
    endResetModel();
}

int LinkResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_check.rows().size());
}

int LinkResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_check.rows().size())
        return {};
    const LinkCheckCommand::Row &row = m_check.rows()[size_t(index.row())];
    const LinkResult &r = row.result;
    if (role == VerdictRole)
        return int(r.verdict);
    if (role == Qt::ToolTipRole)
        return r.reason.isEmpty() ? QVariant() : QVariant(r.reason);
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    switch (index.column()) {
    case Name:
        return shownName(row.relative);
    case Folder:
        return folderOf(row.relative);
    case Address:
        return r.address;
    case VerdictColumn:
        if (role == SortRole)
            return int(r.verdict);
        return verdictCaption(r.verdict);
    case Status:
        if (role == SortRole)
            return r.status;
        return statusText(r);
    case NewAddress:
        return r.finalAddress;
    case Reason:
        return r.reason;
    default:
        return {};
    }
}

QVariant LinkResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char16_t *const names[] = {u"名前", u"フォルダー", u"アドレス", u"判定",
                                            u"状態", u"移転先",     u"理由"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf16(names[section]);
}

LinkCheckWindow::LinkCheckWindow(Services services, QWidget *owner)
    : ResultsWindow(services.dialogs, owner, u"LinkCheckWindow"_s, u"リンク切れを調べた結果"_s),
      m_services(std::move(services)), m_model(m_services.check)
{
    setModel(&m_model, LinkResultsModel::VerdictRole, LinkResultsModel::SortRole);
    std::vector<std::pair<QString, QVariant>> choices;
    for (Verdict v : kVerdicts)
        choices.emplace_back(verdictCaption(v), int(v));
    setFilterChoices(choices);
    addMoveDead();
    addUpdateMoved();
    addSaveCsv();
    m_undo = new UndoFixButton(m_services.fixes, dialogs(),
                               [this](const UndoReport &report) { fixUndone(report); });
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
    QString text = ResultsWindow::countsText();
    if (m_services.check.lastCancelled())
        text += u"\u3000（途中で中止しました）"_s;
    return text;
}

QString LinkCheckWindow::refusal() const
{
    return m_services.check.mayChangeShortcuts()
               ? QString()
               : u"処理中のため、ショートカットは変更できません。"_s;
}

void LinkCheckWindow::changed()
{
    reload();
    if (m_services.shortcutsChanged)
        m_services.shortcutsChanged();
}

void LinkCheckWindow::addMoveDead()
{
    Action a;
    a.name = u"moveDead"_s;
    a.text = u"リンク切れをフォルダへ移す..."_s;
    a.applies = [this](int row) {
        const LinkCheckCommand::Row &r = m_services.check.rows()[size_t(row)];
        return r.result.verdict == Verdict::dead && !QDir::isAbsolutePath(r.relative);
    };
    a.nothingToDo = u"移すリンク切れはありません。"_s;
    a.refusal = [this] { return refusal(); };
    a.prepare = [this](const std::vector<int> &, Dialogs &dialogs) {
        const QString folder = dialogs.chooseFolder(u"リンク切れを移すフォルダーを選んで下さい。"_s,
                                                    m_services.check.root());
        if (folder.isEmpty())
            return false;
        m_chosen = FileSystem::absoluteNormalised(folder);
        if (m_chosen == FileSystem::absoluteNormalised(m_services.check.root())) {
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
    a.applies = [this](int row) {
        const LinkResult &r = m_services.check.rows()[size_t(row)].result;
        return r.verdict == Verdict::moved && !r.finalAddress.isEmpty();
    };
    a.nothingToDo = u"書き換える移転はありません。"_s;
    a.refusal = [this] { return refusal(); };
    a.question = [](const std::vector<int> &rows) {
        return u"%1件のショートカットを移転先のアドレスに書き換えます。よろしいですか？"_s.arg(
            rows.size());
    };
    a.act = [this](const std::vector<int> &rows) { return startFix(rows, QString()); };
    addAction(std::move(a));
}

QString LinkCheckWindow::startFix(const std::vector<int> &rows, const QString &deadFolder)
{
    const LinkCheckCommand &check = m_services.check;
    std::vector<CheckedShortcuts::Change> changes;
    for (int i : rows) {
        const LinkCheckCommand::Row &row = check.rows()[size_t(i)];
        changes.push_back(
            {row.relative, deadFolder.isEmpty() ? row.result.finalAddress : QString()});
    }
    m_pending = CheckedShortcuts::planFixes(check.root(), changes, deadFolder);
    // Each step's row: the plan keeps the rows' order, leaving some out.
    m_pendingRows.clear();
    const QString rootPrefix = FileSystem::absoluteNormalised(check.root()) + u'/';
    size_t next = 0;
    for (const FixStep &step : m_pending.plan.steps) {
        const QString relative =
            step.path.startsWith(rootPrefix) ? step.path.mid(rootPrefix.size()) : step.path;
        while (next < rows.size() && check.rows()[size_t(rows[next])].relative != relative)
            ++next;
        m_pendingRows.push_back(size_t(rows[std::min(next, rows.size() - 1)]));
    }
    m_deadFolder = deadFolder;
    m_fixing = m_services.fixes.start(m_pending.plan);
    return m_fixing ? QString() : refusal(); // what it did is said when the fix has ended
}

// The rows follow what the fix did, and the window says it.
void LinkCheckWindow::fixFinished()
{
    if (!m_fixing)
        return;
    m_fixing = false;
    LinkCheckCommand &check = m_services.check;
    const FixReport &report = m_services.fixes.report();
    const QString rootPrefix = FileSystem::absoluteNormalised(check.root()) + u'/';
    std::vector<LinkCheckCommand::RowChange> changes;
    QStringList failures;
    for (const auto &[relative, problem] : m_pending.notPlanned)
        failures.append(u"%1 (%2)"_s.arg(relative, messages::fixProblem(problem)));
    std::vector<LinkCheckCommand::RowChange> before;
    for (const FixStepReport &step : report.steps) {
        const size_t i = m_pendingRows[step.step];
        const LinkCheckCommand::Row &row = check.rows()[i];
        if (step.problem != FixProblem::None) {
            failures.append(u"%1 (%2)"_s.arg(row.relative, messages::fixProblem(step.problem)));
            continue;
        }
        before.push_back({i, row.relative, row.result});
        if (step.action == FixStep::Action::Move) {
            // A shortcut moved out of the checked folder is named by its whole path from now on.
            const QString now =
                step.now.startsWith(rootPrefix) ? step.now.mid(rootPrefix.size()) : step.now;
            changes.push_back({i, now, row.result});
            continue;
        }
        // The shortcut now opens where the moves ended, which answered.
        LinkResult now = row.result;
        now.address = row.result.finalAddress;
        now.finalAddress.clear();
        now.firstStatus = 0;
        now.verdict = Verdict::ok;
        now.reason = u"移転先に書き換え済み"_s;
        changes.push_back({i, row.relative, now});
    }
    m_beforeFix.insert(report.journal, before);
    check.updateRows(changes);
    changed();
    dialogs().message(fixOutcome(changes.size(), failures, report));
}

QString LinkCheckWindow::fixOutcome(size_t done, const QStringList &failures,
                                    const FixReport &report) const
{
    const bool moved = !m_deadFolder.isEmpty();
    QString text = moved ? u"%1件を「%2」へ移しました。"_s.arg(done).arg(m_deadFolder)
                         : u"%1件を移転先のアドレスに書き換えました。"_s.arg(done);
    if (!failures.isEmpty())
        text +=
            (moved ? u"\n%1件は移せませんでした:\n"_s : u"\n%1件は書き換えられませんでした:\n"_s)
                .arg(failures.size()) +
            failures.join(u'\n');
    if (const QString stopped = messages::fixStopped(report); !stopped.isEmpty())
        text += u'\n' + stopped;
    return text;
}

// After 元に戻す took one of this window's fixes back, its rows are as they were before it.
void LinkCheckWindow::fixUndone(const UndoReport &report)
{
    if (report.end == UndoEnd::Done && m_beforeFix.contains(report.journal))
        m_services.check.updateRows(m_beforeFix.take(report.journal));
    changed();
}

void LinkCheckWindow::addSaveCsv()
{
    Action a;
    a.name = u"saveCsv"_s;
    a.text = u"CSVで保存..."_s;
    a.prepare = [this](const std::vector<int> &, Dialogs &dialogs) {
        m_chosen = dialogs.saveFileName(u"CSV文書|*.csv"_s,
                                        QDir(m_services.check.root()).dirName() + u".csv"_s);
        return !m_chosen.isEmpty();
    };
    a.act = [this](const std::vector<int> &rows) {
        // The byte-order mark tells spreadsheet programs that the text is UTF-8.
        QString text = u"\uFEFF"_s + LinkReport::header();
        for (int i : rows) {
            const LinkCheckCommand::Row &row = m_services.check.rows()[size_t(i)];
            text += LinkReport::row(row.relative, row.result);
        }
        const IoResult written = FileSystem::writeFileAtomically(m_chosen, text.toUtf8());
        if (!written.ok)
            return u"「%1」に保存できませんでした。\n%2"_s.arg(m_chosen, written.error);
        return u"%1件の結果を「%2」に保存しました。"_s.arg(rows.size()).arg(m_chosen);
    };
    addAction(std::move(a));
}

} // namespace orvanta
