#include "linkcheckcommandline.h"

#include "consoleservices.h"
#include "fixcommandline.h"

#include "commands/checkedshortcuts.h"
#include "commands/fixmessages.h"
#include "commands/linkreport.h"

#include "linkcheck/checkcache.h"
#include "linkcheck/linkchecker.h"
#include "page/pagefile.h"
#include "page/pagelinks.h"
#include "platform/filesystem.h"
#include "platform/interruptwatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <cstdio>

namespace orvanta {
namespace {

const QString kName = QStringLiteral("orvanta");

// The checker's reasons are report data, the same in every run; the list a person reads says
// them in the run's language.
QString readableReason(const QString &reason)
{
    static const struct
    {
        const char16_t *fixed;
        const char *said;
    } kReasons[] = {
        {u"名前が見つからない", QT_TRANSLATE_NOOP("LinkReasons", "name not found")},
        {u"接続を拒否された", QT_TRANSLATE_NOOP("LinkReasons", "connection refused")},
        {u"応答なしで切断された", QT_TRANSLATE_NOOP("LinkReasons", "closed without an answer")},
        {u"時間切れ", QT_TRANSLATE_NOOP("LinkReasons", "timed out")},
        {u"TLSエラー", QT_TRANSLATE_NOOP("LinkReasons", "TLS error")},
        {u"接続できない", QT_TRANSLATE_NOOP("LinkReasons", "cannot connect")},
        {u"アドレスが読めない", QT_TRANSLATE_NOOP("LinkReasons", "unreadable address")},
        {u"ホスト名がない", QT_TRANSLATE_NOOP("LinkReasons", "no host name")},
        {u"他のコンピューターのファイル",
         QT_TRANSLATE_NOOP("LinkReasons", "a file on another computer")},
        {u"ファイルがある", QT_TRANSLATE_NOOP("LinkReasons", "the file is there")},
        {u"ファイルがない", QT_TRANSLATE_NOOP("LinkReasons", "no such file")},
        {u"要ログイン", QT_TRANSLATE_NOOP("LinkReasons", "login required")},
        {u"転送先が読めない", QT_TRANSLATE_NOOP("LinkReasons", "unreadable redirect")},
        {u"転送がループしている", QT_TRANSLATE_NOOP("LinkReasons", "redirect loop")},
        {u"転送が多すぎる", QT_TRANSLATE_NOOP("LinkReasons", "too many redirects")},
        {u"アドレスがない", QT_TRANSLATE_NOOP("LinkReasons", "no address")},
    };
    for (const auto &known : kReasons)
        if (reason == QStringView(known.fixed))
            return QCoreApplication::translate("LinkReasons", known.said);
    const QString skipped = QStringLiteral("対象外 (");
    if (reason.startsWith(skipped) && reason.endsWith(u')'))
        return QCoreApplication::translate("LinkReasons", "not checked (%1)")
            .arg(reason.mid(skipped.size()).chopped(1));
    return reason;
}

int failed(int status, const QString &text)
{
    printLine(stderr, kName + QStringLiteral(": ") + text);
    return status;
}

struct Row
{
    QString shortcut; // relative to the source; empty for a page's link
    QString address;
    QString plainAddress; // what the page's link holds, where that differs
};

bool writeAll(FILE *stream, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) ==
               size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}

// The dead shortcuts moved and the moved ones rewritten, as one fix run: 0 when each was
// done, 1 when one was left alone or the run stopped, 128 + the signal that stopped it.
int applyFixes(const QString &source, const std::vector<Row> &rows,
               const QHash<QString, LinkResult> &results, const QString &deadFolder,
               bool updateMoved, InterruptWatcher &interrupts)
{
    std::vector<CheckedShortcuts::Change> changes;
    for (const Row &row : rows) {
        const auto it = results.constFind(row.address);
        if (row.address.isEmpty() || it == results.cend())
            continue;
        if (it->verdict == Verdict::dead && !deadFolder.isEmpty())
            changes.push_back({row.shortcut, {}});
        else if (it->verdict == Verdict::moved && updateMoved)
            changes.push_back({row.shortcut, it->finalAddress});
    }
    const CheckedShortcuts::Planned planned =
        CheckedShortcuts::planFixes(source, changes, deadFolder);
    for (const auto &[relative, problem] : planned.notPlanned)
        failed(0, QCoreApplication::translate("CommandLine", "cannot update %1: %2")
                      .arg(relative, messages::fixProblem(problem)));
    if (planned.plan.steps.empty())
        return planned.notPlanned.empty() ? 0 : 1;
    const auto relative = [&](const FixStepReport &s) { return s.path.mid(source.size() + 1); };
    const auto isMove = [](const FixStepReport &s) { return s.action == FixStep::Action::Move; };
    FixCommandLine::StepLines lines;
    lines.done = [&](const FixStepReport &s) {
        return isMove(s) ? QCoreApplication::translate("CommandLine", "moved: %1 -> %2")
                               .arg(relative(s), s.now)
                         : QCoreApplication::translate("CommandLine", "updated: %1 -> %2")
                               .arg(relative(s), planned.addresses[s.step]);
    };
    lines.leftAlone = [&](const FixStepReport &s, const QString &reason) {
        return isMove(s) ? QCoreApplication::translate("CommandLine", "cannot move %1: %2")
                               .arg(relative(s), reason)
                         : QCoreApplication::translate("CommandLine", "cannot update %1: %2")
                               .arg(relative(s), reason);
    };
    const int status = FixCommandLine::runPlan(planned.plan, lines, interrupts);
    return status == 0 && !planned.notPlanned.empty() ? 1 : status;
}

} // namespace

