#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

namespace orvanta {

// The bookmark commands of the command line: --list-bookmarks, --import SOURCE --to FOLDER
// and --export-bookmarks FOLDER --output FILE.
class BookmarkCommandLine
{
public:
    struct Options
    {
        QCommandLineOption list;
        QCommandLineOption import;
        QCommandLineOption to;
        QCommandLineOption exportFolder;
    };
    static Options addOptions(QCommandLineParser &parser);
    // Whether one of them is asked for.
    static bool isSet(const QCommandLineParser &parser, const Options &options);
    // Runs the one asked for; output is the shared --output option. The exit status.
    static int run(int argc, char *argv[], const QCommandLineParser &parser, const Options &options,
                   const QCommandLineOption &output);
};

} // namespace orvanta
