/*
 * Checks link addresses without blocking: start() folds them into jobs, pump() hands the jobs out,
 * and answers come back through onAnswer(). Redirects, the GET after a HEAD, the retry and the
 * https stage feed a job back into request(); otherwise conclude(), settle() and decide() carry it
 * to its checked() signals. Two limits apply together: m_active counts jobs under way,
 * Host::inFlight counts requests on their way to one host. Signal handlers may call cancel() or
 * start(), which raises m_generation, so code that goes on after a signal compares the generation
 * first and leaves the jobs alone if it changed.
 */
#include "linkchecker.h"

#include "linkchecklog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace orvanta {

// One distinct address on its way to a verdict. m_jobs owns it, while the queues and the host
// lists hold bare pointers, so stopAll() has to clear those together with m_jobs.
struct LinkChecker::Job
{
    QStringList texts; // every address handed in that this job answers
    QUrl origin;       // the address handed in
    QUrl asked;        // where this chain began: the address, or its https form
    QUrl url;          // the address being asked now
    // Empty while the job has no request on its way, which keeps release() from giving the same
    // slot back twice.
    QString hostKey;   // the host whose slot the request on its way holds
    // The seenKey() of the chain's start and of each redirect target followed; meeting one again
    // is a redirect loop.
    QSet<QString> seen;
    int redirects = 0;
    bool permanentRun = true; // every redirect so far was a permanent one
    QUrl movedTo;             // the target of the last of those
    int permanentStatus = 0;  // the first of them
    bool retryUsed = false;
    bool head = true;
    // Tells onTimer() that a tick without a reply ends the retry pause.
    bool pausing = false;
    bool local = false; // decided without the network
    // Whether the job is counted in m_active. It stays set through redirects, the GET after a HEAD
    // and the https stage.
    bool holdsSlot = false;
    bool httpsStage = false;
    ProbeReply *reply = nullptr;
    QTimer timer; // the request's time-out, or the pause before the retry
    // The cookies this chain was given: sent on within it only, and gone with it.
    std::unique_ptr<QNetworkCookieJar> cookies;
    LinkResult result;
    LinkResult plain; // in the https stage: what the http address found

    // A new chain from start; the hops asked so far stay.
    void restart(const QUrl &start);
};

namespace {

// With 600 local addresses the turns decide 256, 256 and 88.
constexpr int kLocalPerTurn = 256;

QString wireKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

// A fully encoded address holds no raw newline, so address and cookies cannot run into each other.
QString seenKey(const QUrl &url, const QByteArray &cookies)
{
    return wireKey(url) + u'\n' + QString::fromLatin1(cookies);
}

// Compares exactly, so callers pass the scheme in lower case.
bool isWebScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https";
}

// The reason a failure to reach an address gives.
Reason reasonOf(ProbeAnswer::Failure failure)
{
    using F = ProbeAnswer::Failure;
    switch (failure) {
    case F::nameNotFound:
        return Reason::nameNotFound;
    case F::refused:
        return Reason::refused;
    case F::closed:
        return Reason::closed;
    case F::timedOut:
        return Reason::timedOut;
    case F::tls:
        return Reason::tls;
    case F::proxy:
        return Reason::proxyUnreachable;
    case F::unreadable:
        return Reason::unreadableAnswer;
    // Both end as cannotConnect; onFailure() uses Reason::other instead when the answer brings an
    // error text.
    case F::other:
    case F::none:
        break;
    }
    return Reason::cannotConnect;
}

// Goes through reasonWord(), so a hop line names a failure in the same words as the report.
QString failureText(ProbeAnswer::Failure failure)
{
    LinkResult r;
    r.reason = reasonOf(failure);
    return reasonWord(r);
}

} // namespace

// The redirect count, the retry and the cookies belong to a chain, so the https form or a resumed
// address begins with fresh ones. The request slot is left alone, because conclude() restarts a
// job that still holds it.
void LinkChecker::Job::restart(const QUrl &start)
{
    asked = url = start;
    seen.clear();
    // No cookies yet: a redirect straight back to the start is a loop unless a cookie for it was
    // set on the way.
    seen.insert(seenKey(start, {}));
    redirects = 0;
    permanentRun = true;
    movedTo = QUrl();
    permanentStatus = 0;
    retryUsed = false;
    head = true;
    cookies.reset();
    const QStringList hops = result.hops;
    result = LinkResult();
    result.hops = hops;
}

