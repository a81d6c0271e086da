#pragma once

#include "pagetext.h"

#include <QString>

#include <deque>
#include <functional>

namespace orvanta {

// The page's earlier texts, to take a command back, and the texts taken back, to redo it.
// Each step keeps a whole text, so going back is exact; together the steps keep within a
// bound (64 MiB by default, two bytes a character), the oldest going first. The newest step
// stays whatever its size, so the last command can always be taken back.
class PageHistory
{
public:
    static constexpr qsizetype kDefaultBound = qsizetype(64) << 20;

    explicit PageHistory(qsizetype boundBytes = kDefaultBound) : m_bound(boundBytes) {}

    // Around a command that may change the page; nested ones (the adds of a batch) make one
    // step with the outermost. A step is kept only where the text changed, and it forgets
    // what was taken back.
    void begin(const QString &current);
    void end(const QString &current);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // The text that takes the place of current; current becomes the step the other way.
    QString undo(const QString &current);
    QString redo(const QString &current);
    void clear();

    int undoSteps() const { return int(m_undo.size()); }
    int redoSteps() const { return int(m_redo.size()); }
    qsizetype bytes() const { return m_bytes; }

    // begin() and end() for one command, on every return path.
    class Step
    {
    public:
        Step(PageHistory &history, const PageText &page) : m_history(history), m_page(page)
        {
            m_history.begin(m_page.text());
        }
        ~Step() { m_history.end(m_page.text()); }
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        PageHistory &m_history;
        const PageText &m_page;
    };

    // Told after every change of the steps.
    std::function<void()> onChanged;

private:
    static qsizetype sizeOf(const QString &text) { return text.size() * qsizetype(sizeof(QChar)); }
    void keepWithinBound();
    void changed();

    qsizetype m_bound;
    qsizetype m_bytes = 0;
    int m_depth = 0;
    QString m_before;
    std::deque<QString> m_undo; // the newest at the back
    std::deque<QString> m_redo; // the next to redo at the back
};

} // namespace orvanta
