#include "programfolders.h"

#include "filesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvanta {

QString ProgramFolders::previewFile()
{
    const QString name = QStringLiteral("temp.html");
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (QFileInfo(programFolder).isWritable())
        return programFolder + kPathSeparator + name;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return QDir::toNativeSeparators(data) + kPathSeparator + name;
}

QString ProgramFolders::dataFile(const QString &name)
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QStandardPaths::locate(QStandardPaths::AppDataLocation, name, QStandardPaths::LocateFile);
    return installed.isEmpty() ? beside : installed;
}

} // namespace orvanta
