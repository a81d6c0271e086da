#include "addressprefetcher.h"

#include "platform/filesystem.h"

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace orvanta {
namespace {

inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

} // namespace

AddressPrefetcher::AddressPrefetcher(int threads, Reader reader) : m_reader(reader)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] {
#ifdef Q_OS_LINUX
            // On a busy machine the thread that takes the addresses (and, in the window,
            // keeps the event loop turning) comes first.
            ::setpriority(PRIO_PROCESS, id_t(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 4);
#endif
            work();
        });
}

AddressPrefetcher::~AddressPrefetcher()
{
    if (m_cursorHeld)
        qFatal("AddressPrefetcher: destroyed while a cursor is held");
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_set)
            m_set->dropped = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

int AddressPrefetcher::defaultThreads()
{
    // Reading is mostly waiting on the kernel's locks and caches; past eight it gains little.
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

AddressPrefetcher::Cursor::Cursor(Cursor &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_set(std::move(other.m_set)),
      m_folder(other.m_folder), m_next(other.m_next)
{
}

AddressPrefetcher::Cursor &AddressPrefetcher::Cursor::operator=(Cursor &&other) noexcept
{
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_set = std::move(other.m_set);
        m_folder = other.m_folder;
        m_next = other.m_next;
    }
    return *this;
}

AddressPrefetcher::Cursor::~Cursor()
{
    release();
}

void AddressPrefetcher::Cursor::release()
{
    if (m_owner)
        m_owner->m_cursorHeld = false;
    m_owner = nullptr;
    m_set.reset();
}

namespace {

// A copy of this thread's own: the reader frees its string itself.
AddressRead copyOf(const AddressRead &read)
{
    AddressRead copy = AddressRead::failed(read.error);
    copy.address = QString(read.address.constData(), read.address.size());
    return copy;
}

} // namespace

std::optional<AddressRead> AddressPrefetcher::Cursor::addressOf(QStringView shortcutPath)
{
    if (!m_set)
        return std::nullopt;
    const Folder &folder = m_set->folders[size_t(m_folder)];
    const std::vector<AddressRead> &read = m_set->results[size_t(m_folder)];
    const qsizetype stem = folder.path.size() + 1;
    if (folder.path.isEmpty() || shortcutPath.size() <= stem ||
        !shortcutPath.startsWith(folder.path) || shortcutPath.at(stem - 1) != kPathSeparator)
        return std::nullopt;
    const QStringView name = shortcutPath.sliced(stem);
    for (qsizetype i = m_next; i < folder.names.size() && size_t(i) < read.size(); ++i) {
        if (folder.names.at(i) == name) {
            m_next = i + 1;
            return copyOf(read[size_t(i)]);
        }
    }
    return std::nullopt;
}

std::vector<AddressRead> AddressPrefetcher::Cursor::addresses() const
{
    std::vector<AddressRead> copies;
    if (m_set)
        for (const AddressRead &a : m_set->results[size_t(m_folder)])
            copies.push_back(copyOf(a));
    return copies;
}

void AddressPrefetcher::start(std::vector<Folder> folders)
{
    if (m_cursorHeld)
        qFatal("AddressPrefetcher: started while a cursor is held");
    auto set = std::make_shared<Set>();
    set->folders = std::move(folders);
    set->count = int(set->folders.size());
    set->filesBefore.assign(size_t(set->count) + 1, 0);
    for (int i = 0; i < set->count; ++i)
        set->filesBefore[size_t(i) + 1] =
            set->filesBefore[size_t(i)] + set->folders[size_t(i)].names.size();
    set->done = std::make_unique<std::atomic<bool>[]>(set->folders.size());
    set->results.resize(size_t(set->count));
    std::shared_ptr<Set> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(m_set);
        if (old)
            old->dropped = true;
        m_set = std::move(set);
        m_mine.clear();
    }
    m_wake.notify_all();
}

bool AddressPrefetcher::Set::claimable() const
{
    const int n = next.load();
    if (dropped.load() || n >= count)
        return false;
    const int c = std::min(consumed.load(), count);
    return n <= c || filesBefore[size_t(n)] - filesBefore[size_t(c)] < kMaxAhead;
}

bool AddressPrefetcher::Set::claim(int &first, int &last)
{
    int n = next.load();
    for (;;) {
        if (dropped.load() || n >= count)
            return false;
        const int c = std::min(consumed.load(), count);
        if (n > c && filesBefore[size_t(n)] - filesBefore[size_t(c)] >= kMaxAhead) {
            roomWanted = true;
            return false;
        }
        int end = n + 1;
        while (end < count && filesBefore[size_t(end)] - filesBefore[size_t(n)] < kRun)
            ++end;
        if (next.compare_exchange_weak(n, end)) {
            first = n;
            last = end;
            return true;
        }
    }
}

