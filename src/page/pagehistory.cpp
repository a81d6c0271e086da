#include "pagehistory.h"

#include <utility>

namespace orvanta {

void PageHistory::begin(PageText &page)
{
    if (m_depth++ > 0)
        return;
    m_generation = page.generation();
    m_length = page.text().size();
    page.keepReplaced(true);
}

void PageHistory::end(PageText &page)
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    Entry entry{Entry::Truncate, m_length, {}};
    if (page.wasReplaced()) {
        // What was appended before the first replacement goes too: the page as it began.
        QString before = page.takeReplaced();
        before.truncate(m_length);
        entry = {Entry::Replace, 0, std::move(before)};
    }
    page.keepReplaced(false);
    const bool unchanged = entry.kind == Entry::Truncate
                               ? page.generation() == m_generation && page.text().size() == m_length
                               : entry.text == page.text();
    if (unchanged)
        return;
    for (const Entry &e : m_redo)
        m_bytes -= e.bytes();
    m_redo.clear();
    push(m_undo, std::move(entry));
    changed();
}

PageHistory::Entry PageHistory::apply(const Entry &entry, PageText &page)
{
    switch (entry.kind) {
    case Entry::Truncate: {
        Entry back{Entry::Append, 0, page.text().mid(entry.length)};
        page.truncate(entry.length);
        return back;
    }
    case Entry::Append: {
        Entry back{Entry::Truncate, page.text().size(), {}};
        page.append(entry.text);
        return back;
    }
    case Entry::Replace:
        break;
    }
    Entry back{Entry::Replace, 0, page.text()};
    page.setText(entry.text);
    return back;
}

void PageHistory::undo(PageText &page)
{
    if (m_undo.empty())
        return;
    Entry entry = std::move(m_undo.back());
    m_undo.pop_back();
    m_bytes -= entry.bytes();
    push(m_redo, apply(entry, page));
    changed();
}

void PageHistory::redo(PageText &page)
{
    if (m_redo.empty())
        return;
    Entry entry = std::move(m_redo.back());
    m_redo.pop_back();
    m_bytes -= entry.bytes();
    push(m_undo, apply(entry, page));
    changed();
}

void PageHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_bytes = 0;
    changed();
}

void PageHistory::push(std::deque<Entry> &to, Entry entry)
{
    m_bytes += entry.bytes();
    to.push_back(std::move(entry));
    keepWithinBound();
}

void PageHistory::keepWithinBound()
{
    // The steps farthest from the page go first: the oldest to undo, then the last to redo.
    while (m_bytes > m_bound && m_undo.size() + m_redo.size() > 1) {
        std::deque<Entry> &from = m_undo.size() > 1 || m_redo.empty() ? m_undo : m_redo;
        m_bytes -= from.front().bytes();
        from.pop_front();
    }
}

void PageHistory::changed()
{
    if (onChanged)
        onChanged();
}

} // namespace orvanta
