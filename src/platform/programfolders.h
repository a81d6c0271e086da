#pragma once

#include <QString>

namespace orvanta {

class ProgramFolders
{
public:
    // "temp.html" in the program's folder; where that folder is not writable (an installed
    // program), in the per-user data folder instead.
    static QString previewFile();

    // The folder a shipped data file of the program is found in (help page and the like):
    // beside the program when run from the build, else the installed data folder.
    static QString dataFile(const QString &name);
};

} // namespace orvanta
