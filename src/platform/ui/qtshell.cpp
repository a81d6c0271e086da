/*
 * Opens files and addresses with the desktop's own programs; true means the request was handed
 * over, not that the program succeeded.
 */
#include "qtshell.h"

#include <QDesktopServices>
#include <QUrl>

namespace orvanta {

bool QtShell::openFile(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtShell::openAddress(const QString &address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

} // namespace orvanta
