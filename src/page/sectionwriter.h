#pragma once

#include "favorites/shortcutreader.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace orvanta {

class FolderViewModel;
class PageText;
class ShortcutList;
class Yielder;
struct PageSettings;

// Reads the address a shortcut file opens (empty when it has none), or says why it could not.
using AddressReader = std::function<AddressRead(const QString &shortcutPath)>;

// Appends one folder's section to the page: the decorated title, then a link for each ticked
// shortcut, as table rows or plain lines, then the rule when chosen.
class SectionWriter
{
public:
    SectionWriter(PageText &page, const PageSettings &settings, const FolderViewModel &FolderView,
                  ShortcutList &shortcuts, Yielder &yielder);

    // One whole section: the title line, the links, the rule, each link's address from
    // reader. False when a yield asked the command to stop.
    bool URLLISTMAKE(const QString &title, const AddressReader &reader);
    // Appends the title with its mark (or image) before it, and after it too on both sides.
    void TitleLine(const QString &title);
    // Appends a link for each ticked shortcut, yielding once per link; false when stopped.
    bool FileExt(const AddressReader &reader);

    // The links the last section got.
    int lastSectionLinks() const { return m_lastSectionLinks; }

    // Shortcuts whose address this says yes to get no link (as if they were not ticked);
    // none is left out while it is empty.
    using AddressFilter = std::function<bool(const QString &address)>;
    void setLeaveOut(AddressFilter leaveOut) { m_leaveOut = std::move(leaveOut); }
    // The ticked shortcuts left out since the last call, and a new count from zero.
    int takeLeftOut() { return std::exchange(m_leftOut, 0); }
    // The ticked shortcuts that could not be read since the last call, in the page's order,
    // with what the command noted beside them (the folders it could not enter).
    std::vector<ReadFailure> takeUnread() { return std::exchange(m_unread, {}); }
    void noteUnread(ReadFailure failure) { m_unread.push_back(std::move(failure)); }

    // The icon of a shortcut as a data address ("data:image/png;base64,..."), empty for none;
    // asked only while the settings' linkIcons is on.
    using IconReader = std::function<QByteArray(const QString &shortcutPath)>;
    void setIconReader(IconReader icons) { m_icons = std::move(icons); }

private:
    PageText &m_page;
    const PageSettings &m_settings;
    const FolderViewModel &m_folderView;
    ShortcutList &m_shortcuts;
    AddressFilter m_leaveOut;
    IconReader m_icons;
    Yielder &m_yielder;
    QString m_scratch;
    int m_lastSectionLinks = 0;
    int m_leftOut = 0;
    std::vector<ReadFailure> m_unread;
};

} // namespace orvanta
