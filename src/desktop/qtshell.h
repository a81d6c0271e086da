#pragma once

#include "platform/shell.h"

#include <QObject>

namespace orvanta {

// Opens files and addresses with the desktop's launcher, watched without waiting for it: a
// launcher that ends with a failing exit status is reported through the later-failure report.
class QtShell : public Shell
{
public:
    // launcher: the program handed each path or address; empty: the desktop's "xdg-open".
    explicit QtShell(QString launcher = {});
    ~QtShell() override;

    bool openFile(const QString &path) override;
    bool openAddress(const QString &address) override;

private:
    bool launch(const QString &argument, const QString &target);

    QString m_launcher;
    QObject m_processes; // parent of the launchers still running
};

} // namespace orvanta
