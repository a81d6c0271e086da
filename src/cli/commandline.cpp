/*
 * Decides what a command line asks for: opening the window, or a job done on the console with an
 * exit status. Qt's own options are split off first, and a first parse without an application
 * object tells whether the window is meant; if not, a QCoreApplication and the language are set
 * up, the options are built again with translated texts, and one dispatcher hands them to the page
 * batch, the bookmark, link check or cleanup commands, or the undo. Each path refuses options that
 * belong to another before it does any work. The page batch drives the window's own PageCommands
 * through console versions of the view, runner, dialogs and shell.
 */
#include "commandline.h"

#include "bookmarkcommandline.h"
#include "cleanupcommandline.h"
#include "consoleservices.h"
#include "fixcommandline.h"
#include "linkcheckcommandline.h"

#include "commands/addallbatch.h"
#include "commands/addressprefetcher.h"
#include "commands/commandrunner.h"
#include "commands/commandview.h"
#include "commands/pagecommands.h"
#include "commands/workspace.h"
#include "favorites/shortcutreader.h"
#include "linkcheck/checkcache.h"
#include "page/depthtext.h"
#include "page/pagefile.h"
#include "page/pagetext.h"
#include "page/sectionwriter.h"
#include "platform/buildinfo.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/language.h"
#include "platform/shell.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvanta {
namespace {

// Nothing runs between two steps.
class ConsoleRunner final : public CommandRunner
{
public:
    ConsoleRunner() { m_pool.setMaxThreadCount(kScanThreads); }
    bool yield() override { return true; }
    bool runsEvents() const override { return false; }
    // The pool belongs to the runner, so the runner has to outlive whatever was given this
    // pointer; runBatch declares it before the commands for that reason.
    QThreadPool *pool() override { return &m_pool; }

private:
    // Each thread costs a dozen system calls to start; four list a cold 100k tree about as
    // fast as the read-ahead reads it.
    static constexpr int kScanThreads = 4;
    // Its destructor waits for the threads that are still running.
    QThreadPool m_pool;
};

// Nothing on screen; progress on a terminal only.
class ConsoleView final : public CommandView
{
public:
    void setProgressVisible(bool visible) override
    {
        // Ends the line that the counter kept redrawing, so that later messages start on their
        // own. When nothing was drawn, as with redirected output, no stray newline is written.
        if (!visible && m_shown)
            std::fputc('\n', stderr);
    }
    void setProgressMaximum(int maximum) override { m_maximum = maximum; }
    void setProgressValue(int value) override
    {
        // Kept even when nothing is drawn, since progressValue() has to give it back.
        m_value = value;
        if (m_terminal) {
            std::fprintf(stderr, "\r%d/%d", m_value, m_maximum);
            std::fflush(stderr);
            m_shown = true;
        }
    }
    int progressValue() const override { return m_value; }

private:
    // Asked once, when the view is made.
    bool m_terminal = stderrIsTerminal();
    bool m_shown = false;
    int m_maximum = 0;
    int m_value = 0;
};

// Qt's own options, as QCoreApplication, QGuiApplication, QApplication and the X11 platform
// take them out of argv: with one dash or two, a value as the next argument, and for some also
// after "=". None of the program's own options may share one of these names.
struct ToolkitOption
{
    const char *name;
    const char *value;       // nullptr for an option without a value
    bool valueAfterEquals;   // "-name=value" is taken too
    const char *description; // for --help-all
};

// The table is a compile-time constant, so the descriptions are only marked for translation here
// and toolkitHelp() translates them when they are shown. The order matters for the help alone:
// names are matched whole, so "platform" standing before "platformtheme" takes nothing from it.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", "platformName[:options]", false,
     QT_TRANSLATE_NOOP("CommandLine", "The platform plugin (offscreen, xcb, ...).")},
    {"platformpluginpath", "path", false,
     QT_TRANSLATE_NOOP("CommandLine", "Where the platform plugins are.")},
    {"platformtheme", "theme", false, QT_TRANSLATE_NOOP("CommandLine", "The platform theme.")},
    {"plugin", "plugin", false, QT_TRANSLATE_NOOP("CommandLine", "An additional plugin to load.")},
    {"qwindowgeometry", "geometry", false,
     QT_TRANSLATE_NOOP("CommandLine", "The main window's geometry, as 100x100+50+50.")},
    {"qwindowicon", "icon", false, QT_TRANSLATE_NOOP("CommandLine", "The default window icon.")},
    {"qwindowtitle", "title", false, QT_TRANSLATE_NOOP("CommandLine", "The first window's title.")},
    {"reverse", nullptr, false, QT_TRANSLATE_NOOP("CommandLine", "Lays out right to left.")},
    {"session", "session", false, QT_TRANSLATE_NOOP("CommandLine", "Restores an earlier session.")},
    {"style", "style", true, QT_TRANSLATE_NOOP("CommandLine", "The widget style (fusion, ...).")},
    {"stylesheet", "file", true,
     QT_TRANSLATE_NOOP("CommandLine", "A style sheet for every widget.")},
    {"widgetcount", nullptr, false,
     QT_TRANSLATE_NOOP("CommandLine", "Reports the widgets left at the end.")},
    {"testability", nullptr, false,
     QT_TRANSLATE_NOOP("CommandLine", "Loads the testability library.")},
    {"qmljsdebugger", "value", true, QT_TRANSLATE_NOOP("CommandLine", "Starts the QML debugger.")},
    // The X11 platform's.
    {"display", "display", false,
     QT_TRANSLATE_NOOP("CommandLine", "The X display, instead of $DISPLAY.")},
    {"name", "name", false, QT_TRANSLATE_NOOP("CommandLine", "The instance name of the windows.")},
    {"visual", "id", false, QT_TRANSLATE_NOOP("CommandLine", "The X visual to use.")},
    {"nograb", nullptr, false, QT_TRANSLATE_NOOP("CommandLine", "Never grabs the mouse.")},
    {"dograb", nullptr, false,
     QT_TRANSLATE_NOOP("CommandLine", "Grabs the mouse even under a debugger.")},
    {"geometry", "geometry", false, QT_TRANSLATE_NOOP("CommandLine", "Same as -qwindowgeometry.")},
    {"icon", "icon", false, QT_TRANSLATE_NOOP("CommandLine", "Same as -qwindowicon.")},
    {"title", "title", false, QT_TRANSLATE_NOOP("CommandLine", "Same as -qwindowtitle.")},
};

