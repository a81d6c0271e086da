#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace orvanta {

// The shortcuts of a tree as a link check sees them, and the two changes a check makes to
// them: moving a dead one aside and writing a moved one's new address.
namespace CheckedShortcuts {

struct Shortcut
{
    QString relative;     // to the tree's root, with "/"
    QString address;      // the [InternetShortcut.W] one where there is one, else the plain one
    QString plainAddress; // the [InternetShortcut] one, which the page's links are made of
};

// Every shortcut of the tree, as the page lists them (*.url in any letter case, hidden files
// left out), all levels, in the order of the folder view and the shortcut list: the walk of
// FolderScan, each real folder once. Once stop is set, what was found so far. The folders
// leaveOut names (absolute, normalised) and what they hold are left out: the one dead
// shortcuts are moved into may lie inside the tree.
std::vector<Shortcut> collect(const QString &root, const std::atomic<bool> *stop = nullptr,
                              const QStringList &leaveOut = {});

struct MoveResult
{
    bool ok = false;
    QString path; // where the shortcut is now
    QString error;
};
// Moves root/relative to folder/relative, making the folders it needs. An existing file is
// never replaced: the name gets " (2)", " (3)", ... as the import names files.
MoveResult moveInto(const QString &root, const QString &relative, const QString &folder);

// The shortcut's bytes with its address changed: the [InternetShortcut] URL in code page 932
// ("?" for what it cannot hold) and, where the address is not plain ASCII or the file has
// one, the [InternetShortcut.W] URL in UTF-7, as the import writes them. Every other line
// stays as it was, line ends included. Empty for bytes that are not a code page 932 file
// (a byte-order mark): those are left alone.
QByteArray withAddress(const QByteArray &bytes, const QString &address);
// Writes that, replacing the file atomically.
IoResult rewriteAddress(const QString &path, const QString &address);

} // namespace CheckedShortcuts

} // namespace orvanta
