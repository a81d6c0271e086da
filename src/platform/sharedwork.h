#pragma once

#include <cstddef>
#include <functional>

class QThreadPool;

namespace orvanta {

// Runs work(i) for every i below count, on the calling thread and on up to helpers threads of
// the pool (none: the calling thread alone), and returns when every call has returned. The
// caller works too and waits only for helpers that have begun: one still queued when the work
// runs out is let go, so work that shares the pool with whatever waits on it always ends.
void runShared(QThreadPool *pool, int helpers, std::size_t count,
               const std::function<void(std::size_t)> &work);

} // namespace orvanta
