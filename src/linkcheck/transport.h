#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QSslCertificate;

namespace orvanta {

// The checker's one way to the network, so that tests can stand in for name resolution and
// for failures that a loopback server cannot give.

struct ProbeRequest
{
    bool head = true; // HEAD, else a GET that stops after the headers
    QUrl url;
    QByteArray cookies; // the Cookie header: what this chain of redirects was given; or none
};

struct ProbeAnswer
{
    enum class Failure
    {
        none,         // an HTTP answer: status holds it
        nameNotFound, // the host name does not resolve
        refused,      // nothing listens there
        closed,       // the connection closed without an answer
        timedOut,
        tls,
        proxy,      // the configured proxy refused the connection or did not answer
        unreadable, // what came back is no HTTP answer
        other
    };
    Failure failure = Failure::none;
    // The host was reached: a connection to it was made (through the proxy, an answer came).
    // A failure without it says nothing of the host, only of the way there.
    bool reached = false;
    int status = 0;
    QByteArray location;   // the Location header, as sent
    QByteArray retryAfter; // the Retry-After header, as sent
    QByteArray setCookie;  // every Set-Cookie header, one a line
    QString proxy;         // the proxy that failed ("host:port"), for Failure::proxy
    QString error;         // what failed, for failures
};

// One request on its way. It emits answered at most once; after abort() it emits nothing.
class ProbeReply : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void abort() = 0;
    // What it means that no answer came in time: by default that the host was not reached.
    virtual ProbeAnswer timedOut() const;

signals:
    void answered(const orvanta::ProbeAnswer &answer);
};

class Transport
{
public:
    virtual ~Transport() = default;
    // The reply belongs to the caller, who deletes it (with deleteLater inside its signal).
    virtual ProbeReply *send(const ProbeRequest &request) = 0;
};

// The real network, in HTTP/1.1 of its own: a connection per request, closed as soon as the
// status and headers are in (a GET reads no body), informational answers (1xx) passed over,
// the system's proxy settings followed, no credentials, the chain's cookies only, and a user
// agent naming the program and its version.
class NetworkTransport final : public Transport
{
public:
    NetworkTransport();
    ~NetworkTransport() override;
    ProbeReply *send(const ProbeRequest &request) override;

    // "Orvanta/4.0.0 (link check)" with the build's title and version.
    static QByteArray userAgent();
    // Certificates trusted besides the system's: a test's own loopback server.
    void trust(const QList<QSslCertificate> &certificates);

private:
    QList<QSslCertificate> m_trusted;
};

} // namespace orvanta
