#pragma once

#include "linkcheck/transport.h"

#include <QHostAddress>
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
        if (!address.isNull() && address.isLoopback())
            return m_network.send(request);
        ProbeAnswer answer;
        answer.failure = ProbeAnswer::Failure::nameNotFound;
        ++m_unresolved;
        return new CannedReply(answer);
    }
    int unresolved() const { return m_unresolved; }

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
    int m_unresolved = 0;
};

} // namespace orvanta::test