// Columns a character takes on a terminal: two for the wide ones of East Asian scripts.
int columnsOf(QChar c)
{
    const char16_t u = c.unicode();
    // U+303F lies within a wide range but is a half-width character, hence its exception.
    // Half-width katakana, from U+FF61 on, fall outside the ranges and count one. A character
    // beyond the first plane comes as two surrogates of one column each, which adds up to two.
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F) ||
                      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                      (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    return wide ? 2 : 1;
}

// The sum for a text: three Latin letters and two kanji take 3 + 4 = 7 columns.
int columnsOf(QStringView text)
{
    int n = 0;
    for (QChar c : text)
        n += columnsOf(c);
    return n;
}

// Japanese lines break between any two characters, except before closing punctuation and
// after opening brackets; other text breaks at blanks.
bool breaksBetween(QChar before, QChar after)
{
    // Built on the first call and shared by later ones, as this is asked for nearly each pair of
    // characters in a text.
    static const QString closing = QStringLiteral("、。，．・ー）」』】〕!),.:;?");
    static const QString opening = QStringLiteral("（「『【〔(");
    // One wide neighbour is enough, so a line may break between a kanji and a Latin letter, but
    // not within a Latin word, nor between a kanji and the full stop after it.
    return (columnsOf(before) == 2 || columnsOf(after) == 2) && !closing.contains(after) &&
           !opening.contains(before);
}

// The text in lines of at most width columns, where the text allows.
QStringList wrapped(const QString &text, int width)
{
    // The smallest run of text that stays together. A line can end after each piece; blankAfter
    // tells whether a blank has to come back when the next piece lands on the same line.
    struct Piece
    {
        QString text;
        bool blankAfter;
    };
    std::vector<Piece> pieces;
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A blank ends a piece and is not part of it. A leading blank, or the second of two in a
        // row, therefore gives an empty piece, which the loop below sorts out.
        if (text[i] == u' ') {
            pieces.push_back({piece, true});
            piece.clear();
            continue;
        }
        piece += text[i];
        // No cut is made in front of a blank, because the blank ends the piece by itself on the
        // next turn and marks it with blankAfter.
        if (i + 1 < text.size() && text[i + 1] != u' ' && breaksBetween(text[i], text[i + 1])) {
            pieces.push_back({piece, false});
            piece.clear();
        }
    }
    // The rest after the last cut. It may be empty, for an empty text or one that ends in a blank.
    pieces.push_back({piece, false});
    QStringList lines;
    QString line;
    int used = 0;
    bool blank = false;
    for (const Piece &p : pieces) {
        // An empty piece adds no text and only passes its blank on, so a run of blanks shrinks to
        // one.
        if (p.text.isEmpty()) {
            blank = blank || p.blankAfter;
            continue;
        }
        const int w = columnsOf(p.text);
        // The blank is counted only between two pieces on one line; at the start of a line it is
        // dropped.
        const int gap = !line.isEmpty() && blank ? 1 : 0;
        // With a width of 10, "alpha beta gamma" goes like this: alpha uses 5, beta makes 5 + 1 +
        // 4 = 10 and still fits, gamma would make 16 and starts the second line. A piece wider
        // than the whole width gets a line to itself, uncut.
        if (!line.isEmpty() && used + gap + w > width) {
            lines.append(line);
            line = p.text;
            used = w;
        } else {
            if (gap)
                line += u' ';
            line += p.text;
            used += gap + w;
        }
        blank = p.blankAfter;
    }
    // An empty text gives no lines at all, which twoColumns has to allow for.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

