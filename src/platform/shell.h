#pragma once

#include <QString>

#include <functional>

namespace orvanta {

// Hands a file or an address to the system, which opens it with the user's own program
// (the default browser for pages and web addresses).
class Shell
{
public:
    virtual ~Shell() = default;
    // False when nothing could be started.
    virtual bool openFile(const QString &path) = 0;
    virtual bool openAddress(const QString &address) = 0;

    // Told when a program that did start reports afterwards, by its exit status, that it
    // could not open what it was given (target: the path or address).
    void onLaterFailure(std::function<void(const QString &target)> report)
    {
        m_laterFailure = std::move(report);
    }

protected:
    void reportLaterFailure(const QString &target) const
    {
        if (m_laterFailure)
            m_laterFailure(target);
    }

private:
    std::function<void(const QString &)> m_laterFailure;
};

} // namespace orvanta
