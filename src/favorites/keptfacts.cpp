#include "keptfacts.h"

namespace orvanta {

bool KeptFacts::isOwnHiddenName(QStringView name)
{
    return name.compare(kFolderFile, Qt::CaseInsensitive) == 0 ||
           name.compare(kIconFolder, Qt::CaseInsensitive) == 0;
}

} // namespace orvanta