using HelpRows = QList<std::pair<QString, QString>>;

// Counted in characters, not columns, as leftJustified in twoColumns pads; both have to count the
// same way for the descriptions to line up.
qsizetype nameWidthOf(const HelpRows &rows)
{
    qsizetype width = 0;
    for (const auto &row : rows)
        width = std::max(width, row.first.size());
    return width;
}

// Names and descriptions in two columns, the descriptions wrapped to the terminal's usual 80.
QString twoColumns(const HelpRows &rows, qsizetype nameWidth)
{
    // Two blanks before the name and two after it: a name column of 20 puts the descriptions at 24
    // and leaves them 79 - 24 = 55 columns.
    const qsizetype indent = 2 + nameWidth + 2;
    QString text;
    for (const auto &row : rows) {
        // Names so long that fewer than 20 columns would be left still get 20; the lines then run
        // past the edge instead of breaking after nearly each word.
        const QStringList lines = wrapped(row.second, int(std::max<qsizetype>(79 - indent, 20)));
        // value(0) rather than at(0), since an empty description wraps to no lines and its row
        // still has to show the name.
        text += (QStringLiteral("  ") + row.first).leftJustified(indent) + lines.value(0) + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(indent, u' ') + lines.at(i) + u'\n';
    }
    return text;
}

QString toolkitHelp()
{
    HelpRows rows;
    // Shown with a single dash, the form Qt documents, though splitToolkitArguments takes two as
    // well.
    for (const ToolkitOption &o : kToolkitOptions)
        rows.append({u'-' + QLatin1StringView(o.name) +
                         (o.value ? QLatin1StringView(" <") + QLatin1StringView(o.value) + u'>'
                                  : QString()),
                     QCoreApplication::translate("CommandLine", o.description)});
    return QCoreApplication::translate("CommandLine", "Qt's options, for the window only:") +
           u'\n' + twoColumns(rows, nameWidthOf(rows));
}

// What --batch was given, already checked. An optional left empty keeps what the settings hold
// after loading, while a given value replaces it, an empty text included. The plain switches
// differ: table, rule, icons and the browser's order are written either way, so leaving them out
// turns them off.
struct BatchOptions
{
    QString folder;
    QString output;
    std::optional<qint16> givenDepth;
    bool tickAll = false;
    bool table = false;
    bool rule = false;
    std::optional<QString> mark;
    std::optional<QString> givenSubMark;
    bool givenBothSides = false;
    std::optional<QString> image;
    std::optional<QString> target;
    bool leaveOutDead = false;
    bool browserOrder = false;
    bool icons = false;
};

// The shortcuts the kept link checks found dead are left out of the page; kept results that
// cannot be read are said once, and nothing is left out.
void leaveOutDead(SectionWriter &writer)
{
    const CheckCache::Loaded kept = CheckCache::read();
    // Status 0 only says the line; the page is still made and the run can still succeed.
    if (!kept.ok)
        reportFailure(0, QCoreApplication::translate(
                             "CommandLine",
                             "the link check's results cannot be read, so no shortcut is "
                             "left out: %1")
                             .arg(kept.error));
    // The callback outlives this function, so it holds its own copy of the results rather than a
    // reference to kept.
    writer.setLeaveOut([results = kept.results](const QString &address) {
        // An address that the last check did not cover has no result and stays in the page; so
        // does one with any verdict other than dead.
        const LinkResult *r = CheckCache::find(results, address);
        return r && r->verdict == Verdict::dead;
    });
}

// The window's settings as the options give them.
void applyOptions(const BatchOptions &options, Workspace &workspace, PageCommands &commands)
{
    // Runs between loading the folder and building the page: the values have to go on top of the
    // loaded settings, and the page is built from what stands here.
    PageSettings &s = workspace.settings;
    if (options.mark)
        s.TitleMark = FileSystem::shownName(*options.mark);
    if (options.givenSubMark)
        s.SubMark = FileSystem::shownName(*options.givenSubMark);
    // The choice and the path go together: the option both turns the image on and names it.
    if (options.image) {
        s.setImageChoice(true);
        s.TitleImagePath = FileSystem::shownPath(*options.image);
    }
    if (options.givenBothSides)
        s.BothSides = 1;
    if (options.givenDepth)
        s.Depth = *options.givenDepth;
    if (options.target)
        s.LinkTarget = FileSystem::shownName(*options.target);
    s.UseTable = options.table;
    s.UseRule = options.rule;
    s.linkIcons = options.icons;
    workspace.setBrowserOrder(options.browserOrder);
    // This flips the ticks instead of setting them, so it belongs right after the load and is done
    // once; a second call would undo it.
    if (options.tickAll)
        workspace.shortcuts.flipAllTicks();
    if (options.leaveOutDead)
        leaveOutDead(commands.writer());
}

