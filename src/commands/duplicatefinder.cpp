/*
 * Lists a tree's shortcuts, reads their addresses and dates on several threads, and hands the
 * result to Duplicates::group. The listing and the grouping run one after the other; only the
 * reading in between is shared out. Cancelling is looked at between these stages and before a run
 * of files, so a cancelled look returns without grouping.
 */
#include "duplicatefinder.h"

#include "treelisting.h"

#include "favorites/shortcutreader.h"
#include "platform/filesystem.h"
#include "platform/sharedwork.h"

#include <QThreadPool>

namespace orvanta {
namespace {

// Files read by one helper at a time: enough to make the hand-over cheap.
constexpr size_t kRun = 256;

} // namespace

DuplicateFinder::DuplicateFinder(QHash<QString, QString> movedTo, QObject *parent)
    : TreeFinder(parent), m_movedTo(std::move(movedTo))
{
}

DuplicateFinder::~DuplicateFinder()
{
    // The base destructor runs only after m_movedTo and m_findings are gone, and look() uses both,
    // so the work has to stop here.
    stopLooking();
}

FindOutcome DuplicateFinder::look(const QString &root)
{
    m_findings = {};
    TreeListing listing;
    if (!listing.scan(root, &pool(), helpers(), cancelFlag()))
        return cancelled() ? FindOutcome::Cancelled : FindOutcome::NoFolder;
    m_findings.root = listing.root();
    std::vector<Duplicates::Shortcut> all;
    for (int i = 0; i < listing.count(); ++i) {
        m_findings.folders.append(listing.relative(i));
        for (const QString &name : listing.shortcutsOf(i))
            all.push_back({i, name, {}, 0, 0, 0, {}});
    }
    if (cancelled())
        return FindOutcome::Cancelled;
    const int total = int(all.size());
    std::atomic<int> done{0};
    // Rounded up so that the last, shorter run counts: 600 shortcuts make (600 + 255) / 256 = 3
    // runs, the third with 88. A run writes only to its own slice of all, which therefore needs no
    // lock.
    runShared(&pool(), helpers(), (all.size() + kRun - 1) / kRun, [&](size_t run) {
        if (cancelled())
            return;
        for (size_t i = run * kRun; i < std::min(all.size(), (run + 1) * kRun); ++i) {
            Duplicates::Shortcut &s = all[i];
            FileSystem::FileStamp stamp;
            const ReadResult file = FileSystem::readListedFile(
                listing.path(s.folder) + u'/' + s.name, ShortcutReader::kReadLimit, stamp);
            // A file that cannot be read keeps its empty address and is dropped with the others
            // below.
            if (!file.ok)
                continue;
            s.address = ShortcutReader::profileValue(file.data, QStringLiteral("InternetShortcut"),
                                                     QStringLiteral("URL"), QString());
            s.modifiedMs = stamp.modifiedNs / 1'000'000;
            if (!s.address.isEmpty())
                Duplicates::setKeys(s, m_movedTo);
        }
        reportProgress(done += int(std::min(kRun, all.size() - run * kRun)), total);
    });
    if (cancelled())
        return FindOutcome::Cancelled;
    // Shortcuts without an address lead nowhere: they are no one's duplicates.
    std::erase_if(all, [](const Duplicates::Shortcut &s) { return s.address.isEmpty(); });
    m_findings.shortcuts = std::move(all);
    Duplicates::group(m_findings, m_withProbable);
    return FindOutcome::Done;
}

} // namespace orvanta
