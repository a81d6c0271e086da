#include "qtshell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace orvanta {

QtShell::QtShell(QString launcher) : m_launcher(std::move(launcher)) {}

QtShell::~QtShell()
{
    // A launcher still running is ended; the browser it started, a program of its own, stays.
    for (QProcess *process : m_processes.findChildren<QProcess *>()) {
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    }
}

bool QtShell::openFile(const QString &path)
{
    return launch(path, path);
}

bool QtShell::openAddress(const QString &address)
{
    return launch(address, address);
}

bool QtShell::launch(const QString &argument, const QString &target)
{
    // Handed over as one argument, never through a shell; one that reads as an option is not.
    if (argument.startsWith(u'-'))
        return false;
    const QString program = m_launcher.isEmpty()
                                ? QStandardPaths::findExecutable(QStringLiteral("xdg-open"))
                                : m_launcher;
    if (program.isEmpty()) {
        // No launcher of the desktop: whatever else the system offers, unwatched.
        const QUrl url = QUrl::fromUserInput(argument, QString(), QUrl::AssumeLocalFile);
        return QDesktopServices::openUrl(url);
    }
    auto *process = new QProcess(&m_processes);
    process->setProgram(program);
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [this, process, target](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             reportLaterFailure(target);
                     });
    process->start();
    // Waits for the launcher to be started only, never for it to end.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

} // namespace orvanta