// Writes the page to the output: 0, or 1 with the reason said.
int savePage(const QString &output, const Workspace &workspace, PageCommands &commands)
{
    // Anything but "-" is a file, saved the way the window saves it. A file whose name really is
    // "-" can be given as ./-.
    if (output != u"-")
        return commands.saveTo(output) ? 0 : 1;
    // For standard output the bytes are put together here, with the footer, because saveTo is not
    // involved.
    const QByteArray bytes = PageFile::bytes(workspace.page.text(), PageText::footer());
    if (writeToStandardOutput(bytes))
        return 0;
    return reportFailure(
        1, QCoreApplication::translate("CommandLine", "cannot write the page to standard output"));
}

// The page is the one a tree that did not change gives; what changed under the batch is
// named after it, and fails the run.
int reportUnread(const std::vector<ReadFailure> &unread, int status)
{
    // Each failure gets its own line and sets the status to 1. Without any, the status of the save
    // passes through unchanged, so a failed save is not hidden.
    for (const ReadFailure &f : unread)
        status = reportFailure(
            1, (f.kind == ReadFailure::Kind::Folder
                    ? QCoreApplication::translate("CommandLine", "cannot enter the folder %1: %2")
                    : QCoreApplication::translate("CommandLine", "cannot read the shortcut %1: %2"))
                   .arg(FileSystem::shownPath(f.path), ShortcutReader::readErrorText(f.error)));
    return status;
}

int runBatch(const BatchOptions &options)
{
    // The commands and the batch are built on the objects declared above them, and locals are
    // destroyed in reverse order, so the users go before what they use. Keep the order when adding
    // one.
    Workspace workspace;
    ConsoleView view;
    ConsoleRunner runner;
    ConsoleDialogs dialogs;
    NoShell shell;
    PageCommands commands(workspace, {view, runner, dialogs, shell, QString()});
    AddAllBatch batch(workspace, commands);

    const QString folder = FileSystem::absoluteNormalised(options.folder);
    // Checked before anything is loaded. The status is 1 here, where the cleanup commands give 2
    // for a missing source.
    if (!FileSystem::isFolder(folder)) {
        return reportFailure(
            1,
            QCoreApplication::translate("CommandLine", "no such folder: %1").arg(options.folder));
    }
    // The order is fixed: load the folder and settings, lay the options over them, then build the
    // page. Options applied before the load would be at its mercy.
    commands.Form_Load(folder);
    applyOptions(options, workspace, commands);
    batch.Command1_Click();
    // The save is an argument of the call, so the page is written before the first unread item is
    // named. A page with gaps is thus still saved, and the run fails with status 1.
    return reportUnread(batch.unread(), savePage(options.output, workspace, commands));
}

} // namespace

CommandLine::SplitArguments CommandLine::splitToolkitArguments(const QStringList &arguments)
{
    SplitArguments split;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The first argument is the program's name, which the parser expects to find in its list.
        // Words without a dash are the program's too, unless an option before them took them as
        // its value.
        if (i == 0 || !argument.startsWith(u'-')) {
            split.own.append(argument);
            continue;
        }
        // One dash or two are cut off alike. "-" and "--" leave an empty word, which matches no
        // name, so "--output -" keeps its dash.
        const QStringView word = QStringView(argument).sliced(argument.startsWith(u"--") ? 2 : 1);
        // How many arguments the option takes: 0 when it is not Qt's, 1 when it stands alone or
        // carries its value after "=", 2 when the next argument is its value.
        const auto taken = [&] {
            for (const ToolkitOption &o : kToolkitOptions) {
                const QLatin1StringView name(o.name);
                if (word == name)
                    return o.value ? 2 : 1;
                // The "=" has to follow the name directly: "stylesheet=a.css" begins with "style"
                // too, but an "s" comes next, so the search goes on to the entry stylesheet.
                if (o.valueAfterEquals && word.startsWith(name) && word.size() > name.size() &&
                    word[name.size()] == u'=')
                    return 1;
            }
            return 0;
        }();
        if (taken == 0) {
            split.own.append(argument);
            continue;
        }
        split.toolkit.append(argument);
        // The value is taken along even if it begins with a dash. From "orvanta -platform
        // offscreen Fav", the program keeps orvanta and Fav, and the other two go to the toolkit.
        // With nothing after it, the option goes alone.
        if (taken == 2 && i + 1 < arguments.size())
            split.toolkit.append(arguments.at(++i));
    }
    return split;
}

namespace {

// Qt's own texts of the parser, which Qt's Japanese catalogue lacks in part: the program's
// catalogue carries them, so that --help and the parser's errors are wholly in one language.
[[maybe_unused]] constexpr const char *kParserTexts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help on commandline options."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays help including Qt specific options."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Displays version information."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Missing value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unexpected value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "[options]"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Usage: %1"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Arguments:"),
};

