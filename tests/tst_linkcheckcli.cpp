#include "cli/linkcheckcommandline.h"
#include "commands/checkedshortcuts.h"
#include "commands/linkreport.h"
#include "linkcheck/checkcache.h"
#include "page/pagelinks.h"
#include "support/fateserver.h"
#include "support/treebuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

using namespace orvanta;
using orvanta::test::FateServer;
using orvanta::test::TreeBuilder;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList filesUnder(const QString &root)
{
    QStringList names;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}

QString toText(const char *text)
{
    return QString::fromUtf8(text);
}
QString toText(const QString &text)
{
    return text;
}
template <typename... T> QStringList strings(const T &...items)
{
    return {toText(items)...};
}

QByteArray shortcutTo(const QString &address)
{
    return "[InternetShortcut]\r\nURL=" + address.toLatin1() + "\r\n";
}

} // namespace

class TestLinkCheckCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageLinks_data();
    void pageLinks();
    void withAddress_data();
    void withAddress();
    void collectWalksEachFolderOnce();
    void reportField_data();
    void reportField();
    void cacheRoundTrip();
    void reportOfTree();
    void readableRows();
    void readableReasonsInTheRunsLanguage_data();
    void readableReasonsInTheRunsLanguage();
    void pageSource();
    void usageErrors_data();
    void usageErrors();
    void moveDeadNeverReplaces();
    void updateMovedBytes();
    void fullDiskLeavesNoHalfShortcut();
    void interruptKeepsWhatWasChecked();
    void leaveOutDead();

private:
    // Runs the program while this process's event loop keeps turning for the server. during
    // runs at each turn; it may signal the program.
    Run cli(const QStringList &arguments, const std::function<void(QProcess &)> &during = {},
            bool fileSizeLimit = false, const QString &lang = QStringLiteral("C.UTF-8"));
    QString url(const char *path) const { return m_server.url(kHost, QString::fromLatin1(path)); }

    FateServer m_server;
    QTemporaryDir m_cache;
    std::unique_ptr<TreeBuilder> m_usageTree; // the usage rows' files, for as long as the rows
};

void TestLinkCheckCli::initTestCase()
{
    QVERIFY(m_server.listen({QHostAddress(kHost)}));
    QVERIFY(m_cache.isValid());
}

