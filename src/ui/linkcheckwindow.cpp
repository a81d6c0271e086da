#include "linkcheckwindow.h"

#include "commands/checkedshortcuts.h"
#include "commands/linkcheckcommand.h"
#include "commands/linkreport.h"
#include "linkcheck/linkresult.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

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
        return r.status > 0 ? QVariant(r.status) : QVariant(QString());
    case NewAddress:
        return r.finalAddress;
    default:
        return {};
    }
}

QVariant LinkResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char16_t *const names[] = {u"名前", u"フォルダー", u"アドレス",
                                            u"判定", u"状態",       u"移転先"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf16(names[section]);
}

void VerdictFilter::setVerdict(std::optional<Verdict> verdict)
{
    m_verdict = verdict;
    invalidateFilter();
}

bool VerdictFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_verdict)
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(LinkResultsModel::VerdictRole).toInt() == int(*m_verdict);
}

LinkCheckWindow::LinkCheckWindow(Services services, QWidget *owner)
    : QWidget(owner, Qt::Window), m_services(std::move(services)), m_model(m_services.check)
{
    setObjectName(u"LinkCheckWindow"_s);
    setWindowTitle(u"リンク切れを調べた結果"_s);
    resize(900, 520);

    m_counts = new QLabel(this);
    m_counts->setObjectName(u"verdictCounts"_s);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(u"verdictFilter"_s);
    m_filter->addItem(u"全て"_s);
    for (Verdict v : kVerdicts)
        m_filter->addItem(verdictCaption(v), int(v));
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_filtered.setVerdict(
            i <= 0 ? std::nullopt : std::optional<Verdict>(Verdict(m_filter->itemData(i).toInt())));
    });

    m_filtered.setSourceModel(&m_model);
    m_filtered.setSortRole(LinkResultsModel::SortRole);
    m_filtered.setSortLocaleAware(true);
    m_table = new QTableView(this);
    m_table->setObjectName(u"linkResults"_s);
    m_table->setModel(&m_filtered);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    const auto button = [this](const QString &name, const QString &text,
                               void (LinkCheckWindow::*handler)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    m_moveDead =
        button(u"moveDead"_s, u"リンク切れをフォルダへ移す..."_s, &LinkCheckWindow::moveDead_Click);
    m_updateMoved =
        button(u"updateMoved"_s, u"移転先に書き換える"_s, &LinkCheckWindow::updateMoved_Click);
    m_saveCsv = button(u"saveCsv"_s, u"CSVで保存..."_s, &LinkCheckWindow::saveCsv_Click);

    auto *top = new QHBoxLayout;
    top->addWidget(m_counts, 1);
    top->addWidget(new QLabel(u"表示:"_s, this));
    top->addWidget(m_filter);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_moveDead);
    buttons->addWidget(m_updateMoved);
    buttons->addStretch(1);
    buttons->addWidget(m_saveCsv);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    reload();
}

void LinkCheckWindow::reload()
{
    m_model.reload();
    m_table->resizeColumnsToContents();
    for (int c = 0; c < LinkResultsModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, std::min(m_table->columnWidth(c), 320));
    showCounts();
}

void LinkCheckWindow::showCounts()
{
    int counts[std::size(kVerdicts)] = {};
    for (const LinkCheckCommand::Row &row : m_services.check.rows())
        ++counts[int(row.result.verdict)];
    QStringList parts;
    for (Verdict v : kVerdicts)
        parts.append(u"%1 %2"_s.arg(verdictCaption(v)).arg(counts[int(v)]));
    QString text = parts.join(u"\u3000"_s);
    if (m_services.check.lastCancelled())
        text += u"\u3000（途中で中止しました）"_s;
    m_counts->setText(text);
}

bool LinkCheckWindow::mayChange()
{
    if (m_services.check.mayChangeShortcuts())
        return true;
    m_services.dialogs.message(u"処理中のため、ショートカットは変更できません。"_s);
    return false;
}