// The program's options, their texts in the language the application object speaks (none
// before there is one).
struct ProgramOptions
{
    // Declared first because members are initialised in the order they stand and those below
    // register themselves with it. The other fields must not be moved above it.
    QCommandLineParser parser;
    // This registers --help-all as well, but only the plain help option is returned; the other is
    // asked for by its name.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption batch{
        QStringLiteral("batch"),
        QCoreApplication::translate("CommandLine", "Build a page from FOLDER without a window."),
        QStringLiteral("FOLDER")};
    // Not among batchOnly(), since the bookmark commands take it too; the other paths refuse it
    // themselves.
    const QCommandLineOption output{
        QStringLiteral("output"),
        QCoreApplication::translate("CommandLine",
                                    "Save the page to FILE (- for standard output)."),
        QStringLiteral("FILE")};
    const QCommandLineOption depthOption{
        QStringLiteral("depth"),
        QCoreApplication::translate(
            "CommandLine",
            "Folder levels below each subfolder. N is read as the window's depth field reads "
            "it: the number it starts with (2.5, 1e2 and &H10 are numbers; \"3 levels\" is 3), "
            "rounded half to even (2.5 gives 2, 3.5 gives 4), from -32768 to 32767."),
        QStringLiteral("N")};
    const QCommandLineOption tickAll{
        QStringLiteral("tick-all"),
        QCoreApplication::translate("CommandLine", "Tick every shortcut of FOLDER itself.")};
    const QCommandLineOption table{
        QStringLiteral("table"),
        QCoreApplication::translate("CommandLine", "Write links as table rows.")};
    const QCommandLineOption rule{
        QStringLiteral("rule"),
        QCoreApplication::translate("CommandLine", "End each section with a rule.")};
    const QCommandLineOption mark{QStringLiteral("mark"),
                                  QCoreApplication::translate("CommandLine", "Title mark."),
                                  QStringLiteral("TEXT")};
    const QCommandLineOption subMarkOption{
        QStringLiteral("sub-mark"),
        QCoreApplication::translate("CommandLine", "Title mark of the folders below an entry."),
        QStringLiteral("TEXT")};
    const QCommandLineOption bothSidesOption{
        QStringLiteral("both-sides"),
        QCoreApplication::translate("CommandLine", "Repeat the mark after the title.")};
    const QCommandLineOption image{
        QStringLiteral("image"),
        QCoreApplication::translate("CommandLine", "Decorate titles with the image at PATH."),
        QStringLiteral("PATH")};
    const QCommandLineOption target{
        QStringLiteral("target"),
        QCoreApplication::translate("CommandLine", "Target attribute of every link."),
        QStringLiteral("TEXT")};
    const QCommandLineOption leaveOutDead{
        QStringLiteral("leave-out-dead"),
        QCoreApplication::translate(
            "CommandLine", "Leave out the shortcuts that the last link check found dead.")};
    const QCommandLineOption browserOrder{
        QStringLiteral("browser-order"),
        QCoreApplication::translate("CommandLine",
                                    "Folders and shortcuts in the browser's order that the import "
                                    "kept (those it does not name after them), as the window's "
                                    "option does.")};
    const QCommandLineOption icons{
        QStringLiteral("icons"),
        QCoreApplication::translate("CommandLine",
                                    "Put each link's kept icon before it, as the window's option "
                                    "does.")};
    // Has to stand above bookmarks, whose initialiser calls addOptions(), which reads this text.
    const QString m_folderText =
        QCoreApplication::translate("CommandLine", "The folder to open in the window.");
    // Registers all the options above as a side effect, so it has to stay below them: an option
    // declared further down would be handed over before it was constructed.
    const BookmarkCommandLine::Options bookmarks = addOptions();
    const LinkCheckCommandLine::Options checks = LinkCheckCommandLine::addOptions(parser);
    const CleanupCommandLine::Options cleanup = CleanupCommandLine::addOptions(parser);
    const FixCommandLine::Options fixes = FixCommandLine::addOptions(parser);

    BookmarkCommandLine::Options addOptions()
    {
        parser.setApplicationDescription(QCoreApplication::translate(
            "CommandLine", "Turns a Favorites folder tree into one HTML link-collection page."));
        // A new batch option has to be added here to be recognised, in helpText() to be shown, and
        // in batchOnly() to be refused where it does not belong.
        parser.addOptions({batch, output, depthOption, tickAll, table, rule, mark, subMarkOption,
                           bothSidesOption, image, target, leaveOutDead, browserOrder, icons});
        BookmarkCommandLine::Options o = BookmarkCommandLine::addOptions(parser);
        parser.addPositionalArgument(QStringLiteral("folder"), m_folderText,
                                     QStringLiteral("[FOLDER]"));
        return o;
    }

    // The help, laid out as the parser lays it out, but wrapped by the columns each
    // character takes, so that Japanese lines fit a terminal too.
    QString helpText() const
    {
        // Made again only to have a row to show, as the parser keeps its own to itself.
        const QCommandLineOption helpAll(
            QStringLiteral("help-all"),
            QCoreApplication::translate("QCommandLineParser",
                                        "Displays help including Qt specific options."));
        HelpRows rows;
        // The order of the rows is set here and not by registration, which lets --keep and
        // --probable stand right below --find-duplicates.
        for (const QCommandLineOption *o : {&help,
                                            &helpAll,
                                            &version,
                                            &batch,
                                            &output,
                                            &depthOption,
                                            &tickAll,
                                            &table,
                                            &rule,
                                            &mark,
                                            &subMarkOption,
                                            &bothSidesOption,
                                            &image,
                                            &target,
                                            &leaveOutDead,
                                            &browserOrder,
                                            &icons,
                                            &bookmarks.list,
                                            &bookmarks.import,
                                            &bookmarks.to,
                                            &bookmarks.exportFolder,
                                            &checks.check,
                                            &checks.report,
                                            &checks.jobs,
                                            &checks.perHost,
                                            &checks.timeout,
                                            &checks.moveDeadTo,
                                            &checks.updateMoved,
                                            &cleanup.findDuplicates,
                                            &cleanup.keep,
                                            &cleanup.probable,
                                            &cleanup.findEmpty,
                                            &cleanup.mergeFolders,
                                            &cleanup.remove,
                                            &fixes.undo}) {
            QStringList names;
            // One-letter names get one dash and longer ones two, so the names h and help show as
            // "-h, --help". An option with a value adds its name, as in "--batch <FOLDER>".
            for (const QString &n : o->names())
                names.append((n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n);
            QString name = names.join(QStringLiteral(", "));
            if (!o->valueName().isEmpty())
                name += QStringLiteral(" <") + o->valueName() + u'>';
            rows.append({name, o->description()});
        }
        const QString usage = QStringLiteral("orvanta ") +
                              QCoreApplication::translate("QCommandLineParser", "[options]") +
                              QStringLiteral(" [FOLDER]");
        // The arguments' table is given the width of the options' names, so that the descriptions
        // of both start in the same column.
        return QCoreApplication::translate("QCommandLineParser", "Usage: %1").arg(usage) + u'\n' +
               wrapped(parser.applicationDescription(), 79).join(u'\n') + QStringLiteral("\n\n") +
               QCoreApplication::translate("QCommandLineParser", "Options:") + u'\n' +
               twoColumns(rows, nameWidthOf(rows)) + u'\n' +
               QCoreApplication::translate("QCommandLineParser", "Arguments:") + u'\n' +
               twoColumns({{QStringLiteral("folder"), m_folderText}}, nameWidthOf(rows));
    }

    // The options of --batch, which nothing else takes.
    std::array<const QCommandLineOption *, 12> batchOnly() const
    {
        // The count is part of the return type. Another option needs it raised; raised without an
        // entry, it would leave a null pointer at the end that the callers' loops would follow.
        // The pointers lead into this object and are valid as long as it is.
        return {&depthOption,     &tickAll, &table,  &rule,         &mark,         &subMarkOption,
                &bothSidesOption, &image,   &target, &leaveOutDead, &browserOrder, &icons};
    }

    // Whether these arguments open the window: they are checked here without a language,
    // since the window's application object has to be the first one.
    bool opensWindow(const QStringList &own)
    {
        // The parse comes first because the other tests read its result. A failed parse answers
        // no, so that the error is told on the console path, where the language is set. Up to one
        // folder may be named; two or more go to the console path to be refused.
        if (!parser.parse(own) || parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) ||
            parser.isSet(version) || BookmarkCommandLine::isSet(parser, bookmarks) ||
            LinkCheckCommandLine::isSet(parser, checks) || FixCommandLine::isSet(parser, fixes) ||
            CleanupCommandLine::isSet(parser, cleanup) || parser.isSet(batch) ||
            parser.isSet(output) || parser.positionalArguments().size() > 1)
            return false;
        // A batch option without --batch does not open the window with the option ignored: it goes
        // to runConsole, which names what it belongs to.
        for (const QCommandLineOption *o : batchOnly())
            if (parser.isSet(*o))
                return false;
        return true;
    }
};