Run TestLinkCheckCli::cli(const QStringList &arguments,
                          const std::function<void(QProcess &)> &during, bool fileSizeLimit,
                          const QString &lang)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache.path());
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
    // The messages compared here are the English ones, unless a test asks for another language.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    p.setProcessEnvironment(env);
    if (fileSizeLimit) {
        p.setChildProcessModifier([] {
            // A disk that is full once a file passes 2 KiB.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{2048, 2048};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    p.start(QStringLiteral(ORVANTA_BINARY), arguments);
    Run run;
    if (!p.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 90000) {
        QTest::qWait(5);
        if (during)
            during(p);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

void TestLinkCheckCli::pageLinks_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("as the program writes them")
        << QStringLiteral(
               "<a href='http://a.example/?x=1&amp;y=2'\u3000target=''>\r\nT\r\n</a>\r\n"
               "<BR><BR>\r\n<a href='http://b.example/'\u3000target='_blank'>\r\nU\r\n</a>")
        << strings("http://a.example/?x=1&y=2", "http://b.example/");
    QTest::newRow("capitals, double quotes, blanks")
        << QStringLiteral("<A\nHREF = \"http://c.example/a b\" TITLE='x>y'>c</A>")
        << strings("http://c.example/a b");
    QTest::newRow("unquoted") << QStringLiteral("<a href=http://d.example/ target=_top>d</a>")
                              << strings("http://d.example/");
    QTest::newRow("references")
        << QStringLiteral("<a href='http://e.example/&#x3042;&#12354;&lt;&quot;&bogus;'>e</a>")
        << strings(QStringLiteral("http://e.example/\u3042\u3042<\"&bogus;"));
    QTest::newRow("comment, script and style hold none")
        << QStringLiteral("<!-- <a href='http://no1/'> --><script>var s='<a href=\"http://no2/\">'"
                          "</script><style>a[href='<a href=http://no3/>']{}</style>"
                          "<a href='http://yes/'>y</a>")
        << strings("http://yes/");
    QTest::newRow("other elements and empty hrefs")
        << QStringLiteral("<abbr href='http://no/'>x</abbr><link href='http://no2/'><a href=''>"
                          "<a name='x'><a href='  http://trimmed/  '>")
        << strings("http://trimmed/");
    QTest::newRow("cut short") << QStringLiteral("<a href='http://cut") << strings("http://cut");
}

void TestLinkCheckCli::pageLinks()
{
    QFETCH(QString, html);
    QFETCH(QStringList, links);
    QCOMPARE(PageLinks::extract(html), links);
}

void TestLinkCheckCli::withAddress_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("every other line kept")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://old.example/\r\n[InternetShortcut]\r\nurl = "
                      "http://old.example/\r\nIconIndex=0\r\nURL=http://second.example/\r\n")
        << QStringLiteral("https://new.example/")
        << QByteArray("[DEFAULT]\r\nBASEURL=http://old.example/\r\n[InternetShortcut]\r\nURL="
                      "https://new.example/\r\nIconIndex=0\r\nURL=http://second.example/\r\n");
    QTest::newRow("LF ends stay LF, a last line without one gets one")
        << QByteArray("[InternetShortcut]\nURL=http://old.example/\nIconFile=x")
        << QStringLiteral("https://new.example/")
        << QByteArray("[InternetShortcut]\nURL=https://new.example/\nIconFile=x\n");
    QTest::newRow("not plain ASCII: the wide section is added")
        << QByteArray("[InternetShortcut]\r\nURL=http://old.example/\r\n")
        << QStringLiteral("http://127.0.0.1/\u4F8B")
        << QByteArray("[InternetShortcut]\r\nURL=http://127.0.0.1/\x97\xE1\r\n"
                      "[InternetShortcut.W]\r\nURL=http://127.0.0.1/+T4s-\r\n");
    QTest::newRow("a wide section follows a plain address")
        << QByteArray("[InternetShortcut]\r\nURL=http://old/?\r\n[InternetShortcut.W]\r\nURL=http:"
                      "//old/+T4s-\r\nX=1\r\n")
        << QStringLiteral("https://new.example/a+b")
        << QByteArray("[InternetShortcut]\r\nURL=https://new.example/a+b\r\n[InternetShortcut.W]"
                      "\r\nURL=https://new.example/a+-b\r\nX=1\r\n");
    QTest::newRow("sections without a URL get one")
        << QByteArray("[InternetShortcut]\r\nIconIndex=1\r\n[InternetShortcut.W]\r\nX=1\r\n")
        << QStringLiteral("http://127.0.0.1/\u4F8B")
        << QByteArray("[InternetShortcut]\r\nURL=http://127.0.0.1/\x97\xE1\r\nIconIndex=1\r\n"
                      "[InternetShortcut.W]\r\nURL=http://127.0.0.1/+T4s-\r\nX=1\r\n");
    QTest::newRow("no section: it goes first")
        << QByteArray("[Other]\r\nA=1\r\n") << QStringLiteral("http://new.example/")
        << QByteArray("[InternetShortcut]\r\nURL=http://new.example/\r\n[Other]\r\nA=1\r\n");
    QTest::newRow("UTF-16 is left alone")
        << QByteArray("\xFF\xFE[\0I\0", 6) << QStringLiteral("http://new.example/") << QByteArray();
}

void TestLinkCheckCli::withAddress()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, address);
    QFETCH(QByteArray, after);
    QCOMPARE(CheckedShortcuts::withAddress(before, address), after);
}

