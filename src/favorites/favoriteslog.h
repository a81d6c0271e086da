#pragma once

#include <QLoggingCategory>

namespace orvanta {

// What the Favorites access passes over (a folder that cannot be listed). Quiet unless
// asked for: QT_LOGGING_RULES="orvanta.favorites.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcFavorites)

} // namespace orvanta
