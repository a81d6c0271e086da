/*
 * Turns the program's arguments into one of four runs: the window, a page built without one, a
 * link check or a bookmark command. Qt's own options are split off first, so that the parser sees
 * the rest; help and version answer at once, and then each mode refuses options that belong to
 * another before it starts. The page run loads the folder, lays the given options over the
 * settings, builds the page and writes it to a file or to standard output. Wrong arguments end
 * with 2, a page run that fails with 1.
 */
#include "commandline.h"

#include "addallbatch.h"
#include "bookmarkcommandline.h"
#include "commandrunner.h"
#include "commandview.h"
#include "consoleservices.h"
#include "linkcheckcommandline.h"
#include "pagecommands.h"
#include "workspace.h"

#include "favorites/shortcutreader.h"
#include "linkcheck/checkcache.h"
#include "page/depthtext.h"
#include "page/pagefile.h"
#include "page/pagetext.h"
#include "platform/buildinfo.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/shell.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iterator>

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
    bool yield() override { return true; }
    bool runsEvents() const override { return false; }
};

// Nothing on screen; progress on a terminal only.
class ConsoleView final : public CommandView
{
public:
    void setProgressVisible(bool visible) override
    {
        // Ends the counter's line, so that the next message starts on a line of its own; without a
        // counter written there is nothing to end.
        if (!visible && m_shown)
            std::fputc('\n', stderr);
    }
    void setProgressMaximum(int maximum) override { m_maximum = maximum; }
    void setProgressValue(int value) override
    {
        // Kept even when nothing is printed, since progressValue() hands it back to the commands.
        m_value = value;
        if (m_terminal) {
            // The carriage return goes back to the start of the line, so each count overwrites the
            // one before.
            std::fprintf(stderr, "\r%d/%d", m_value, m_maximum);
            std::fflush(stderr);
            m_shown = true;
        }
    }
    int progressValue() const override { return m_value; }

private:
    // Asked once, when the view is made. With standard error sent to a file or a pipe, no counters
    // end up in it.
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
    // With this set, "-style=fusion" is taken as one argument. Without it, as for display,
    // "-display=:0" is not recognised here and stays with the program's own arguments.
    bool valueAfterEquals;   // "-name=value" is taken too
    const char *description; // for --help-all
};

// Serves both the splitting of the arguments and the help text. Names stand without dashes. The
// value column matters beyond the help: if display had none, the ":0" of "-display :0" would be
// left over and read as the folder to open.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", "platformName[:options]", false, "The platform plugin (offscreen, xcb, ...)."},
    {"platformpluginpath", "path", false, "Where the platform plugins are."},
    {"platformtheme", "theme", false, "The platform theme."},
    {"plugin", "plugin", false, "An additional plugin to load."},
    {"qwindowgeometry", "geometry", false, "The main window's geometry, as 100x100+50+50."},
    {"qwindowicon", "icon", false, "The default window icon."},
    {"qwindowtitle", "title", false, "The first window's title."},
    {"reverse", nullptr, false, "Lays out right to left."},
    {"session", "session", false, "Restores an earlier session."},
    {"style", "style", true, "The widget style (fusion, ...)."},
    {"stylesheet", "file", true, "A style sheet for every widget."},
    {"widgetcount", nullptr, false, "Reports the widgets left at the end."},
    {"testability", nullptr, false, "Loads the testability library."},
    {"qmljsdebugger", "value", true, "Starts the QML debugger."},
    // The X11 platform's.
    {"display", "display", false, "The X display, instead of $DISPLAY."},
    {"name", "name", false, "The instance name of the windows."},
    {"visual", "id", false, "The X visual to use."},
    {"nograb", nullptr, false, "Never grabs the mouse."},
    {"dograb", nullptr, false, "Grabs the mouse even under a debugger."},
    {"geometry", "geometry", false, "Same as -qwindowgeometry."},
    {"icon", "icon", false, "Same as -qwindowicon."},
    {"title", "title", false, "Same as -qwindowtitle."},
};

// The names are built first to find the widest, then each is padded to that width plus two, which
// lines up the descriptions. Names and table share their order, so one index serves both.
QString toolkitHelp()
{
    QStringList names;
    for (const ToolkitOption &o : kToolkitOptions)
        names.append(
            QLatin1StringView("  -") + QLatin1StringView(o.name) +
            (o.value ? QLatin1StringView(" <") + QLatin1StringView(o.value) + u'>' : QString()));
    qsizetype width = 0;
    for (const QString &n : names)
        width = std::max(width, n.size());
    QString text = QStringLiteral("Qt's options, for the window only:\n");
    for (size_t i = 0; i < std::size(kToolkitOptions); ++i)
        text += names.at(qsizetype(i)).leftJustified(width + 2) +
                QLatin1StringView(kToolkitOptions[i].description) + u'\n';
    return text;
}

