/*
 * Carries a signal from the handler to the Qt event loop through a non-blocking pipe. onSignal()
 * stores the first signal and writes a byte, the notifier wakes drain(), and drain() emits
 * interrupted() for each byte read. The handler has no object to work on, so the state it shares
 * with the watcher is global.
 */
#include "interruptwatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta {
namespace {

// What the handler may touch: lock-free atomics and a pipe.
std::atomic<int> g_received{0};
// -1 while there is no pipe; the handler then just records the signal.
std::atomic<int> g_writeEnd{-1};
int g_readEnd = -1;
bool g_watching = false;

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction g_previous[2];

void onSignal(int signal)
{
    // The handler can run between a failing call and the check of its errno, so write() must leave
    // no trace there.
    const int saved = errno;
    int none = 0;
    // Succeeds only while the value is 0, so a later signal does not replace the first.
    g_received.compare_exchange_strong(none, signal);
    const char byte = char(signal);
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1); // full pipe: already told
    }
    errno = saved;
}

} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : QObject(parent)
{
    if (g_watching) {
        std::fputs("orvanta: a second InterruptWatcher\n", stderr);
        std::abort();
    }
    g_watching = true;
    g_received = 0;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_readEnd = ends[0];
        g_writeEnd = ends[1];
        m_notifier = new QSocketNotifier(qintptr(g_readEnd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &InterruptWatcher::drain);
    }
    // Without a pipe the signals are still recorded for received().
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action = {};
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

InterruptWatcher::~InterruptWatcher()
{
    // The handlers go back first, so no new signal reaches onSignal() while the pipe is taken
    // down; the notifier goes before the descriptor it watches is closed.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    if (g_readEnd >= 0) {
        ::close(g_writeEnd.exchange(-1));
        ::close(g_readEnd);
        g_readEnd = -1;
    }
    g_watching = false;
}

int InterruptWatcher::received() const
{
    return g_received.load();
}

void InterruptWatcher::drain()
{
    char bytes[16];
    ssize_t n;
    // Reads until the empty pipe returns EAGAIN. After EINTR n is -1, so the inner loop is skipped
    // and the read repeated.
    while ((n = ::read(g_readEnd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < n; ++i)
            emit interrupted(int(uchar(bytes[i])));
    }
}

} // namespace orvanta
