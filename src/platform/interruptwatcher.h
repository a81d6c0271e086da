#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvanta {

// Catches SIGINT and SIGTERM for as long as it lives, so that work in progress can clean up
// before the program ends. The handler only records the signal and writes its number to a
// pipe: a socket notifier on the other end turns it into interrupted() on the thread that
// made the watcher, and received() tells code that runs without an event loop. One at a
// time (the handlers are the process's); the earlier handlers come back when it goes.
class InterruptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    // The first signal caught since the watcher was made; 0 while none came. Safe to ask
    // from any thread.
    int received() const;

    // The status a program that ends on the signal exits with, as shells report it: 130
    // for SIGINT, 143 for SIGTERM.
    static int exitStatus(int signal) { return 128 + signal; }

signals:
    void interrupted(int signal);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace orvanta
