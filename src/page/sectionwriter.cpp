/*
 * Writes a folder's section as HTML onto the end of the page. URLLISTMAKE() sets the order of
 * title, links and rule, while TitleLine() and FileExt() build their pieces in the shared
 * m_scratch and append each one whole. The yielder runs between reading a shortcut and writing its
 * link, so the list may change or a stop may be asked for at that point. Left-out and unread
 * shortcuts add up over sections until they are taken.
 */
#include "sectionwriter.h"

#include "favorites/folderview.h"
#include "favorites/shortcutlist.h"
#include "pagesettings.h"
#include "pagetext.h"
#include "platform/htmlescape.h"
#include "platform/yielder.h"

#include "platform/filesystem.h"

namespace orvanta {

SectionWriter::SectionWriter(PageText &page, const PageSettings &settings,
                             const FolderViewModel &FolderView, ShortcutList &shortcuts,
                             Yielder &yielder)
    : m_page(page), m_settings(settings), m_folderView(FolderView), m_shortcuts(shortcuts),
      m_yielder(yielder)
{
}

bool SectionWriter::URLLISTMAKE(const QString &title, const AddressReader &reader)
{
    // The count is reset here and not in FileExt(), which adds to whatever is there.
    m_lastSectionLinks = 0;
    TitleLine(title);
    m_page.append(u"<BR><BR>\r\n\r\n");
    // On a stop, the title and the links written so far stay in the page, and the rule is not
    // added.
    if (!FileExt(reader))
        return false;
    if (m_settings.UseRule)
        m_page.append(u"\r\n<HR>\r\n\r\n");
    return true;
}

void SectionWriter::TitleLine(const QString &title)
{
    // The marks are the user's own HTML and go in as typed; the folder name and the image
    // path are text and are escaped.
    m_scratch.clear();
    if (m_settings.imageMode()) {
        QString image = QStringLiteral("<img src='");
        appendHtmlEscaped(image, m_settings.TitleImagePath);
        image.append(u"'>");
        m_scratch.append(image);
        appendHtmlEscaped(m_scratch, title);
        if (m_settings.BothSides == 1)
            m_scratch.append(image);
    } else {
        const QString mark = m_settings.TitleMark;
        m_scratch.append(mark);
        appendHtmlEscaped(m_scratch, title);
        // Only the value 1 repeats the mark: the title Docs with the mark ■ gives ■Docs■, and with
        // another value ■Docs.
        if (m_settings.BothSides == 1)
            m_scratch.append(mark);
    }
    m_page.append(m_scratch);
}

bool SectionWriter::FileExt(const AddressReader &reader)
{
    // Taken once, so items that a refill adds beyond this count are not reached.
    const int itemCount = m_shortcuts.count();
    if (m_settings.UseTable)
        m_page.append(u"<table border='1'>");
    for (int i = 0; i < itemCount; ++i) {
        // The list may be refilled during a yield; a shorter list ends the loop.
        if (i >= m_shortcuts.count())
            break;
        if (!m_shortcuts.isTicked(i))
            continue;
        const QString shortcutPath =
            FileSystem::childPath(m_folderView.Path(), m_shortcuts.fileName(i));
        AddressRead read = reader(shortcutPath);
        // Its link is written as ever, without an address; the command says why at its end.
        if (!read.ok())
            m_unread.push_back({ReadFailure::Kind::Shortcut, shortcutPath, read.error});
        const QString address = std::move(read.address);
        m_shortcuts.shorten(i);
        // The name is read after shorten(i) and before the yield, since a refill could put another
        // shortcut at i.
        const QString title = m_shortcuts.name(i);
        // Nothing of this link is on the page yet, so a stop here leaves no half-written link.
        if (!m_yielder.yield())
            return false;
        // An unread shortcut goes through the filter too; if it is left out, it is counted here
        // and still stays in m_unread.
        if (m_leaveOut && m_leaveOut(address)) {
            ++m_leftOut;
            continue;
        }

        m_scratch.clear();
        if (m_settings.UseTable)
            m_scratch.append(u"<tr><td>\r\n");
        if (m_settings.linkIcons && m_icons) {
            // At most 16 × 16 whatever the image's own size; the data address is plain ASCII.
            if (const QByteArray icon = m_icons(shortcutPath); !icon.isEmpty()) {
                m_scratch.append(u"<img src='");
                m_scratch.append(QLatin1StringView(icon));
                m_scratch.append(u"' width='16' height='16' alt=''>");
            }
        }
        m_scratch.append(u"<a href='");
        appendHtmlEscaped(m_scratch, address);
        m_scratch.append(u"'\u3000target='");
        appendHtmlEscaped(m_scratch, m_settings.LinkTarget);
        m_scratch.append(u"'>\r\n");
        appendHtmlEscaped(m_scratch, title);
        m_scratch.append(u"\r\n</a>\r\n");
        m_scratch.append(m_settings.UseTable ? QStringView(u"</td><td></td></tr>\r\n")
                                             : QStringView(u"<BR><BR>\r\n"));
        m_page.append(m_scratch);
        // Counts links that are on the page: a left-out shortcut does not get here, but an unread
        // one with its empty link may.
        ++m_lastSectionLinks;
    }
    if (m_settings.UseTable)
        m_page.append(u"</table>\r\n");
    return true;
}

} // namespace orvanta