std::vector<AddressRead> AddressPrefetcher::readFolder(const Set &set, int i) const
{
    const Folder &f = set.folders[size_t(i)];
    std::vector<AddressRead> addresses;
    addresses.reserve(size_t(f.names.size()));
    QString path = f.path;
    path.append(kPathSeparator);
    const qsizetype stem = path.size();
    for (const QString &name : f.names) {
        path.truncate(stem);
        path.append(name);
        addresses.push_back(m_reader(path));
    }
    return addresses;
}

void AddressPrefetcher::retire(Set &set, Runs &runs, int before)
{
    while (!runs.empty() && runs.front().second <= before) {
        for (int k = runs.front().first; k < runs.front().second; ++k)
            set.results[size_t(k)] = std::vector<AddressRead>();
        runs.pop_front();
    }
}

void AddressPrefetcher::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || (m_set && m_set->claimable()); });
        if (m_stopping)
            return;
        std::shared_ptr<Set> set = m_set;
        lock.unlock();
        // What a reader allocated it frees itself: a free into another thread's heap takes
        // that heap's lock, and a contended lock is a system call.
        Runs mine;
        int first = 0;
        int last = 0;
        while ((retire(*set, mine, set->consumed.load()), set->claim(first, last))) {
            mine.emplace_back(first, last);
            for (int i = first; i < last; ++i) {
                set->results[size_t(i)] = readFolder(*set, i);
                set->done[size_t(i)].store(true);
            }
            // The batch is woken once a run, not once a folder: what it waits for is then
            // ready up to the run's end.
            const int waiting = set->waitingFor.load();
            if (waiting >= first && waiting < last) {
                std::unique_lock wake(m_mutex);
                wake.unlock();
                m_ready.notify_all();
            }
        }
        if (set->dropped.load())
            retire(*set, mine, set->count);
        set.reset(); // the last reader of a dropped start frees what is left of it
        lock.lock();
    }
}

AddressPrefetcher::Cursor AddressPrefetcher::take(int i)
{
    if (m_cursorHeld)
        qFatal("AddressPrefetcher: a folder taken while the last one's cursor is held");
    Set *set = m_set.get();
    if (!set || i < 0 || i >= set->count)
        return {};
    wait(*set, i);
    Cursor cursor;
    cursor.m_owner = this;
    cursor.m_set = m_set;
    cursor.m_folder = i;
    m_cursorHeld = true;
    return cursor;
}

void AddressPrefetcher::wait(Set &s, int i)
{
    Set *set = &s;
    // The folders before this one are done with: their readers may free them.
    set->consumed = std::max(set->consumed.load(), i);
    retire(*set, m_mine, i);
    // Nobody has begun it: it is read here, and those before it are passed over.
    int next = set->next.load();
    while (next <= i) {
        if (set->next.compare_exchange_weak(next, i + 1)) {
            m_mine.emplace_back(i, i + 1);
            set->results[size_t(i)] = readFolder(*set, i);
            return;
        }
    }
    // Rather than wait, the batch reads a run of its own; with nothing left to claim, a short
    // spin (a folder is read in tens of microseconds) saves the two system calls of a sleep.
    while (!set->done[size_t(i)].load()) {
        int first = 0;
        int last = 0;
        if (set->claim(first, last)) {
            m_mine.emplace_back(first, last);
            for (int k = first; k < last; ++k) {
                set->results[size_t(k)] = readFolder(*set, k);
                set->done[size_t(k)].store(true);
            }
            continue;
        }
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
        while (!set->done[size_t(i)].load() && std::chrono::steady_clock::now() < until)
            for (int k = 0; k < 64; ++k)
                spinPause();
        if (set->done[size_t(i)].load())
            break;
        set->waitingFor = i;
        if (!set->done[size_t(i)].load()) {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [&] { return set->done[size_t(i)].load(); });
        }
        set->waitingFor = -1;
    }
    // Readers that stopped for room go on once half of it is free again.
    if (set->roomWanted.load()) {
        const int ahead = std::min(set->next.load(), set->count);
        if (set->filesBefore[size_t(ahead)] - set->filesBefore[size_t(i)] <= kMaxAhead / 2) {
            {
                std::lock_guard lock(m_mutex);
                set->roomWanted = false;
            }
            m_wake.notify_all();
        }
    }
}

} // namespace orvanta