// The optional members tell an option that was not given, which leaves its setting alone, from one
// given with an empty text, which overwrites it.
struct BatchOptions
{
    QString folder;
    QString output;
    std::optional<qint16> depth;
    bool tickAll = false;
    bool table = false;
    bool rule = false;
    std::optional<QString> mark;
    std::optional<QString> subMark;
    bool bothSides = false;
    std::optional<QString> image;
    std::optional<QString> target;
    bool leaveOutDead = false;
};

// Expects arguments that run() has already checked, and returns the exit code: 0 once the page is
// written, 1 for a missing folder or a failed write.
int runBatch(int argc, char *argv[], const BatchOptions &options)
{
#ifdef __GLIBC__
    // The read-ahead threads' heaps grow a megabyte at a time rather than by 128 KiB: the
    // growth is a system call each time.
    mallopt(M_TOP_PAD, 1 << 20);
#endif
    QCoreApplication app(argc, argv);
    Workspace workspace;
    // The view, runner, dialogs and shell are handed to the commands, so they are declared before
    // them and destroyed after them.
    ConsoleView view;
    ConsoleRunner runner;
    ConsoleDialogs dialogs;
    NoShell shell;
    PageCommands commands(workspace, {view, runner, dialogs, shell, QString()});
    AddAllBatch batch(workspace, commands);

    const QString folder = FileSystem::absoluteNormalised(options.folder);
    // Tested on the normalised path, while the message repeats the folder as it was typed.
    if (!FileSystem::isFolder(folder)) {
        printLine(stderr, QStringLiteral("orvanta: no such folder: %1").arg(options.folder));
        return 1;
    }
    // Comes before the options are applied, so that whatever loading does to the settings, the
    // command line has the last word.
    commands.Form_Load(folder);

    PageSettings &s = workspace.settings;
    if (options.mark)
        s.titleMark = *options.mark;
    if (options.subMark)
        s.subMark = *options.subMark;
    // The path alone is enough on the command line: it also switches the image choice on.
    if (options.image) {
        s.setImageChoice(true);
        s.titleImagePath = *options.image;
    }
    if (options.bothSides)
        s.bothSides = 1;
    if (options.depth)
        s.depth = *options.depth;
    if (options.target)
        s.linkTarget = *options.target;
    // Unlike the settings above, these two are written in every run: without --table or --rule
    // they are switched off, whatever they held before.
    s.useTable = options.table;
    s.useRule = options.rule;
    if (options.tickAll)
        workspace.shortcuts.flipAllTicks();
    if (options.leaveOutDead) {
        // Only addresses with the verdict dead are collected, so a shortcut that was never
        // checked, or had another verdict, stays on the page. The match is on the exact address
        // text.
        QSet<QString> dead;
        for (const LinkResult &r : CheckCache::load())
            if (r.verdict == Verdict::dead)
                dead.insert(r.address);
        // The function keeps its own copy of the set, because it is called during the build, when
        // this block and its variable are gone.
        commands.writer().setLeaveOut(
            [dead](const QString &address) { return dead.contains(address); });
    }

    // Builds the page, so everything that shapes it has to be set above this line.
    batch.Command1_Click();

    if (options.output == u"-") {
        const QByteArray bytes = PageFile::bytes(workspace.page.text(), PageText::footer());
        // Output is buffered, so a full disk may show only at the flush; both results count. The
        // error goes to standard error, as standard output may hold part of the page.
        const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
                            size_t(bytes.size()) &&
                        std::fflush(stdout) == 0;
        if (!ok)
            printLine(stderr, QStringLiteral("orvanta: cannot write the page to standard output"));
        return ok ? 0 : 1;
    }
    return commands.saveTo(options.output) ? 0 : 1;
}

} // namespace