// A wrong command line: its one line, and the status of a usage error.
int failWith(const QString &message)
{
    return reportFailure(2, message);
}

// The batch's options as given, checked; then the batch.
int runBatchOptions(ProgramOptions &o)
{
    const QCommandLineParser &parser = o.parser;
    BatchOptions options;
    options.folder = parser.value(o.batch);
    // The folder comes as the value of --batch itself, so any loose argument is one too many.
    if (!parser.positionalArguments().isEmpty())
        return failWith(QCoreApplication::translate("CommandLine", "unexpected argument: %1")
                            .arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(o.output))
        return failWith(QCoreApplication::translate("CommandLine", "--batch needs --output FILE"));
    options.output = parser.value(o.output);
    if (parser.isSet(o.depthOption)) {
        // What the depth field would store for a text without a number, or one beyond the
        // range, is hardly what a script meant: those are refused.
        const DepthText read = depthFromText(parser.value(o.depthOption));
        // "3 levels" is read as 3 and passes, a word without a number has nothing to read, and
        // 40000 is beyond the range; the last two are refused.
        if (!read.hasNumber || !read.inRange)
            return failWith(QCoreApplication::translate(
                "CommandLine", "--depth takes a number from -32768 to 32767"));
        options.givenDepth = read.value;
    }
    options.tickAll = parser.isSet(o.tickAll);
    options.leaveOutDead = parser.isSet(o.leaveOutDead);
    options.browserOrder = parser.isSet(o.browserOrder);
    options.icons = parser.isSet(o.icons);
    options.table = parser.isSet(o.table);
    options.rule = parser.isSet(o.rule);
    options.givenBothSides = parser.isSet(o.bothSidesOption);
    // These are set only when given, so that an empty text, as in --mark "", can clear a mark,
    // which leaving the option out does not.
    if (parser.isSet(o.mark))
        options.mark = parser.value(o.mark);
    if (parser.isSet(o.subMarkOption))
        options.givenSubMark = parser.value(o.subMarkOption);
    if (parser.isSet(o.image))
        options.image = parser.value(o.image);
    if (parser.isSet(o.target))
        options.target = parser.value(o.target);
    return runBatch(options);
}

