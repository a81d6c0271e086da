#pragma once

#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

// Lists a folder and every folder below it, depth first, each folder before the folders
// inside it. A folder link leading back to the scanned folder or to a folder above it on
// the current path is neither stored nor entered, so every scan ends.
class FolderScan
{
public:
    // Returns the index of the last filled cell (FolderCount - 1), or -1 when the path does
    // not exist. Folders in "above" count as lying above the scanned one: a path that leads
    // to one of them is not scanned (-1), and no folder link inside may lead to them.
    int ScanFolderTree(const QString &path, const std::vector<FileId> &above = {});
    // The part of a text before its first NUL (the whole text without one). Names and
    // values read from the system or from files end there.
    static QString TrimAtNul(const QString &text);

    const QStringList &FolderList() const { return m_folderList; }
    qint32 FolderCount() const { return m_folderCount; }

private:
    // ScanFolderTree's recursion: lists folder and stores each folder below it as a child of
    // base (the folder's path in the scan's form), each before the folders inside it.
    void ScanSubfolders(const QString &folder, const QString &base, const FileId &id);

    QStringList m_folderList{QString()};
    qint32 m_folderCount = 0;
    std::vector<FileId> m_pathIds; // the folders from the scanned one down to the current one
};

} // namespace orvanta
