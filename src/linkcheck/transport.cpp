#include "transport.h"

#include "httpanswer.h"
#include "linkchecklog.h"

#include "platform/buildinfo.h"

#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

namespace orvanta {

ProbeAnswer ProbeReply::timedOut() const
{
    ProbeAnswer answer;
    answer.failure = ProbeAnswer::Failure::timedOut;
    return answer;
}

namespace {

using Failure = ProbeAnswer::Failure;

QString proxyName(const QNetworkProxy &proxy)
{
    return proxy.hostName() + u':' + QString::number(proxy.port());
}

// The proxy the desktop's settings give for the address (http_proxy, no_proxy, ...): none, or
// one that speaks HTTP or SOCKS.
QNetworkProxy proxyFor(const QUrl &url)
{
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy &p : proxies) {
        switch (p.type()) {
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
        case QNetworkProxy::Socks5Proxy:
            return p;
        case QNetworkProxy::NoProxy:
            return QNetworkProxy(QNetworkProxy::NoProxy);
        default:
            break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// "example.com", "[::1]:8080": the host as a request names it.
QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port() >= 0 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

QByteArray origin(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

// One request on a connection of its own. It reads the status and headers and closes the
// connection; informational answers before them are passed over.
class SocketProbe final : public ProbeReply
{
public:
    SocketProbe(const ProbeRequest &request, const QList<QSslCertificate> &trusted)
        : m_request(request), m_proxy(proxyFor(request.url))
    {
        const QUrl &url = request.url;
        const bool https = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
        const bool httpProxy = m_proxy.type() == QNetworkProxy::HttpProxy ||
                               m_proxy.type() == QNetworkProxy::HttpCachingProxy;
        // A plain request goes to an HTTP proxy whole; anything else through a tunnel.
        m_toProxy = httpProxy && !https;
        if (https) {
            auto *tls = new QSslSocket(this);
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            if (!trusted.isEmpty())
                config.addCaCertificates(trusted);
            config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
            tls->setSslConfiguration(config);
            tls->setPeerVerifyName(url.host(QUrl::FullyEncoded));
            connect(tls, &QSslSocket::encrypted, this, [this] { sendRequest(); });
            connect(tls, &QSslSocket::sslErrors, this, [this] { m_tlsFailed = true; });
            m_socket = tls;
        } else {
            m_socket = new QTcpSocket(this);
            connect(m_socket, &QTcpSocket::connected, this, [this] { sendRequest(); });
        }
        connect(m_socket, &QTcpSocket::connected, this, [this] { m_connected = true; });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { takeAnswer(); });
        connect(m_socket, &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) { fail(error); });
        // Once the loop turns: a failure the socket reports at once must reach whoever
        // connects to answered() after this returns.
        QMetaObject::invokeMethod(
            this, [this, https] { open(https); }, Qt::QueuedConnection);
    }

    void abort() override
    {
        m_done = true;
        m_socket->disconnect(this);
        m_socket->abort();
    }

    ProbeAnswer timedOut() const override
    {
        ProbeAnswer answer;
        if (viaProxy() && !(m_toProxy ? m_sent : m_connected)) {
            answer.failure = Failure::proxy;
            answer.proxy = proxyName(m_proxy);
            return answer;
        }
        answer.failure = Failure::timedOut;
        answer.reached = m_connected && !viaProxy();
        return answer;
    }

private:
    bool viaProxy() const { return m_proxy.type() != QNetworkProxy::NoProxy; }

    void open(bool https)
    {
        if (m_done)
            return;
        if (m_toProxy) {
            m_socket->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
            m_socket->connectToHost(m_proxy.hostName(), m_proxy.port());
            return;
        }
        QNetworkProxy tunnel = m_proxy;
        if (tunnel.type() == QNetworkProxy::HttpCachingProxy)
            tunnel.setType(QNetworkProxy::HttpProxy);
        m_socket->setProxy(tunnel);
        const QUrl &url = m_request.url;
        const quint16 port = quint16(url.port(https ? 443 : 80));
        if (https)
            static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(
                url.host(QUrl::FullyEncoded), port);
        else
            m_socket->connectToHost(url.host(QUrl::FullyEncoded), port);
    }

    void sendRequest()
    {
        if (m_done)
            return;
        const QUrl &url = m_request.url;
        QByteArray target = origin(url);
        QByteArray extra;
        if (m_toProxy) {
            target = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
            if (!m_proxy.user().isEmpty())
                extra += "Proxy-Authorization: Basic " +
                         (m_proxy.user() + u':' + m_proxy.password()).toUtf8().toBase64() + "\r\n";
        }
        if (!m_request.cookies.isEmpty())
            extra += "Cookie: " + m_request.cookies + "\r\n";
        const QByteArray request = (m_request.head ? "HEAD " : "GET ") + target +
                                   " HTTP/1.1\r\nHost: " + hostHeader(url) +
                                   "\r\nUser-Agent: " + NetworkTransport::userAgent() +
                                   "\r\nAccept: */*\r\nConnection: close\r\n" + extra + "\r\n";
        m_socket->write(request);
        m_sent = true;
    }

    void takeAnswer()
    {
        if (m_done)
            return;
        HttpAnswer::Head head;
        HttpAnswer::Found found = HttpAnswer::Found::more;
        // What the socket holds, up to the limit; an informational answer taken out leaves
        // room for the rest.
        do {
            m_buffer += m_socket->read(HttpAnswer::kLimit + 4 - m_buffer.size());
            found = HttpAnswer::take(m_buffer, head);
        } while (found == HttpAnswer::Found::more && m_socket->bytesAvailable() > 0 &&
                 m_buffer.size() <= HttpAnswer::kLimit);
        switch (found) {
        case HttpAnswer::Found::more:
            return;
        case HttpAnswer::Found::unreadable:
            finish(failure(Failure::unreadable));
            return;
        case HttpAnswer::Found::head:
            break;
        }
        ProbeAnswer answer;
        answer.reached = true;
        answer.status = head.status;
        answer.location = head.location;
        answer.retryAfter = head.retryAfter;
        answer.setCookie = head.setCookie;
        finish(answer);
    }

    ProbeAnswer failure(Failure failure) const
    {
        ProbeAnswer answer;
        answer.failure = failure;
        answer.reached = m_connected && !viaProxy();
        answer.error = m_socket->errorString();
        if (failure == Failure::proxy)
            answer.proxy = proxyName(m_proxy);
        return answer;
    }

    void fail(QAbstractSocket::SocketError error)
    {
        if (m_done)
            return;
        using E = QAbstractSocket;
        Failure f = Failure::other;
        switch (error) {
        case E::HostNotFoundError:
            f = m_toProxy ? Failure::proxy : Failure::nameNotFound;
            break;
        case E::ConnectionRefusedError:
            f = m_toProxy ? Failure::proxy : Failure::refused;
            break;
        case E::RemoteHostClosedError:
            f = m_toProxy && !m_sent ? Failure::proxy : Failure::closed;
            break;
        case E::SocketTimeoutError:
            f = Failure::timedOut;
            break;
        case E::SslHandshakeFailedError:
        case E::SslInternalError:
        case E::SslInvalidUserDataError:
            f = Failure::tls;
            break;
        case E::ProxyAuthenticationRequiredError:
        case E::ProxyConnectionRefusedError:
        case E::ProxyConnectionClosedError:
        case E::ProxyConnectionTimeoutError:
        case E::ProxyNotFoundError:
        case E::ProxyProtocolError:
            f = Failure::proxy;
            break;
        default:
            break;
        }
        if (m_tlsFailed)
            f = Failure::tls;
        finish(failure(f));
    }

    void finish(const ProbeAnswer &answer)
    {
        m_done = true;
        m_socket->disconnect(this);
        // Nothing more is read: the body of a GET, and whatever follows, is never wanted.
        m_socket->abort();
        emit answered(answer);
    }

    ProbeRequest m_request;
    QNetworkProxy m_proxy;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
    bool m_toProxy = false;   // the request itself goes to an HTTP proxy
    bool m_connected = false; // to the host, or to the proxy that takes the request
    bool m_sent = false;
    bool m_tlsFailed = false;
    bool m_done = false;
};

} // namespace

NetworkTransport::NetworkTransport() = default;
NetworkTransport::~NetworkTransport() = default;

QByteArray NetworkTransport::userAgent()
{
    return (buildinfo::appTitle() + u'/' + buildinfo::version() + QStringLiteral(" (link check)"))
        .toUtf8();
}

void NetworkTransport::trust(const QList<QSslCertificate> &certificates)
{
    m_trusted += certificates;
}

ProbeReply *NetworkTransport::send(const ProbeRequest &request)
{
    qCDebug(lcLinkCheck) << (request.head ? "HEAD" : "GET")
                         << request.url.adjusted(QUrl::RemoveUserInfo).toString();
    return new SocketProbe(request, m_trusted);
}

} // namespace orvanta