// The cleanup commands' options as given, checked; then the command.
int runCleanupOptions(ProgramOptions &o, const CommandLine::SplitArguments &split)
{
    const QCommandLineParser &parser = o.parser;
    const auto fail = failWith;
    const QString goesWithBatch =
        QCoreApplication::translate("CommandLine", "--%1 goes with --batch");
    // True only for a command proper. The options that go with one, such as --keep, also lead into
    // this function.
    const bool command = parser.isSet(o.cleanup.findDuplicates) ||
                         parser.isSet(o.cleanup.findEmpty) || parser.isSet(o.cleanup.mergeFolders);
    // The link check clashes only with a real cleanup command. With --check-links and --keep alone
    // the better answer is what --keep goes with, and CleanupCommandLine::run gives that one.
    if (parser.isSet(o.batch) || BookmarkCommandLine::isSet(parser, o.bookmarks) ||
        (command && parser.isSet(o.checks.check)))
        return fail(QCoreApplication::translate(
            "CommandLine", "--find-duplicates, --find-empty and --merge-folders go with "
                           "neither --batch, --check-links nor the bookmark commands"));
    if (parser.isSet(o.output))
        return fail(goesWithBatch.arg(o.output.names().constFirst()));
    // --report is missing here on purpose: --find-duplicates takes it as well, and
    // CleanupCommandLine::run refuses it for the other two commands.
    for (const QCommandLineOption *option :
         {&o.checks.jobs, &o.checks.perHost, &o.checks.timeout, &o.checks.moveDeadTo,
          &o.checks.updateMoved, &o.checks.tryHttps})
        if (parser.isSet(*option))
            return fail(QCoreApplication::translate("CommandLine", "--%1 goes with --check-links")
                            .arg(option->names().constFirst()));
    for (const QCommandLineOption *option : o.batchOnly())
        if (parser.isSet(*option))
            return fail(goesWithBatch.arg(option->names().constFirst()));
    // Only the first is named; one is enough to show which kind of option is out of place.
    if (!split.toolkit.isEmpty())
        return fail(QCoreApplication::translate("CommandLine", "%1 is an option of the window only")
                        .arg(split.toolkit.constFirst()));
    return CleanupCommandLine::run(parser, o.cleanup, o.checks.report);
}

// --undo-fix stands alone.
int runUndo(ProgramOptions &o, const CommandLine::SplitArguments &split)
{
    const QCommandLineParser &parser = o.parser;
    // Goes through what was actually found on the command line instead of a list of known options,
    // so options added later are refused without a change here.
    for (const QString &name : parser.optionNames())
        if (name != o.fixes.undo.names().constFirst())
            return failWith(
                QCoreApplication::translate("CommandLine", "--undo-fix takes no other option: %1")
                    .arg(name));
    if (!parser.positionalArguments().isEmpty())
        return failWith(QCoreApplication::translate("CommandLine", "unexpected argument: %1")
                            .arg(parser.positionalArguments().constFirst()));
    if (!split.toolkit.isEmpty())
        return failWith(
            QCoreApplication::translate("CommandLine", "%1 is an option of the window only")
                .arg(split.toolkit.constFirst()));
    return FixCommandLine::undo();
}

// The link check's options as given, checked; then the check.
int runLinkCheckOptions(ProgramOptions &o, const CommandLine::SplitArguments &split)
{
    const QCommandLineParser &parser = o.parser;
    // The cleanup options need no test: runConsole looks for them first, so none is set when this
    // is reached.
    if (parser.isSet(o.batch) || BookmarkCommandLine::isSet(parser, o.bookmarks))
        return failWith(QCoreApplication::translate(
            "CommandLine", "--check-links goes with neither --batch nor the bookmark commands"));
    if (parser.isSet(o.output))
        return failWith(QCoreApplication::translate("CommandLine", "--%1 goes with --batch")
                            .arg(o.output.names().constFirst()));
    for (const QCommandLineOption *option : o.batchOnly())
        if (parser.isSet(*option))
            return failWith(
                QCoreApplication::translate("CommandLine", "--%1 does not go with --check-links")
                    .arg(option->names().constFirst()));
    if (!split.toolkit.isEmpty())
        return failWith(
            QCoreApplication::translate("CommandLine", "%1 is an option of the window only")
                .arg(split.toolkit.constFirst()));
    return LinkCheckCommandLine::run(parser, o.checks);
}

