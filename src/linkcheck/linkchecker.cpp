#include "linkchecker.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace orvanta {

struct LinkChecker::Job
{
    QStringList texts; // every address handed in that this job answers
    QUrl url;          // the address being asked now
    QString hostKey;   // the host whose slot the request on its way holds
    QSet<QString> seen;
    int redirects = 0;
    int permanentStatus = 0; // the first 301 or 308 of the chain
    bool retryUsed = false;
    bool head = true;
    bool pausing = false;
    bool local = false; // decided without the network
    ProbeReply *reply = nullptr;
    QTimer timer; // the request's time-out, or the pause before the retry
    LinkResult result;
};

namespace {

constexpr int kLocalPerTurn = 256;

QString wireKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

bool isWebScheme(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https";
}

QString httpReason(int status)
{
    return QStringLiteral("HTTP %1").arg(status);
}

QString failureText(ProbeAnswer::Failure failure)
{
    using F = ProbeAnswer::Failure;
    switch (failure) {
    case F::nameNotFound:
        return QStringLiteral("名前が見つからない");
    case F::refused:
        return QStringLiteral("接続を拒否された");
    case F::closed:
        return QStringLiteral("応答なしで切断された");
    case F::timedOut:
        return QStringLiteral("時間切れ");
    case F::tls:
        return QStringLiteral("TLSエラー");
    case F::other:
    case F::none:
        break;
    }
    return QStringLiteral("接続できない");
}

} // namespace

LinkChecker::LinkChecker(Transport &transport, const CheckOptions &options, QObject *parent)
    : QObject(parent), m_transport(transport), m_options(options)
{
    m_options.jobs = std::max(1, m_options.jobs);
    m_options.perHost = std::max(1, m_options.perHost);
    m_options.timeoutMs = std::max(1, m_options.timeoutMs);
}

LinkChecker::~LinkChecker()
{
    stopAll();
    m_retired.clear();
}

void LinkChecker::start(const QStringList &addresses)
{
    cancel();
    stopAll();
    m_total = m_done = m_peakPerHost = m_requests = 0;

    QHash<QString, Job *> byKey;
    QSet<QString> texts;
    for (const QString &text : addresses) {
        if (texts.contains(text))
            continue;
        texts.insert(text);
        const QUrl url(text.trimmed(), QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        const bool web = isWebScheme(scheme) && !url.host().isEmpty();
        const bool usable = url.isValid() && !scheme.isEmpty();
        // Unusable addresses are each their own job: they share nothing to ask.
        const QString key = usable && (web || scheme == u"file") ? wireKey(url) : QString();
        if (!key.isEmpty()) {
            if (Job *known = byKey.value(key)) {
                known->texts.append(text);
                continue;
            }
        }
        auto job = std::make_unique<Job>();
        job->texts.append(text);
        job->url = url;
        job->timer.setSingleShot(true);
        Job *raw = job.get();
        connect(&job->timer, &QTimer::timeout, this, [this, raw] { onTimer(raw); });
        if (!key.isEmpty())
            byKey.insert(key, raw);
        if (web) {
            job->seen.insert(key);
            const QString host = url.host(QUrl::FullyEncoded);
            Host &slot = m_hosts[host];
            if (slot.fresh.empty())
                m_ring.push_back(host);
            slot.fresh.push_back(raw);
        } else {
            job->local = true;
            m_local.push_back(raw);
        }
        m_jobs.push_back(std::move(job));
    }
    m_total = static_cast<int>(m_jobs.size());
    m_running = true;
    schedulePump();
}

void LinkChecker::cancel()
{
    if (!m_running)
        return;
    stopAll();
    m_running = false;
    emit finished(true);
}

void LinkChecker::stopAll()
{
    ++m_generation;
    for (auto &job : m_jobs) {
        job->timer.stop();
        if (job->reply) {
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
    m_hosts.clear();
    m_ring.clear();
    m_local.clear();
    m_nextLocal = 0;
    m_active = 0;
}

void LinkChecker::schedulePump()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpQueued = false;
            pump();
        },
        Qt::QueuedConnection);
}

void LinkChecker::pump()
{
    if (!m_running)
        return;
    if (m_done == m_total) {
        m_running = false;
        emit finished(false);
        return;
    }
    const quint64 generation = m_generation;
    // Files and addresses that are not asked are decided a few at a time, so that a long
    // list of them does not hold up the loop.
    for (int n = 0; n < kLocalPerTurn && m_nextLocal < m_local.size(); ++n) {
        Job *job = m_local[m_nextLocal++];
        const QString scheme = job->url.scheme().toLower();
        if (!job->url.isValid() || scheme.isEmpty()) {
            decide(job, Verdict::skipped, QStringLiteral("アドレスが読めない"));
        } else if (isWebScheme(scheme)) {
            decide(job, Verdict::skipped, QStringLiteral("ホスト名がない"));
        } else if (scheme != u"file") {
            decide(job, Verdict::skipped, QStringLiteral("対象外 (%1:)").arg(scheme));
        } else if (!job->url.host().isEmpty() && job->url.host() != u"localhost") {
            decide(job, Verdict::skipped, QStringLiteral("他のコンピューターのファイル"));
        } else if (QFileInfo::exists(job->url.toLocalFile())) {
            decide(job, Verdict::ok, QStringLiteral("ファイルがある"));
        } else {
            decide(job, Verdict::dead, QStringLiteral("ファイルがない"));
        }
        if (generation != m_generation || !m_running)
            return;
    }
    if (m_nextLocal < m_local.size())
        schedulePump();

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
        if (host.inFlight + static_cast<int>(host.waiting.size()) < m_options.perHost) {
            Job *job = host.fresh.front();
            host.fresh.pop_front();
            if (!host.fresh.empty())
                m_ring.push_back(key);
            ++m_active;
            request(job, true);
            tries = m_ring.size();
        } else {
            m_ring.push_back(key);
            --tries;
        }
    }
}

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
        job->hostKey.clear();
        host.waiting.push_back(job);
    }
}