LinkChecker::LinkChecker(Transport &transport, const CheckOptions &options, QObject *parent)
    : QObject(parent), m_transport(transport), m_options(options)
{
    // With a limit of zero pumpRequests() could not start anything and the check would not end.
    m_options.jobs = std::max(1, m_options.jobs);
    m_options.perHost = std::max(1, m_options.perHost);
    m_options.timeoutMs = std::max(1, m_options.timeoutMs);
}

LinkChecker::~LinkChecker()
{
    stopAll();
    // The clearing that stopAll() queues does not run once this object is gone.
    m_retired.clear();
}

void LinkChecker::start(const QStringList &addresses)
{
    cancel();
    // cancel() returns at once when no check runs, but the jobs and hosts of a finished one are
    // still held.
    stopAll();
    m_total = m_done = m_peakPerHost = m_requests = m_unreachable = 0;
    m_reachedAny = m_networkTrusted = false;
    m_failedProxies.clear();

    QHash<QString, Job *> byKey;
    QSet<QString> texts;
    for (const QString &text : addresses) {
        // A text given twice gets one checked(); texts that differ but share a key each get their
        // own, through Job::texts.
        if (texts.contains(text))
            continue;
        texts.insert(text);
        const QUrl url(text.trimmed(), QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        const bool web = isWebScheme(scheme) && !url.host().isEmpty();
        const bool usable = url.isValid() && !scheme.isEmpty();
        // Unusable addresses are each their own job: they share nothing to ask.
        const QString key = usable && (web || scheme == u"file") ? wireKey(url) : QString();
        // A mailto: address has an empty key too, so two different ones stay two jobs.
        if (!key.isEmpty()) {
            if (Job *known = byKey.value(key)) {
                known->texts.append(text);
                continue;
            }
        }
        auto job = std::make_unique<Job>();
        job->texts.append(text);
        job->origin = job->url = url;
        job->timer.setSingleShot(true);
        // The job lives on the heap, so this pointer stays good when m_jobs grows or hands the job
        // to m_retired.
        Job *raw = job.get();
        connect(&job->timer, &QTimer::timeout, this, [this, raw] { onTimer(raw); });
        if (!key.isEmpty())
            byKey.insert(key, raw);
        if (web) {
            job->restart(url);
            const QString host = url.host(QUrl::FullyEncoded);
            // The key is the host name alone: http, https and different ports of one host share
            // its limit.
            Host &slot = m_hosts[host];
            // A host joins the ring with its first unstarted job, so it stands there once however
            // many addresses it has.
            if (slot.fresh.empty())
                m_ring.push_back(host);
            slot.fresh.push_back(raw);
        } else {
            job->local = true;
            m_local.push_back(raw);
        }
        m_jobs.push_back(std::move(job));
    }
    // Counts jobs, not texts: p#x and p#y add one here but bring two checked() signals.
    m_total = static_cast<int>(m_jobs.size());
    // Fixed now, because redirects add hosts to m_hosts later and would shift the threshold for
    // networkFailing().
    m_hostsInCheck = static_cast<int>(m_hosts.size());
    m_running = true;
    // An empty list also goes this way: the queued pump() finds nothing to do and emits
    // finished(false).
    schedulePump();
}

void LinkChecker::cancel()
{
    if (!m_running)
        return;
    // Everything is stopped and m_running is false before the signal, so a handler may call
    // start() or cancel().
    stopAll();
    m_running = false;
    emit finished(true);
}

void LinkChecker::resume()
{
    if (!m_running || !m_waiting)
        return;
    m_waiting = false;
    // Keeps onAnswer() from raising networkFailing() a second time in this check.
    m_networkTrusted = true;
    qCInfo(lcLinkCheck) << "the check goes on;" << m_unproven.size() << "addresses asked again";
    // What failed for want of a network is asked again, from its own address.
    std::vector<Job *> again;
    again.swap(m_unproven);
    for (Job *job : again) {
        // The job may have stopped in its https stage or at a redirect target; both are dropped.
        // settle() already took its slot and did not count it as done, so it can run like a new
        // job.
        job->httpsStage = false;
        job->restart(job->origin);
        const QString host = job->url.host(QUrl::FullyEncoded);
        Host &slot = m_hosts[host];
        if (slot.fresh.empty())
            m_ring.push_back(host);
        // At the front, so it goes before the host's addresses that were not asked yet.
        slot.fresh.push_front(job);
    }
    schedulePump();
}

void LinkChecker::stopAll()
{
    // Callers further up the stack that saved the old number stop at their next comparison.
    ++m_generation;
    for (auto &job : m_jobs) {
        job->timer.stop();
        if (job->reply) {
            // Disconnected before abort(), so nothing abort() emits can reach onAnswer() for a
            // stopped job.
            job->reply->disconnect(this);
            job->reply->abort();
            job->reply->deleteLater();
            job->reply = nullptr;
        }
    }
    // A job may be in the middle of its own signal: it goes once the loop turns.
    for (auto &job : m_jobs)
        m_retired.push_back(std::move(job));
    m_jobs.clear();
    if (!m_retired.empty())
        QMetaObject::invokeMethod(
            this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
    // These hold pointers to the retired jobs and must be empty before those are freed. The
    // counters stay, so total() and done() can still be read after a cancel.
    m_hosts.clear();
    m_ring.clear();
    m_ready.clear();
    m_local.clear();
    m_unproven.clear();
    m_nextLocal = 0;
    m_active = 0;
    m_waiting = false;
}

void LinkChecker::schedulePump()
{
    // However often it is called in one turn, a single pump() is queued.
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before pump(), so that pumpLocal() can queue the next turn from inside it.
            m_pumpQueued = false;
            pump();
        },
        Qt::QueuedConnection);
}