// Sorts the arguments into Qt's and the program's own, keeping the order within each. "orvanta
// --style fusion /fav" gives "--style", "fusion" for the toolkit and "orvanta", "/fav" for the
// program.
CommandLine::SplitArguments CommandLine::splitToolkitArguments(const QStringList &arguments)
{
    SplitArguments split;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The program name has to stay first in the own list, since the parser skips the first
        // entry.
        if (i == 0 || !argument.startsWith(u'-')) {
            split.own.append(argument);
            continue;
        }
        // One dash or two makes no difference to the name. A lone "-" leaves an empty word that
        // matches no option, so the "-" of "--output -" reaches the parser.
        const QStringView word = QStringView(argument).sliced(argument.startsWith(u"--") ? 2 : 1);
        // The number of arguments the option uses up: 0 when it is not Qt's, 1 when it stands
        // alone, 2 when the next argument is its value.
        const auto taken = [&] {
            for (const ToolkitOption &o : kToolkitOptions) {
                const QLatin1StringView name(o.name);
                if (word == name)
                    return o.value ? 2 : 1;
                // The "=" has to follow the name directly: "-stylesheet=a" also starts with
                // "style", but the next character is "s", so the search goes on to the stylesheet
                // entry. The size is compared first, as the index would otherwise reach past the
                // end.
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
        // The next argument is taken whatever it looks like, even with a leading dash. A value
        // option at the very end goes over alone.
        if (taken == 2 && i + 1 < arguments.size())
            split.toolkit.append(arguments.at(++i));
    }
    return split;
}

QString CommandLine::defaultFavoritesFolder()
{
    return QDir::homePath() + QStringLiteral("/Favorites");
}

// Decides the mode and returns the exit code of the process. The modes are tested in a fixed
// order, link check, bookmarks, window, batch, and each test relies on the ones before it having
// returned. argc and argv are handed on unsplit.
int CommandLine::run(int argc, char *argv[], const WindowEntry &startWindow)
{
    // A file-size limit then fails the write, which is reported, instead of killing the
    // program with the page unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The window's application object takes Qt's options out of argv itself.
    const SplitArguments split = splitToolkitArguments(arguments);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Turns a Favorites folder tree into one HTML link-collection page."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption batchOption(
        QStringLiteral("batch"), QStringLiteral("Build a page from FOLDER without a window."),
        QStringLiteral("FOLDER"));
    const QCommandLineOption output(
        QStringLiteral("output"), QStringLiteral("Save the page to FILE (- for standard output)."),
        QStringLiteral("FILE"));
    const QCommandLineOption depth(
        QStringLiteral("depth"),
        QStringLiteral("Folder levels below each subfolder. N is read as the window's depth field "
                       "reads it: the number it starts with (2.5, 1e2 and &H10 are numbers; "
                       "\"3 levels\" is 3), rounded half to even (2.5 gives 2, 3.5 gives 4), "
                       "from -32768 to 32767."),
        QStringLiteral("N"));
    const QCommandLineOption tickAll(QStringLiteral("tick-all"),
                                     QStringLiteral("Tick every shortcut of FOLDER itself."));
    const QCommandLineOption table(QStringLiteral("table"),
                                   QStringLiteral("Write links as table rows."));
    const QCommandLineOption rule(QStringLiteral("rule"),
                                  QStringLiteral("End each section with a rule."));
    const QCommandLineOption mark(QStringLiteral("mark"), QStringLiteral("Title mark."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption subMark(QStringLiteral("sub-mark"),
                                     QStringLiteral("Title mark of the folders below an entry."),
                                     QStringLiteral("TEXT"));
    const QCommandLineOption bothSides(QStringLiteral("both-sides"),
                                       QStringLiteral("Repeat the mark after the title."));
    const QCommandLineOption image(QStringLiteral("image"),
                                   QStringLiteral("Decorate titles with the image at PATH."),
                                   QStringLiteral("PATH"));
    const QCommandLineOption target(QStringLiteral("target"),
                                    QStringLiteral("Target attribute of every link."),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption leaveOutDead(
        QStringLiteral("leave-out-dead"),
        QStringLiteral("Leave out the shortcuts that the last link check found dead."));
    parser.addOptions({batchOption, output, depth, tickAll, table, rule, mark, subMark, bothSides,
                       image, target, leaveOutDead});
    const LinkCheckCommandLine::Options checkOptions = LinkCheckCommandLine::addOptions(parser);
    const BookmarkCommandLine::Options bookmarkOptions = BookmarkCommandLine::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The folder to open in the window."),
                                 QStringLiteral("[FOLDER]"));

    const QString appName = QStringLiteral("orvanta");
    // parse() only reports, where process() would print and leave the program by itself; errors,
    // help and version are therefore answered here.
    if (!parser.parse(split.own)) {
        printLine(stderr, appName + QStringLiteral(": ") + parser.errorText());
        return 2;
    }
    // addHelpOption() also registers --help-all but returns only the plain help option, so this
    // one is asked for by name.
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    // Help comes before the version and all checks between modes, so it is shown even beside
    // options that do not go together.
    if (parser.isSet(help) || helpAll) {
        // Without an application object the parser has no name for the program.
        QString text = parser.helpText().trimmed();
        text.replace(QStringLiteral("<executable_name>"), appName);
        if (helpAll)
            text += QStringLiteral("\n\n") + toolkitHelp().trimmed();
        printLine(stdout, text);
        return 0;
    }
    if (parser.isSet(version)) {
        printLine(stdout, buildinfo::appTitle() + u' ' + buildinfo::version());
        return 0;
    }

    // Prints the message and gives back the code for wrong arguments; it does not leave run(), so
    // each use has to return its result.
    const auto fail = [&](const QString &text) {
        printLine(stderr, appName + QStringLiteral(": ") + text);
        return 2;
    };
    // The options that mean nothing without --batch. A new one has to be added here as well as to
    // the parser, and to the shorter list of the bookmark commands, or the other modes would
    // accept it without a word.
    const std::initializer_list<const QCommandLineOption *> batchOnly = {
        &output,  &depth,     &tickAll, &table,  &rule,        &mark,
        &subMark, &bothSides, &image,   &target, &leaveOutDead};
    // Tested first, so this is the place where a link check together with bookmark commands is
    // refused; the bookmark branch then has only --batch to look for.
    if (LinkCheckCommandLine::isSet(parser, checkOptions)) {
        if (parser.isSet(batchOption) || BookmarkCommandLine::isSet(parser, bookmarkOptions))
            return fail(QStringLiteral(
                "--check-links goes with neither --batch nor the bookmark commands"));
        for (const QCommandLineOption *o : batchOnly)
            if (parser.isSet(*o))
                return fail(QStringLiteral("--%1 does not go with --check-links")
                                .arg(o->names().constFirst()));
        // Qt's options are kept as they were typed, dashes included, so the message adds none.
        if (!split.toolkit.isEmpty())
            return fail(QStringLiteral("%1 is an option of the window only")
                            .arg(split.toolkit.constFirst()));
        return LinkCheckCommandLine::run(argc, argv, parser, checkOptions);
    }
    if (BookmarkCommandLine::isSet(parser, bookmarkOptions)) {
        if (parser.isSet(batchOption))
            return fail(QStringLiteral("--batch does not go with the bookmark commands"));
        // The batch options without --output, which the bookmark commands take too and which is
        // passed on to them below.
        for (const QCommandLineOption *o : {&depth, &tickAll, &table, &rule, &mark, &subMark,
                                            &bothSides, &image, &target, &leaveOutDead})
            if (parser.isSet(*o))
                return fail(QStringLiteral("--%1 goes with --batch").arg(o->names().constFirst()));
        if (!split.toolkit.isEmpty())
            return fail(QStringLiteral("%1 is an option of the window only")
                            .arg(split.toolkit.constFirst()));
        return BookmarkCommandLine::run(argc, argv, parser, bookmarkOptions, output);
    }
    // Without any mode the window opens. Here --output is refused too, and Qt's options are let
    // through, as the window's application object reads them from argv.
    if (!parser.isSet(batchOption)) {
        for (const QCommandLineOption *o : batchOnly)
            if (parser.isSet(*o))
                return fail(QStringLiteral("--%1 goes with --batch").arg(o->names().constFirst()));
        if (parser.positionalArguments().size() > 1)
            return fail(QStringLiteral("only one folder can be opened"));
        // Without a folder argument, value(0) gives an empty string.
        return startWindow(argc, argv, parser.positionalArguments().value(0));
    }

    if (!split.toolkit.isEmpty())
        return fail(
            QStringLiteral("%1 is an option of the window only").arg(split.toolkit.constFirst()));

    BatchOptions options;
    options.folder = parser.value(batchOption);
    // The folder is the value of --batch itself, so in "--batch a b" the "b" is one too many.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1")
                        .arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(output))
        return fail(QStringLiteral("--batch needs --output FILE"));
    options.output = parser.value(output);
    if (parser.isSet(depth)) {
        // What the depth field would store for a text without a number, or one beyond the
        // range, is hardly what a script meant: those are refused.
        const DepthText read = depthFromText(parser.value(depth));
        // "2.5" passes and is stored as 2, while "40000" is a number but lies beyond 32767 and is
        // refused.
        if (!read.hasNumber || !read.inRange)
            return fail(QStringLiteral("--depth takes a number from -32768 to 32767"));
        options.depth = read.depth;
    }
    options.tickAll = parser.isSet(tickAll);
    options.leaveOutDead = parser.isSet(leaveOutDead);
    options.table = parser.isSet(table);
    options.rule = parser.isSet(rule);
    options.bothSides = parser.isSet(bothSides);
    // Asked by isSet rather than by an empty value, so that --mark "" can clear the mark.
    if (parser.isSet(mark))
        options.mark = parser.value(mark);
    if (parser.isSet(subMark))
        options.subMark = parser.value(subMark);
    if (parser.isSet(image))
        options.image = parser.value(image);
    if (parser.isSet(target))
        options.target = parser.value(target);
    return runBatch(argc, argv, options);
}

} // namespace orvanta
