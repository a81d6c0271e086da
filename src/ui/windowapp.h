#pragma once

#include <QString>

namespace orvanta {

// Starts the windows: the application object, the real services and the main window.
namespace WindowApp {

int run(int &argc, char **argv, const QString &folder);

} // namespace WindowApp

} // namespace orvanta
