/*
 * Passes control to the command line, handing it the window's start function or, in a build
 * without one, a function returning 2.
 */
#include "cli/commandline.h"

#ifdef ORVANTA_WITH_WINDOWS
#include "ui/windowapp.h"
#endif

#include <QString>

int main(int argc, char *argv[])
{
#ifdef ORVANTA_WITH_WINDOWS
    return orvanta::CommandLine::run(argc, argv, &orvanta::WindowApp::run);
#else
    return orvanta::CommandLine::run(argc, argv, [](int &, char **, const QString &) { return 2; });
#endif
}
