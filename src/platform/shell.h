#pragma once

#include <QString>

namespace orvanta {

// Hands a file or an address to the system, which opens it with the user's own program
// (the default browser for pages and web addresses).
class Shell
{
public:
    virtual ~Shell() = default;
    virtual bool openFile(const QString &path) = 0;
    virtual bool openAddress(const QString &address) = 0;
};

} // namespace orvanta