// The shortcuts checked are the page's: links into the tree and a second path to a folder give
// none, a link out of it is followed once, hidden files are left out.
void TestLinkCheckCli::collectWalksEachFolderOnce()
{
    TreeBuilder dir;
    for (const char *file : {"Fav/s", "Fav/.hidden", "Fav/A/a", "Fav/B/b", "Out/o", "Out/in/i"})
        dir.shortcut(QLatin1StringView(file) + QStringLiteral(".url"),
                     "http://" + QByteArray(file).split('/').last() + ".example/");
    for (const auto &[link, target] : {std::pair{"Fav/A/toB", "Fav/B"},
                                       {"Fav/B/up", "Fav"},
                                       {"Fav/out1", "Out"},
                                       {"Fav/out2", "Out"},
                                       {"Fav/A/in", "Out/in"}})
        dir.link(QLatin1StringView(link), dir.path(QLatin1StringView(target)));
    QStringList found;
    for (const CheckedShortcuts::Shortcut &s :
         CheckedShortcuts::collect(dir.path(QStringLiteral("Fav"))))
        found.append(s.relative + u' ' + s.address);
    QCOMPARE(found, (QStringList{QStringLiteral("s.url http://s.example/"),
                                 QStringLiteral("A/a.url http://a.example/"),
                                 QStringLiteral("A/in/i.url http://i.example/"),
                                 QStringLiteral("B/b.url http://b.example/"),
                                 QStringLiteral("out1/o.url http://o.example/")}));
}

void TestLinkCheckCli::reportField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Sub/a b.url"
                           << "Sub/a b.url";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line end") << "a\nb"
                              << "\"a\nb\"";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLinkCheckCli::reportField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(LinkReport::field(text), field);
}

void TestLinkCheckCli::cacheRoundTrip()
{
    TreeBuilder tree;
    const QString file = tree.path(QStringLiteral("deep/er/cache.tsv"));
    LinkResult a;
    a.address = QStringLiteral("http://a/\ttab\nline\\back");
    a.verdict = Verdict::moved;
    a.status = 200;
    a.finalAddress = QStringLiteral("https://a/");
    a.reason = QStringLiteral("HTTP 301");
    LinkResult b;
    b.address = QStringLiteral("http://b/");
    b.verdict = Verdict::dead;
    b.reason = QStringLiteral("接続を拒否された");
    QVERIFY(CheckCache::save({a, b}, file).ok);
    const QHash<QString, LinkResult> back = CheckCache::load(file);
    QCOMPARE(back.size(), 2);
    QCOMPARE(verdictWord(back.value(a.address).verdict), QStringLiteral("moved"));
    QCOMPARE(back.value(a.address).status, 200);
    QCOMPARE(back.value(a.address).finalAddress, a.finalAddress);
    QCOMPARE(back.value(b.address).reason, b.reason);
    QCOMPARE(back.value(b.address).status, 0);
    tree.file(QStringLiteral("other.tsv"), "not ours\nok\t\thttp://x/\t\t\n");
    QVERIFY(CheckCache::load(tree.path(QStringLiteral("other.tsv"))).isEmpty());

    qputenv("XDG_CACHE_HOME", "/some/cache");
    QCOMPARE(CheckCache::path(), QStringLiteral("/some/cache/orvanta/linkcheck.tsv"));
    qputenv("XDG_CACHE_HOME", "relative/ignored");
    QCOMPARE(CheckCache::path(),
             QDir::homePath() + QStringLiteral("/.cache/orvanta/linkcheck.tsv"));
    qunsetenv("XDG_CACHE_HOME");
}

