/*
 * Looks through a home folder for the bookmark files of Firefox and of several Chromium browsers,
 * and gives each one as a browser key, a profile name and a file path. find() sets the order:
 * Firefox folders first, then each Chromium browser as normal install, snap and flatpak, with the
 * preferred profile leading within each folder. match() relies on that order, as it takes the
 * first source that fits. The browser keys made during the search, suffixes included, are what
 * displayName() takes apart again, so the two must change together.
 */
#include "profilefinder.h"

#include "bookmarkslog.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace orvanta {
namespace {

// 16 MiB (16 × 1,048,576 bytes), for the small profile description files only; the bookmark files
// themselves are just tested for existence here.
constexpr qint64 kSmallFileLimit = 16 << 20;

// Follows symbolic links: a link to a file counts, a broken link or a folder does not.
bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// Firefox and Firefox ESR share one profiles.ini; a profile's compatibility.ini tells which
// one ran it last.
QString firefoxName(const QString &profileDir, const QString &suffix)
{
    const ReadResult compat = FileSystem::readRegularFile(
        profileDir + QStringLiteral("/compatibility.ini"), kSmallFileLimit);
    // Any lower-case "esr" in the file decides it. A compatibility.ini that cannot be read leaves
    // the plain "firefox" key, so the profile is still listed.
    const bool esr = compat.ok && compat.data.contains("esr");
    return (esr ? QStringLiteral("firefox-esr") : QStringLiteral("firefox")) + suffix;
}

void findFirefox(const QString &base, const QString &suffix,
                 std::vector<ProfileFinder::Source> &out)
{
    const QString ini = base + QStringLiteral("/profiles.ini");
    if (!isFile(ini))
        return;
    QSettings settings(ini, QSettings::IniFormat);
    // The profile an install section names as its default comes first.
    QStringList defaults;
    for (const QString &group : settings.childGroups()) {
        if (group.startsWith(u"Install"))
            defaults.append(settings.value(group + QStringLiteral("/Default")).toString());
    }
    // Collected apart from out, so that a default moves ahead of the profiles of this base only
    // and not ahead of those found in earlier bases.
    std::vector<ProfileFinder::Source> found;
    for (const QString &group : settings.childGroups()) {
        if (!group.startsWith(u"Profile"))
            continue;
        settings.beginGroup(group);
        const QString name = settings.value(QStringLiteral("Name")).toString();
        const QString path = settings.value(QStringLiteral("Path")).toString();
        // A missing IsRelative counts as 1, so Path is then taken as lying below base.
        const bool relative = settings.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
        const bool isDefault = settings.value(QStringLiteral("Default")).toInt() == 1;
        // Has to come before any continue below: a group left open would become a prefix of the
        // next beginGroup, and its keys would not be found.
        settings.endGroup();
        if (path.isEmpty()) {
            qCDebug(lcBookmarks) << "firefox profile without a path passed over:" << group << ini;
            continue;
        }
        const QString dir = relative ? base + u'/' + path : path;
        const QString places = QDir::cleanPath(dir + QStringLiteral("/places.sqlite"));
        if (!isFile(places)) {
            qCDebug(lcBookmarks) << "firefox profile without bookmarks passed over:" << places;
            continue;
        }
        ProfileFinder::Source source{firefoxName(dir, suffix), name.isEmpty() ? path : name,
                                     places};
        // An install's Default holds a profile's Path, so the raw path is compared, not dir. The
        // profile's own Default=1 counts only when no Install section was seen. With profiles A,
        // B, C and B the default, the result is B, A, C; if two match, the later one ends up
        // first.
        if (defaults.contains(path) || (defaults.isEmpty() && isDefault))
            found.insert(found.begin(), std::move(source));
        else
            found.push_back(std::move(source));
    }
    std::move(found.begin(), found.end(), std::back_inserter(out));
}

void findChromium(const QString &base, const QString &browser,
                  std::vector<ProfileFinder::Source> &out)
{
    if (!FileSystem::isFolder(base))
        return;
    const ReadResult state =
        FileSystem::readRegularFile(base + QStringLiteral("/Local State"), kSmallFileLimit);
    // Text that is not a JSON object gives empty objects all the way down, so cache and lastUsed
    // are empty and the folder scan below finds the profiles alone.
    const QJsonObject profile =
        QJsonDocument::fromJson(state.data).object().value(u"profile").toObject();
    const QJsonObject cache = profile.value(u"info_cache").toObject();
    const QString lastUsed = profile.value(u"last_used").toString();
    QStringList dirs = cache.keys();
    // Without a Local State the profile folders are found by their Bookmarks files.
    if (const auto entries = FileSystem::listDirectory(base, true)) {
        for (const DirEntry &e : *entries)
            if (!dirs.contains(e.name) &&
                isFile(base + u'/' + e.name + QStringLiteral("/Bookmarks")))
                dirs.append(e.name);
    }
    // Plain string order: "Profile 10" comes before "Profile 2".
    std::sort(dirs.begin(), dirs.end());
    const QString first = lastUsed.isEmpty() ? QStringLiteral("Default") : lastUsed;
    // The name is moved only if it is in the list, so a last_used that names no known folder adds
    // nothing. With "Profile 2" last used, Default, Profile 1, Profile 2 becomes Profile 2,
    // Default, Profile 1.
    if (dirs.removeOne(first))
        dirs.prepend(first);
    for (const QString &dir : dirs) {
        const QString bookmarks = base + u'/' + dir + QStringLiteral("/Bookmarks");
        // Names may come from info_cache rather than from the disk; one with a slash or a leading
        // dot, such as "..", could lead out of base.
        if (dir.contains(u'/') || dir.startsWith(u'.') || !isFile(bookmarks)) {
            qCDebug(lcBookmarks) << "chromium profile without bookmarks passed over:" << bookmarks;
            continue;
        }
        const QString name = cache.value(dir).toObject().value(u"name").toString();
        out.push_back({browser, name.isEmpty() ? dir : name, bookmarks});
    }
}

} // namespace

