#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// What a Favorites tree keeps beside its file names, for a round trip to a browser that
// loses nothing: the program's own hidden files, which every listing passes over.
namespace KeptFacts {

// One in each folder an import made: the folder's own facts (its title, dates) and the
// order of its entries, separators included.
inline constexpr QStringView kFolderFile = u".orvanta.ini";
// One at the top of an imported tree: the icons, one file per distinct icon.
inline constexpr QStringView kIconFolder = u".orvanta-icons";

// True for a name, in any folder, that is one of the program's own hidden files or folders
// (letter case ignored, as on Windows): a folder holding nothing else holds nothing of the
// user's.
bool isOwnHiddenName(QStringView name);

} // namespace KeptFacts

} // namespace orvanta
