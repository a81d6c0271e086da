/*
 * Keeps the shortcut list in step with the folder view. A change of path fills the list from names
 * preset for that folder, or else by listing it; a change of order refills it in place.
 */
#include "workspace.h"

#include "favorites/foldercontents.h"

#include <QDir>
#include <QSet>

namespace orvanta {

QString defaultFavoritesFolder()
{
    return QDir::homePath() + QStringLiteral("/Favorites");
}

Workspace::Workspace(QObject *parent) : QObject(parent)
{
    connect(&FolderView, &FolderViewModel::pathChanged, this, [this](const QString &path) {
        // Without the null test, an unset preset would equal an empty path.
        if (!m_presetFolder.isNull() && m_presetFolder == path)
            shortcuts.assign(path, m_presetNames, false);
        else
            FolderContents::FillShortcutList(path, false, shortcuts, browserOrder());
        // A preset serves one change of folder at most, even one to another folder.
        m_presetFolder = QString();
        m_presetNames = QStringList();
    });
}

void Workspace::setBrowserOrder(bool on)
{
    if (on == browserOrder())
        return;
    FolderView.setBrowserOrder(on);
    if (shortcuts.folder().isEmpty())
        return;
    // Ticks are kept by file name, since the refill can move every index.
    QSet<QString> ticked;
    for (int i = 0; i < shortcuts.count(); ++i)
        if (shortcuts.isTicked(i))
            ticked.insert(shortcuts.fileName(i));
    const QString folder = shortcuts.folder();
    FolderContents::FillShortcutList(folder, false, shortcuts, on);
    for (int i = 0; i < shortcuts.count(); ++i)
        if (ticked.contains(shortcuts.fileName(i)))
            shortcuts.setTicked(i, true);
}

void Workspace::presetListing(const QString &folder, const QStringList &names)
{
    m_presetFolder = folder;
    m_presetNames = names;
}

} // namespace orvanta
