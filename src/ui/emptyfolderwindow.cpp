/*
 * Lists the empty folders found and sends the chosen ones to the trash. The model keeps no rows of
 * its own: row n is entry n of the window's vector, which it reads by reference. The row numbers
 * an action receives can therefore go to the plan as they are. setFolders replaces the vector and
 * then reloads the model, and the removal is left to the carryOut service.
 */
#include "emptyfolderwindow.h"

#include "undofixbutton.h"

#include "platform/dialogs.h"
#include "platform/filesystem.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace orvanta {

EmptyFolderModel::EmptyFolderModel(const std::vector<EmptyFolders::Folder> &folders,
                                   QObject *parent)
    : QAbstractTableModel(parent), m_folders(folders)
{
}

// Nothing stands between the two calls because there are no rows to rebuild. It is to be called
// whenever the vector has changed, so that the views read it again.
void EmptyFolderModel::reload()
{
    beginResetModel();
    endResetModel();
}

int EmptyFolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_folders.size());
}

int EmptyFolderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EmptyFolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_folders.size())
        return {};
    const EmptyFolders::Folder &f = m_folders[size_t(index.row())];
    // Answered before the column is looked at, so each cell of a row gives the same kind, matching
    // the filter's 0 and 1.
    if (role == KindRole)
        return f.inside > 0 ? 1 : 0;
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    if (index.column() == Folder)
        return FileSystem::shownPath(f.relative);
    // Sorted as a number, since as text 10 would come before 9.
    if (index.column() == Inside)
        return role == SortRole ? QVariant(f.inside) : QVariant(QString::number(f.inside));
    return {};
}

QVariant EmptyFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == Folder)
        return u"フォルダー"_s;
    if (section == Inside)
        return u"中の空のフォルダー"_s;
    return {};
}

EmptyFolderWindow::EmptyFolderWindow(Services services, QWidget *owner)
    : ResultsWindow(services.dialogs, owner, u"EmptyFolderWindow"_s,
                    u"空のフォルダーを探した結果"_s),
      m_services(std::move(services)), m_model(m_folders)
{
    setModel(&m_model, EmptyFolderModel::KindRole, EmptyFolderModel::SortRole);
    setFilterChoices({{u"空"_s, 0}, {u"空のフォルダーだけを含む"_s, 1}});
    Action a;
    a.name = u"removeEmpty"_s;
    a.text = u"ごみ箱へ移す"_s;
    a.nothingToDo = u"ごみ箱へ移す空のフォルダーはありません。"_s;
    a.refusal = m_services.refusal;
    // Counts the rows, so the empty folders inside a listed one are not in the number.
    a.question = [this](const std::vector<int> &rows) {
        return u"空のフォルダー%1個をごみ箱へ移します。よろしいですか？"_s.arg(rows.size());
    };
    a.act = [this](const std::vector<int> &rows) {
        // The window may be closed before the fix ends.
        m_services.carryOut(EmptyFolders::plan(m_root, m_folders, rows),
                            [self = QPointer<EmptyFolderWindow>(this)](const QString &said) {
                                if (self && !said.isEmpty())
                                    self->dialogs().message(said);
                            });
        return QString();
    };
    addAction(std::move(a));
    addExtraButton(new UndoFixButton(m_services.fixes, dialogs(), [this](const UndoReport &) {
        if (m_services.undone)
            m_services.undone();
    }));
}

// The root is stored with the list because the folders' paths are relative to it, and the plan
// needs both.
void EmptyFolderWindow::setFolders(const QString &root, std::vector<EmptyFolders::Folder> folders)
{
    m_root = root;
    m_folders = std::move(folders);
    m_model.reload();
}

} // namespace orvanta
