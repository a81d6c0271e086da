/*
 * Carries out single steps of a plan, settles those cut short and takes finished ones back. Once a
 * step's first checks pass, it writes a Begun record with the names and hashes a later look will
 * need, changes the file, and then marks the record. If the process dies in between, settle()
 * compares what is on disk with that record to tell how far the step came. takeBack() relies on
 * the same hashes to see that a file is still as the fix left it. The record must therefore reach
 * the journal before the change it describes.
 */
#include "fixsteps.h"

#include "commandslog.h"
#include "fixjournal.h"

#include "favorites/bookmarks/favoriteswriter.h"
#include "platform/filesystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace orvanta {
namespace {

using Action = FixStep::Action;
using State = FixRecord::State;

// Names tried for a move before the step gives up: a name taken between the listing and
// the move only costs the next number.
constexpr int kNameAttempts = 100;

// Compared with FileLook's hash further down, so the two must keep one form: SHA-256 as lower-case
// hex.
QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

bool exists(const QString &path)
{
    bool other = false;
    // Something that look() gives no FileLook for but reports through its flag still occupies the
    // name, so it counts as existing.
    return FixFiles::look(path, &other).has_value() || other;
}

// A name beside the file's own for the whole new file before it takes the file's place.
QString tempBeside(const QString &folder, const QString &name, size_t step)
{
    // For "a.url" in "/f" at step 7 this gives "/f/.a.url.orvanta-fix-7", and with that name in
    // use "/f/.a.url.orvanta-fix-7-2". Being in the same folder, it can take the final name by a
    // rename within one file system.
    const QString base = folder + QStringLiteral("/.") + name + QStringLiteral(".orvanta-fix-") +
                         QString::number(step);
    QString temp = base;
    for (int n = 2; exists(temp); ++n)
        temp = base + u'-' + QString::number(n);
    return temp;
}

FixStepReport report(size_t index, const FixStep &step, FixProblem problem, const QString &now = {})
{
    return {index, step.action, step.path, now, problem};
}

// Nothing was changed: the journal says why (it may not: the run stops then).
FixStepReport leftAlone(FixJournal &journal, size_t index, const FixStep &step, FixProblem problem)
{
    FixRecord r;
    r.step = index;
    r.action = step.action;
    r.state = State::LeftAlone;
    r.problem = problem;
    const FixProblem written = journal.write(r);
    return report(index, step, written == FixProblem::None ? problem : written);
}

FixStepReport done(FixJournal &journal, FixRecord r, const FixStep &step,
                   const FixFiles::Between &between)
{
    if (between)
        between(); // changed, not yet marked
    r.state = State::Done;
    // The file has changed by now, so a failed mark does not make the step a failure. Its last
    // written record still says Begun, which settle() can resolve from the disk.
    const FixProblem written = journal.write(r);
    if (written != FixProblem::None)
        qCWarning(lcFixes) << "done but not marked:" << r.path;
    return report(r.step, step, FixProblem::None, r.now);
}

// The file, or why the step leaves it alone.
std::optional<FileLook> lookAt(const QString &path, FixProblem &problem)
{
    bool other = false;
    std::optional<FileLook> l = FixFiles::look(path, &other);
    problem = l ? FixProblem::None : other ? FixProblem::NotRegular : FixProblem::Missing;
    // The look is returned even with this problem set, so callers must test the problem and not
    // the optional. The folder is what counts here because moving or replacing a file changes the
    // folder's entries.
    if (l && !FixFiles::folderWritable(parentOf(path)))
        problem = FixProblem::FolderNotWritable;
    return l;
}

// The names in use in a folder, letter case folded, as the import counts a clash.
QSet<QString> namesIn(const QString &folder)
{
    QSet<QString> used;
    // A folder that cannot be listed, or is not there yet, gives an empty set; the move itself
    // still refuses to replace a file.
    if (const auto entries = FileSystem::listDirectory(folder))
        for (const DirEntry &e : *entries)
            used.insert(e.name.toCaseFolded());
    return used;
}

struct NameParts
{
    QString stem;
    QString suffix; // ".url" in the file's own letter case; none for a folder
};
NameParts partsOf(const QString &name, bool folder)
{
    // "a.b.url" splits into "a.b" and ".url", while ".url" alone stays whole because its dot is at
    // 0. A folder named "v1.2" is not split, so a number goes after the whole name.
    const qsizetype dot = folder ? -1 : name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

FixFiles::Result moveOnce(const FixRecord &r, const FixFiles::Between &between)
{
    FixFiles::Result moved = FixFiles::renameNoReplace(r.path, r.now);
    // Only a file is copied across file systems; for a folder the CrossDevice problem goes back to
    // the caller.
    if (moved.problem != FixProblem::CrossDevice || r.before.folder)
        return moved;
    moved = FixFiles::copyNoReplace(r.path, r.now, r.temp, between);
    if (!moved.ok())
        return moved;
    if (between)
        between();
    // The original goes only after the whole copy stands under its new name, so a cut in between
    // leaves two files rather than none.
    moved = FixFiles::removeOriginal(r.path);
    if (!moved.ok())
        FixFiles::removeOwn(r.now); // the original stays where it was
    return moved;
}

// The move back: from the name the move took to the one it had.
FixRecord reversed(const FixRecord &r)
{
    FixRecord back = r;
    back.path = r.now;
    back.now = r.path;
    // The temporary name has to be worked out anew, because a copy back is written in the old
    // folder and not in the one the fix moved to.
    back.temp = tempBeside(parentOf(r.path), QFileInfo(r.path).fileName(), r.step);
    return back;
}

FixStepReport carryOutMove(FixJournal &journal, size_t index, const FixStep &step,
                           const FixFiles::Between &between)
{
    FixProblem problem;
    const std::optional<FileLook> before = lookAt(step.path, problem);
    if (problem != FixProblem::None)
        return leftAlone(journal, index, step, problem);
    const QString folder = parentOf(step.target);
    const NameParts parts = partsOf(QFileInfo(step.target).fileName(), before->folder);
    QSet<QString> used = namesIn(folder);
    FixRecord r;
    r.step = index;
    r.action = Action::Move;
    r.path = step.path;
    // Listed before anything is made, so the record names only folders that were missing, and the
    // undo does not take one that was there before.
    r.made = FixFiles::missingFolders(folder);
    r.before = *before;
    // A move leaves the content alone, so the file is expected to have the same hash afterwards.
    r.after = before->hash;
    // Each attempt writes its own record before it touches the disk, so settle() looks for the
    // file under the name that was really being tried.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        r.now = folder + u'/' + FavoritesWriter::uniqueName(parts.stem, parts.suffix, used);
        r.temp = tempBeside(folder, QFileInfo(r.now).fileName(), index);
        if (const FixProblem written = journal.write(r); written != FixProblem::None)
            return report(index, step, written);
        if (between)
            between();
        FixFiles::Result moved = FixFiles::makeFolders(r.made);
        if (moved.ok())
            moved = moveOnce(r, between);
        if (moved.problem == FixProblem::Taken)
            continue;
        if (!moved.ok()) {
            FixFiles::removeEmptyFolders(r.made);
            return leftAlone(journal, index, step, moved.problem);
        }
        return done(journal, r, step, between);
    }
    FixFiles::removeEmptyFolders(r.made);
    return leftAlone(journal, index, step, FixProblem::NoFreeName);
}

FixStepReport carryOutRewrite(FixJournal &journal, size_t index, const FixStep &step,
                              const FixFiles::Between &between)
{
    FixProblem problem;
    const std::optional<FileLook> before = lookAt(step.path, problem);
    if (problem == FixProblem::None && before->folder)
        problem = FixProblem::NotRegular;
    ReadResult read;
    if (problem == FixProblem::None) {
        // The limit is one byte above the size seen: a file of 120 bytes is read with a limit of
        // 121, so one that has grown meanwhile cannot pass for its own first 120 bytes.
        read = FileSystem::readRegularFile(step.path, before->size + 1);
        // The hash ties the bytes just read to the look taken before. Without that, oldBytes and
        // before could describe two different contents, and the undo would put back the wrong one.
        if (!read.ok || hashOf(read.data) != before->hash ||
            (!step.before.isEmpty() && read.data != step.before))
            problem = FixProblem::Changed;
    }
    if (problem != FixProblem::None)
        return leftAlone(journal, index, step, problem);
    FixRecord r;
    r.step = index;
    r.action = Action::Rewrite;
    r.path = step.path;
    // The file stays in place, so both names are equal; checkBack() and takeBack() test for that
    // equality.
    r.now = step.path;
    r.temp = tempBeside(parentOf(step.path), QFileInfo(step.path).fileName(), index);
    r.before = *before;
    // Known before the replace, so settle() can tell new content from old by its hash alone.
    r.after = hashOf(step.bytes);
    r.oldBytes = read.data;
    // The old bytes are on disk before the new ones can take their place.
    if (const FixProblem written = journal.write(r, true); written != FixProblem::None)
        return report(index, step, written);
    if (between)
        between();
    const FixFiles::Result replaced =
        FixFiles::replaceKeeping(step.path, step.bytes, r.temp, between);
    if (!replaced.ok())
        return leftAlone(journal, index, step, replaced.problem);
    return done(journal, r, step, between);
}

FixStepReport carryOutTrash(FixJournal &journal, size_t index, const FixStep &step,
                            const FixFiles::Between &between)
{
    FixProblem problem;
    const std::optional<FileLook> before = lookAt(step.path, problem);
    if (problem != FixProblem::None)
        return leftAlone(journal, index, step, problem);
    FixRecord r;
    r.step = index;
    r.action = Action::Trash;
    r.path = step.path;
    r.before = *before;
    r.after = before->hash;
    // The record goes out with an empty now, since the place in the trash is not known until
    // trash() has run; settleTrash() has to search for it if the step is cut short here.
    if (const FixProblem written = journal.write(r); written != FixProblem::None)
        return report(index, step, written);
    if (between)
        between();
    const FixFiles::Result trashed = FixFiles::trash(step.path, r.now);
    if (!trashed.ok())
        return leftAlone(journal, index, step, trashed.problem);
    return done(journal, r, step, between);
}

bool sameFile(const std::optional<FileLook> &a, const std::optional<FileLook> &b)
{
    // Device and inode together identify a file, so two names that agree in both are one file and
    // removing one name loses no content.
    return a && b && a->device == b->device && a->inode == b->inode;
}

bool holds(const std::optional<FileLook> &l, const QByteArray &hash)
{
    return l && l->hash == hash;
}

// A begun move is done when the file is at its new name only; a whole copy beside the
// original (another file system) or a second name of it (a file system without an atomic
// move) is taken away again.
State settleMove(const FixRecord &r)
{
    const std::optional<FileLook> from = FixFiles::look(r.path);
    const std::optional<FileLook> to = FixFiles::look(r.now);
    // The temporary file goes whatever the outcome, but never when its name is also that of the
    // original or the target.
    if (!r.temp.isEmpty() && r.temp != r.path && r.temp != r.now)
        FixFiles::removeOwn(r.temp);
    if (!from && holds(to, r.before.hash))
        return State::Done;
    // The new name is removed only while the original is there and the other is shown to be the
    // same file or a copy of it. A file with other content under that name stays, and the step
    // ends as LeftAlone. Folders with equal hashes are not taken for copies.
    if (from && to && (sameFile(from, to) || (holds(to, r.before.hash) && !to->folder)))
        FixFiles::removeOwn(r.now);
    if (from && !exists(r.now))
        FixFiles::removeEmptyFolders(r.made);
    // Both names are looked at again, because the removal above may have failed; only an original
    // with nothing under the new name counts as rolled back.
    return from && !exists(r.now) ? State::RolledBack : State::LeftAlone;
}

State settleRewrite(const FixRecord &r)
{
    FixFiles::removeOwn(r.temp);
    const std::optional<FileLook> now = FixFiles::look(r.path);
    // The new hash is tried first, so a rewrite whose new bytes equal the old counts as Done.
    // Content that fits neither hash was changed by something else and is left alone.
    if (holds(now, r.after))
        return State::Done;
    return holds(now, r.before.hash) ? State::RolledBack : State::LeftAlone;
}

State settleTrash(FixRecord &r)
{
    const QString inTrash = FixFiles::recoverTrashed(r.path);
    // With the file still at its old path the trash did not take it, whatever the search above
    // returned.
    if (exists(r.path))
        return State::RolledBack;
    if (!inTrash.isEmpty() && holds(FixFiles::look(inTrash), r.before.hash)) {
        // The undo needs this place, and the Begun record did not have it; that is why the record
        // comes in by reference.
        r.now = inTrash;
        return State::Done;
    }
    return State::LeftAlone;
}

} // namespace

