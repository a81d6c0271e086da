#pragma once

#include "pagetext.h"

#include <QString>

#include <deque>
#include <functional>

namespace orvanta {

// The page's earlier states, to take a command back, and the states taken back, to redo it.
// A command that only appended to the page (an add, most batches) is kept as the length the
// page had, its redo as the text it appended; a command that replaced the page keeps the
// whole text it replaced. So going back is exact, and an add copies nothing of the page.
// Together the steps keep within a bound (64 MiB by default, two bytes a character), the
// farthest from the page going first; the newest step stays whatever its size, so the last
// command can always be taken back.
class PageHistory
{
public:
    static constexpr qsizetype kDefaultBound = qsizetype(64) << 20;

    explicit PageHistory(qsizetype boundBytes = kDefaultBound) : m_bound(boundBytes) {}

    // Around a command that may change the page; nested ones (the adds of a batch) make one
    // step with the outermost. A step is kept only where the page changed, and it forgets
    // what was taken back.
    void begin(PageText &page);
    void end(PageText &page);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Puts the page back as it was before the last step (or after the last one taken back).
    void undo(PageText &page);
    void redo(PageText &page);
    void clear();

    int undoSteps() const { return int(m_undo.size()); }
    int redoSteps() const { return int(m_redo.size()); }
    qsizetype bytes() const { return m_bytes; }

    // begin() and end() for one command, on every return path.
    class Step
    {
    public:
        Step(PageHistory &history, PageText &page) : m_history(history), m_page(page)
        {
            m_history.begin(m_page);
        }
        ~Step() { m_history.end(m_page); }
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        PageHistory &m_history;
        PageText &m_page;
    };

    // Told after every change of the steps.
    std::function<void()> onChanged;

private:
    struct Entry
    {
        enum Kind
        {
            Truncate, // back to length characters
            Append,   // text appended
            Replace,  // text in place of the page
        } kind;
        qsizetype length = 0;
        QString text;
        qsizetype bytes() const { return text.size() * qsizetype(sizeof(QChar)); }
    };

    // Applies the entry to the page and gives the entry that undoes that.
    static Entry apply(const Entry &entry, PageText &page);
    void push(std::deque<Entry> &to, Entry entry);
    void keepWithinBound();
    void changed();

    qsizetype m_bound;
    qsizetype m_bytes = 0;
    int m_depth = 0;
    quint64 m_generation = 0;
    qsizetype m_length = 0;
    std::deque<Entry> m_undo; // the newest at the back
    std::deque<Entry> m_redo; // the next to redo at the back
};

} // namespace orvanta
