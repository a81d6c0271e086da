#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// Makes new files and folders, never replacing anything, for trees written in one go.
namespace NewFiles {

IoResult makeFolder(const QString &path);
// Fails when the file exists. modified: seconds since 1970.
IoResult writeFile(const QString &path, const QByteArray &data,
                   std::optional<qint64> modified = {});
// Renames a folder onto a path that does not exist or is an empty folder.
IoResult moveFolder(const QString &from, const QString &to);
// The longest path the platform opens, in bytes of its file name encoding.
qsizetype maxPathBytes();

} // namespace NewFiles

} // namespace orvanta
