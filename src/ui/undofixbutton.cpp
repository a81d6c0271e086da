/*
 * A click asks and starts the undo; finished() reports the result when FixCommand signals the end,
 * with m_mine linking the two.
 */
#include "undofixbutton.h"

#include "commands/fixcommand.h"
#include "commands/fixmessages.h"
#include "platform/dialogs.h"

using namespace Qt::StringLiterals;

namespace orvanta {

UndoFixButton::UndoFixButton(FixCommand &fixes, Dialogs &dialogs, Undone undone, QWidget *parent)
    : QPushButton(u"元に戻す"_s, parent), m_fixes(fixes), m_dialogs(dialogs),
      m_undone(std::move(undone))
{
    setObjectName(u"undoFix"_s);
    setToolTip(u"最後の修正 (移動、書き換え、ごみ箱への移動) を丸ごと元に戻します。"_s);
    connect(this, &QPushButton::clicked, this, &UndoFixButton::undoFix_Click);
    connect(&m_fixes, &FixCommand::undoFinished, this, &UndoFixButton::finished);
}

void UndoFixButton::undoFix_Click()
{
    if (!m_fixes.mayStart()) {
        m_dialogs.message(u"処理中のため、元に戻せません。"_s);
        return;
    }
    if (!m_dialogs.askYesNo(messages::undoQuestion()))
        return;
    m_mine = m_fixes.startUndo();
    // A refused start leaves the button enabled, because finished() would return before enabling
    // it again.
    setEnabled(!m_mine);
}

void UndoFixButton::finished()
{
    // The signal also comes for undos started elsewhere on the same FixCommand; those are not
    // reported here.
    if (!m_mine)
        return;
    m_mine = false;
    setEnabled(true);
    const UndoReport &report = m_fixes.undoReport();
    // The callback is optional and gets the report before the message is shown.
    if (m_undone)
        m_undone(report);
    m_dialogs.message(messages::undoOutcome(report, report.root));
}

} // namespace orvanta
