/*
 * Turns the outcome of a fix run or of an undo into translated sentences for the user. A problem
 * code becomes a clause with neither capital nor full stop, so that the report functions can set
 * it after a colon in sentences of their own. The undo's outcome can go on with a line for each
 * refusal, its path shortened against the root. Nothing is kept between calls: the text depends on
 * the arguments and on the translation installed at that moment.
 */
#include "fixmessages.h"

#include "fixrunner.h"
#include "fixundo.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace orvanta {
namespace {

// The slash added to the root keeps a sibling from matching: with root "/h/fav", "/h/fav/x.url"
// gives "x.url" while "/h/favs/x.url" stays whole. An empty root has to be ruled out first, or the
// lone slash would match every absolute path and cut off its first character.
QString shown(const QString &path, const QString &root)
{
    if (root.isEmpty() || !path.startsWith(root + u'/'))
        return QDir::toNativeSeparators(path);
    return path.mid(root.size() + 1);
}

} // namespace

QString messages::fixProblem(FixProblem problem)
{
    // There is no default label, so a compiler that checks enum switches can point out a new
    // problem that has no words yet.
    switch (problem) {
    case FixProblem::None:
        return {};
    case FixProblem::Missing:
        return QCoreApplication::translate("Fixes", "it is not there any more");
    case FixProblem::NotRegular:
        return QCoreApplication::translate(
            "Fixes", "it is not a shortcut file of a form that can be changed");
    case FixProblem::Changed:
        return QCoreApplication::translate("Fixes", "it has changed since");
    case FixProblem::FolderNotWritable:
        return QCoreApplication::translate("Fixes", "its folder may not be changed");
    case FixProblem::Taken:
        return QCoreApplication::translate("Fixes", "its old place is taken by another file");
    case FixProblem::NoFreeName:
        return QCoreApplication::translate("Fixes", "no free name is left for it");
    case FixProblem::CrossDevice:
        return QCoreApplication::translate("Fixes",
                                           "a folder cannot be moved to another file system");
    case FixProblem::DiskFull:
        return QCoreApplication::translate("Fixes", "the disk is full");
    case FixProblem::TrashFailed:
        return QCoreApplication::translate("Fixes", "the trash does not take it");
    case FixProblem::JournalFailed:
        return QCoreApplication::translate("Fixes", "the fix journal cannot be written");
    case FixProblem::Busy:
        return QCoreApplication::translate("Fixes", "another fix or undo is running");
    case FixProblem::Io:
        return QCoreApplication::translate("Fixes", "the system refused it");
    }
    return {};
}

QString messages::fixStopped(const FixReport &report)
{
    // Steps left alone or never reached both fall under "the rest": of 10 planned steps, 4 come to
    // and one of them left alone, this says 3 of 10.
    const QString made =
        QCoreApplication::translate("Fixes", "%1 of %2 changes were made; the rest is as it was.")
            .arg(report.done())
            .arg(report.total);
    switch (report.end) {
    case FixEnd::Done:
        // Empty even when some steps were left alone, since the run did come to every step.
        return {};
    case FixEnd::Interrupted:
        return QCoreApplication::translate("Fixes", "Stopped.") + u' ' + made;
    case FixEnd::Stopped:
        return QCoreApplication::translate("Fixes", "Stopped: %1.")
                   .arg(fixProblem(report.problem)) +
               u' ' + made;
    case FixEnd::NotStarted:
        return QCoreApplication::translate("Fixes", "Nothing was changed: %1.")
            .arg(fixProblem(report.problem));
    }
    return {};
}

QString messages::undoOutcome(const UndoReport &report, const QString &root)
{
    switch (report.end) {
    case UndoEnd::Done:
        return QCoreApplication::translate("Fixes", "The last fix run is taken back: %1 changes.")
            .arg(report.total);
    case UndoEnd::NothingToUndo:
        return QCoreApplication::translate("Fixes", "There is no fix run to take back.");
    case UndoEnd::NotStarted:
        return QCoreApplication::translate("Fixes", "Nothing was taken back: %1.")
            .arg(fixProblem(report.problem));
    case UndoEnd::Interrupted:
        return QCoreApplication::translate(
                   "Fixes",
                   "Stopped: %1 of %2 changes are taken back; undo again to take back the rest.")
            .arg(report.undone)
            .arg(report.total);
    // Only these two ends go on to the list of files below.
    case UndoEnd::Refused:
    case UndoEnd::Stopped:
        break;
    }
    QStringList lines{
        report.end == UndoEnd::Refused
            ? QCoreApplication::translate(
                  "Fixes", "The last fix run is not taken back: files changed since the fix.")
            : QCoreApplication::translate("Fixes", "Stopped: %1 of %2 changes are taken back.")
                  .arg(report.undone)
                  .arg(report.total)};
    for (const FixStepReport &r : report.refusals) {
        // A taken place is the old one; anything else is about the file the fix left.
        const bool old = r.problem == FixProblem::Taken || r.now.isEmpty();
        // Both texts go in with a single arg call: a file name may itself hold "%2", and a chained
        // second call would put the problem's words there.
        lines.append(QCoreApplication::translate("Fixes", "%1: %2")
                         .arg(shown(old ? r.path : r.now, root), fixProblem(r.problem)));
    }
    return lines.join(u'\n');
}

QString messages::undoQuestion()
{
    return QCoreApplication::translate("Fixes", "Take the last fix run back?");
}

} // namespace orvanta
