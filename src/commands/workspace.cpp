#include "workspace.h"

#include "favorites/foldercontents.h"

#include <QDir>

namespace orvanta {

QString defaultFavoritesFolder()
{
    return QDir::homePath() + QStringLiteral("/Favorites");
}

Workspace::Workspace(QObject *parent) : QObject(parent)
{
    connect(&FolderView, &FolderViewModel::pathChanged, this, [this](const QString &path) {
        if (!m_presetFolder.isNull() && m_presetFolder == path)
            shortcuts.assign(path, m_presetNames, false);
        else
            FolderContents::FillShortcutList(path, false, shortcuts);
        m_presetFolder = QString();
        m_presetNames = QStringList();
    });
}

void Workspace::presetListing(const QString &folder, const QStringList &names)
{
    m_presetFolder = folder;
    m_presetNames = names;
}

} // namespace orvanta
