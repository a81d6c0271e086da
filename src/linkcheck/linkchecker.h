#pragma once

#include "linkresult.h"
#include "transport.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace orvanta {

struct CheckOptions
{
    int jobs = 32;               // requests at once
    int perHost = 4;             // requests at once to one host
    int timeoutMs = 15000;       // for each request
    int retryPauseMs = 1000;     // before the one retry, where the server names no time
    int retryAfterMaxMs = 10000; // the most of a server's Retry-After that is honoured
    int maxRedirects = 10;
};

// Checks addresses, each distinct one once, many at once and a few at a time to each host.
// It runs on the event loop of the thread it lives in and never blocks it: start() returns
// at once, each result comes as checked(), and finished() ends every start(), cancelled or
// not. cancel() may be called at any moment, from any of its signals too; after it no
// checked() follows. Deleting the checker mid-check cancels it (without finished()).
class LinkChecker : public QObject
{
    Q_OBJECT
public:
    LinkChecker(Transport &transport, const CheckOptions &options, QObject *parent = nullptr);
    ~LinkChecker() override;

    // Starts a check of these addresses (a running one is cancelled first). Addresses that
    // differ only where a request does not (letter case of scheme and host, a fragment) are
    // asked once; each distinct text still gets its own checked().
    void start(const QStringList &addresses);
    void cancel();
    bool isRunning() const { return m_running; }

    // Distinct addresses: how many this check has and how many are decided.
    int total() const { return m_total; }
    int done() const { return m_done; }
    // The most requests that were on their way to one host at once, in this check.
    int peakPerHost() const { return m_peakPerHost; }
    // Requests sent in this check.
    int requestsSent() const { return m_requests; }

signals:
    void checked(const orvanta::LinkResult &result);
    void progress(int done, int total);
    void finished(bool cancelled);

private:
    struct Job;
    struct Host
    {
        int inFlight = 0;
        std::deque<Job *> waiting; // requests of started jobs, first in line
        std::deque<Job *> fresh;   // jobs not started
    };

    void pump();
    void schedulePump();
    void request(Job *job, bool head);
    void dispatch(Job *job, Host &host);
    void release(Job *job);
    void onAnswer(Job *job, const ProbeAnswer &answer);
    void onTimer(Job *job);
    void retryOrGiveUp(Job *job, const QString &reason, int pauseMs);
    void followRedirect(Job *job, int status, const QByteArray &location);
    void decide(Job *job, Verdict verdict, const QString &reason);
    void stopAll();
    int retryPause(const ProbeAnswer &answer) const;

    Transport &m_transport;
    CheckOptions m_options;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::vector<std::unique_ptr<Job>> m_retired; // stopped jobs, freed once the loop turns
    QHash<QString, Host> m_hosts;
    std::deque<QString> m_ring; // hosts with jobs not started, taken in turn
    size_t m_nextLocal = 0;     // jobs needing no network are decided in order from here
    std::vector<Job *> m_local;
    int m_active = 0;
    int m_total = 0;
    int m_done = 0;
    int m_peakPerHost = 0;
    int m_requests = 0;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_pumpQueued = false;
};

} // namespace orvanta