void TestLinkCheckCli::reportOfTree()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("F/ok.url"), shortcutTo(url("/ok")));
    tree.file(QStringLiteral("F/moved.url"), shortcutTo(url("/moved")));
    tree.file(QStringLiteral("F/Sub/gone, 2.url"), shortcutTo(url("/gone")));
    tree.file(QStringLiteral("F/Sub/same.url"), shortcutTo(url("/ok")));
    tree.file(QStringLiteral("F/Sub/forbidden \"q\".url"), shortcutTo(url("/forbidden")));
    tree.file(QStringLiteral("F/mail.url"), shortcutTo(QStringLiteral("mailto:a@example.com")));
    tree.file(QStringLiteral("F/empty.url"), "[InternetShortcut]\r\n");
    tree.file(QStringLiteral("F/notes.txt"), shortcutTo(url("/missing")));
    const QString report = tree.path(QStringLiteral("report.csv"));
    const int before = m_server.requestCount();
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--report"), report});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    const QString expected =
        QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                       "empty.url,,skipped,,,アドレスがない\r\n"
                       "mail.url,mailto:a@example.com,skipped,,,対象外 (mailto:)\r\n"
                       "moved.url,%1,moved,200,%2,HTTP 301\r\n"
                       "ok.url,%2,ok,200,,HTTP 200\r\n"
                       "\"Sub/forbidden \"\"q\"\".url\",%3,doubtful,403,,HTTP 403\r\n"
                       "\"Sub/gone, 2.url\",%4,dead,410,,HTTP 410\r\n"
                       "Sub/same.url,%2,ok,200,,HTTP 200\r\n")
            .arg(url("/moved"), url("/ok"), url("/forbidden"), url("/gone"));
    QCOMPARE(QString::fromUtf8(readAll(report)), expected);
    QVERIFY2(run.err.startsWith("orvanta: 7 links, 5 addresses checked: 2 ok, 1 moved, 1 dead, "
                                "1 doubtful, 2 skipped ("),
             run.err.constData());
    // /ok once (itself and the end of /moved), /moved once, HEAD and GET for the others.
    QCOMPARE(m_server.requestCount() - before, 7);
}

void TestLinkCheckCli::readableRows()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("F/ok.url"), shortcutTo(url("/ok")));
    tree.file(QStringLiteral("F/moved.url"), shortcutTo(url("/moved")));
    tree.file(QStringLiteral("F/Sub/gone.url"), shortcutTo(url("/gone")));
    tree.file(QStringLiteral("F/Sub/error.url"), shortcutTo(url("/error")));
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F"))});
    QCOMPARE(run.status, 1);
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("moved\tmoved.url\t%1 -> %2 (HTTP 301)\n"
                            "doubtful\tSub/error.url\t%3 (HTTP 500)\n"
                            "dead\tSub/gone.url\t%4 (HTTP 410)\n")
                 .arg(url("/moved"), url("/ok"), url("/error"), url("/gone")));
}

void TestLinkCheckCli::readableReasonsInTheRunsLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("reason");
    QTest::newRow("English") << QStringLiteral("C.UTF-8") << QStringLiteral("connection refused");
    QTest::newRow("Japanese") << QStringLiteral("ja_JP.UTF-8")
                              << QStringLiteral("接続を拒否された");
}

void TestLinkCheckCli::readableReasonsInTheRunsLanguage()
{
    // The list a person reads says why in the run's language; the report keeps one wording.
    QFETCH(QString, lang);
    QFETCH(QString, reason);
    TreeBuilder tree;
    const QString refused = QStringLiteral("http://127.0.0.1:1/"); // nothing listens there
    tree.file(QStringLiteral("F/closed.url"), shortcutTo(refused));
    const Run listed =
        cli(strings("--check-links", tree.path(QStringLiteral("F"))), {}, false, lang);
    QCOMPARE(listed.status, 1);
    QCOMPARE(QString::fromUtf8(listed.out),
             QStringLiteral("dead\tclosed.url\t%1 (%2)\n").arg(refused, reason));
    const Run reported = cli(
        strings("--check-links", tree.path(QStringLiteral("F")), "--report", "-"), {}, false, lang);
    QVERIFY(
        QString::fromUtf8(reported.out)
            .endsWith(QStringLiteral("closed.url,%1,dead,,,接続を拒否された\r\n").arg(refused)));
}

