/*
 * Turns a flat list of shortcuts into groups and the groups into plans that trash the surplus.
 * setKeys has to run on the shortcuts before group, which joins equal keys, replaces
 * findings.groups and lets keepBy pick the kept members. removalPlan and copiesPlan then read the
 * findings and build steps without touching a file. Groups hold indices into findings.shortcuts,
 * so that vector must not be reordered or shrunk once they exist.
 */
#include "duplicates.h"

#include "favorites/addressnormaliser.h"
#include "linkcheck/linkresult.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <numeric>

namespace orvanta {
namespace {

// Disjoint sets over shortcut indices. A copy carries the joins made so far, which is how group
// grows the probable sets out of the sure ones.
class UnionFind
{
public:
    explicit UnionFind(size_t count) : m_parent(count)
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    int find(int i)
    {
        while (m_parent[size_t(i)] != i) {
            // Points each visited index at its grandparent, so later searches are shorter. With
            // the chain 3, 2, 1, 0, find(3) hangs 3 on 1, steps to 1 and ends at 0.
            m_parent[size_t(i)] = m_parent[size_t(m_parent[size_t(i)])];
            i = m_parent[size_t(i)];
        }
        return i;
    }
    // The lower index stays the root, so that a group's root is its first member.
    void unite(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[size_t(std::max(a, b))] = std::min(a, b);
    }

private:
    std::vector<int> m_parent;
};

// Members by the hash of a key; the keys themselves are made only where two hashes meet.
class KeyIndex
{
public:
    using KeyOf = std::function<QString(int member, int which)>;
    explicit KeyIndex(KeyOf keyOf) : m_keyOf(std::move(keyOf)) {}

