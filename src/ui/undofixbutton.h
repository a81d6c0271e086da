#pragma once

#include <QPushButton>

#include <functional>

namespace orvanta {

class Dialogs;
class FixCommand;
struct UndoReport;

// "元に戻す" of the results windows: asks, then takes the last fix run back whole through the
// window's one FixCommand, and says what came of it (or why nothing was taken back) in the
// results window's own dialogs. A results window adds it with addExtraButton().
class UndoFixButton : public QPushButton
{
    Q_OBJECT

public:
    using Undone = std::function<void(const UndoReport &)>;
    UndoFixButton(FixCommand &fixes, Dialogs &dialogs, Undone undone, QWidget *parent = nullptr);

    void undoFix_Click();

private:
    void finished();

    FixCommand &m_fixes;
    Dialogs &m_dialogs;
    Undone m_undone;
    bool m_mine = false; // the undo running is this button's
};

} // namespace orvanta