void TestLinkCheckCli::pageSource()
{
    TreeBuilder tree;
    const QByteArray page = "<html><body>\r\n<a href='" + url("/ok").toLatin1() +
                            "'\x81\x40target=''>\r\n\x82\xA0\r\n</a>\r\n<BR><BR>\r\n<a href='" +
                            url("/found").toLatin1() +
                            "'\x81\x40target=''>\r\nB\r\n</a>\r\n<a href='" +
                            url("/ok").toLatin1() + "'>again</a></body></html>\r\n";
    const QString file = tree.file(QStringLiteral("page.html"), page);
    const Run run = cli(
        {QStringLiteral("--check-links"), file, QStringLiteral("--report"), QStringLiteral("-")});
    QCOMPARE(run.status, 0);
    QCOMPARE(
        QString::fromUtf8(run.out),
        QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                       ",%1,ok,200,,HTTP 200\r\n,%2,ok,200,,HTTP 200\r\n,%1,ok,200,,HTTP 200\r\n")
            .arg(url("/ok"), url("/found")));
}

void TestLinkCheckCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    m_usageTree = std::make_unique<TreeBuilder>();
    TreeBuilder *tree = m_usageTree.get();
    const QString folder = tree->folder(QStringLiteral("F"));
    const QString page = tree->file(QStringLiteral("p.html"), "<a href='http://127.0.0.1:1/'>");
    QTest::newRow("no such source") << strings("--check-links", tree->path(QStringLiteral("none")))
                                    << QStringLiteral("orvanta: no such folder or page file: ") +
                                           tree->path(QStringLiteral("none"));
    QTest::newRow("jobs not a number") << strings("--check-links", folder, "--jobs", "many")
                                       << "orvanta: --jobs takes a whole number from 1 to 1000";
    QTest::newRow("per-host zero") << strings("--check-links", folder, "--per-host", "0")
                                   << "orvanta: --per-host takes a whole number from 1 to 1000";
    QTest::newRow("timeout negative")
        << strings("--check-links", folder, "--timeout", "-1")
        << "orvanta: --timeout takes seconds, more than 0 and at most 3600";
    QTest::newRow("move from a page") << strings("--check-links", page, "--move-dead-to", folder)
                                      << "orvanta: --move-dead-to needs a folder to check";
    QTest::newRow("update a page") << strings("--check-links", page, "--update-moved")
                                   << "orvanta: --update-moved needs a folder to check";
    QTest::newRow("report alone") << strings("--report", "x.csv")
                                  << "orvanta: --report goes with --check-links";
    QTest::newRow("with the batch") << strings("--check-links", folder, "--batch", folder)
                                    << "orvanta: --check-links goes with neither --batch nor the "
                                       "bookmark commands";
    QTest::newRow("with a batch option") << strings("--check-links", folder, "--tick-all")
                                         << "orvanta: --tick-all does not go with --check-links";
    QTest::newRow("leave-out-dead alone")
        << strings("--leave-out-dead") << "orvanta: --leave-out-dead goes with --batch";
    QTest::newRow("a second source") << strings("--check-links", folder, folder)
                                     << QStringLiteral("orvanta: unexpected argument: ") + folder;
}

void TestLinkCheckCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = cli(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(QString::fromUtf8(run.err), message + u'\n');
    QCOMPARE(run.out, QByteArray());
}

