#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

namespace ProgramFolders {

// "temp.html" in the program's folder; where that folder is not writable (an installed
// program), in the per-user data folder instead.
QString previewFile();

// The program's settings file, $XDG_CONFIG_HOME/orvanta/orvanta.conf (~/.config/… by default).
QString settingsFile();

// A shipped data file of the program (the help page): beside the program when it runs
// from its build, else in its installed data folder.
QString dataFile(const QString &name);

// The folders the program's plugins are looked for in.
QStringList pluginFolders();

// True when the program runs from an installed tree (its data folder is there).
bool isInstalled();

} // namespace ProgramFolders

} // namespace orvanta
