#include "pagehistory.h"

namespace orvanta {

void PageHistory::begin(const QString &current)
{
    if (m_depth++ == 0)
        m_before = current;
}

void PageHistory::end(const QString &current)
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    QString before = std::move(m_before);
    m_before.clear();
    if (before == current)
        return;
    for (const QString &t : m_redo)
        m_bytes -= sizeOf(t);
    m_redo.clear();
    m_bytes += sizeOf(before);
    m_undo.push_back(std::move(before));
    keepWithinBound();
    changed();
}

QString PageHistory::undo(const QString &current)
{
    if (m_undo.empty())
        return current;
    QString text = std::move(m_undo.back());
    m_undo.pop_back();
    m_bytes += sizeOf(current) - sizeOf(text);
    m_redo.push_back(current);
    keepWithinBound();
    changed();
    return text;
}

QString PageHistory::redo(const QString &current)
{
    if (m_redo.empty())
        return current;
    QString text = std::move(m_redo.back());
    m_redo.pop_back();
    m_bytes += sizeOf(current) - sizeOf(text);
    m_undo.push_back(current);
    keepWithinBound();
    changed();
    return text;
}

void PageHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_bytes = 0;
    changed();
}

void PageHistory::keepWithinBound()
{
    // The steps farthest from the page go first: the oldest to undo, then the last to redo.
    while (m_bytes > m_bound && m_undo.size() + m_redo.size() > 1) {
        std::deque<QString> &from = m_undo.size() > 1 || m_redo.empty() ? m_undo : m_redo;
        m_bytes -= sizeOf(from.front());
        from.pop_front();
    }
}

void PageHistory::changed()
{
    if (onChanged)
        onChanged();
}

} // namespace orvanta