FixStepReport FixSteps::carryOut(FixJournal &journal, size_t index, const FixStep &step,
                                 const FixFiles::Between &between)
{
    switch (step.action) {
    case Action::Move:
        return carryOutMove(journal, index, step, between);
    case Action::Rewrite:
        return carryOutRewrite(journal, index, step, between);
    case Action::Trash:
        return carryOutTrash(journal, index, step, between);
    }
    // Reached only by a value outside the enumerators; nothing has been changed or journaled.
    return report(index, step, FixProblem::Io);
}

void FixSteps::settle(FixJournal &journal)
{
    for (const FixRecord &begun : journal.records()) {
        if (begun.state != State::Begun)
            continue;
        FixRecord r = begun;
        r.state = r.action == Action::Move      ? settleMove(r)
                  : r.action == Action::Rewrite ? settleRewrite(r)
                                                : settleTrash(r);
        // Settling leaves a step alone when the disk does not show it as clearly finished or
        // clearly taken back, so the record gets a problem that says so.
        if (r.state == State::LeftAlone)
            r.problem = FixProblem::Changed;
        qCInfo(lcFixes) << "settled a step cut short:" << r.path << int(r.state);
        journal.write(r);
    }
}

// Only looks and changes nothing. alreadyBack is set when the old content is in its old place
// again, which leaves takeBack() with tidying and the mark.
FixProblem FixSteps::checkBack(const FixRecord &r, bool &alreadyBack)
{
    alreadyBack = false;
    const std::optional<FileLook> now = FixFiles::look(r.now);
    const std::optional<FileLook> was = r.now == r.path ? now : FixFiles::look(r.path);
    if (r.action == Action::Rewrite) {
        alreadyBack = holds(now, r.before.hash);
        return alreadyBack || holds(now, r.after) ? FixProblem::None
               : now                              ? FixProblem::Changed
                                                  : FixProblem::Missing;
    }
    // The new place may be empty, hold a second name of the same file, or hold an equal copy, as
    // when a move back across file systems died before removing its source. With anything else
    // there, the tests below decide.
    if (holds(was, r.before.hash) && (!now || sameFile(was, now) || holds(now, r.before.hash))) {
        alreadyBack = true; // an undo that died had moved it back
        return FixProblem::None;
    }
    if (!now)
        return FixProblem::Missing;
    if (!holds(now, r.after))
        return FixProblem::Changed;
    // The fix's file is unchanged, but something of any kind now sits under its old name, and the
    // undo must not replace it.
    return exists(r.path) ? FixProblem::Taken : FixProblem::None;
}

