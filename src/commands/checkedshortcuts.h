#pragma once

#include "fixfiles.h"
#include "fixplan.h"

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace orvanta {

// The shortcuts of a tree as a link check sees them, and the plan of the two changes a check
// makes to them, which the fix runner carries out: moving a dead one aside and writing a
// moved one's new address.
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

// The shortcut's bytes with its address changed: the [InternetShortcut] URL in code page 932
// ("?" for what it cannot hold) and, where the address is not plain ASCII or the file has
// one, the [InternetShortcut.W] URL in UTF-7, as the import writes them. Every other line
// stays as it was, line ends included. Empty for bytes that are not a code page 932 file
// (a byte-order mark): those are left alone.
QByteArray withAddress(const QByteArray &bytes, const QString &address);
// The check's two fixes as one plan for the fix runner: each dead shortcut (relative to root)
// moved into deadFolder under its path below root, and each moved one given its new address.
// A dead shortcut already inside deadFolder stays where it is: moved there by an earlier
// check, it would go one level deeper at every run.
struct Change
{
    QString relative;
    QString address; // a rewrite's new address; empty for a move
};
struct Planned
{
    FixPlan plan;
    std::vector<size_t> source; // each step's change, by its index
    // The changes that are no step, by index, and why (a move into the folder a shortcut is
    // in already is none, and no problem either).
    std::vector<std::pair<size_t, FixProblem>> notPlanned;
};
Planned planFixes(const QString &root, const std::vector<Change> &changes,
                  const QString &deadFolder);

} // namespace CheckedShortcuts

} // namespace orvanta
