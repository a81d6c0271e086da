/*
 * Lists the browsers' bookmark sources, imports one into a folder tree or exports a tree as a
 * bookmark file. The options are first registered with the parser, then the same option objects
 * are used to ask whether a bookmark command was given and to run it. Running checks the whole
 * combination before any work starts, so a wrong one is reported with 2 and touches no files,
 * while a failure during the work gives 1. An import reads its source into a tree in memory, then
 * writes that tree out, and both stages look at one shared interrupt watcher.
 */
#include "bookmarkcommandline.h"

#include "consoleservices.h"

#include "commands/messages.h"

#include "favorites/bookmarks/bookmarkfile.h"
#include "favorites/bookmarks/bookmarksource.h"
#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/bookmarks/profilefinder.h"
#include "platform/filesystem.h"
#include "platform/interruptwatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>

namespace orvanta {
namespace {

// With no source found it prints nothing and still gives 0.
int listBookmarks()
{
    const QString home = QDir::homePath();
    for (const ProfileFinder::Source &s :
         ProfileFinder::find(home, ProfileFinder::userConfigHome(home)))
        printLine(stdout, s.browser + u'\t' + s.profile + u'\t' + s.path);
    // Standard output is buffered, so a full disk or a closed pipe may show only at this flush;
    // without it the command could report success for lines that never arrived.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// For the tests: ORVANTA_IMPORT_PAUSE=copy (the copy of a database), a number of items
// written or "renamed" (the tree just put in place) makes the import say "paused" on standard
// error there and wait for a signal, a minute at most.
class TestPause
{
public:
    explicit TestPause(const InterruptWatcher &interrupts)
        : m_interrupts(interrupts), m_at(qEnvironmentVariable("ORVANTA_IMPORT_PAUSE"))
    {
    }
    void at(const QString &point)
    {
        if (m_at.isEmpty() || point != m_at)
            return;
        // Cleared before the wait, so a run pauses once at most, even if the same point is reached
        // again.
        m_at.clear();
        std::fputs("paused\n", stderr);
        std::fflush(stderr);
        // 6000 sleeps of 10 ms make the minute; a signal ends the wait within about one sleep.
        for (int i = 0; i < 6000 && !m_interrupts.received(); ++i)
            QThread::msleep(10);
    }

private:
    // Held by reference, so the watcher must outlive this object; the import declares it first for
    // that reason.
    const InterruptWatcher &m_interrupts;
    // Empty when the variable is unset or the pause is spent; both make at() return at once.
    QString m_at;
};

int importBookmarks(const QString &wanted, const QString &folder)
{
    const QString home = QDir::homePath();
    const QString source =
        BookmarkSource::resolve(wanted, home, ProfileFinder::userConfigHome(home));
    if (source.isEmpty())
        return reportFailure(
            1, QCoreApplication::translate(
                   "CommandLine", "no such file or bookmark source: %1 (see --list-bookmarks)")
                   .arg(wanted));
    // Ctrl+C or a SIGTERM stops the import between two steps, and what it made goes with it.
    InterruptWatcher interrupts;
    TestPause pause(interrupts);
    // Asks the watcher when called, not when defined, so the exit status follows the signal that
    // arrived. Call it only once received() is not 0.
    const auto interrupted = [&] {
        return reportFailure(InterruptWatcher::exitStatus(interrupts.received()),
                             QCoreApplication::translate("CommandLine", "interrupted"));
    };
    const BookmarkReadResult read = BookmarkSource::read(source, [&]() -> std::optional<QString> {
        pause.at(QStringLiteral("copy"));
        if (interrupts.received())
            return QCoreApplication::translate("CommandLine", "interrupted");
        return std::nullopt;
    });
    // Tested before read.ok: an interrupted read may also come back as failed, and would then be
    // reported with 1 instead of the signal's own status.
    if (interrupts.received())
        return interrupted();
    if (!read.ok)
        return reportFailure(1, read.error);
    const bool terminal = stderrIsTerminal();
    BookmarkCounts made;
    const IoResult written = FavoritesWriter::write(
        read.tree, folder,
        [&](int done, int total) {
            // The carriage return rewrites one line, and only on a terminal, so a redirected log
            // stays free of it. Of 2500 items, the counts 1000, 2000 and 2500 are shown.
            if (terminal && (done % 1000 == 0 || done == total))
                std::fprintf(stderr, "\r%d/%d", done, total);
            // The pause comes before the signal is looked at, so one sent during the pause stops
            // the import at this same step. The item count is compared as text: "3" pauses when
            // done is 3.
            pause.at(QString::number(done));
            return interrupts.received() == 0;
        },
        &made);
    // Ends the progress line so that the next message starts on its own. A tree of size 1 holds
    // just its root, so there is no item to have shown progress for.
    if (terminal && read.tree.size() > 1)
        std::fputc('\n', stderr);
    if (written.ok)
        pause.at(QStringLiteral("renamed"));
    // Once the tree is in place the import is done, whatever signal came after the last step:
    // an interrupted status would leave a tree that a retry then refuses.
    if (!written.ok)
        return interrupts.received() ? interrupted() : reportFailure(1, written.error);
    // A problem with the icons is told in the summary and leaves the status at 0; the bookmarks
    // themselves are in place.
    printLine(stdout, messages::importSummary(made, read.iconProblem));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int exportBookmarks(const QString &folder, const QString &file)
{
    const QString path = FileSystem::absoluteNormalised(folder);
    // Checked before either kind of output is begun, so a mistyped folder leaves an existing
    // output file as it was. The message quotes the folder as typed, not its normalised path.
    if (!FileSystem::isFolder(path))
        return reportFailure(
            1, QCoreApplication::translate("CommandLine", "no such folder: %1").arg(folder));
    BookmarkCounts wrote;
    // Only a bare "-" means standard output; "./-" still names a file. On a failure here, pieces
    // already written cannot be taken back, so the reader must go by the exit status.
    if (file == u"-") {
        // As it is made: a large tree's file is never held whole.
        if (!BookmarkFile::exportPieces(path, &writeToStandardOutput, &wrote))
            return reportFailure(
                1, QCoreApplication::translate("CommandLine", "cannot write to standard output"));
        // The file is the standard output: what it holds is said beside it.
        printLine(stderr, messages::exportSummary(wrote));
        return 0;
    }
    const IoResult written = BookmarkFile::exportFolder(path, file, &wrote);
    if (!written.ok)
        return reportFailure(1, QStringLiteral("%1: %2").arg(file, written.error));
    printLine(stdout, messages::exportSummary(wrote));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

BookmarkCommandLine::Options BookmarkCommandLine::addOptions(QCommandLineParser &parser)
{
    // Filled by position, so the order must be that of the struct's fields: list, import, to,
    // exportFolder. All four have one type, and the compiler would accept two of them swapped.
    Options o{
        QCommandLineOption(QStringLiteral("list-bookmarks"),
                           QCoreApplication::translate(
                               "CommandLine", "List the bookmark sources of this user's "
                                              "browsers as BROWSER<TAB>PROFILE<TAB>PATH.")),
        QCommandLineOption(
            QStringLiteral("import"),
            QCoreApplication::translate(
                "CommandLine",
                "Write the bookmarks of SOURCE (a bookmark file, a Bookmarks file, a "
                "places.sqlite, or BROWSER[:PROFILE] from --list-bookmarks) as a Favorites "
                "tree; needs --to. What names cannot hold (the order, separators, titles, "
                "dates, tags, icons) is kept beside them."),
            QStringLiteral("SOURCE")),
        QCommandLineOption(
            QStringLiteral("to"),
            QCoreApplication::translate(
                "CommandLine", "The folder --import makes (it must not exist, or be empty)."),
            QStringLiteral("FOLDER")),
        QCommandLineOption(
            QStringLiteral("export-bookmarks"),
            QCoreApplication::translate("CommandLine",
                                        "Write FOLDER's tree as a bookmark file to --output FILE."),
            QStringLiteral("FOLDER")),
    };
    parser.addOptions({o.list, o.import, o.to, o.exportFolder});
    return o;
}

// Counts --to although it is no command by itself: given alone it still leads to run(), which
// refuses it, instead of being passed over.
bool BookmarkCommandLine::isSet(const QCommandLineParser &parser, const Options &options)
{
    return parser.isSet(options.list) || parser.isSet(options.import) || parser.isSet(options.to) ||
           parser.isSet(options.exportFolder);
}

int BookmarkCommandLine::run(const QCommandLineParser &parser, const Options &options,
                             const QCommandLineOption &output)
{
    // --to is left out of the sum since it only completes --import. --list-bookmarks with --import
    // makes 2 and --to alone makes 0; both are refused.
    const int asked = int(parser.isSet(options.list)) + int(parser.isSet(options.import)) +
                      int(parser.isSet(options.exportFolder));
    if (asked != 1)
        return reportFailure(
            2, QCoreApplication::translate(
                   "CommandLine", "give one of --list-bookmarks, --import and --export-bookmarks"));
    if (!parser.positionalArguments().isEmpty())
        return reportFailure(2,
                             QCoreApplication::translate("CommandLine", "unexpected argument: %1")
                                 .arg(parser.positionalArguments().constFirst()));
    // Unequal means one was given without the other, so this catches --import without --to as well
    // as --list-bookmarks with --to.
    if (parser.isSet(options.to) != parser.isSet(options.import))
        return reportFailure(
            2, QCoreApplication::translate("CommandLine", "--import and --to go together"));
    // The same pairing for the shared option, but the two directions need different messages:
    // --import with --output gets the first, --export-bookmarks without it the second.
    if (parser.isSet(output) != parser.isSet(options.exportFolder))
        return reportFailure(
            2, parser.isSet(output)
                   ? QCoreApplication::translate("CommandLine", "--output goes with --batch or "
                                                                "--export-bookmarks")
                   : QCoreApplication::translate("CommandLine",
                                                 "--export-bookmarks needs --output FILE"));
    // Exactly one command is set by now, so once listing and import are ruled out the last line
    // can only be the export.
    if (parser.isSet(options.list))
        return listBookmarks();
    if (parser.isSet(options.import))
        return importBookmarks(parser.value(options.import), parser.value(options.to));
    return exportBookmarks(parser.value(options.exportFolder), parser.value(output));
}

} // namespace orvanta