int runConsole(ProgramOptions &o, const CommandLine::SplitArguments &split)
{
    QCommandLineParser &parser = o.parser;
    // Parsed anew, because the parse in opensWindow() was made on another ProgramOptions. This
    // time an error is reported.
    if (!parser.parse(split.own))
        return reportFailure(2, parser.errorText());
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    // Help and version come before the checks of what goes with what, so they answer even beside
    // options that clash.
    if (parser.isSet(o.help) || helpAll) {
        // Trimmed at both ends, so that exactly one blank line parts this from Qt's options when
        // those follow.
        QString help = o.helpText().trimmed();
        if (helpAll)
            help += QStringLiteral("\n\n") + toolkitHelp().trimmed();
        printLine(stdout, help);
        return 0;
    }
    if (parser.isSet(o.version)) {
        printLine(stdout, buildinfo::appTitle() + u' ' + buildinfo::version());
        return 0;
    }

    const auto fail = failWith;
    const QString toolkitOnly =
        QCoreApplication::translate("CommandLine", "%1 is an option of the window only");
    const QString goesWithBatch =
        QCoreApplication::translate("CommandLine", "--%1 goes with --batch");
    // The order of these tests decides who complains. The undo comes first because it refuses all
    // company. The cleanup commands come before the link check, so that --report, which both take,
    // goes to --find-duplicates when that is given.
    if (FixCommandLine::isSet(parser, o.fixes))
        return runUndo(o, split);
    if (CleanupCommandLine::isSet(parser, o.cleanup))
        return runCleanupOptions(o, split);
    if (LinkCheckCommandLine::isSet(parser, o.checks))
        return runLinkCheckOptions(o, split);
    if (BookmarkCommandLine::isSet(parser, o.bookmarks)) {
        if (parser.isSet(o.batch))
            return fail(QCoreApplication::translate(
                "CommandLine", "--batch does not go with the bookmark commands"));
        // --output is not refused here as it is on the cleanup and link check paths; it is handed
        // on to the bookmark commands.
        for (const QCommandLineOption *option : o.batchOnly())
            if (parser.isSet(*option))
                return fail(goesWithBatch.arg(option->names().constFirst()));
        if (!split.toolkit.isEmpty())
            return fail(toolkitOnly.arg(split.toolkit.constFirst()));
        return BookmarkCommandLine::run(parser, o.bookmarks, o.output);
    }
    // Nothing asks for a console job here, so the command line came this way only because
    // opensWindow() turned it down. A stray batch option is named first; what is left after that
    // is more than one folder.
    if (!parser.isSet(o.batch)) {
        if (parser.isSet(o.output))
            return fail(goesWithBatch.arg(o.output.names().constFirst()));
        for (const QCommandLineOption *option : o.batchOnly())
            if (parser.isSet(*option))
                return fail(goesWithBatch.arg(option->names().constFirst()));
        return fail(QCoreApplication::translate("CommandLine", "only one folder can be opened"));
    }

    if (!split.toolkit.isEmpty())
        return fail(toolkitOnly.arg(split.toolkit.constFirst()));

    return runBatchOptions(o);
}

} // namespace

int CommandLine::run(int argc, char *argv[], const WindowEntry &startWindow)
{
    // A file-size limit then fails the write, which is reported, instead of killing the
    // program with the page unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    // As names are read: a folder named in bytes that are not UTF-8 is found by them.
    for (int i = 0; i < argc; ++i)
        arguments.append(FileSystem::decodeName(argv[i]));
    // The window's application object takes Qt's options out of argv itself.
    const SplitArguments split = splitToolkitArguments(arguments);
    {
        // A trial object in a block of its own. It exists before any application object, so its
        // texts stay untranslated, which does not matter as none are shown, and it is gone before
        // the console path builds its own.
        ProgramOptions window;
        if (window.opensWindow(split.own))
            return startWindow(argc, argv, window.parser.positionalArguments().value(0));
    }

#ifdef __GLIBC__
    // The read-ahead threads' heaps grow a megabyte at a time rather than by 128 KiB: the
    // growth is a system call each time.
    mallopt(M_TOP_PAD, 1 << 20);
#endif
    // Qt SQL's drivers need the application object, and the texts their language.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta"));
    // The translations have to be in place before ProgramOptions is built: its fields translate
    // their texts as they are constructed and do not look again.
    if (Language::environmentIsJapanese())
        installJapaneseTexts(app);
    ProgramOptions options;
    // Qt's options are passed along only to be refused, since no console job takes them.
    return runConsole(options, split);
}

} // namespace orvanta
