#pragma once

#include <QString>

#include <functional>

namespace orvanta {

// The program's command line. Without --batch it starts the window through startWindow,
// which gets the folder to open (empty for the Favorites folder).
namespace CommandLine {

using WindowEntry = std::function<int(int &argc, char **argv, const QString &folder)>;
int run(int argc, char *argv[], const WindowEntry &startWindow);

// "~/Favorites".
QString defaultFavoritesFolder();

} // namespace CommandLine

} // namespace orvanta
