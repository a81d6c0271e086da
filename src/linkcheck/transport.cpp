#include "transport.h"

#include "platform/buildinfo.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace orvanta {
namespace {

// Keeps nothing and offers nothing: a check never sends a cookie.
class NoCookies final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// The proxy the desktop's settings give for each address (http_proxy, no_proxy, ...).
class SystemProxies final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

ProbeAnswer::Failure failureOf(QNetworkReply::NetworkError error, bool sawTlsErrors)
{
    using F = ProbeAnswer::Failure;
    if (sawTlsErrors)
        return F::tls;
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return F::nameNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return F::refused;
    case QNetworkReply::RemoteHostClosedError:
        return F::closed;
    case QNetworkReply::TimeoutError:
        return F::timedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return F::tls;
    default:
        return F::other;
    }
}

class NetworkProbeReply final : public ProbeReply
{
public:
    NetworkProbeReply(QNetworkReply *reply, bool head) : m_reply(reply), m_head(head)
    {
        // A GET has said what it had to say once its headers are in: the body is never read.
        if (!m_head)
            connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { takeHeaders(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { takeEnd(); });
        connect(m_reply, &QNetworkReply::sslErrors, this, [this] { m_tlsErrors = true; });
    }
    ~NetworkProbeReply() override { drop(); }

    void abort() override
    {
        m_done = true;
        drop();
    }

private:
    void drop()
    {
        if (!m_reply)
            return;
        m_reply->disconnect(this);
        // Stopped once the loop turns: what the reply has already queued for itself (an error
        // for the status just read) comes first, and stopping it then is clean.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (reply->isFinished()) {
                    reply->deleteLater();
                    return;
                }
                // An error status is an error the reply reports on its own, soon: stopped in
                // between, it complains. Its page is short; it ends, then goes.
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (reply->error() != QNetworkReply::NoError || status >= 400) {
                    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
                    return;
                }
                reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }

    bool hasStatus() const
    {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0;
    }

    ProbeAnswer headers() const
    {
        ProbeAnswer answer;
        answer.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.location = m_reply->rawHeader("Location");
        answer.retryAfter = m_reply->rawHeader("Retry-After");
        return answer;
    }

    void takeHeaders()
    {
        if (m_done || !hasStatus())
            return;
        answer(headers());
    }

    void takeEnd()
    {
        if (m_done)
            return;
        if (hasStatus()) {
            answer(headers());
            return;
        }
        ProbeAnswer failed;
        failed.failure = failureOf(m_reply->error(), m_tlsErrors);
        failed.error = m_reply->errorString();
        answer(failed);
    }

    void answer(const ProbeAnswer &result)
    {
        m_done = true;
        drop();
        emit answered(result);
    }

    // The manager may go first and take its replies with it.
    QPointer<QNetworkReply> m_reply;
    bool m_head;
    bool m_done = false;
    bool m_tlsErrors = false;
};

} // namespace

NetworkTransport::NetworkTransport() : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setCookieJar(new NoCookies);
    m_manager->setProxyFactory(new SystemProxies);
    m_manager->setAutoDeleteReplies(false);
}

NetworkTransport::~NetworkTransport() = default;

QByteArray NetworkTransport::userAgent()
{
    return (buildinfo::appTitle() + u'/' + buildinfo::version() + QStringLiteral(" (link check)"))
        .toUtf8();
}

ProbeReply *NetworkTransport::send(const ProbeRequest &request)
{
    // Credentials written into an address are never sent.
    QUrl url = request.url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    QNetworkRequest wire(url);
    wire.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    wire.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    wire.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = request.head ? m_manager->head(wire) : m_manager->get(wire);
    return new NetworkProbeReply(reply, request.head);
}

} // namespace orvanta