void TestLinkCheckCli::moveDeadNeverReplaces()
{
    TreeBuilder tree;
    const QByteArray gone = shortcutTo(url("/gone")) + "IconIndex=3\r\n";
    tree.file(QStringLiteral("F/ok.url"), shortcutTo(url("/ok")));
    tree.file(QStringLiteral("F/gone.url"), gone);
    tree.file(QStringLiteral("F/Sub/Gone.URL"), shortcutTo(url("/missing")));
    tree.file(QStringLiteral("F/Sub/doubt.url"), shortcutTo(url("/forbidden")));
    tree.file(QStringLiteral("Dead/Sub/gone.url"), "already here");
    tree.file(QStringLiteral("Dead/Sub/Gone (2).URL"), "and here");
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--move-dead-to"), tree.path(QStringLiteral("Dead"))});
    QCOMPARE(run.status, 1);
    QCOMPARE(filesUnder(tree.path(QStringLiteral("F"))), (strings("Sub/doubt.url", "ok.url")));
    QCOMPARE(filesUnder(tree.path(QStringLiteral("Dead"))),
             (strings("Sub/Gone (2).URL", "Sub/Gone (3).URL", "Sub/gone.url", "gone.url")));
    QCOMPARE(readAll(tree.path(QStringLiteral("Dead/gone.url"))), gone);
    QCOMPARE(readAll(tree.path(QStringLiteral("Dead/Sub/gone.url"))), QByteArray("already here"));
    QCOMPARE(readAll(tree.path(QStringLiteral("Dead/Sub/Gone (2).URL"))), QByteArray("and here"));
    QCOMPARE(readAll(tree.path(QStringLiteral("Dead/Sub/Gone (3).URL"))),
             shortcutTo(url("/missing")));
    QVERIFY2(run.err.contains("moved: Sub/Gone.URL -> " +
                              tree.path(QStringLiteral("Dead/Sub/Gone (3).URL")).toUtf8()),
             run.err.constData());
}

void TestLinkCheckCli::updateMovedBytes()
{
    TreeBuilder tree;
    const QByteArray before = "[DEFAULT]\r\nBASEURL=" + url("/moved").toLatin1() +
                              "\r\n[InternetShortcut]\r\nURL=" + url("/moved").toLatin1() +
                              "\r\nIconIndex=0\r\nHotKey=0\r\n";
    tree.file(QStringLiteral("F/a/moved.url"), before);
    tree.file(QStringLiteral("F/found.url"), shortcutTo(url("/found")));
    tree.file(QStringLiteral("F/gone.url"), shortcutTo(url("/gone")));
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--update-moved")});
    QCOMPARE(run.status, 1);
    QCOMPARE(readAll(tree.path(QStringLiteral("F/a/moved.url"))),
             "[DEFAULT]\r\nBASEURL=" + url("/moved").toLatin1() + "\r\n[InternetShortcut]\r\nURL=" +
                 url("/ok").toLatin1() + "\r\nIconIndex=0\r\nHotKey=0\r\n");
    // A temporary redirect is no move, and a dead shortcut stays where it is without
    // --move-dead-to.
    QCOMPARE(readAll(tree.path(QStringLiteral("F/found.url"))), shortcutTo(url("/found")));
    QCOMPARE(readAll(tree.path(QStringLiteral("F/gone.url"))), shortcutTo(url("/gone")));
    QCOMPARE(filesUnder(tree.path(QStringLiteral("F"))),
             (strings("a/moved.url", "found.url", "gone.url")));
}

void TestLinkCheckCli::fullDiskLeavesNoHalfShortcut()
{
    TreeBuilder tree;
    const QByteArray big = "[InternetShortcut]\r\nURL=" + url("/moved").toLatin1() +
                           "\r\nComment=" + QByteArray(2040, 'x') + "\r\n";
    tree.file(QStringLiteral("F/big.url"), big);
    tree.file(QStringLiteral("F/small.url"), shortcutTo(url("/moved")));
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--update-moved")},
                        {}, true);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("cannot update big.url: the disk is full\n"), run.err.constData());
    // The fix stops at the first full disk: the rest is as it was.
    QVERIFY2(run.err.contains("Stopped: the disk is full. 0 of 2 changes were made; the rest is "
                              "as it was.\n"),
             run.err.constData());
    QCOMPARE(readAll(tree.path(QStringLiteral("F/big.url"))), big);
    QCOMPARE(readAll(tree.path(QStringLiteral("F/small.url"))), shortcutTo(url("/moved")));
    QCOMPARE(filesUnder(tree.path(QStringLiteral("F"))), (strings("big.url", "small.url")));
}