LinkCheckCommandLine::Options LinkCheckCommandLine::addOptions(QCommandLineParser &parser)
{
    Options o{
        QCommandLineOption(QStringLiteral("check-links"),
                           QCoreApplication::translate(
                               "CommandLine",
                               "Check the links of SOURCE: a folder (every shortcut of its "
                               "tree) or a saved page (its links)."),
                           QStringLiteral("SOURCE")),
        QCommandLineOption(
            QStringLiteral("report"),
            QCoreApplication::translate("CommandLine",
                                        "Write every row as CSV to FILE (- for standard output)."),
            QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("jobs"),
                           QCoreApplication::translate("CommandLine", "Requests at once (32)."),
                           QStringLiteral("N")),
        QCommandLineOption(
            QStringLiteral("per-host"),
            QCoreApplication::translate("CommandLine", "Requests at once to one host (4)."),
            QStringLiteral("N")),
        QCommandLineOption(
            QStringLiteral("timeout"),
            QCoreApplication::translate("CommandLine", "Seconds each request may take (15)."),
            QStringLiteral("S")),
        QCommandLineOption(
            QStringLiteral("move-dead-to"),
            QCoreApplication::translate("CommandLine",
                                        "Move each dead shortcut into FOLDER, under its path in "
                                        "SOURCE, never replacing a file."),
            QStringLiteral("FOLDER")),
        QCommandLineOption(QStringLiteral("update-moved"),
                           QCoreApplication::translate(
                               "CommandLine", "Write each moved shortcut's new address into it.")),
    };
    parser.addOptions(
        {o.check, o.report, o.jobs, o.perHost, o.timeout, o.moveDeadTo, o.updateMoved});
    return o;
}

bool LinkCheckCommandLine::isSet(const QCommandLineParser &parser, const Options &o)
{
    for (const QCommandLineOption *option :
         {&o.check, &o.report, &o.jobs, &o.perHost, &o.timeout, &o.moveDeadTo, &o.updateMoved})
        if (parser.isSet(*option))
            return true;
    return false;
}

