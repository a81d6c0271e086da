#include "workspace.h"

#include "favorites/foldernames.h"

namespace orvanta {

Workspace::Workspace(QObject *parent) : QObject(parent)
{
    connect(&folderView, &FolderView::pathChanged, this, [this](const QString &path) {
        FolderNames::FillShortcutList(path, false, shortcuts);
    });
}

} // namespace orvanta
