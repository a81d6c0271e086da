#pragma once

#include <QString>

#include <vector>

namespace orvanta {

// The bookmark stores of this user's browsers, found where each browser keeps its profiles
// (its own packages, snap and flatpak).
namespace ProfileFinder {

struct Source
{
    QString browser; // "firefox", "chromium", "brave-snap", ...
    QString profile; // as the browser names it
    QString path;    // places.sqlite or Bookmarks
};

// Each browser's default profile first. configHome is the XDG config folder (empty:
// home's .config).
std::vector<Source> find(const QString &home, const QString &configHome = {});
// $XDG_CONFIG_HOME where it is an absolute path, home's .config otherwise.
QString userConfigHome(const QString &home);
// The browser as it names itself ("Firefox ESR", "Google Chrome", ...), its snap or flatpak
// said after it; an unknown name as it is.
QString displayName(const QString &browser);
// "BROWSER" (its default profile) or "BROWSER:PROFILE" (by name or folder); nullptr when
// nothing matches.
const Source *match(const std::vector<Source> &sources, const QString &wanted);

} // namespace ProfileFinder

} // namespace orvanta