int LinkCheckCommandLine::run(const QCommandLineParser &parser, const Options &o)
{
    if (!parser.isSet(o.check)) {
        for (const QCommandLineOption *option :
             {&o.report, &o.jobs, &o.perHost, &o.timeout, &o.moveDeadTo, &o.updateMoved})
            if (parser.isSet(*option))
                return failed(
                    2, QCoreApplication::translate("CommandLine", "--%1 goes with --check-links")
                           .arg(option->names().constFirst()));
    }
    if (!parser.positionalArguments().isEmpty())
        return failed(2, QCoreApplication::translate("CommandLine", "unexpected argument: %1")
                             .arg(parser.positionalArguments().constFirst()));
    CheckOptions options;
    const auto count = [&](const QCommandLineOption &option, int &into) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!ok || n < 1 || n > 1000)
            return false;
        into = n;
        return true;
    };
    if (!count(o.jobs, options.jobs))
        return failed(2, QCoreApplication::translate("CommandLine",
                                                     "--jobs takes a whole number from 1 to 1000"));
    if (!count(o.perHost, options.perHost))
        return failed(2, QCoreApplication::translate(
                             "CommandLine", "--per-host takes a whole number from 1 to 1000"));
    if (parser.isSet(o.timeout)) {
        bool ok = false;
        const double seconds = parser.value(o.timeout).toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0.001 || seconds > 3600)
            return failed(
                2, QCoreApplication::translate(
                       "CommandLine", "--timeout takes seconds, more than 0 and at most 3600"));
        options.timeoutMs = std::max(1, int(std::lround(seconds * 1000)));
    }

    const QString source = FileSystem::absoluteNormalised(parser.value(o.check));
    std::vector<Row> rows;
    const bool folderSource = FileSystem::isFolder(source);
    if (folderSource) {
        for (const CheckedShortcuts::Shortcut &s : CheckedShortcuts::collect(source))
            rows.push_back({s.relative, s.address, s.plainAddress});
    } else if (QFileInfo(source).isFile()) {
        const PageReadResult page = PageFile::read(source);
        if (!page.ok)
            return failed(2, page.error);
        for (const QString &link : PageLinks::extract(page.text))
            rows.push_back({QString(), link, link});
    } else {
        return failed(2,
                      QCoreApplication::translate("CommandLine", "no such folder or page file: %1")
                          .arg(parser.value(o.check)));
    }
    if (!folderSource && (parser.isSet(o.moveDeadTo) || parser.isSet(o.updateMoved)))
        return failed(2, QCoreApplication::translate("CommandLine", "--%1 needs a folder to check")
                             .arg(parser.isSet(o.moveDeadTo) ? QStringLiteral("move-dead-to")
                                                             : QStringLiteral("update-moved")));
    const QString deadFolder = parser.isSet(o.moveDeadTo)
                                   ? FileSystem::absoluteNormalised(parser.value(o.moveDeadTo))
                                   : QString();
    if (!deadFolder.isEmpty() && FileSystem::exists(deadFolder) &&
        !FileSystem::isFolder(deadFolder))
        return failed(2, QCoreApplication::translate("CommandLine", "not a folder: %1")
                             .arg(parser.value(o.moveDeadTo)));

    QCoreApplication &app = *QCoreApplication::instance();
    InterruptWatcher interrupts;
    NetworkTransport transport;
    LinkChecker checker(transport, options);
    QHash<QString, LinkResult> results;
    const bool terminal = stderrIsTerminal();
    QObject::connect(&checker, &LinkChecker::checked, &checker,
                     [&](const LinkResult &r) { results.insert(r.address, r); });
    QObject::connect(&checker, &LinkChecker::progress, &checker, [&](int done, int total) {
        if (terminal) {
            std::fprintf(stderr, "\r%d/%d", done, total);
            std::fflush(stderr);
        }
    });
    QObject::connect(&checker, &LinkChecker::finished, &app, [&] { app.quit(); });
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &checker,
                     [&] { checker.cancel(); });

    QStringList addresses;
    for (const Row &row : rows) {
        if (!row.address.isEmpty())
            addresses.append(row.address);
    }
    QElapsedTimer clock;
    clock.start();
    checker.start(addresses);
    app.exec();
    if (terminal && checker.total() > 0)
        std::fputc('\n', stderr);
    const int signal = interrupts.received();

    // What was checked is kept, over what an earlier check found for the same addresses.
    QHash<QString, LinkResult> kept = CheckCache::load();
    for (const Row &row : rows)
        if (const auto it = results.constFind(row.address); it != results.cend())
            LinkReport::keep(kept, *it, row.plainAddress);
    const IoResult cached = CheckCache::save(kept.values());
    if (!cached.ok)
        failed(0, QCoreApplication::translate("CommandLine", "the results are not kept: %1")
                      .arg(cached.error));

    int counts[5] = {};
    bool anyDead = false;
    QString report = LinkReport::header();
    QString readable;
    int reported = 0;
    for (const Row &row : rows) {
        LinkResult r;
        if (row.address.isEmpty()) {
            r.verdict = Verdict::skipped;
            r.reason = QStringLiteral("アドレスがない");
        } else if (const auto it = results.constFind(row.address); it != results.cend()) {
            r = *it;
        } else {
            continue; // not checked: stopped before it
        }
        ++reported;
        ++counts[int(r.verdict)];
        anyDead = anyDead || r.verdict == Verdict::dead;
        r.address = row.address;
        report += LinkReport::row(row.shortcut, r);
        if (r.verdict == Verdict::dead || r.verdict == Verdict::moved ||
            r.verdict == Verdict::doubtful) {
            QString line = verdictWord(r.verdict) + u'\t';
            if (!row.shortcut.isEmpty())
                line += row.shortcut + u'\t';
            line += row.address;
            if (r.verdict == Verdict::moved)
                line += QStringLiteral(" -> ") + r.finalAddress;
            line += QStringLiteral(" (") + readableReason(r.reason) + u')';
            readable += line + u'\n';
        }
    }

    int status = anyDead ? 1 : 0;
    if (parser.isSet(o.report)) {
        const QByteArray bytes = report.toUtf8();
        if (parser.value(o.report) == u"-") {
            if (!writeAll(stdout, bytes))
                status =
                    failed(2, QCoreApplication::translate(
                                  "CommandLine", "cannot write the report to standard output"));
        } else {
            const IoResult written = FileSystem::writeFileAtomically(parser.value(o.report), bytes);
            if (!written.ok)
                status = failed(
                    2, QCoreApplication::translate("CommandLine", "cannot write the report: %1")
                           .arg(written.error));
        }
    } else if (!writeAll(stdout, readable.toUtf8())) {
        status = failed(
            2, QCoreApplication::translate("CommandLine", "cannot write to standard output"));
    }

    const QString summary =
        QCoreApplication::translate(
            "CommandLine", "%1 links, %2 addresses checked: %3 ok, %4 moved, %5 dead, %6 doubtful, "
                           "%7 skipped (%8 s)")
            .arg(reported)
            .arg(checker.done())
            .arg(counts[int(Verdict::ok)])
            .arg(counts[int(Verdict::moved)])
            .arg(counts[int(Verdict::dead)])
            .arg(counts[int(Verdict::doubtful)])
            .arg(counts[int(Verdict::skipped)])
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
    if (signal) {
        failed(0, summary + QCoreApplication::translate("CommandLine",
                                                        "; stopped after %1 of %2 addresses")
                                .arg(checker.done())
                                .arg(checker.total()));
        return InterruptWatcher::exitStatus(signal);
    }
    failed(0, summary);

    // The changes come after the whole check, and only from a whole one.
    const int fixed =
        applyFixes(source, rows, results, deadFolder, parser.isSet(o.updateMoved), interrupts);
    if (fixed > 1)
        return fixed; // a signal stopped the fixes
    if (fixed == 1 && status == 0)
        status = 1;
    return status;
}

} // namespace orvanta
