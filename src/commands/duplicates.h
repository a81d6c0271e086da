#pragma once

#include "fixplan.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

struct LinkResult;

// Shortcuts that lead to the same page, in groups, and the one each group keeps: what the
// duplicate finder found, the rules that choose, and the plan that removes the rest.
namespace Duplicates {

struct Shortcut
{
    int folder = 0;        // in Findings::folders
    QString name;          // the file's name in its folder
    QString address;       // as the shortcut holds it
    qint64 modifiedMs = 0; // the file's modification time (the bookmark's date), UTC
    // The keys are kept as their hashes only; where two meet, the keys themselves decide.
    size_t exactHash = 0;    // of AddressNormaliser::exact of the address
    size_t probableHash = 0; // of AddressNormaliser::probable of the address
    QString movedTo; // where the last link check found it moved to, in the exact form; or none
};

enum class Grade
{
    Same,     // the same address once normalised
    Moved,    // also addresses the last link check found moved to the same address
    Probable, // probably the same: acted on only when asked for
};

struct Group
{
    Grade grade = Grade::Same;
    std::vector<int> members; // in Findings::shortcuts, in the tree's order
    int kept = 0;             // the position in members of the one kept
    bool acted = true;        // false: listed only (a probable group when those are not asked for)
};

struct Findings
{
    QString root;                    // absolute
    QStringList folders;             // below the root, with "/"; folder 0 is the root, ""
    std::vector<Shortcut> shortcuts; // every shortcut of the tree with an address, in order
    std::vector<Group> groups;

    QString relativePath(int shortcut) const;
    QString absolutePath(int shortcut) const;
    QString exactKey(int shortcut) const;
};

// The address each address was found moved to by the kept link-check results.
QHash<QString, QString> movedAddresses(const QHash<QString, LinkResult> &kept);
// Fills the keys of a shortcut whose address is read; movedTo as movedAddresses gives it.
void setKeys(Shortcut &shortcut, const QHash<QString, QString> &movedTo);

// Groups the shortcuts: the same address or the same address moved to form a group that is
// acted on; shortcuts only probably the same form a group apart, listed but not acted on
// (each member also shows in its own group, if it has one), or, with withProbable, one group
// with them that is acted on. Each group keeps the oldest.
void group(Findings &findings, bool withProbable);

enum class KeepRule
{
    Oldest,   // the earliest date; ties: the first in the tree's order
    Newest,   // the latest date
    Shortest, // the fewest folders above it, then the shortest path
    InFolder, // the oldest of those in the folder or below it; none there: the oldest
};
struct Keep
{
    KeepRule rule = KeepRule::Oldest;
    QString folder; // InFolder: below the root, with "/"; empty is the root's whole tree
};
// The member of the group the rule keeps (its position in members).
int chosen(const Findings &findings, const Group &group, const Keep &keep);
// Sets every group's kept member by the rule.
void keepBy(Findings &findings, const Keep &keep);

// Exact copies: shortcuts of one folder with the same address whose names differ only by
// letter case and an import's " (2)". Each set lists the one kept first: the name without a
// number, else the lowest one. Only sets of the given groups count (all groups: empty).
std::vector<std::vector<int>> copies(const Findings &findings, const std::vector<int> &groups = {});

// The plan that sends every member of the given groups (all: empty) but the kept one to the
// trash; groups not acted on are left out, and a shortcut in two groups goes once.
FixPlan removalPlan(const Findings &findings, const std::vector<int> &groups = {});
// The plan that sends all but the kept one of each set of exact copies to the trash.
FixPlan copiesPlan(const Findings &findings, const std::vector<int> &groups = {});

} // namespace Duplicates

} // namespace orvanta