void LinkCheckWindow::moveDead_Click()
{
    LinkCheckCommand &check = m_services.check;
    std::vector<size_t> dead;
    for (size_t i = 0; i < check.rows().size(); ++i)
        if (check.rows()[i].result.verdict == Verdict::dead &&
            !QDir::isAbsolutePath(check.rows()[i].relative))
            dead.push_back(i);
    if (dead.empty()) {
        m_services.dialogs.message(u"移すリンク切れはありません。"_s);
        return;
    }
    if (!mayChange())
        return;
    const QString folder = m_services.dialogs.chooseFolder(
        u"リンク切れを移すフォルダーを選んで下さい。"_s, check.root());
    if (folder.isEmpty())
        return;
    const QString target = FileSystem::absoluteNormalised(folder);
    if (target == FileSystem::absoluteNormalised(check.root())) {
        // Each shortcut would land where it is.
        m_services.dialogs.message(u"調べたフォルダーそのものへは移せません。"_s);
        return;
    }
    if (!m_services.dialogs.askYesNo(
            u"%1件のリンク切れを「%2」へ移します。よろしいですか？"_s.arg(dead.size()).arg(target)))
        return;
    const QString root = check.root();
    const QString rootPrefix = FileSystem::absoluteNormalised(root) + u'/';
    std::vector<LinkCheckCommand::RowChange> changes;
    QStringList failures;
    for (size_t i : dead) {
        const LinkCheckCommand::Row row = check.rows()[i];
        const CheckedShortcuts::MoveResult result =
            CheckedShortcuts::moveInto(root, row.relative, target);
        if (!result.ok) {
            failures.append(u"%1 (%2)"_s.arg(row.relative, result.error));
            continue;
        }
        // A shortcut moved out of the checked folder is named by its whole path from now on.
        const QString now =
            result.path.startsWith(rootPrefix) ? result.path.mid(rootPrefix.size()) : result.path;
        changes.push_back({i, now, row.result});
    }
    check.updateRows(changes);
    reload();
    if (m_services.shortcutsChanged)
        m_services.shortcutsChanged();
    QString report = u"%1件を「%2」へ移しました。"_s.arg(changes.size()).arg(target);
    if (!failures.isEmpty())
        report += u"\n%1件は移せませんでした:\n"_s.arg(failures.size()) + failures.join(u'\n');
    m_services.dialogs.message(report);
}

void LinkCheckWindow::updateMoved_Click()
{
    LinkCheckCommand &check = m_services.check;
    std::vector<size_t> moved;
    for (size_t i = 0; i < check.rows().size(); ++i)
        if (check.rows()[i].result.verdict == Verdict::moved &&
            !check.rows()[i].result.finalAddress.isEmpty())
            moved.push_back(i);
    if (moved.empty()) {
        m_services.dialogs.message(u"書き換える移転はありません。"_s);
        return;
    }
    if (!mayChange())
        return;
    if (!m_services.dialogs.askYesNo(
            u"%1件のショートカットを移転先のアドレスに書き換えます。よろしいですか？"_s.arg(
                moved.size())))
        return;
    std::vector<LinkCheckCommand::RowChange> changes;
    QStringList failures;
    for (size_t i : moved) {
        const LinkCheckCommand::Row row = check.rows()[i];
        const QString path =
            QDir::isAbsolutePath(row.relative) ? row.relative : check.root() + u'/' + row.relative;
        const IoResult written = CheckedShortcuts::rewriteAddress(path, row.result.finalAddress);
        if (!written.ok) {
            failures.append(u"%1 (%2)"_s.arg(row.relative, written.error));
            continue;
        }
        // The shortcut now opens where the moves ended, which answered.
        LinkResult now = row.result;
        now.address = row.result.finalAddress;
        now.finalAddress.clear();
        now.verdict = Verdict::ok;
        now.reason = u"移転先に書き換え済み"_s;
        changes.push_back({i, row.relative, now});
    }
    check.updateRows(changes);
    reload();
    if (m_services.shortcutsChanged)
        m_services.shortcutsChanged();
    QString report = u"%1件を移転先のアドレスに書き換えました。"_s.arg(changes.size());
    if (!failures.isEmpty())
        report +=
            u"\n%1件は書き換えられませんでした:\n"_s.arg(failures.size()) + failures.join(u'\n');
    m_services.dialogs.message(report);
}

void LinkCheckWindow::saveCsv_Click()
{
    const QString name = m_services.dialogs.saveFileName(
        u"CSV文書|*.csv"_s, QDir(m_services.check.root()).dirName() + u".csv"_s);
    if (name.isEmpty())
        return;
    QString text = LinkReport::header();
    for (const LinkCheckCommand::Row &row : m_services.check.rows())
        text += LinkReport::row(row.relative, row.result);
    const IoResult written = FileSystem::writeFileAtomically(name, text.toUtf8());
    if (!written.ok) {
        m_services.dialogs.message(
            u"「%1」に保存できませんでした。\n%2"_s.arg(name, written.error));
        return;
    }
    m_services.dialogs.message(
        u"%1件の結果を「%2」に保存しました。"_s.arg(m_services.check.rows().size()).arg(name));
}

} // namespace orvanta