void LinkChecker::pump()
{
    if (!m_running)
        return;
    const quint64 generation = m_generation;
    pumpLocal();
    // pumpLocal() emits checked(), and a handler may have cancelled the check or started another.
    if (generation != m_generation || !m_running)
        return;
    // Waiting holds back fresh jobs and retries; jobs with a request on its way go on, and one of
    // them may still reach a host.
    if (!m_waiting)
        pumpRequests();
    if (generation == m_generation && m_running)
        finishIfDone();
}

void LinkChecker::pumpLocal()
{
    // Files and addresses that are not asked are decided a few at a time, so that a long
    // list of them does not hold up the loop.
    const quint64 generation = m_generation;
    for (int n = 0; n < kLocalPerTurn && m_nextLocal < m_local.size(); ++n) {
        // The index moves on before decide() emits, so a pump() run from a handler's own event
        // loop does not take this job again.
        Job *job = m_local[m_nextLocal++];
        LinkResult &r = job->result;
        const QString scheme = job->url.scheme().toLower();
        r.verdict = Verdict::skipped;
        if (!job->url.isValid() || scheme.isEmpty()) {
            r.reason = Reason::unreadableAddress;
        } else if (isWebScheme(scheme)) {
            // start() sent web addresses with a host to the ring, so one that arrives here has
            // none.
            r.reason = Reason::noHostName;
        } else if (scheme != u"file") {
            r.reason = Reason::otherScheme;
            r.reasonDetail = scheme;
        } else if (!job->url.host().isEmpty() && job->url.host() != u"localhost") {
            r.reason = Reason::remoteFile;
        } else if (QFileInfo::exists(job->url.toLocalFile())) {
            r.verdict = Verdict::ok;
            r.reason = Reason::fileThere;
        } else {
            r.verdict = Verdict::dead;
            r.reason = Reason::noFile;
        }
        decide(job);
        if (generation != m_generation || !m_running)
            return;
    }
    if (m_nextLocal < m_local.size())
        schedulePump();
}

