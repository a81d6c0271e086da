// Carries out a fix plan written by a test, through the one runner, in a process of its own:
// fixchild PLAN JOURNALS [KILL_AT]. With KILL_AT the process ends by SIGKILL at that point
// between two changes on disk (counted from 1), as a crash or a power cut would end it;
// without, it prints "points N" (how many such points the run had) and "end E done D".

#include "commands/fixrunner.h"
#include "support/planfile.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace orvanta;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const long killAt = argc > 3 ? std::atol(argv[3]) : 0;
    long points = 0;
    FixRunner::Services services;
    services.journalFolder = QString::fromLocal8Bit(argv[2]);
    services.between = [&] {
        if (++points == killAt)
            std::raise(SIGKILL);
    };
    FixRunner runner(services);
    QObject::connect(&runner, &FixRunner::finished, &app, &QCoreApplication::quit);
    runner.start(test::readPlan(QString::fromLocal8Bit(argv[1])));
    app.exec();
    std::printf("points %ld\nend %d done %zu\n", points, int(runner.report().end),
                runner.report().done());
    return 0;
}