void TestLinkCheckCli::interruptKeepsWhatWasChecked()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("F/a.url"), shortcutTo(url("/ok")));
    for (int i = 0; i < 6; ++i)
        tree.file(QStringLiteral("F/stall%1.url").arg(i),
                  shortcutTo(url("/stall?") + QString::number(i)));
    const QString report = tree.path(QStringLiteral("report.csv"));
    const qsizetype seen = m_server.requests().size();
    bool sent = false;
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--report"), report},
                        [&](QProcess &p) {
                            int stalls = 0;
                            bool okDone = false;
                            for (qsizetype i = seen; i < m_server.requests().size(); ++i) {
                                stalls += m_server.requests()[i].path.startsWith("/stall") ? 1 : 0;
                                okDone = okDone || m_server.requests()[i].path == "/ok";
                            }
                            // The one live link answered, four stalled ones wait (four per host).
                            if (!sent && okDone && stalls >= 3 && m_server.openNow() >= 3) {
                                QTest::qWait(100);
                                ::kill(pid_t(p.processId()), SIGINT);
                                sent = true;
                            }
                        });
    QVERIFY(sent);
    QCOMPARE(run.status, 130);
    QCOMPARE(QString::fromUtf8(readAll(report)),
             QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                            "a.url,%1,ok,200,,HTTP 200\r\n")
                 .arg(url("/ok")));
    QVERIFY2(run.err.contains("; stopped after 1 of 7 addresses"), run.err.constData());
}

void TestLinkCheckCli::leaveOutDead()
{
    // The same tree twice: one with its dead shortcuts, one without them.
    TreeBuilder tree;
    for (const QString &root : {QStringLiteral("With"), QStringLiteral("Without")}) {
        tree.file(root + QStringLiteral("/ok.url"), shortcutTo(url("/ok")));
        tree.file(root + QStringLiteral("/Sub/moved.url"), shortcutTo(url("/moved")));
        tree.file(root + QStringLiteral("/Sub/doubt.url"), shortcutTo(url("/forbidden")));
    }
    tree.file(QStringLiteral("With/gone.url"), shortcutTo(url("/gone")));
    tree.file(QStringLiteral("With/Sub/missing.url"), shortcutTo(url("/missing")));
    const QString with = tree.path(QStringLiteral("With"));
    const QString without = tree.path(QStringLiteral("Without"));
    QCOMPARE(cli({QStringLiteral("--check-links"), with}).status, 1);

    const QStringList batch{QStringLiteral("--output"), QStringLiteral("-"),
                            QStringLiteral("--tick-all"), QStringLiteral("--depth"),
                            QStringLiteral("3")};
    const Run left =
        cli(strings(QStringLiteral("--batch"), with, QStringLiteral("--leave-out-dead")) + batch);
    const Run whole = cli(strings(QStringLiteral("--batch"), with) + batch);
    const Run reference = cli(strings(QStringLiteral("--batch"), without) + batch);
    QCOMPARE(left.status, 0);
    QVERIFY(left.out.contains(url("/moved").toLatin1()));
    QVERIFY(whole.out.contains(url("/gone").toLatin1()));
    QVERIFY(!left.out.contains(url("/gone").toLatin1()));
    // The folder's title is its own name: the two trees differ there only.
    QByteArray expected = reference.out;
    expected.replace("Without", "With");
    QCOMPARE(left.out, expected);
}

QTEST_GUILESS_MAIN(TestLinkCheckCli)
#include "tst_linkcheckcli.moc"
