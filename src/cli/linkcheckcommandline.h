#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace orvanta {

// orvanta --check-links SOURCE [--report FILE] [--jobs N] [--per-host N] [--timeout S]
//         [--try-https] [--move-dead-to FOLDER] [--update-moved]
namespace LinkCheckCommandLine {

struct Options
{
    QCommandLineOption check;
    QCommandLineOption report;
    QCommandLineOption jobs;
    QCommandLineOption perHost;
    QCommandLineOption timeout;
    QCommandLineOption tryHttps;
    QCommandLineOption moveDeadTo;
    QCommandLineOption updateMoved;
};
Options addOptions(QCommandLineParser &parser);
// Whether --check-links or one of the options that go with it is given.
bool isSet(const QCommandLineParser &parser, const Options &options);
// The exit status: 0 when nothing is dead, 1 when something is (or a change failed), 2 on a
// usage or source error, 3 when the network itself seems to fail (nothing is decided dead
// and nothing changed), 128 + the signal when stopped by one.
// Runs on the application object that is there.
int run(const QCommandLineParser &parser, const Options &options);

} // namespace LinkCheckCommandLine

} // namespace orvanta
