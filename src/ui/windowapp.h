#pragma once

#include <QString>

namespace orvanta {

// Starts the windows: the application object, the real services and the main window.
class WindowApp
{
public:
    static int run(int &argc, char **argv, const QString &folder);
};

} // namespace orvanta
