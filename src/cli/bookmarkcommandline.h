#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

namespace orvanta {

// The bookmark commands of the command line: --list-bookmarks, --import SOURCE --to FOLDER
// and --export-bookmarks FOLDER --output FILE.
namespace BookmarkCommandLine {

struct Options
{
    QCommandLineOption list;
    QCommandLineOption import;
    QCommandLineOption to;
    QCommandLineOption exportFolder;
};
Options addOptions(QCommandLineParser &parser);
// Whether one of them is asked for.
bool isSet(const QCommandLineParser &parser, const Options &options);
// Runs the one asked for; output is the shared --output option. The exit status. The
// application object must exist (Qt SQL needs it for its drivers).
int run(const QCommandLineParser &parser, const Options &options, const QCommandLineOption &output);

} // namespace BookmarkCommandLine

} // namespace orvanta
