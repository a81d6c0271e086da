#include "linkcheckcommand.h"

#include "checkedshortcuts.h"
#include "commandrunner.h"
#include "commandview.h"
#include "linkreport.h"

#include "linkcheck/checkcache.h"

#include <QEventLoop>

namespace orvanta {

LinkCheckCommand::LinkCheckCommand(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

LinkCheckCommand::~LinkCheckCommand() = default;

bool LinkCheckCommand::run(const QString &root, const CheckOptions &options)
{
    if (m_running || m_services.busy.running())
        return false;
    const CommandGuard guard(m_services.busy, m_services.view);
    m_running = true;
    std::vector<CheckedShortcuts::Shortcut> found;
    const std::atomic<bool> *stop = m_services.runner.asideStop();
    m_services.runner.runAside([&] { found = CheckedShortcuts::collect(root, stop); });
    if (stop && stop->load()) {
        // Its window was closed while the tree was walked: no check, and no results changed.
        m_running = false;
        return false;
    }

    m_root = root;
    m_rows.clear();
    m_rows.reserve(found.size());
    QStringList addresses;
    addresses.reserve(qsizetype(found.size()));
    QHash<QString, std::vector<size_t>> rowsOf;
    for (CheckedShortcuts::Shortcut &shortcut : found) {
        rowsOf[shortcut.address].push_back(m_rows.size());
        LinkResult unchecked;
        unchecked.address = shortcut.address;
        m_rows.push_back(
            {std::move(shortcut.relative), std::move(shortcut.plainAddress), std::move(unchecked)});
        addresses.append(m_rows.back().result.address);
    }
    found = {};

    LinkChecker checker(m_services.transport, options);
    m_checker = &checker;
    QHash<QString, LinkResult> results;
    bool cancelled = false;
    QEventLoop loop;
    connect(&checker, &LinkChecker::checked, this, [&](const LinkResult &result) {
        for (size_t row : rowsOf.value(result.address))
            m_rows[row].result = result;
        results.insert(result.address, result);
    });
    connect(&checker, &LinkChecker::progress, this,
            [this](int done, int total) { emit progress(done, total); });
    connect(&checker, &LinkChecker::finished, &loop, [&](bool stopped) {
        cancelled = stopped;
        loop.quit();
    });
    emit progress(0, 0);
    checker.start(addresses);
    loop.exec();
    m_checker = nullptr;
    m_running = false;
    m_lastCancelled = cancelled;
    if (cancelled) // what was never decided is no result
        std::erase_if(m_rows,
                      [&](const Row &row) { return !results.contains(row.result.address); });

    // What a cancelled check decided is kept too, over what earlier checks found.
    loadKept();
    for (const Row &row : m_rows)
        if (results.contains(row.result.address))
            LinkReport::keep(m_kept, row.result, row.plainAddress);
    keep();
    emit resultsChanged();
    return !cancelled;
}

void LinkCheckCommand::cancel()
{
    if (m_checker)
        m_checker->cancel();
}

void LinkCheckCommand::updateRows(const std::vector<RowChange> &changes)
{
    if (changes.empty())
        return;
    loadKept();
    for (const RowChange &change : changes) {
        if (change.row >= m_rows.size())
            continue;
        m_rows[change.row].relative = change.relative;
        m_rows[change.row].result = change.result;
        LinkReport::keep(m_kept, change.result);
    }
    keep();
    emit resultsChanged();
}

const LinkResult *LinkCheckCommand::lastVerdict(const QString &address)
{
    loadKept();
    const auto found = m_kept.constFind(address);
    return found == m_kept.constEnd() ? nullptr : &found.value();
}

void LinkCheckCommand::loadKept()
{
    if (m_keptLoaded)
        return;
    m_kept = CheckCache::load(m_services.cacheFile);
    m_keptLoaded = true;
}

void LinkCheckCommand::keep()
{
    // The cache only spares a check after a restart: a failure to write it is no reason to
    // stop the user.
    CheckCache::save(m_kept.values(), m_services.cacheFile);
}

} // namespace orvanta
