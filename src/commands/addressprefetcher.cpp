#include "addressprefetcher.h"

#include "platform/filesystem.h"

#include <algorithm>
#include <chrono>
#include <deque>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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
        m_threads.emplace_back([this] { work(); });
}

AddressPrefetcher::~AddressPrefetcher()
{
    m_held = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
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

void AddressPrefetcher::hold()
{
    m_held = true;
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_busy == 0; });
}

void AddressPrefetcher::stop()
{
    hold();
    std::lock_guard lock(m_mutex);
    m_folders.clear();
    m_slots.clear();
    m_mine.clear();
    m_count = 0;
    m_next = 0;
    m_consumed = 0;
}

void AddressPrefetcher::start(std::vector<Folder> folders)
{
    hold();
    {
        std::lock_guard lock(m_mutex);
        m_folders = std::move(folders);
        m_count = int(m_folders.size());
        m_filesBefore.assign(size_t(m_count) + 1, 0);
        for (int i = 0; i < m_count; ++i)
            m_filesBefore[size_t(i) + 1] =
                m_filesBefore[size_t(i)] + m_folders[size_t(i)].names.size();
        m_done = std::make_unique<std::atomic<bool>[]>(size_t(m_count));
        m_slots.assign(size_t(m_count), {});
        m_mine.clear();
        m_next = 0;
        m_consumed = 0;
        ++m_generation;
        m_waitingFor = -1;
        m_roomWanted = false;
        m_held = false;
    }
    m_wake.notify_all();
}

bool AddressPrefetcher::claimable() const
{
    const int next = m_next.load();
    if (next >= m_count)
        return false;
    const int consumed = std::min(m_consumed.load(), m_count);
    return next <= consumed ||
           m_filesBefore[size_t(next)] - m_filesBefore[size_t(consumed)] < kMaxAhead;
}

bool AddressPrefetcher::claim(int &first, int &last)
{
    int next = m_next.load();
    for (;;) {
        if (next >= m_count)
            return false;
        const int consumed = std::min(m_consumed.load(), m_count);
        if (next > consumed &&
            m_filesBefore[size_t(next)] - m_filesBefore[size_t(consumed)] >= kMaxAhead) {
            m_roomWanted = true;
            return false;
        }
        int end = next + 1;
        while (end < m_count && m_filesBefore[size_t(end)] - m_filesBefore[size_t(next)] < kRun)
            ++end;
        if (m_next.compare_exchange_weak(next, end)) {
            first = next;
            last = end;
            return true;
        }
    }
}

std::vector<QString> AddressPrefetcher::readFolder(int i) const
{
    const Folder &f = m_folders[size_t(i)];
    std::vector<QString> addresses;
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

void AddressPrefetcher::work()
{
    std::deque<std::pair<int, int>> mine; // runs read here and not yet freed
    quint64 generation = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || (!m_held && claimable()); });
        if (m_stopping)
            return;
        ++m_busy;
        if (generation != m_generation)
            mine.clear(); // a new start has dropped them
        generation = m_generation;
        lock.unlock();
        int first = 0;
        int last = 0;
        // What a reader allocated it frees itself: a free into another thread's heap takes
        // that heap's lock, and a contended lock is a system call.
        const auto retire = [&] {
            const int consumed = m_consumed.load();
            while (!mine.empty() && mine.front().second <= consumed) {
                for (int k = mine.front().first; k < mine.front().second; ++k)
                    m_slots[size_t(k)] = std::vector<QString>();
                mine.pop_front();
            }
        };
        while (!m_held && (retire(), claim(first, last))) {
            mine.emplace_back(first, last);
            for (int i = first; i < last; ++i) {
                m_slots[size_t(i)] = readFolder(i);
                m_done[size_t(i)].store(true);
            }
            // The batch is woken once a run, not once a folder: what it waits for is then
            // ready up to the run's end.
            const int waiting = m_waitingFor.load();
            if (waiting >= first && waiting < last) {
                std::unique_lock wake(m_mutex);
                wake.unlock();
                m_ready.notify_all();
            }
        }
        lock.lock();
        if (--m_busy == 0)
            m_idle.notify_all();
    }
}

const std::vector<QString> &AddressPrefetcher::take(int i)
{
    static const std::vector<QString> none;
    if (i < 0 || i >= m_count)
        return none;
    // The folders before this one are done with: their readers may free them.
    m_consumed = std::max(m_consumed.load(), i);
    while (!m_mine.empty() && m_mine.front().second <= i) {
        for (int k = m_mine.front().first; k < m_mine.front().second; ++k)
            m_slots[size_t(k)] = std::vector<QString>();
        m_mine.pop_front();
    }
    // Nobody has begun it: it is read here, and those before it are passed over.
    int next = m_next.load();
    while (next <= i) {
        if (m_next.compare_exchange_weak(next, i + 1)) {
            m_mine.emplace_back(i, i + 1);
            m_slots[size_t(i)] = readFolder(i);
            return m_slots[size_t(i)];
        }
    }
    // Rather than wait, the batch reads a run of its own; with nothing left to claim, a short
    // spin (a folder is read in tens of microseconds) saves the two system calls of a sleep.
    while (!m_done[size_t(i)].load()) {
        int first = 0;
        int last = 0;
        if (claim(first, last)) {
            m_mine.emplace_back(first, last);
            for (int k = first; k < last; ++k) {
                m_slots[size_t(k)] = readFolder(k);
                m_done[size_t(k)].store(true);
            }
            continue;
        }
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
        while (!m_done[size_t(i)].load() && std::chrono::steady_clock::now() < until)
            for (int k = 0; k < 64; ++k)
                spinPause();
        if (m_done[size_t(i)].load())
            break;
        m_waitingFor = i;
        if (!m_done[size_t(i)].load()) {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [&] { return m_done[size_t(i)].load(); });
        }
        m_waitingFor = -1;
    }
    // Readers that stopped for room go on once half of it is free again.
    if (m_roomWanted.load()) {
        const int ahead = std::min(m_next.load(), m_count);
        if (m_filesBefore[size_t(ahead)] - m_filesBefore[size_t(i)] <= kMaxAhead / 2) {
            {
                std::lock_guard lock(m_mutex);
                m_roomWanted = false;
            }
            m_wake.notify_all();
        }
    }
    return m_slots[size_t(i)];
}

} // namespace orvanta
