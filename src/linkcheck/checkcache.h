#pragma once

#include "linkresult.h"

#include "platform/filesystem.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvanta {

// The last check's results, kept in the per-user cache folder so that they outlive the
// program: "$XDG_CACHE_HOME/orvanta/linkcheck.tsv" (~/.cache when the variable is unset).
// One line per address, tab-separated: verdict word, status, address, final address, reason,
// with backslash, tab, CR and LF written as \\, \t, \r and \n. The first line names the format.
namespace CheckCache {

QString path();
// Replaces the kept results atomically.
IoResult save(const QList<LinkResult> &results, const QString &file = path());
// The kept results by address; empty when there are none or the file is not one of ours.
QHash<QString, LinkResult> load(const QString &file = path());

} // namespace CheckCache

} // namespace orvanta
