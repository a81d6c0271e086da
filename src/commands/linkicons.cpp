/*
 * Finds a shortcut's kept icon, shrinks and encodes it, and remembers the answer by icon path.
 */
#include "linkicons.h"

namespace orvanta {

QByteArray LinkIcons::dataAddressOf(const QString &shortcutPath)
{
    const QString icon = m_store.findFor(shortcutPath);
    if (icon.isEmpty())
        return {};
    if (const auto known = m_addresses.constFind(icon); known != m_addresses.constEnd())
        return *known;
    const QByteArray bytes = KeptFacts::smallIcon(m_store.readFound(icon));
    QByteArray address = bytes.isEmpty() ? QByteArray() : KeptFacts::dataAddress(bytes);
    // An empty answer is remembered too, so a failed icon is not tried again.
    m_addresses.insert(icon, address);
    return address;
}

} // namespace orvanta
