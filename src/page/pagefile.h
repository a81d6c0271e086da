#pragma once

#include "platform/filesystem.h"

#include <QString>

namespace orvanta {

struct PageReadResult
{
    bool ok = false;
    QString text;
    QString error;
};

namespace PageFile {

// The bytes of a page write: the text and its tail (the footer, or nothing) in code page
// 932, ended by one CR LF.
QByteArray bytes(QStringView text, QStringView tail = {});
// Writes those bytes, replacing the file atomically.
IoResult write(const QString &path, QStringView text, QStringView tail = {});

// Reads a saved page whole. Where it ends with this program's footer (and the line end
// every write adds), the footer is taken off, so adding to the page and saving again
// gives one footer.
PageReadResult read(const QString &path);

} // namespace PageFile

} // namespace orvanta
