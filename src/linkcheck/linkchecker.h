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
    int maxRedirects = 20;       // as browsers follow them
    bool tryHttps = false;       // also ask each http address's https form
};

// What made the check think that the network itself fails.
struct NetworkTrouble
{
    int hosts = 0;       // the hosts that could not be reached, and none could
    QStringList proxies; // the proxies that failed ("host:port")
};

// Checks addresses, each distinct one once, many at once and a few at a time to each host.
// It runs on the event loop of the thread it lives in and never blocks it: start() returns
// at once, each result comes as checked(), and finished() ends every start(), cancelled or
// not. cancel() may be called at any moment, from any of its signals too; after it no
// checked() follows. Deleting the checker mid-check cancels it (without finished()).
//
// No verdict comes from a network that fails. A host that does not resolve or refuses the
// connection is dead only once another host of the same check was reached; until then such
// results wait, and where no host is reached at all they end doubtful. When the first hosts
// of a check (kWatchedHosts, or all of them where there are fewer, at least kFewestHosts) all
// fail to be reached and none is, the check waits: networkFailing() says so, and resume()
// goes on (asking the waiting addresses again) or cancel() stops.
class LinkChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWatchedHosts = 8;
    static constexpr int kFewestHosts = 3;

    LinkChecker(Transport &transport, const CheckOptions &options, QObject *parent = nullptr);
    ~LinkChecker() override;

    // Starts a check of these addresses (a running one is cancelled first). Addresses that
    // differ only where a request does not (letter case of scheme and host, a fragment) are
    // asked once; each distinct text still gets its own checked().
    void start(const QStringList &addresses);
    void cancel();
    // Goes on after networkFailing(), and does not ask again in this check.
    void resume();
    bool isRunning() const { return m_running; }
    bool isWaiting() const { return m_waiting; }

    // Distinct addresses: how many this check has and how many are decided.
    int total() const { return m_total; }
    int done() const { return m_done; }
    // The most requests that were on their way to one host at once, in this check.
    int peakPerHost() const { return m_peakPerHost; }
    // Requests sent in this check.
    int requestsSent() const { return m_requests; }
    // The proxies that refused or did not answer in this check ("host:port").
    QStringList failedProxies() const { return m_failedProxies; }

signals:
    void checked(const orvanta::LinkResult &result);
    void progress(int done, int total);
    void finished(bool cancelled);
    // The check waits: the network itself seems to fail. Nothing has been called dead.
    void networkFailing(const orvanta::NetworkTrouble &trouble);

private:
    struct Job;
    struct Host
    {
        int inFlight = 0;
        std::deque<Job *> waiting; // requests of started jobs, first in line
        std::deque<Job *> fresh;   // jobs not started
        enum class Seen
        {
            nothing,
            reached,
            unreachable
        } seen = Seen::nothing;
    };

    void pump();
    void pumpLocal();
    void pumpRequests();
    void schedulePump();
    void request(Job *job, bool head);
    void dispatch(Job *job, Host &host);
    void release(Job *job);
    void onAnswer(Job *job, const ProbeAnswer &answer);
    void onStatus(Job *job, const ProbeAnswer &answer);
    void onFailure(Job *job, const ProbeAnswer &answer);
    void onTimer(Job *job);
    void retryOrGiveUp(Job *job, Reason reason, int status, int pauseMs);
    void followRedirect(Job *job, int status, const QByteArray &location);
    void note(const QString &host, const ProbeAnswer &answer);
    void conclude(Job *job, Verdict verdict, Reason reason, int reasonStatus = 0);
    void settle(Job *job);
    void decide(Job *job);
    void settleWaiting(bool dead);
    void retire(Job *job);
    bool finishIfDone();
    void stopAll();
    int retryPause(const ProbeAnswer &answer) const;
    QByteArray cookiesFor(const Job *job, const QUrl &url) const;

    Transport &m_transport;
    CheckOptions m_options;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::vector<std::unique_ptr<Job>> m_retired; // stopped jobs, freed once the loop turns
    QHash<QString, Host> m_hosts;
    std::deque<QString> m_ring; // hosts with jobs not started, taken in turn
    std::deque<Job *> m_ready;  // jobs whose pause before the retry is over
    size_t m_nextLocal = 0;     // jobs needing no network are decided in order from here
    std::vector<Job *> m_local;
    std::vector<Job *> m_unproven; // dead for want of a host, until another host is reached
    QStringList m_failedProxies;
    int m_active = 0;
    int m_total = 0;
    int m_done = 0;
    int m_peakPerHost = 0;
    int m_requests = 0;
    int m_hostsInCheck = 0;
    int m_unreachable = 0;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_pumpQueued = false;
    bool m_reachedAny = false;
    bool m_waiting = false;
    bool m_networkTrusted = false; // the user said to go on
};

} // namespace orvanta