void LinkChecker::pumpRequests()
{
    // Retries whose pause is over come first: their addresses were started before any fresh
    // one.
    while (m_active < m_options.jobs && !m_ready.empty()) {
        Job *job = m_ready.front();
        m_ready.pop_front();
        ++m_active;
        job->holdsSlot = true;
        // A retry goes out as GET. If its host is full it waits in line there and keeps its
        // overall slot.
        request(job, false);
    }
    // New jobs, each host in turn, while there is room both overall and at the host.
    size_t tries = m_ring.size();
    while (m_active < m_options.jobs && tries > 0 && !m_ring.empty()) {
        const QString key = m_ring.front();
        m_ring.pop_front();
        Host &host = m_hosts[key];
        if (host.fresh.empty()) {
            tries = m_ring.size();
            continue;
        }
        // Started jobs in line at the host count too, so a fresh job is taken only where its
        // request can leave at once.
        if (host.inFlight + static_cast<int>(host.waiting.size()) < m_options.perHost) {
            Job *job = host.fresh.front();
            host.fresh.pop_front();
            // Going to the back gives each host its turn: with room enough, three jobs for a and
            // two for b start as a, b, a, b, a.
            if (!host.fresh.empty())
                m_ring.push_back(key);
            ++m_active;
            job->holdsSlot = true;
            request(job, true);
            tries = m_ring.size();
        } else {
            m_ring.push_back(key);
            --tries;
        }
    }
}

bool LinkChecker::finishIfDone()
{
    // A job is decided, unproven or still under way. With 10 jobs, 7 decided and 3 unproven are
    // enough to end the check.
    if (m_waiting || m_done + static_cast<int>(m_unproven.size()) < m_total)
        return false;
    if (!m_unproven.empty()) {
        // No host was reached at all: that a host could not be found or refused says nothing.
        const quint64 generation = m_generation;
        settleWaiting(false);
        if (generation != m_generation || !m_running)
            return true;
    }
    // Cleared before the signal, so a handler can start the next check.
    m_running = false;
    emit finished(false);
    return true;
}

QByteArray LinkChecker::cookiesFor(const Job *job, const QUrl &url) const
{
    if (!job->cookies)
        return {};
    QByteArray header;
    // The jar picks the cookies whose domain and path fit this address, so an unrelated redirect
    // target does not get them. Two of them give "a=1; b=2".
    for (const QNetworkCookie &cookie : job->cookies->cookiesForUrl(url)) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    return header;
}

// Sends now if the host has room, else puts the job in line there. The time-out starts in
// dispatch(), so time spent in line does not count against the server.
void LinkChecker::request(Job *job, bool head)
{
    job->head = head;
    job->pausing = false;
    const QString key = job->url.host(QUrl::FullyEncoded);
    Host &host = m_hosts[key];
    if (host.inFlight < m_options.perHost) {
        job->hostKey = key;
        dispatch(job, host);
    } else {
        // No host slot is held yet; release() must find nothing to give back.
        job->hostKey.clear();
        host.waiting.push_back(job);
    }
}

void LinkChecker::dispatch(Job *job, Host &host)
{
    ++host.inFlight;
    m_peakPerHost = std::max(m_peakPerHost, host.inFlight);
    ++m_requests;
    job->reply = m_transport.send(ProbeRequest{job->head, job->url, cookiesFor(job, job->url)});
    job->reply->setParent(this);
    connect(job->reply, &ProbeReply::answered, this,
            [this, job](const ProbeAnswer &answer) { onAnswer(job, answer); });
    job->timer.start(m_options.timeoutMs);
}

// Gives back the host slot and passes it straight to the first job in line. The overall slot is
// separate, see retire().
void LinkChecker::release(Job *job)
{
    if (job->hostKey.isEmpty())
        return;
    const QString key = job->hostKey;
    job->hostKey.clear();
    Host &host = m_hosts[key];
    --host.inFlight;
    if (!host.waiting.empty()) {
        Job *next = host.waiting.front();
        host.waiting.pop_front();
        next->hostKey = key;
        dispatch(next, host);
    }
}

void LinkChecker::onTimer(Job *job)
{
    if (job->reply) {
        ProbeReply *reply = job->reply;
        // Cleared first, so onAnswer() does not clean up the same reply again.
        job->reply = nullptr;
        // Taken while the reply is still alive and before abort() ends it.
        const ProbeAnswer answer = reply->timedOut();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        onAnswer(job, answer);
    } else if (job->pausing) {
        job->pausing = false;
        // The pause gave up the overall slot, and the others may all be taken now, so the job
        // queues for one.
        m_ready.push_back(job);
        pump();
    }
}

