/*
 * Works out where the program's own files lie, starting from the folder of the executable. Whether
 * the installed data folder exists tells an installed program from one run out of its build, and
 * previewFile() depends on that answer.
 */
#include "programfolders.h"

#include "filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvanta {

namespace {

// The subfolder is set by the build and taken relative to the executable; cleanPath() resolves any
// ".." in it.
QString installedDataFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QStringLiteral(ORVANTA_DATA_SUBDIR));
}

} // namespace

bool ProgramFolders::isInstalled()
{
    return QFileInfo(installedDataFolder()).isDir();
}

QStringList ProgramFolders::pluginFolders()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return {appDir, QDir::cleanPath(appDir + u'/' + QStringLiteral(ORVANTA_PLUGIN_SUBDIR))};
}

QString ProgramFolders::previewFile()
{
    const QString name = QStringLiteral("temp.html");
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    // An installed program's folder is shared by every user (and writable for root).
    if (!isInstalled() && QFileInfo(programFolder).isWritable())
        return FileSystem::childPath(programFolder, name);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The per-user folder may not exist before the first run.
    QDir().mkpath(data);
    return FileSystem::childPath(QDir::toNativeSeparators(data), name);
}

QString ProgramFolders::settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvanta/orvanta.conf");
}

QString ProgramFolders::dataFile(const QString &name)
{
    // A file beside the program wins over the installed one, and that over the standard data
    // folders.
    QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    if (QFileInfo::exists(beside))
        return beside;
    QString installed = installedDataFolder() + u'/' + name;
    if (QFileInfo::exists(installed))
        return installed;
    const QString located =
        QStandardPaths::locate(QStandardPaths::AppDataLocation, name, QStandardPaths::LocateFile);
    // When nothing is found the path beside the program is returned all the same, so a result does
    // not prove that the file exists.
    return located.isEmpty() ? beside : located;
}

} // namespace orvanta
