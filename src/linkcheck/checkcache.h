#pragma once

#include "linkresult.h"

#include "platform/filesystem.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvanta {

// The checks' results, kept in the per-user cache folder so that they outlive the program:
// "$XDG_CACHE_HOME/orvanta/linkcheck.tsv" (~/.cache when the variable is unset). One line
// per address, tab-separated: verdict word, status, address, final address, reason, with
// backslash, tab, CR and LF written as \\, \t, \r and \n. The first line names the format.
// A password written into an address is kept as "***" (see withoutPassword()), and the
// results are found by their address written so.
//
// Every check merges what it found into the file (merge()): under a lock, so that two checks
// at once (two windows, a window and a script) lose nothing of each other's, and atomically.
namespace CheckCache {

QString path();

// The keep rule: a result replaces what was kept for its address, and is kept under the
// shortcut's plain address too where that differs (a page's links are made of the plain
// one).
void keep(QHash<QString, LinkResult> &kept, const LinkResult &result,
          const QString &plainAddress = {});
// What was kept for an address; nothing for one no check has seen.
const LinkResult *find(const QHash<QString, LinkResult> &kept, const QString &address);

struct Loaded
{
    QHash<QString, LinkResult> results; // by address
    // False when the file is there but cannot be read or is not one of ours; a missing
    // file is no failure, only empty.
    bool ok = true;
    QString error;
};
Loaded read(const QString &file = path());

// Merges results (as keep() makes them) into the file under its lock, and gives back all
// that is kept now. A file that is there but cannot be read is left alone: written over, it
// would lose what it holds.
struct Merged
{
    IoResult written;
    QHash<QString, LinkResult> kept;
};
Merged merge(const QHash<QString, LinkResult> &results, const QString &file = path());

// Replaces the kept results atomically.
IoResult save(const QList<LinkResult> &results, const QString &file = path());

} // namespace CheckCache

} // namespace orvanta
