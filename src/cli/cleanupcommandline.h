#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace orvanta {

// orvanta --find-duplicates SOURCE [--report FILE] [--keep oldest|newest|shortest|in:FOLDER]
//         [--probable] [--remove]
// orvanta --find-empty SOURCE [--remove]
// orvanta --merge-folders SOURCE [--remove]
// Without --remove nothing changes: each lists what it would do.
namespace CleanupCommandLine {

struct Options
{
    QCommandLineOption findDuplicates;
    QCommandLineOption findEmpty;
    QCommandLineOption mergeFolders;
    QCommandLineOption keep;
    QCommandLineOption probable;
    QCommandLineOption remove;
};
Options addOptions(QCommandLineParser &parser);
// Whether one of the three commands or an option that goes only with them is given.
bool isSet(const QCommandLineParser &parser, const Options &options);
// The exit status, as --check-links has it: 0 when nothing was found, 1 when something was (or
// a change failed), 2 on a usage or source error, 128 + the signal when stopped by one.
// report is --check-links's --report, which --find-duplicates shares. Runs on the
// application object that is there.
int run(const QCommandLineParser &parser, const Options &options, const QCommandLineOption &report);

} // namespace CleanupCommandLine

} // namespace orvanta