// Retry-After is either seconds or a date. With the default options "3" gives 3000 ms and "120" is
// cut to 10000; a date already past gives 0, and an unreadable value falls back to retryPauseMs.
int LinkChecker::retryPause(const ProbeAnswer &answer) const
{
    const QByteArray after = answer.retryAfter.trimmed();
    if (after.isEmpty())
        return m_options.retryPauseMs;
    bool number = false;
    const qlonglong seconds = after.toLongLong(&number);
    qlonglong ms = m_options.retryPauseMs;
    if (number) {
        ms = seconds * 1000;
    } else {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(after), Qt::RFC2822Date);
        if (when.isValid())
            ms = QDateTime::currentDateTimeUtc().msecsTo(when);
    }
    return static_cast<int>(std::clamp<qlonglong>(ms, 0, m_options.retryAfterMaxMs));
}

void LinkChecker::onAnswer(Job *job, const ProbeAnswer &answer)
{
    job->timer.stop();
    if (job->reply) {
        job->reply->disconnect(this);
        job->reply->deleteLater();
        job->reply = nullptr;
    }
    // Kept now, because a redirect changes job->url.
    const QString host = job->url.host(QUrl::FullyEncoded);
    const quint64 generation = m_generation;
    release(job);
    if (generation != m_generation)
        return;

    using F = ProbeAnswer::Failure;
    const QString method = job->head ? QStringLiteral("HEAD") : QStringLiteral("GET");
    const QString what =
        answer.failure == F::none ? QString::number(answer.status) : failureText(answer.failure);
    job->result.hops.append(method + u' ' + withoutPassword(job->url.toString(QUrl::FullyEncoded)) +
                            u' ' + what);
    // Comes before the verdict, since settle() asks m_reachedAny and this very answer may have set
    // it.
    note(host, answer);
    if (generation != m_generation)
        return;
    if (answer.failure == F::none)
        onStatus(job, answer);
    else
        onFailure(job, answer);
    if (generation != m_generation)
        return;
    // Judged once the job has had its say: its own failure may be the one that tips it.
    if (!m_reachedAny && !m_networkTrusted && !m_waiting) {
        // 20 hosts need 8 unreachable ones and 5 hosts need all 5; with 2 hosts the check does not
        // wait.
        const int needed = std::min(kWatchedHosts, m_hostsInCheck);
        if (needed >= kFewestHosts && m_unreachable >= needed) {
            // Set before the signal, because resume() called from a handler does nothing unless
            // the check is waiting.
            m_waiting = true;
            qCInfo(lcLinkCheck) << "the network seems to fail:" << m_unreachable
                                << "hosts not reached, none reached; proxies failing:"
                                << m_failedProxies;
            emit networkFailing({m_unreachable, m_failedProxies});
            if (generation != m_generation)
                return;
        }
    }
    pump();
}

// Keeps one state per host. "Reached" is final and a host adds to m_unreachable once, so repeated
// failures at one host cannot look like a failing network.
void LinkChecker::note(const QString &host, const ProbeAnswer &answer)
{
    Host &h = m_hosts[host];
    if (answer.failure == ProbeAnswer::Failure::none || answer.reached) {
        if (h.seen == Host::Seen::unreachable)
            --m_unreachable;
        h.seen = Host::Seen::reached;
        if (!m_reachedAny) {
            // The network works: what waited for that is dead after all.
            m_reachedAny = true;
            settleWaiting(true);
        }
        return;
    }
    if (h.seen == Host::Seen::nothing) {
        h.seen = Host::Seen::unreachable;
        ++m_unreachable;
    }
    if (answer.failure == ProbeAnswer::Failure::proxy && !answer.proxy.isEmpty() &&
        !m_failedProxies.contains(answer.proxy))
        m_failedProxies.append(answer.proxy);
}

