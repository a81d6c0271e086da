/*
 * Defines the logging category, whose default threshold drops info messages.
 */
#include "favoriteslog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcFavorites, "orvanta.favorites", QtWarningMsg)

} // namespace orvanta
