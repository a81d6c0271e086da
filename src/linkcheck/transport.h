#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace orvanta {

// The checker's one way to the network, so that tests can stand in for name resolution and
// for failures that a loopback server cannot give.

struct ProbeRequest
{
    bool head = true; // HEAD, else a GET that stops after the headers
    QUrl url;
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
        other
    };
    Failure failure = Failure::none;
    int status = 0;
    QByteArray location;   // the Location header, as sent
    QByteArray retryAfter; // the Retry-After header, as sent
    QString error;         // what failed, for failures
};

// One request on its way. It emits answered at most once; after abort() it emits nothing.
class ProbeReply : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void abort() = 0;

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

// The real network: the system's proxy settings, no cookies, no credentials, redirects left
// to the caller, and a user agent naming the program and its version.
class NetworkTransport final : public Transport
{
public:
    NetworkTransport();
    ~NetworkTransport() override;
    ProbeReply *send(const ProbeRequest &request) override;

    // "Orvanta/4.0.0 (link check)" with the build's title and version.
    static QByteArray userAgent();

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace orvanta
