#include "commandline.h"

#include "page/buildinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace orvanta {

int CommandLine::run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(buildinfo::appTitle());
    QCoreApplication::setApplicationVersion(buildinfo::version());
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
    return 0;
}

} // namespace orvanta
