#include "commandline.h"

#include "addallbatch.h"
#include "addressprefetcher.h"
#include "bookmarkcommandline.h"
#include "commandhost.h"
#include "consoleservices.h"
#include "pagecommands.h"
#include "workspace.h"

#include "favorites/shortcutreader.h"
#include "platform/buildinfo.h"
#include "page/pagefile.h"
#include "page/pagetext.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/shell.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace orvanta {
namespace {

bool stderrIsTerminal()
{
    return ::isatty(2) == 1;
}

// Nothing on screen; progress on a terminal only.
class ConsoleHost : public CommandHost
{
public:
    bool yield() override { return true; }
    void setCommandsEnabled(bool) override {}
    void setBusyPointer(bool) override {}
    void setShortcutListVisible(bool) override {}
    void setFolderViewVisible(bool) override {}
    void setWaitingVisible(bool) override {}
    void setBatchRunning(bool) override {}
    void setProgressVisible(bool visible) override
    {
        if (!visible && m_shown)
            std::fputc('\n', stderr);
    }
    void setProgressMaximum(int maximum) override { m_maximum = maximum; }
    void setProgressValue(int value) override
    {
        m_value = value;
        if (m_terminal) {
            std::fprintf(stderr, "\r%d/%d", m_value, m_maximum);
            std::fflush(stderr);
            m_shown = true;
        }
    }
    int progressValue() const override { return m_value; }
    void showPreview(const QString &) override {}

private:
    bool m_terminal = stderrIsTerminal();
    bool m_shown = false;
    int m_maximum = 0;
    int m_value = 0;
};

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
};

int runBatch(int argc, char *argv[], const BatchOptions &options)
{
    QCoreApplication app(argc, argv);
    Workspace workspace;
    ConsoleHost host;
    ConsoleDialogs dialogs;
    NoShell shell;
    // Nothing happens between two reads here, so they can be done ahead on other threads.
    AddressPrefetcher prefetcher(2);
    PageCommands commands(workspace, {host, dialogs, shell, QString(),
                                      [&](const QString &path) { return prefetcher.read(path); }});
    AddAllBatch batch(workspace, commands);
    batch.setVisitObserver([&](const QStringList &folders) { prefetcher.prefetch(folders); });

    const QString folder = FileSystem::absoluteNormalised(options.folder);
    if (!FileSystem::isFolder(folder)) {
        printLine(stderr, QStringLiteral("orvanta: no such folder: %1").arg(options.folder));
        return 1;
    }
    commands.Form_Load(folder);

    PageSettings &s = workspace.settings;
    if (options.mark)
        s.titleMark = *options.mark;
    if (options.subMark)
        s.subMark = *options.subMark;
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
    s.useTable = options.table;
    s.useRule = options.rule;
    if (options.tickAll)
        workspace.shortcuts.flipAllTicks();

    batch.Command1_Click();

    if (options.output == u"-") {
        const QByteArray bytes = PageFile::bytes(workspace.page.text(), PageText::footer());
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

QString CommandLine::defaultFavoritesFolder()
{
    return QDir::homePath() + QStringLiteral("/Favorites");
}

int CommandLine::run(int argc, char *argv[], const WindowEntry &startWindow)
{
    // A file-size limit then fails the write, which is reported, instead of killing the
    // program with the page unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Turns a Favorites folder tree into one HTML link-collection page."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption batchOption(QStringLiteral("batch"),
                                         QStringLiteral("Build a page from FOLDER without a window."),
                                         QStringLiteral("FOLDER"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Save the page to FILE (- for standard output)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption depth(QStringLiteral("depth"),
                                   QStringLiteral("Folder levels below each subfolder."),
                                   QStringLiteral("N"));
    const QCommandLineOption tickAll(QStringLiteral("tick-all"),
                                     QStringLiteral("Tick every shortcut of FOLDER itself."));
    const QCommandLineOption table(QStringLiteral("table"), QStringLiteral("Write links as table rows."));
    const QCommandLineOption rule(QStringLiteral("rule"), QStringLiteral("End each section with a rule."));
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
    parser.addOptions({batchOption, output, depth, tickAll, table, rule, mark, subMark, bothSides,
                       image, target});
    const BookmarkCommandLine::Options bookmarkOptions = BookmarkCommandLine::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The folder to open in the window."),
                                 QStringLiteral("[FOLDER]"));

    const QString appName = QStringLiteral("orvanta");
    if (!parser.parse(arguments)) {
        printLine(stderr, appName + QStringLiteral(": ") + parser.errorText());
        return 2;
    }
    if (parser.isSet(help)) {
        QCoreApplication::setApplicationName(appName);
        printLine(stdout, parser.helpText().trimmed());
        return 0;
    }
    if (parser.isSet(version)) {
        printLine(stdout, buildinfo::appTitle() + u' ' + buildinfo::version());
        return 0;
    }

    const auto fail = [&](const QString &text) {
        printLine(stderr, appName + QStringLiteral(": ") + text);
        return 2;
    };
    if (BookmarkCommandLine::isSet(parser, bookmarkOptions)) {
        if (parser.isSet(batchOption))
            return fail(QStringLiteral("--batch does not go with the bookmark commands"));
        return BookmarkCommandLine::run(argc, argv, parser, bookmarkOptions, output);
    }
    if (!parser.isSet(batchOption)) {
        for (const QCommandLineOption *o : {&output, &depth, &tickAll, &table, &rule, &mark,
                                            &subMark, &bothSides, &image, &target})
            if (parser.isSet(*o))
                return fail(QStringLiteral("--%1 goes with --batch").arg(o->names().constFirst()));
        if (parser.positionalArguments().size() > 1)
            return fail(QStringLiteral("only one folder can be opened"));
        return startWindow(argc, argv, parser.positionalArguments().value(0));
    }

    BatchOptions options;
    options.folder = parser.value(batchOption);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(output))
        return fail(QStringLiteral("--batch needs --output FILE"));
    options.output = parser.value(output);
    if (parser.isSet(depth)) {
        bool ok = false;
        const int n = parser.value(depth).toInt(&ok);
        if (!ok || n < -32768 || n > 32767)
            return fail(QStringLiteral("--depth takes a whole number from -32768 to 32767"));
        options.depth = qint16(n);
    }
    options.tickAll = parser.isSet(tickAll);
    options.table = parser.isSet(table);
    options.rule = parser.isSet(rule);
    options.bothSides = parser.isSet(bothSides);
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
