#pragma once

#include "linkcheck/transport.h"

#include <QHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QTimer>

namespace orvanta::test {

// The real network for loopback addresses only. Any other host "does not resolve", without a
// name lookup: the tests never leave the machine.
class LoopbackTransport final : public Transport
{
public:
    ProbeReply *send(const ProbeRequest &request) override
    {
        const QHostAddress address(request.url.host());
        if (!address.isNull() && address.isLoopback()) {
            const auto tls = m_httpsPorts.constFind(request.url.host());
            if (request.url.scheme() == u"https" && request.url.port() < 0 &&
                tls != m_httpsPorts.cend()) {
                ProbeRequest there = request;
                there.url.setPort(*tls);
                return m_network.send(there);
            }
            return m_network.send(request);
        }
        ProbeAnswer answer;
        answer.failure = ProbeAnswer::Failure::nameNotFound;
        ++m_unresolved;
        return new CannedReply(answer);
    }
    int unresolved() const { return m_unresolved; }
    // An https address of host without a port is asked on this one: a test's own TLS server,
    // whose certificate is trusted.
    void serveHttps(const QString &host, quint16 port, const QSslCertificate &certificate)
    {
        m_httpsPorts.insert(host, port);
        m_network.trust({certificate});
    }

    // Answers once the loop turns, as a real reply would.
    class CannedReply final : public ProbeReply
    {
    public:
        explicit CannedReply(const ProbeAnswer &answer)
        {
            QTimer::singleShot(0, this, [this, answer] {
                if (!m_aborted)
                    emit answered(answer);
            });
        }
        void abort() override { m_aborted = true; }

    private:
        bool m_aborted = false;
    };

private:
    NetworkTransport m_network;
    QHash<QString, quint16> m_httpsPorts;
    int m_unresolved = 0;
};

// A network where nothing answers: a name server that never replies. Every request waits
// for the checker's time-out.
class NeverAnswers final : public Transport
{
public:
    ProbeReply *send(const ProbeRequest &request) override
    {
        asked.append(request.url.toString());
        return new Silent;
    }
    QStringList asked;

private:
    class Silent final : public ProbeReply
    {
    public:
        void abort() override {}
    };
};

} // namespace orvanta::test
