/*
 * Finds the outermost empty folders of a listed tree and builds the plan that trashes them. look()
 * scans the tree and passes the listing to find, whose result stays in m_folders; plan then turns
 * all of it or a choice of its indices into steps. Nothing is removed here.
 */
#include "emptyfolders.h"

#include "treelisting.h"

namespace orvanta {

std::vector<EmptyFolders::Folder> EmptyFolders::find(const TreeListing &listing)
{
    const int count = listing.count();
    // Each folder comes before those inside it: from the last one back, a folder is decided
    // after every folder within it.
    std::vector<char> full(size_t(count), 0);
    std::vector<int> inside(size_t(count), 0);
    // The root is left out, as it has no parent to pass anything to. With a, a/b and a/b/c all
    // empty, c adds 1 to b and b adds 2 to a.
    for (int i = count - 1; i > 0; --i) {
        full[size_t(i)] = full[size_t(i)] || listing.holdsOther(i);
        const int parent = listing.parentOf(i);
        if (full[size_t(i)])
            full[size_t(parent)] = 1;
        else
            inside[size_t(parent)] += inside[size_t(i)] + 1;
    }
    std::vector<Folder> out;
    for (int i = 1; i < count; ++i) {
        const int parent = listing.parentOf(i);
        // A folder below an empty one goes with it and is not listed. The root is tested by its
        // index, as it may be empty too without being listed itself.
        if (!full[size_t(i)] && (parent == 0 || full[size_t(parent)]))
            out.push_back({listing.relative(i), inside[size_t(i)]});
    }
    return out;
}

FixPlan EmptyFolders::plan(const QString &root, const std::vector<Folder> &folders,
                           const std::vector<int> &chosen)
{
    FixPlan plan;
    plan.kind = FixKind::RemoveEmptyFolders;
    plan.root = root;
    const auto add = [&](const Folder &folder) {
        FixStep step;
        step.action = FixStep::Action::Trash;
        step.path = root + u'/' + folder.relative;
        plan.steps.push_back(std::move(step));
    };
    // No choice means all folders; the loop after this then has nothing to add.
    if (chosen.empty())
        for (const Folder &folder : folders)
            add(folder);
    for (const int i : chosen)
        add(folders.at(size_t(i)));
    return plan;
}

EmptyFolderFinder::EmptyFolderFinder(QObject *parent) : TreeFinder(parent) {}

EmptyFolderFinder::~EmptyFolderFinder()
{
    // Stops the work before m_folders and m_looked, which look() writes, are destroyed.
    stopLooking();
}

FindOutcome EmptyFolderFinder::look(const QString &root)
{
    m_folders.clear();
    m_looked = 0;
    TreeListing listing;
    if (!listing.scan(root, &pool(), helpers(), cancelFlag()))
        return cancelled() ? FindOutcome::Cancelled : FindOutcome::NoFolder;
    if (cancelled())
        return FindOutcome::Cancelled;
    m_looked = listing.count();
    m_folders = EmptyFolders::find(listing);
    reportProgress(m_looked, m_looked);
    return FindOutcome::Done;
}

} // namespace orvanta
