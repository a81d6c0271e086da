#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

class ProgramFolders
{
public:
    // "temp.html" in the program's folder; where that folder is not writable (an installed
    // program), in the per-user data folder instead.
    static QString previewFile();

    // A shipped data file of the program (the help page): beside the program when it runs
    // from its build, else in its installed data folder.
    static QString dataFile(const QString &name);

    // The folders the program's plugins are looked for in.
    static QStringList pluginFolders();

    // True when the program runs from an installed tree (its data folder is there).
    static bool isInstalled();
};

} // namespace orvanta