void LinkChecker::onStatus(Job *job, const ProbeAnswer &answer)
{
    // Stored before the status is judged, because a redirect may have to carry these cookies.
    if (!answer.setCookie.isEmpty()) {
        if (!job->cookies)
            job->cookies = std::make_unique<QNetworkCookieJar>();
        job->cookies->setCookiesFromUrl(QNetworkCookie::parseCookies(answer.setCookie), job->url);
    }
    const int status = answer.status;
    job->result.status = status;
    if (status >= 200 && status <= 299) {
        // The move ends where the permanent run ended: a answers 301 to b, b answers 302 to c, c
        // answers 200, and the result is moved to b with reason 301. If the first redirect is a
        // 302, movedTo stays empty and the verdict is ok.
        if (job->movedTo.isValid()) {
            job->result.finalAddress = job->movedTo.toString();
            conclude(job, Verdict::moved, Reason::httpStatus, job->permanentStatus);
        } else {
            conclude(job, Verdict::ok, Reason::httpStatus, status);
        }
    } else if (status >= 300 && status <= 399 && !answer.location.isEmpty()) {
        // A 3xx without a Location falls through: a HEAD is repeated as GET, and a GET ends
        // doubtful.
        followRedirect(job, status, answer.location);
    } else if (status == 429 || (status >= 500 && status <= 599)) {
        // The GET that follows a HEAD is the retry.
        retryOrGiveUp(job, Reason::httpStatus, status, retryPause(answer));
    } else if (job->head) {
        // Many servers refuse HEAD, or answer it wrongly: GET decides.
        request(job, false);
    } else if (status == 404 || status == 410) {
        conclude(job, Verdict::dead, Reason::httpStatus, status);
    } else if (status == 401 || status == 407) {
        // The server answered and asks for a login, which does not make the link dead.
        conclude(job, Verdict::ok, Reason::loginRequired);
    } else {
        conclude(job, Verdict::doubtful, Reason::httpStatus, status);
    }
}

void LinkChecker::onFailure(Job *job, const ProbeAnswer &answer)
{
    using F = ProbeAnswer::Failure;
    const Reason reason = reasonOf(answer.failure);
    switch (answer.failure) {
    case F::nameNotFound:
    case F::refused:
        // Not final yet: settle() holds these two back until some host was reached.
        conclude(job, Verdict::dead, reason);
        break;
    case F::closed:
    case F::timedOut:
        retryOrGiveUp(job, reason, 0, m_options.retryPauseMs);
        break;
    case F::tls:
    case F::proxy:
    case F::unreadable:
        // These tell about the connection or the answer, not whether the page exists.
        conclude(job, Verdict::doubtful, reason);
        break;
    case F::other:
    case F::none:
        if (answer.error.isEmpty()) {
            conclude(job, Verdict::doubtful, reason);
        } else {
            // For Reason::other the detail is the whole text that reasonWord() returns.
            job->result.reasonDetail = answer.error;
            conclude(job, Verdict::doubtful, Reason::other);
        }
        break;
    }
}

void LinkChecker::retryOrGiveUp(Job *job, Reason reason, int status, int pauseMs)
{
    // One retry per chain, not per request: a HEAD with 503, the pause and a GET with 503 end
    // doubtful, and a redirect in between brings no second retry.
    if (job->retryUsed) {
        conclude(job, Verdict::doubtful, reason, status);
        return;
    }
    job->retryUsed = true;
    job->pausing = true;
    job->head = false;
    // The pause holds no request slot: other addresses are asked meanwhile.
    retire(job);
    job->timer.start(pauseMs);
}

void LinkChecker::followRedirect(Job *job, int status, const QByteArray &location)
{
    QUrl target = job->url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    if (!target.isValid() || !isWebScheme(target.scheme().toLower()) || target.host().isEmpty()) {
        conclude(job, Verdict::doubtful, Reason::unreadableRedirect);
        return;
    }
    target = target.adjusted(QUrl::RemoveFragment);
    if (job->redirects == 0)
        job->result.firstStatus = status;
    // Only where every redirect so far was permanent has the address itself moved: one
    // reached through a temporary redirect (a login, a session) is no new home.
    if ((status == 301 || status == 308) && job->permanentRun) {
        job->movedTo = target;
        if (!job->permanentStatus)
            job->permanentStatus = status;
    } else if (status != 301 && status != 308) {
        job->permanentRun = false;
    }
    // The same address with other cookies is another request: a page that sets a cookie and
    // sends the browser back to itself is no loop.
    const QString key = seenKey(target, cookiesFor(job, target));
    if (job->seen.contains(key)) {
        conclude(job, Verdict::dead, Reason::redirectLoop);
        return;
    }
    // With a limit of 20 the twentieth redirect is followed and the twenty-first ends the chain.
    if (++job->redirects > m_options.maxRedirects) {
        conclude(job, Verdict::dead, Reason::tooManyRedirects);
        return;
    }
    job->seen.insert(key);
    job->url = target;
    // The new address starts with HEAD again and needs a slot at its own host; the overall slot
    // stays with the job.
    request(job, true);
}

