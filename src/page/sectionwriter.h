#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace orvanta {

class FolderView;
class PageText;
class ShortcutList;
class Yielder;
struct PageSettings;

// Reads the address a shortcut file opens; empty when it has none.
using AddressReader = std::function<QString(const QString &shortcutPath)>;

// The addresses and titles of the links written, by folder entry position and item. Nothing
// reads them back; they grow as needed.
class LinkTable
{
public:
    void set(int entry, int item, const QString &value) { m_cells.insert(key(entry, item), value); }
    QString value(int entry, int item) const { return m_cells.value(key(entry, item)); }

private:
    static quint64 key(int entry, int item) { return (quint64(quint32(entry)) << 32) | quint32(item); }
    QHash<quint64, QString> m_cells;
};

// Appends one folder's section to the page: the decorated title, then a link for each ticked
// shortcut, as table rows or plain lines, then the rule when chosen.
class SectionWriter
{
public:
    SectionWriter(PageText &page, const PageSettings &settings, const FolderView &folderView,
                  ShortcutList &shortcuts, AddressReader reader, Yielder &yielder);

    // Each returns false when a yield asked the command to stop.
    bool URLLISTMAKE(const QString &title);
    void TitleLine(const QString &title);
    bool FileExt();

    // The links the last section got.
    int lastSectionLinks() const { return m_lastSectionLinks; }
    const LinkTable &urlTable() const { return m_urlTable; }
    const LinkTable &titleTable() const { return m_titleTable; }

private:
    PageText &m_page;
    const PageSettings &m_settings;
    const FolderView &m_folderView;
    ShortcutList &m_shortcuts;
    AddressReader m_reader;
    Yielder &m_yielder;
    LinkTable m_urlTable;
    LinkTable m_titleTable;
    QString m_scratch;
    int m_lastSectionLinks = 0;
};

} // namespace orvanta
