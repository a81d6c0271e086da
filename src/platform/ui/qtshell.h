/*
 * Declares the Shell that hands files and addresses to the desktop, keeping no state.
 */
#pragma once

#include "platform/shell.h"

namespace orvanta {

class QtShell : public Shell
{
public:
    bool openFile(const QString &path) override;
    bool openAddress(const QString &address) override;
};

} // namespace orvanta