// No record is written before the file goes back. If the undo dies midway, the next one learns
// from checkBack() how far it came.
FixProblem FixSteps::takeBack(FixJournal &journal, FixRecord r, const FixFiles::Between &between)
{
    bool alreadyBack = false;
    if (const FixProblem why = checkBack(r, alreadyBack); why != FixProblem::None)
        return why;
    FixFiles::Result back;
    if (alreadyBack) {
        if (r.now != r.path && exists(r.now) && r.action == Action::Move)
            FixFiles::removeOwn(r.now); // the whole copy of a move back that died
    } else if (r.action == Action::Rewrite) {
        FixFiles::removeOwn(r.temp); // only ever the fix's own
        back = FixFiles::replaceKeeping(r.path, r.oldBytes, r.temp, between);
    } else {
        // The old folder may have gone since the fix, so it is made again before the file returns.
        back = FixFiles::makeFolders(FixFiles::missingFolders(parentOf(r.path)));
        if (back.ok())
            back = r.action == Action::Trash ? FixFiles::untrash(r.now, r.path)
                                             : moveOnce(reversed(r), between);
    }
    if (!back.ok())
        return back.problem;
    // Comes after the move back, since the folders the fix made can be empty only once the file
    // has left them.
    if (r.action == Action::Move)
        FixFiles::removeEmptyFolders(r.made);
    if (r.action == Action::Trash && alreadyBack)
        FixFiles::recoverTrashed(r.path); // its information file, if the undo died before it
    r.state = State::Undone;
    // A failed write is returned although the file is already back; another undo then finds
    // alreadyBack set and has only to tidy and mark.
    return journal.write(r);
}

} // namespace orvanta
