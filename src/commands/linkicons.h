#pragma once

#include "favorites/keptfacts.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace orvanta {

// アイコンを付ける's icons: a shortcut's kept icon (its IconFile, as KeptFacts::IconStore
// finds it) as a data address of at most 16 × 16, each icon read and encoded once.
class LinkIcons
{
public:
    QByteArray dataAddressOf(const QString &shortcutPath);

private:
    KeptFacts::IconStore m_store;
    QHash<QString, QByteArray> m_addresses; // by the icon's path
};

} // namespace orvanta