    // The earlier member with the same key, or -1 (this one is then recorded).
    int find(size_t hash, int member, int which)
    {
        // The first member under a hash is recorded without making its key, so a hash met once
        // costs no normalising. On the second meeting the first key is made and held in
        // m_firstKeys, and the newcomer's key is compared with it as text, since equal hashes
        // alone prove nothing.
        const auto it = m_first.constFind(hash);
        if (it == m_first.cend()) {
            m_first.insert(hash, {member, which});
            return -1;
        }
        auto known = m_firstKeys.find(hash);
        if (known == m_firstKeys.end())
            known = m_firstKeys.insert(hash, m_keyOf(it->first, it->second));
        const QString key = m_keyOf(member, which);
        if (key == *known)
            return it->first;
        // Another key with the same hash.
        const auto spilled = m_spilled.constFind(key);
        if (spilled != m_spilled.cend())
            return *spilled;
        // Stored by the key's text, so several different keys under one hash each keep their own
        // first member.
        m_spilled.insert(key, member);
        return -1;
    }

private:
    KeyOf m_keyOf;
    QHash<size_t, std::pair<int, int>> m_first;
    QHash<size_t, QString> m_firstKeys;
    QHash<QString, int> m_spilled;
};

// The members of each set with more than one, in the order of their first members.
std::vector<std::vector<int>> setsOf(UnionFind &sets, size_t count)
{
    // Maps a root to its set's place in out, -1 until the set is opened. Indices with the roots 0,
    // 1, 0, 3, 1 give {0, 2} and {1, 4}; index 3 is alone and left out.
    std::vector<int> slot(count, -1);
    std::vector<std::vector<int>> out;
    std::vector<int> size(count, 0);
    for (int i = 0; i < int(count); ++i)
        ++size[size_t(sets.find(i))];
    for (int i = 0; i < int(count); ++i) {
        const int root = sets.find(i);
        if (size[size_t(root)] < 2)
            continue;
        if (slot[size_t(root)] < 0) {
            slot[size_t(root)] = int(out.size());
            out.emplace_back();
        }
        out[size_t(slot[size_t(root)])].push_back(i);
    }
    return out;
}

Duplicates::Grade sureGrade(const Duplicates::Findings &findings, const std::vector<int> &members)
{
    // Sure sets are joined by address or by moved-to address, so differing exact keys mean that a
    // move linked some of the members.
    const QString first = findings.exactKey(members.front());
    for (size_t m = 1; m < members.size(); ++m)
        if (findings.exactKey(members[m]) != first)
            return Duplicates::Grade::Moved;
    return Duplicates::Grade::Same;
}

// Counts the folders above a relative path: "News/Tech/a.url" gives 2, "a.url" gives 0.
int levelsOf(const QString &path)
{
    return int(path.count(u'/'));
}

// A name without ".url" and an import's " (N)", and that N (1 without one).
std::pair<QString, int> baseName(const QString &name)
{
    QString stem = name.endsWith(u".url", Qt::CaseInsensitive) ? name.chopped(4) : name;
    int number = 1;
    if (stem.endsWith(u')')) {
        // "News (2).url" has the stem "News (2)" and becomes {"news", 2}. An opening at position 0
        // does not count, so a stem is not cut down to nothing.
        const qsizetype open = stem.lastIndexOf(QStringLiteral(" ("));
        bool ok = false;
        const int n = open > 0 ? stem.mid(open + 2).chopped(1).toInt(&ok) : 0;
        // Only a number written plainly, from 2 up, is taken off. "News (1)" and "News (02)" stay
        // whole and count as names of their own.
        if (ok && n >= 2 && stem.mid(open + 2).chopped(1) == QString::number(n)) {
            number = n;
            stem.truncate(open);
        }
    }
    return {stem.toCaseFolded(), number};
}

std::vector<int> chosenGroups(const Duplicates::Findings &findings, const std::vector<int> &groups)
{
    // An empty choice stands for every group, not for none.
    if (!groups.empty())
        return groups;
    std::vector<int> all(findings.groups.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

FixPlan trashPlan(const Duplicates::Findings &findings, const std::vector<int> &going)
{
    FixPlan plan;
    plan.kind = FixKind::RemoveDuplicates;
    plan.root = findings.root;
    for (const int s : going) {
        FixStep step;
        step.action = FixStep::Action::Trash;
        step.path = findings.absolutePath(s);
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

} // namespace

QString Duplicates::Findings::relativePath(int shortcut) const
{
    const Shortcut &s = shortcuts[size_t(shortcut)];
    const QString &folder = folders.at(s.folder);
    // The root's folder is "", and joining it with "/" would put a slash in front of the name.
    return folder.isEmpty() ? s.name : folder + u'/' + s.name;
}

QString Duplicates::Findings::absolutePath(int shortcut) const
{
    return root + u'/' + relativePath(shortcut);
}

QHash<QString, QString> Duplicates::movedAddresses(const QHash<QString, LinkResult> &kept)
{
    QHash<QString, QString> out;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (it->verdict == Verdict::moved && !it->finalAddress.isEmpty())
            out.insert(it.key(), it->finalAddress);
    return out;
}

QString Duplicates::Findings::exactKey(int shortcut) const
{
    return AddressNormaliser::exact(shortcuts[size_t(shortcut)].address);
}

// Helpers call this for different shortcuts at the same time: it writes to its own shortcut only
// and must leave movedTo as it is.
void Duplicates::setKeys(Shortcut &shortcut, const QHash<QString, QString> &movedTo)
{
    const AddressNormaliser::Keys keys = AddressNormaliser::keys(shortcut.address);
    shortcut.exactHash = qHash(keys.exact);
    shortcut.probableHash = qHash(keys.probable);
    // The cache keeps an address's password as "***".
    const auto moved = movedTo.constFind(withoutPassword(shortcut.address));
    // Brought into the exact form so that group can compare it directly with other shortcuts'
    // exact keys.
    if (moved != movedTo.cend())
        shortcut.movedTo = AddressNormaliser::exact(*moved);
}

void Duplicates::group(Findings &findings, bool withProbable)
{
    const std::vector<Shortcut> &all = findings.shortcuts;
    const size_t count = all.size();
    // The same address, or the same address moved to: both keys in the exact form.
    UnionFind sure(count);
    // which tells the two kinds of key apart: 0 is the member's own address, 1 the address it
    // moved to. Both go into one index, so a shortcut holding A that moved to B meets a shortcut
    // holding B, whichever comes first.
    KeyIndex exact([&](int m, int which) {
        return which == 0 ? findings.exactKey(m) : all[size_t(m)].movedTo;
    });
    for (int i = 0; i < int(count); ++i) {
        if (const int earlier = exact.find(all[size_t(i)].exactHash, i, 0); earlier >= 0)
            sure.unite(earlier, i);
        if (all[size_t(i)].movedTo.isEmpty())
            continue;
        // The member found may be i itself, when an address moved to its own exact form; unite
        // then changes nothing.
        if (const int earlier = exact.find(qHash(all[size_t(i)].movedTo), i, 1); earlier >= 0)
            sure.unite(earlier, i);
    }
    // Starts from the sure joins, so a sure set always lies whole within one probable set. sure
    // itself stays unchanged for the comparison below.
    UnionFind probable = sure;
    KeyIndex probably(
        [&](int m, int) { return AddressNormaliser::probable(all[size_t(m)].address); });
    for (int i = 0; i < int(count); ++i)
        if (const int earlier = probably.find(all[size_t(i)].probableHash, i, 0); earlier >= 0)
            probable.unite(earlier, i);

    findings.groups.clear();
    // With withProbable these sets are left to the loop below, which would otherwise list them
    // twice. The grade is worked out before the members are moved away, as braced values are
    // evaluated from left to right.
    if (!withProbable)
        for (std::vector<int> &members : setsOf(sure, count))
            findings.groups.push_back({sureGrade(findings, members), std::move(members), 0, true});
    for (std::vector<int> &members : setsOf(probable, count)) {
        QSet<int> sureRoots;
        for (const int m : members)
            sureRoots.insert(sure.find(m));
        // Two sure roots mean that only a probable key holds the set together. With the sure set
        // {0, 2} and a lone 5 probably the same as 0, the roots are 0 and 5 and the group is {0,
        // 2, 5}. A single root means the probable keys added nothing.
        if (sureRoots.size() >= 2)
            findings.groups.push_back({Grade::Probable, std::move(members), 0, withProbable});
        else if (withProbable)
            findings.groups.push_back({sureGrade(findings, members), std::move(members), 0, true});
    }
    // Groups acted on come first, then the tree's order. setsOf fills members in rising order, so
    // the front one is the earliest.
    std::stable_sort(findings.groups.begin(), findings.groups.end(),
                     [](const Group &a, const Group &b) {
                         return std::pair(a.acted ? 0 : 1, a.members.front()) <
                                std::pair(b.acted ? 0 : 1, b.members.front());
                     });
    // The groups were made with kept at 0; the default Keep now sets it to the oldest member.
    keepBy(findings, {});
}

int Duplicates::chosen(const Findings &findings, const Group &group, const Keep &keep)
{
    const auto shortcut = [&](int position) -> const Shortcut & {
        return findings.shortcuts[size_t(group.members[size_t(position)])];
    };
    // The added "/" keeps "News" from matching "Newspapers" while still taking in "News/Tech".
    const auto inFolder = [&](int position) {
        const QString &folder = findings.folders.at(shortcut(position).folder);
        return keep.folder.isEmpty() || folder == keep.folder ||
               folder.startsWith(keep.folder + u'/');
    };
    bool anyInFolder = false;
    for (int p = 0; p < int(group.members.size()); ++p)
        anyInFolder = anyInFolder || inFolder(p);
    const auto better = [&](int a, int b) {
        switch (keep.rule) {
        case KeepRule::Newest:
            return shortcut(a).modifiedMs > shortcut(b).modifiedMs;
        case KeepRule::Shortest: {
            const QString pa = findings.relativePath(group.members[size_t(a)]);
            const QString pb = findings.relativePath(group.members[size_t(b)]);
            // Levels are compared before length: "Archive/a.url" with one level beats "A/B/a.url"
            // with two, though it is longer.
            return std::pair(levelsOf(pa), pa.size()) < std::pair(levelsOf(pb), pb.size());
        }
        case KeepRule::InFolder:
            // Only a pair split by the folder is decided here; two members both inside or both
            // outside fall through to the older date.
            if (anyInFolder && inFolder(a) != inFolder(b))
                return inFolder(a);
            [[fallthrough]];
        case KeepRule::Oldest:
            break;
        }
        return shortcut(a).modifiedMs < shortcut(b).modifiedMs;
    };
    int best = 0;
    // Only a strictly better member replaces the best, so on a tie the earlier one in the tree's
    // order stays.
    for (int p = 1; p < int(group.members.size()); ++p)
        if (better(p, best))
            best = p;
    return best;
}

void Duplicates::keepBy(Findings &findings, const Keep &keep)
{
    for (Group &g : findings.groups)
        g.kept = chosen(findings, g, keep);
}

std::vector<std::vector<int>> Duplicates::copies(const Findings &findings,
                                                 const std::vector<int> &groups)
{
    std::vector<std::vector<int>> out;
    // Members already put in a set. A shortcut can be in a sure group and a probable one, and its
    // copies must not be listed twice.
    QSet<int> placed;
    for (const int g : chosenGroups(findings, groups)) {
        QHash<QString, std::vector<int>> sets; // by folder, address and name
        // QHash has no fixed order; this list keeps the sets in the order their first members
        // appear.
        QStringList order;
        for (const int m : findings.groups[size_t(g)].members) {
            if (placed.contains(m))
                continue;
            const Shortcut &s = findings.shortcuts[size_t(m)];
            // The folder's number comes first and the parts are split by line breaks, so they do
            // not run together. "News.url" and "news (2).url" in one folder with one address share
            // a key.
            const QString key = QString::number(s.folder) + u'\n' + findings.exactKey(m) + u'\n' +
                                baseName(s.name).first;
            if (!sets.contains(key))
                order.append(key);
            sets[key].push_back(m);
        }
        for (const QString &key : order) {
            std::vector<int> set = sets.value(key);
            if (set.size() < 2)
                continue;
            // A name without a number counts as 1 and so comes first, ahead of "(2)" and "(3)".
            // Equal numbers keep the tree's order.
            std::stable_sort(set.begin(), set.end(), [&](int a, int b) {
                return baseName(findings.shortcuts[size_t(a)].name).second <
                       baseName(findings.shortcuts[size_t(b)].name).second;
            });
            for (const int m : set)
                placed.insert(m);
            out.push_back(std::move(set));
        }
    }
    return out;
}

FixPlan Duplicates::removalPlan(const Findings &findings, const std::vector<int> &groups)
{
    const std::vector<int> chosenOnes = chosenGroups(findings, groups);
    // Collected over all chosen groups before anything is marked to go, so a member that one group
    // keeps is not trashed on account of another.
    QSet<int> kept;
    for (const int g : chosenOnes) {
        const Group &group = findings.groups[size_t(g)];
        if (group.acted)
            kept.insert(group.members[size_t(group.kept)]);
    }
    std::vector<int> going;
    QSet<int> seen;
    for (const int g : chosenOnes) {
        const Group &group = findings.groups[size_t(g)];
        if (!group.acted)
            continue;
        for (const int m : group.members)
            if (!kept.contains(m) && !seen.contains(m)) {
                seen.insert(m);
                going.push_back(m);
            }
    }
    std::sort(going.begin(), going.end());
    return trashPlan(findings, going);
}

FixPlan Duplicates::copiesPlan(const Findings &findings, const std::vector<int> &groups)
{
    std::vector<int> going;
    // Each set has at least two members and its first one stays. The groups' kept and acted play
    // no part here, so the copy left may differ from the member the group keeps.
    for (const std::vector<int> &set : copies(findings, groups))
        going.insert(going.end(), set.begin() + 1, set.end());
    std::sort(going.begin(), going.end());
    return trashPlan(findings, going);
}

} // namespace orvanta
