#include "foldermerge.h"

#include "treelisting.h"

#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/foldercontents.h"
#include "platform/filesystem.h"

#include <QHash>
#include <QSet>

namespace orvanta {
namespace {

// The number of an import's " (N)" at the end of a name, 0 for none.
int importNumber(const QString &name, qsizetype *at = nullptr)
{
    if (!name.endsWith(u')'))
        return 0;
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
    if (open < 0)
        return 0;
    const QString digits = name.mid(open + 2).chopped(1);
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n < 2 || digits != QString::number(n))
        return 0;
    if (at)
        *at = open;
    return n;
}

// What a merge knows of each folder it moves things into: the names taken there, and its
// folders by their keys, both as they are now with what the plan has put there so far.
struct Targets
{
    struct Target
    {
        QSet<QString> used; // case-folded
        QHash<QString, QString> folders;
    };
    QHash<QString, Target> known;

    static Target listed(const QString &folder)
    {
        Target target;
        if (const auto entries = FileSystem::listDirectory(folder)) {
            for (const DirEntry &e : *entries) {
                target.used.insert(e.name.toCaseFolded());
                if (e.kind == EntryKind::Folder && !e.isLink &&
                    !target.folders.contains(FolderMerge::key(e.name)))
                    target.folders.insert(FolderMerge::key(e.name), e.name);
            }
        }
        return target;
    }
    Target &at(const QString &folder)
    {
        auto it = known.find(folder);
        if (it == known.end())
            it = known.insert(folder, listed(folder));
        return *it;
    }
};

std::pair<QString, QString> stemAndSuffix(const QString &name)
{
    if (name.endsWith(u".url", Qt::CaseInsensitive))
        return {name.chopped(4), name.right(4)};
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

void addMove(FixPlan &plan, const QString &from, const QString &to)
{
    FixStep step;
    step.action = FixStep::Action::Move;
    step.path = from;
    step.target = to;
    plan.steps.push_back(std::move(step));
}

// Merges the sources, in order, into target (which may be a folder the plan has yet to make):
// their files first, then their folders by key. A folder that only one source has and the
// target has none like moves whole; any other merges in turn, so that no step changes a
// folder an earlier step of the run moved (its undo could not tell it from a change since).
void mergeAll(Targets &targets, const QString &target, const QStringList &sources, FixPlan &plan,
              int depth)
{
    if (depth > 256)
        return;
    QStringList keys;                    // of the sources' folders, in the order first met
    QHash<QString, QStringList> folders; // by key: the sources' folders
    QStringList merged;                  // the sources that could be listed
    for (const QString &source : sources) {
        const auto entries = FileSystem::listDirectory(source);
        if (!entries)
            continue; // left as it is, and so never sent to the trash
        merged.append(source);
        for (const DirEntry &e : *entries) {
            if (TreeListing::isOwnHiddenFile(e.name))
                continue; // goes to the trash with its folder
            const QString from = source + u'/' + e.name;
            if (e.kind == EntryKind::Folder && !e.isLink) {
                const QString k = FolderMerge::key(e.name);
                if (!folders.contains(k))
                    keys.append(k);
                folders[k].append(from);
                continue;
            }
            const auto [stem, suffix] = stemAndSuffix(e.name);
            addMove(plan, from,
                    target + u'/' +
                        FavoritesWriter::uniqueName(stem, suffix, targets.at(target).used));
        }
    }
    for (const QString &k : keys) {
        const QStringList &those = folders.value(k);
        Targets::Target &into = targets.at(target);
        QString name = into.folders.value(k);
        if (name.isEmpty()) {
            name = FavoritesWriter::uniqueName(FolderContents::GetDirTitle(those.first()), {},
                                               into.used);
            into.folders.insert(k, name);
            if (those.size() == 1) {
                addMove(plan, those.first(), target + u'/' + name);
                continue;
            }
            targets.known.insert(target + u'/' + name, {});
        }
        mergeAll(targets, target + u'/' + name, those, plan, depth + 1);
    }
    if (depth == 0)
        for (const QString &source : merged) {
            FixStep step;
            step.action = FixStep::Action::Trash;
            step.path = source;
            plan.steps.push_back(std::move(step));
        }
}

} // namespace

QString FolderMerge::key(const QString &name)
{
    qsizetype at = name.size();
    importNumber(name, &at);
    QString out;
    for (const QChar c : QStringView(name).first(at))
        if (!c.isSpace())
            out += c;
    return out.toCaseFolded();
}

std::vector<FolderMerge::Group> FolderMerge::find(const TreeListing &listing)
{
    const int count = listing.count();
    // Siblings by their parent and key, in the listing's order.
    QHash<QString, std::vector<int>> siblings;
    QStringList order;
    for (int i = 1; i < count; ++i) {
        const QString k = QString::number(listing.parentOf(i)) + u'/' +
                          key(FolderContents::GetDirTitle(listing.path(i)));
        auto it = siblings.find(k);
        if (it == siblings.end()) {
            order.append(k);
            it = siblings.insert(k, {});
        }
        it->push_back(i);
    }
    std::vector<char> away(size_t(count), 0);
    std::vector<std::pair<int, std::vector<int>>> found; // first member, members kept first
    for (const QString &k : order) {
        std::vector<int> members = siblings.value(k);
        if (members.size() < 2)
            continue;
        // The one kept: the first whose name has no import's number.
        std::stable_partition(members.begin(), members.end(), [&](int i) {
            return importNumber(FolderContents::GetDirTitle(listing.path(i))) == 0;
        });
        for (size_t m = 1; m < members.size(); ++m)
            away[size_t(members[m])] = 1;
        found.emplace_back(*std::min_element(members.begin(), members.end()), std::move(members));
    }
    for (int i = 1; i < count; ++i)
        away[size_t(i)] = away[size_t(i)] || away[size_t(listing.parentOf(i))];
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Group> out;
    for (const auto &[first, members] : found) {
        const int parent = listing.parentOf(first);
        if (away[size_t(parent)])
            continue;
        Group group{listing.relative(parent), {}};
        for (const int m : members)
            group.names.append(FolderContents::GetDirTitle(listing.path(m)));
        out.push_back(std::move(group));
    }
    return out;
}

FixPlan FolderMerge::plan(const QString &root, const std::vector<Group> &groups,
                          const std::vector<int> &chosen)
{
    FixPlan plan;
    plan.kind = FixKind::MergeFolders;
    plan.root = root;
    Targets targets;
    const auto merge = [&](const Group &group) {
        const QString parent = group.parent.isEmpty() ? root : root + u'/' + group.parent;
        QStringList sources;
        for (qsizetype i = 1; i < group.names.size(); ++i)
            sources.append(parent + u'/' + group.names[i]);
        mergeAll(targets, parent + u'/' + group.names.first(), sources, plan, 0);
    };
    if (chosen.empty())
        for (const Group &group : groups)
            merge(group);
    for (const int i : chosen)
        merge(groups.at(size_t(i)));
    return plan;
}

FolderMergeFinder::FolderMergeFinder(QObject *parent) : TreeFinder(parent) {}

FolderMergeFinder::~FolderMergeFinder()
{
    stopLooking();
}

FindOutcome FolderMergeFinder::look(const QString &root)
{
    m_groups.clear();
    TreeListing listing;
    if (!listing.scan(root, &pool(), helpers(), cancelFlag()))
        return cancelled() ? FindOutcome::Cancelled : FindOutcome::NoFolder;
    if (cancelled())
        return FindOutcome::Cancelled;
    m_groups = FolderMerge::find(listing);
    reportProgress(listing.count(), listing.count());
    return FindOutcome::Done;
}

} // namespace orvanta