void LinkChecker::dispatch(Job *job, Host &host)
{
    ++host.inFlight;
    m_peakPerHost = std::max(m_peakPerHost, host.inFlight);
    ++m_requests;
    job->reply = m_transport.send(ProbeRequest{job->head, job->url});
    job->reply->setParent(this);
    connect(job->reply, &ProbeReply::answered, this,
            [this, job](const ProbeAnswer &answer) { onAnswer(job, answer); });
    job->timer.start(m_options.timeoutMs);
}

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
        job->reply->disconnect(this);
        job->reply->abort();
        job->reply->deleteLater();
        job->reply = nullptr;
        ProbeAnswer timedOut;
        timedOut.failure = ProbeAnswer::Failure::timedOut;
        onAnswer(job, timedOut);
    } else if (job->pausing) {
        request(job, false);
    }
}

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
    const quint64 generation = m_generation;
    release(job);
    if (generation != m_generation)
        return;

    using F = ProbeAnswer::Failure;
    const QString method = job->head ? QStringLiteral("HEAD") : QStringLiteral("GET");
    const QString what =
        answer.failure == F::none ? QString::number(answer.status) : failureText(answer.failure);
    job->result.hops.append(method + u' ' + job->url.toString(QUrl::FullyEncoded) + u' ' + what);

    const int status = answer.status;
    switch (answer.failure) {
    case F::nameNotFound:
    case F::refused:
        decide(job, Verdict::dead, failureText(answer.failure));
        break;
    case F::closed:
    case F::timedOut:
        retryOrGiveUp(job, failureText(answer.failure), m_options.retryPauseMs);
        break;
    case F::tls:
        decide(job, Verdict::doubtful, failureText(answer.failure));
        break;
    case F::other:
        decide(job, Verdict::doubtful,
               answer.error.isEmpty() ? failureText(answer.failure) : answer.error);
        break;
    case F::none:
        job->result.status = status;
        if (status >= 200 && status <= 299) {
            if (job->permanentStatus) {
                job->result.finalAddress = job->url.toString();
                decide(job, Verdict::moved, httpReason(job->permanentStatus));
            } else {
                decide(job, Verdict::ok, httpReason(status));
            }
        } else if (status >= 300 && status <= 399 && !answer.location.isEmpty()) {
            followRedirect(job, status, answer.location);
        } else if (status == 429 || (status >= 500 && status <= 599)) {
            // The GET that follows a HEAD is the retry.
            retryOrGiveUp(job, httpReason(status), retryPause(answer));
        } else if (job->head) {
            // Many servers refuse HEAD, or answer it wrongly: GET decides.
            request(job, false);
        } else if (status == 404 || status == 410) {
            decide(job, Verdict::dead, httpReason(status));
        } else if (status == 401 || status == 407) {
            decide(job, Verdict::ok, QStringLiteral("要ログイン"));
        } else {
            decide(job, Verdict::doubtful, httpReason(status));
        }
        break;
    }
    if (generation == m_generation)
        pump();
}

void LinkChecker::retryOrGiveUp(Job *job, const QString &reason, int pauseMs)
{
    if (job->retryUsed) {
        decide(job, Verdict::doubtful, reason);
        return;
    }
    job->retryUsed = true;
    job->pausing = true;
    job->head = false;
    job->timer.start(pauseMs);
}

void LinkChecker::followRedirect(Job *job, int status, const QByteArray &location)
{
    QUrl target = job->url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    if (!target.isValid() || !isWebScheme(target.scheme().toLower()) || target.host().isEmpty()) {
        decide(job, Verdict::doubtful, QStringLiteral("転送先が読めない"));
        return;
    }
    target = target.adjusted(QUrl::RemoveFragment);
    if (job->redirects == 0)
        job->result.firstStatus = status;
    const QString key = wireKey(target);
    if ((status == 301 || status == 308) && !job->permanentStatus)
        job->permanentStatus = status;
    if (job->seen.contains(key)) {
        decide(job, Verdict::dead, QStringLiteral("転送がループしている"));
        return;
    }
    if (++job->redirects > m_options.maxRedirects) {
        decide(job, Verdict::dead, QStringLiteral("転送が多すぎる"));
        return;
    }
    job->seen.insert(key);
    job->url = target;
    request(job, true);
}

void LinkChecker::decide(Job *job, Verdict verdict, const QString &reason)
{
    job->timer.stop();
    job->pausing = false;
    job->result.verdict = verdict;
    job->result.reason = reason;
    if (!job->local)
        --m_active;
    ++m_done;
    const quint64 generation = m_generation;
    for (const QString &text : std::as_const(job->texts)) {
        LinkResult result = job->result;
        result.address = text;
        // Where a move ends, the part of the page the address pointed to is kept.
        const QUrl asked(text.trimmed(), QUrl::TolerantMode);
        if (verdict == Verdict::moved && asked.hasFragment()) {
            QUrl final = job->url;
            if (!final.hasFragment())
                final.setFragment(asked.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
            result.finalAddress = final.toString();
        }
        emit checked(result);
        if (generation != m_generation)
            return;
    }
    emit progress(m_done, m_total);
    if (generation != m_generation)
        return;
    if (m_done == m_total) {
        m_running = false;
        emit finished(false);
    }
}

} // namespace orvanta