QString ProfileFinder::userConfigHome(const QString &home)
{
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative value falls back to ~/.config.
    return QDir::isAbsolutePath(set) ? QDir::cleanPath(set) : home + QStringLiteral("/.config");
}

std::vector<ProfileFinder::Source> ProfileFinder::find(const QString &home,
                                                       const QString &configHome)
{
    std::vector<Source> out;
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    // Where one folder is reached two ways, its profiles are listed once.
    QStringList seen;
    const auto firefoxIn = [&](const QString &base, const QString &suffix) {
        // Empty for a base that does not exist, which ends the search there. For a base reached
        // through a link, the first call wins and its suffix is the one kept.
        const QString real = QFileInfo(base).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            return;
        seen.append(real);
        findFirefox(base, suffix, out);
    };
    // An older Firefox keeps its profiles in ~/.mozilla, a newer one in the XDG config folder;
    // the snap and the flatpak have a home of each kind of their own.
    firefoxIn(home + QStringLiteral("/.mozilla/firefox"), QString());
    firefoxIn(config + QStringLiteral("/mozilla/firefox"), QString());
    const QString snap = QStringLiteral("-snap");
    // These lie below home whatever configHome says.
    firefoxIn(home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"), snap);
    firefoxIn(home + QStringLiteral("/snap/firefox/common/.config/mozilla/firefox"), snap);
    firefoxIn(home + QStringLiteral("/snap/firefox/current/.config/mozilla/firefox"), snap);
    const QString flatpak = QStringLiteral("-flatpak");
    firefoxIn(home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"), flatpak);
    firefoxIn(home + QStringLiteral("/.var/app/org.mozilla.firefox/config/mozilla/firefox"),
              flatpak);

    // A null snap means none is looked for; flatpak is used unchecked, so every row needs one. A
    // new browser key also needs a row in displayName().
    static const struct
    {
        const char *browser;
        const char *config;  // below ~/.config
        const char *snap;    // below ~/snap
        const char *flatpak; // below ~/.var/app
    } kChromium[] = {
        {"chromium", "chromium", "chromium/common/chromium",
         "org.chromium.Chromium/config/chromium"},
        {"google-chrome", "google-chrome", nullptr, "com.google.Chrome/config/google-chrome"},
        {"microsoft-edge", "microsoft-edge", nullptr, "com.microsoft.Edge/config/microsoft-edge"},
        {"brave", "BraveSoftware/Brave-Browser",
         "brave/current/.config/BraveSoftware/Brave-Browser",
         "com.brave.Browser/config/BraveSoftware/Brave-Browser"},
        {"vivaldi", "vivaldi", "vivaldi/current/.config/vivaldi",
         "com.vivaldi.Vivaldi/config/vivaldi"},
    };
    for (const auto &c : kChromium) {
        const QString browser = QString::fromLatin1(c.browser);
        findChromium(config + u'/' + QLatin1String(c.config), browser, out);
        // Without this test a null would add nothing to the path, and ~/snap/ itself would be
        // searched as a profile base.
        if (c.snap)
            findChromium(home + QStringLiteral("/snap/") + QLatin1String(c.snap),
                         browser + QStringLiteral("-snap"), out);
        findChromium(home + QStringLiteral("/.var/app/") + QLatin1String(c.flatpak),
                     browser + QStringLiteral("-flatpak"), out);
    }
    return out;
}

// "firefox-esr-snap" is cut to "firefox-esr" and gives "Firefox ESR (Snap)". An unknown key comes
// back whole, suffix included.
QString ProfileFinder::displayName(const QString &browser)
{
    static const struct
    {
        const char16_t *browser;
        const char16_t *name;
    } kNames[] = {{u"firefox", u"Firefox"},
                  {u"firefox-esr", u"Firefox ESR"},
                  {u"chromium", u"Chromium"},
                  {u"google-chrome", u"Google Chrome"},
                  {u"microsoft-edge", u"Microsoft Edge"},
                  {u"brave", u"Brave"},
                  {u"vivaldi", u"Vivaldi"}};
    QString base = browser;
    QString kind;
    for (const QStringView suffix : {QStringView(u"-snap"), QStringView(u"-flatpak")}) {
        if (browser.endsWith(suffix)) {
            base.chop(suffix.size());
            kind = suffix == u"-snap" ? QStringLiteral(" (Snap)") : QStringLiteral(" (Flatpak)");
        }
    }
    for (const auto &n : kNames)
        if (base == QStringView(n.browser))
            return QString::fromUtf16(n.name) + kind;
    return browser;
}

// The result points into sources, so it holds only while that vector lives unchanged; null when
// nothing fits.
const ProfileFinder::Source *ProfileFinder::match(const std::vector<Source> &sources,
                                                  const QString &wanted)
{
    // Split at the first colon, so a profile name may hold more: "firefox:work:2" asks for profile
    // "work:2".
    const qsizetype colon = wanted.indexOf(u':');
    const QString browser = colon < 0 ? wanted : wanted.left(colon);
    const QString profile = colon < 0 ? QString() : wanted.mid(colon + 1);
    for (const Source &s : sources) {
        if (s.browser != browser)
            continue;
        // Null means no colon was given, and the browser's first source is taken; "firefox:" gives
        // an empty, non-null name that is compared like any other. Either the shown name or the
        // folder holding the file may match, as "Profile 1" does for ".../Profile 1/Bookmarks".
        if (profile.isNull() || s.profile == profile ||
            QFileInfo(s.path).dir().dirName() == profile)
            return &s;
    }
    return nullptr;
}

} // namespace orvanta