// Ends a chain, not always the job: with tryHttps an http address that is ok, or dead while its
// name was found, goes on with its https form. A name that was not found would fail there as well.
void LinkChecker::conclude(Job *job, Verdict verdict, Reason reason, int reasonStatus)
{
    job->timer.stop();
    job->pausing = false;
    LinkResult &r = job->result;
    r.verdict = verdict;
    r.reason = reason;
    r.reasonStatus = reasonStatus;
    const bool http = job->asked.scheme().compare(u"http", Qt::CaseInsensitive) == 0;
    if (m_options.tryHttps && !job->httpsStage && http &&
        (verdict == Verdict::ok || (verdict == Verdict::dead && reason != Reason::nameNotFound))) {
        // The same host, path and query on https, with the same politeness: its own chain.
        job->plain = r;
        job->httpsStage = true;
        QUrl https = job->asked.adjusted(QUrl::RemoveFragment);
        https.setScheme(QStringLiteral("https"));
        https.setPort(-1);
        job->restart(https);
        job->result.hops = job->plain.hops;
        request(job, true);
        return;
    }
    if (job->httpsStage) {
        // The http result stands unless https answered well; the hops cover both chains.
        LinkResult found = job->plain;
        found.hops = r.hops;
        // A login page or a permanent move on https is not enough for upgradable.
        if (verdict == Verdict::ok && reason == Reason::httpStatus) {
            found.verdict = Verdict::upgradable;
            found.status = r.status;
            found.firstStatus = r.firstStatus;
            found.finalAddress = job->asked.toString();
            found.reason = Reason::httpsAnswer;
            found.reasonStatus = 0;
            found.reasonDetail.clear();
        }
        r = found;
    }
    settle(job);
}

void LinkChecker::settle(Job *job)
{
    const LinkResult &r = job->result;
    if (r.verdict == Verdict::dead && !m_reachedAny &&
        (r.reason == Reason::nameNotFound || r.reason == Reason::refused)) {
        // No host has been reached yet: this may be the network, not the site.
        retire(job);
        // Not counted in m_done; finishIfDone() adds these jobs itself, and note() or resume()
        // takes them out again.
        m_unproven.push_back(job);
        return;
    }
    decide(job);
}

void LinkChecker::settleWaiting(bool dead)
{
    std::vector<Job *> waiting;
    // Emptied before the loop, because decide() emits and a handler may change m_unproven.
    waiting.swap(m_unproven);
    const quint64 generation = m_generation;
    for (Job *job : waiting) {
        // The reason stays, so the report still says what happened.
        if (!dead)
            job->result.verdict = Verdict::doubtful;
        decide(job);
        if (generation != m_generation)
            return;
    }
}

void LinkChecker::retire(Job *job)
{
    // The flag makes a second call harmless: settle() may have freed the slot before decide()
    // comes here.
    if (job->holdsSlot) {
        job->holdsSlot = false;
        --m_active;
    }
}

void LinkChecker::decide(Job *job)
{
    job->timer.stop();
    job->pausing = false;
    retire(job);
    // Raised before the signals, so a handler that reads done() sees this job counted.
    ++m_done;
    const quint64 generation = m_generation;
    for (const QString &text : std::as_const(job->texts)) {
        LinkResult result = job->result;
        result.address = text;
        // Where a move ends, the part of the page the address pointed to is kept.
        const QUrl asked(text.trimmed(), QUrl::TolerantMode);
        if ((result.verdict == Verdict::moved || result.verdict == Verdict::upgradable) &&
            asked.hasFragment()) {
            QUrl final(result.finalAddress);
            if (!final.hasFragment())
                final.setFragment(asked.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
            result.finalAddress = final.toString();
        }
        emit checked(result);
        if (generation != m_generation)
            return;
    }
    emit progress(m_done, m_total);
}

} // namespace orvanta
