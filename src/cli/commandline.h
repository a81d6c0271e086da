#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace orvanta {

// The program's command line. Without --batch it starts the window through startWindow,
// which gets the folder to open (empty for the Favorites folder) and argc and argv whole, Qt's
// own options included.
namespace CommandLine {

using WindowEntry = std::function<int(int &argc, char **argv, const QString &folder)>;
int run(int argc, char *argv[], const WindowEntry &startWindow);

// The command line split as the window's application object splits it: the options Qt takes
// for itself ("-platform offscreen", "-style=fusion", "--reverse", ...) and the rest, which
// starts with the program's name and is the program's own.
struct SplitArguments
{
    QStringList own;
    QStringList toolkit;
};
SplitArguments splitToolkitArguments(const QStringList &arguments);

} // namespace CommandLine

} // namespace orvanta
