/*
 * Shares out indexes through one atomic counter, from which the caller and the pool's helpers draw
 * until it reaches count.
 */
#include "sharedwork.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orvanta {

void runShared(QThreadPool *pool, int helpers, std::size_t count,
               const std::function<void(std::size_t)> &work)
{
    struct Shared
    {
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable idle;
        int active = 0;
        bool closed = false;
    };
    // Owned jointly, because a helper still queued may start after the caller has returned and
    // must find closed intact.
    const auto shared = std::make_shared<Shared>();
    const auto drain = [shared, count, &work] {
        for (std::size_t i; (i = shared->next++) < count;)
            work(i);
    };
    // The caller takes a share itself, so 8 helpers for 3 items become 2; a negative number
    // becomes 0.
    const std::size_t wanted =
        pool && count > 1 ? std::min(std::size_t(std::max(helpers, 0)), count - 1) : 0;
    for (std::size_t h = 0; h < wanted; ++h)
        pool->start([shared, drain] {
            {
                const std::lock_guard lock(shared->mutex);
                if (shared->closed)
                    return; // the caller has returned: work is gone
                ++shared->active;
            }
            drain();
            const std::lock_guard lock(shared->mutex);
            if (--shared->active == 0)
                shared->idle.notify_all();
        });
    drain();
    std::unique_lock lock(shared->mutex);
    // Set under the mutex helpers register with: each has either been counted in active or will
    // see closed.
    shared->closed = true;
    shared->idle.wait(lock, [&] { return shared->active == 0; });
}

} // namespace orvanta
