/*
 * Drives the built program as a child process against a small HTTP server that lives in the test
 * process, then compares exit status, stdout, stderr and the files left on disk. A few tests call
 * the link extraction, shortcut rewriting, CSV quoting and result cache code directly. The child
 * is started through cli(), which builds a controlled environment and keeps the event loop turning
 * so that the server can answer. The server and one cache folder are shared by the whole fixture,
 * so request counts are taken as differences and results written by one run can be read by a later
 * one. The test that needs a broken cache brings its own folder.
 */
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
#include <QFileInfo>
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

// What is left of one run of the program. With status -1 and both outputs empty the program did
// not start or ran past the deadline in cli().
struct Run
{
    // Stays -1 unless the program exits by itself; a program ended by a signal also gives -1, so
    // no expected status can match by accident.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The marker text makes a file that cannot be opened differ from an empty one, so a failed byte
// comparison shows which of the two happened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Lists files as sorted paths relative to root. The sort is by character code, capitals first, so
// "Sub/doubt.url" comes before "ok.url" in the expected lists. Empty folders do not show up, and
// linked folders are not entered.
QStringList filesUnder(const QString &root)
{
    QStringList names;
    // Hidden and system entries are included so that a temporary file left behind by the program
    // makes a list comparison fail.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}

// The two overloads let strings() take literals and QString values side by side; literals are read
// as UTF-8.
QString toText(const char *text)
{
    return QString::fromUtf8(text);
}
QString toText(const QString &text)
{
    return text;
}
// Builds an argument list or an expected list in the order given. The toText() overloads have to
// stand before this template, because for a plain character pointer the compiler looks no further
// than the point of definition.
template <typename... T> QStringList strings(const T &...items)
{
    return {toText(items)...};
}

// The smallest shortcut used here, with CRLF line ends. Tests also compare files with this exact
// text to show that they were not touched. The address has to fit Latin-1, since toLatin1()
// replaces other characters.
QByteArray shortcutTo(const QString &address)
{
    return "[InternetShortcut]\r\nURL=" + address.toLatin1() + "\r\n";
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a _data
// partner once for each row. Members live as long as the fixture, so the server's request log and
// the cache folder carry over from test to test.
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
    void namesInBytesThatAreNotUtf8();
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
    void networkFailureStopsWithStatus3();
    void proxyFailureIsNamed();
    void requestsGoThroughTheProxy();
    void noPasswordInTheCacheOrTheReport();
    void twoChecksAtOnceKeepEverything();
    void unreadableCacheIsSaidOnce();
    void moveDeadIntoAFolderOfTheSource();
    void tryHttpsIsCounted();

private:
    // Runs the program while this process's event loop keeps turning for the server. during
    // runs at each turn; it may signal the program. env: "NAME=value" over the test's own.
    Run cli(const QStringList &arguments, const std::function<void(QProcess &)> &during = {},
            bool fileSizeLimit = false, const QString &lang = QStringLiteral("C.UTF-8"),
            const QStringList &env = {});
    // Everything the child sees of the surroundings is decided here; env holds "NAME=value"
    // entries and is applied last.
    QProcessEnvironment environment(const QString &lang, const QStringList &env) const;
    // Gives the full http address of a path on the shared server, port included, so expected texts
    // have to be built from it and cannot be written as constants.
    QString url(const char *path) const { return m_server.url(kHost, QString::fromLatin1(path)); }

    // Answers from this process's event loop. While the program runs, the test must not block for
    // long, or the program gets no answers.
    FateServer m_server;
    // Stands in for the user's cache folder in each run that does not override XDG_CACHE_HOME, so
    // the tests leave the real one alone.
    QTemporaryDir m_cache;
    std::unique_ptr<TreeBuilder> m_usageTree; // the usage rows' files, for as long as the rows
};

// A failure here makes Qt Test skip the remaining functions, which need both the server and the
// cache folder.
void TestLinkCheckCli::initTestCase()
{
    QVERIFY(m_server.listen({QHostAddress(kHost)}));
    QVERIFY(m_cache.isValid());
}

// Starts from the environment of the test process and then overrides whatever could change the
// program's behaviour: cache place, proxies and language. The order matters: extra comes last so
// that a test can undo any of the defaults.
QProcessEnvironment TestLinkCheckCli::environment(const QString &lang,
                                                  const QStringList &extra) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache.path());
    // A proxy configured on the machine would otherwise receive the requests meant for the local
    // server.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        env.remove(QString::fromLatin1(name));
    // The usual way to ask for no proxy at any host. A test that wants a proxy has to take this
    // out again with the entry "no_proxy=".
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
    // The messages compared here are the English ones, unless a test asks for another language.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    // LANG decides the message language only when the stronger variables removed above are absent.
    env.insert(QStringLiteral("LANG"), lang);
    for (const QString &pair : extra) {
        const qsizetype eq = pair.indexOf(u'=');
        // An empty no_proxy means removal here, which lifts the "*" set above. Any other name with
        // an empty value is set to the empty string.
        if (pair.left(eq) == u"no_proxy" && pair.mid(eq + 1).isEmpty())
            env.remove(QStringLiteral("no_proxy"));
        else
            env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return env;
}

// Starts the program, turns the event loop until it ends or 90 seconds have passed, then collects
// status and output. fileSizeLimit imitates a full disk, lang picks the message language and env
// goes through environment().
Run TestLinkCheckCli::cli(const QStringList &arguments,
                          const std::function<void(QProcess &)> &during, bool fileSizeLimit,
                          const QString &lang, const QStringList &env)
{
    QProcess p;
    p.setProcessEnvironment(environment(lang, env));
    if (fileSizeLimit) {
        // Runs in the child between fork and exec, so the limit does not bind the test process. An
        // ignored signal stays ignored across exec: without that line the kernel would end the
        // program at the first write past the limit, while now the write fails with an error that
        // the program can report.
        p.setChildProcessModifier([] {
            // A disk that is full once a file passes 2 KiB.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit in bytes. It holds for each regular file the program writes, not
            // for pipes, so stdout and stderr still arrive in full.
            rlimit limit{2048, 2048};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    // ORVANTA_BINARY has to be a string literal given by the build, as QStringLiteral accepts
    // nothing else.
    p.start(QStringLiteral(ORVANTA_BINARY), arguments);
    Run run;
    if (!p.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    // A blocking wait for the end would deadlock: the program waits for the server, and the server
    // answers only while this loop hands events on. The clock bounds a program that hangs.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 90000) {
        // Handles events for about 5 ms, those of the server and of the child process alike.
        QTest::qWait(5);
        if (during)
            during(p);
    }
    // Past the deadline the child is killed and its output dropped, so the caller sees status -1
    // and fails at its first comparison of the status.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    // exitCode() means something only after a normal exit. A program ended by a signal gives -1
    // here, so the 130 expected in interruptKeepsWhatWasChecked() has to be the program's own exit
    // code.
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// Each row pairs page text, already decoded, with the links expected from it in page order.
void TestLinkCheckCli::pageLinks_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("links");
    // The ideographic space U+3000 stands between the attributes and has to end the quoted value's
    // attribute like a blank. The reference &amp; in the address comes out as a plain "&".
    QTest::newRow("as the program writes them")
        << QStringLiteral(
               "<a href='http://a.example/?x=1&amp;y=2'\u3000target=''>\r\nT\r\n</a>\r\n"
               "<BR><BR>\r\n<a href='http://b.example/'\u3000target='_blank'>\r\nU\r\n</a>")
        << strings("http://a.example/?x=1&y=2", "http://b.example/");
    // Covers a line break after the element name, blanks around "=", and a ">" inside a quoted
    // title, which must not end the tag. The blank inside the address is kept.
    QTest::newRow("capitals, double quotes, blanks")
        << QStringLiteral("<A\nHREF = \"http://c.example/a b\" TITLE='x>y'>c</A>")
        << strings("http://c.example/a b");
    // Without quotes the value ends at the first blank, so target does not become part of the
    // address.
    QTest::newRow("unquoted") << QStringLiteral("<a href=http://d.example/ target=_top>d</a>")
                              << strings("http://d.example/");
    // The hexadecimal 3042 and the decimal 12354 are the same number, so both references give the
    // same character. An unknown name such as &bogus; stays as it was written.
    QTest::newRow("references")
        << QStringLiteral("<a href='http://e.example/&#x3042;&#12354;&lt;&quot;&bogus;'>e</a>")
        << strings(QStringLiteral("http://e.example/\u3042\u3042<\"&bogus;"));
    // Text that looks like an anchor inside a comment, a script or a style sheet must not count;
    // only the real one after them does.
    QTest::newRow("comment, script and style hold none")
        << QStringLiteral("<!-- <a href='http://no1/'> --><script>var s='<a href=\"http://no2/\">'"
                          "</script><style>a[href='<a href=http://no3/>']{}</style>"
                          "<a href='http://yes/'>y</a>")
        << strings("http://yes/");
    // The element name has to match as a whole, so abbr is not taken for a, and a link element's
    // href does not count either. An empty or absent href gives no entry, and blanks around an
    // address are trimmed.
    QTest::newRow("other elements and empty hrefs")
        << QStringLiteral("<abbr href='http://no/'>x</abbr><link href='http://no2/'><a href=''>"
                          "<a name='x'><a href='  http://trimmed/  '>")
        << strings("http://trimmed/");
    // A page that ends inside an attribute value still yields the part that is there.
    QTest::newRow("cut short") << QStringLiteral("<a href='http://cut") << strings("http://cut");
}

// The lists are compared as a whole, so order, repeats and extra links all matter.
void TestLinkCheckCli::pageLinks()
{
    QFETCH(QString, html);
    QFETCH(QStringList, links);
    QCOMPARE(PageLinks::extract(html), links);
}

// Rows hold the shortcut's bytes, the new address and the bytes expected back. Bytes are used
// throughout because line ends and encodings are part of what is checked.
void TestLinkCheckCli::withAddress_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("after");
    // The key is found despite its lower case and the blanks around "=", and is written back as
    // "URL=". The first URL line of the section is replaced; BASEURL in another section and the
    // second URL line stay.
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
    // U+4F8B becomes the bytes 97 E1 in the plain section and "+T4s-", its UTF-7 form, in the .W
    // section. In UTF-7 the bits of 4F8B are cut into groups of six, 19, 56 and 44, which are the
    // Base64 letters T, 4 and s.
    QTest::newRow("not plain ASCII: the wide section is added")
        << QByteArray("[InternetShortcut]\r\nURL=http://old.example/\r\n")
        << QStringLiteral("http://127.0.0.1/\u4F8B")
        << QByteArray("[InternetShortcut]\r\nURL=http://127.0.0.1/\x97\xE1\r\n"
                      "[InternetShortcut.W]\r\nURL=http://127.0.0.1/+T4s-\r\n");
    // A wide section that exists is updated even for a plain ASCII address, or it would keep
    // pointing at the old place. "+" opens an encoded run in UTF-7, so a literal one is written as
    // "+-".
    QTest::newRow("a wide section follows a plain address")
        << QByteArray("[InternetShortcut]\r\nURL=http://old/?\r\n[InternetShortcut.W]\r\nURL=http:"
                      "//old/+T4s-\r\nX=1\r\n")
        << QStringLiteral("https://new.example/a+b")
        << QByteArray("[InternetShortcut]\r\nURL=https://new.example/a+b\r\n[InternetShortcut.W]"
                      "\r\nURL=https://new.example/a+-b\r\nX=1\r\n");
    // The new line goes directly below the section's header, ahead of the keys already there.
    QTest::newRow("sections without a URL get one")
        << QByteArray("[InternetShortcut]\r\nIconIndex=1\r\n[InternetShortcut.W]\r\nX=1\r\n")
        << QStringLiteral("http://127.0.0.1/\u4F8B")
        << QByteArray("[InternetShortcut]\r\nURL=http://127.0.0.1/\x97\xE1\r\nIconIndex=1\r\n"
                      "[InternetShortcut.W]\r\nURL=http://127.0.0.1/+T4s-\r\nX=1\r\n");
    QTest::newRow("no section: it goes first")
        << QByteArray("[Other]\r\nA=1\r\n") << QStringLiteral("http://new.example/")
        << QByteArray("[InternetShortcut]\r\nURL=http://new.example/\r\n[Other]\r\nA=1\r\n");
    // The length 6 is passed explicitly because the text holds zero bytes and would otherwise end
    // at the first one. The expected answer for such a file is an empty array, which stands for no
    // rewritten content.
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
    // Fav/B/up points back at the root and would make a careless walk endless. Fav/A/toB leads to
    // a folder of the tree itself, out1 and out2 share one target outside it, and Fav/A/in leads
    // straight to a folder inside that target.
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
    // Order is checked too: a folder's own shortcuts come before its subfolders. Out/in is reached
    // through A/in first, so it is not listed again below out1, and out2 gives nothing because
    // out1 already led to the same folder.
    QCOMPARE(found, (QStringList{QStringLiteral("s.url http://s.example/"),
                                 QStringLiteral("A/a.url http://a.example/"),
                                 QStringLiteral("A/in/i.url http://i.example/"),
                                 QStringLiteral("B/b.url http://b.example/"),
                                 QStringLiteral("out1/o.url http://o.example/")}));
}

// A field is quoted when it holds a comma, a quote or a line end, and quotes inside are doubled:
// say "hi" becomes "say ""hi""". Blanks and slashes need no quoting, and an empty text stays empty
// without quotes.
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

// Saves two results, reads them back and compares the fields, then checks how other files are
// treated and where the cache is placed. It runs inside the test process, without the program.
void TestLinkCheckCli::cacheRoundTrip()
{
    TreeBuilder tree;
    // Neither folder of this path exists yet, so save() has to create them.
    const QString file = tree.path(QStringLiteral("deep/er/cache.tsv"));
    LinkResult a;
    // Tab, line break and backslash are the characters that would break a line of tab separated
    // fields unless they are escaped and restored.
    a.address = QStringLiteral("http://a/\ttab\nline\\back");
    a.verdict = Verdict::moved;
    a.status = 200;
    a.finalAddress = QStringLiteral("https://a/");
    setReasonFromWord(a, QStringLiteral("HTTP 301"));
    LinkResult b;
    b.address = QStringLiteral("http://b/");
    b.verdict = Verdict::dead;
    setReasonFromWord(b, QStringLiteral("接続を拒否された"));
    // The results come back keyed by their address, in its unescaped form, which is why the
    // lookups below use a.address and b.address.
    QVERIFY(CheckCache::save({a, b}, file).ok);
    const QHash<QString, LinkResult> back = CheckCache::read(file).results;
    QCOMPARE(back.size(), 2);
    QCOMPARE(verdictWord(back.value(a.address).verdict), QStringLiteral("moved"));
    QCOMPARE(back.value(a.address).status, 200);
    QCOMPARE(back.value(a.address).finalAddress, a.finalAddress);
    QCOMPARE(reasonWord(back.value(b.address)), QStringLiteral("接続を拒否された"));
    QCOMPARE(reasonWord(back.value(a.address)), QStringLiteral("HTTP 301"));
    // b was saved without a status; the missing number has to come back as 0.
    QCOMPARE(back.value(b.address).status, 0);
    tree.file(QStringLiteral("other.tsv"), "not ours\nok\t\thttp://x/\t\t\n");
    const CheckCache::Loaded other = CheckCache::read(tree.path(QStringLiteral("other.tsv")));
    QVERIFY(other.results.isEmpty());
    QVERIFY(!other.ok); // said, not taken for an empty one
    // A file that does not exist is a normal state, before the first check, and counts as ok,
    // unlike a file with foreign content.
    QVERIFY(CheckCache::read(tree.path(QStringLiteral("none.tsv"))).ok);

    // path() reads the environment of the calling process, so it is changed here and removed again
    // at the end. Child processes are not affected, as environment() sets its own value.
    qputenv("XDG_CACHE_HOME", "/some/cache");
    QCOMPARE(CheckCache::path(), QStringLiteral("/some/cache/orvanta/linkcheck.tsv"));
    // A relative path is ignored, as the XDG rules ask, and the default below the home folder is
    // used.
    qputenv("XDG_CACHE_HOME", "relative/ignored");
    QCOMPARE(CheckCache::path(),
             QDir::homePath() + QStringLiteral("/.cache/orvanta/linkcheck.tsv"));
    qunsetenv("XDG_CACHE_HOME");
}

// Checks a complete CSV report over a tree that mixes verdicts, shared addresses, an address that
// is not http, a shortcut without an address, and names that need quoting.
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
    // A shortcut's content under another extension: it must give neither a row nor a request.
    tree.file(QStringLiteral("F/notes.txt"), shortcutTo(url("/missing")));
    const QString report = tree.path(QStringLiteral("report.csv"));
    // The server counts for the whole fixture, so the requests of this run are the difference to
    // this number.
    const int before = m_server.requestCount();
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--report"), report});
    // The dead link makes the status 1. Doubtful links alone leave it at 0, as
    // proxyFailureIsNamed() shows.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    // Rows follow the walk: the folder's own shortcuts in name order, then those in Sub. The final
    // address is filled in just for the moved one, and skipped rows say in the reason column why
    // they were not asked.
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
    // Verdicts are counted per shortcut: 2 + 1 + 1 + 1 + 2 = 7. The tree holds five distinct
    // addresses, the mailto: one included, because ok.url and Sub/same.url share theirs and
    // empty.url has none. What follows the parenthesis is not compared.
    QVERIFY2(run.err.startsWith("orvanta: 7 links, 5 addresses checked: 2 ok, 1 moved, 1 dead, "
                                "1 doubtful, 2 skipped ("),
             run.err.constData());
    // /ok once (itself and the end of /moved), /moved once, HEAD and GET for the others.
    QCOMPARE(m_server.requestCount() - before, 7);
}

// Shortcuts named in bytes that are not UTF-8 are checked by their addresses, and named in
// the report as the page shows them.
void TestLinkCheckCli::namesInBytesThatAreNotUtf8()
{
    TreeBuilder tree;
    // bytesFile() takes the name as raw bytes, since these names are not valid text in the file
    // system's usual encoding. The other two names hold single bytes that are not Shift_JIS
    // either.
    tree.bytesFile("F/\x93\xfa\x96\x7b\x8c\xea.url", // 日本語 in Shift_JIS
                   shortcutTo(url("/ok")));
    tree.bytesFile("F/caf\xe9.url", shortcutTo(url("/gone")));
    tree.bytesFile("F/r\xe9sum\xe9/inside.url", shortcutTo(url("/moved")));
    const QString report = tree.path(QStringLiteral("report.csv"));
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--report"), report});
    QCOMPARE(run.status, 1);
    // Bytes that fit Shift_JIS are shown as the characters they stand for, the others as U+FFFD.
    // In each case the file was still opened and its address checked, also below a folder with
    // such a name.
    QCOMPARE(QString::fromUtf8(readAll(report)),
             QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                            "caf\uFFFD.url,%1,dead,410,,HTTP 410\r\n"
                            "日本語.url,%2,ok,200,,HTTP 200\r\n"
                            "r\uFFFDsum\uFFFD/inside.url,%3,moved,200,%2,HTTP 301\r\n")
                 .arg(url("/gone"), url("/ok"), url("/moved")));
}

// Without --report the program prints tab separated rows for a person to read. The ok shortcut is
// left out of them, and a moved one shows both addresses.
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

// The same refused connection is checked under two languages, so just the reason text differs
// between the rows.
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
    // Another host answers: the refusal is the site's, not the network's.
    tree.file(QStringLiteral("F/open.url"), shortcutTo(url("/ok")));
    const Run listed =
        cli(strings("--check-links", tree.path(QStringLiteral("F"))), {}, false, lang);
    QCOMPARE(listed.status, 1);
    QCOMPARE(QString::fromUtf8(listed.out),
             QStringLiteral("dead\tclosed.url\t%1 (%2)\n").arg(refused, reason));
    // The "-" sends the report to stdout in place of the readable rows. The Japanese reason is
    // expected in both rows of the data, whatever lang is.
    const Run reported = cli(
        strings("--check-links", tree.path(QStringLiteral("F")), "--report", "-"), {}, false, lang);
    QVERIFY(
        QString::fromUtf8(reported.out)
            .contains(QStringLiteral("closed.url,%1,dead,,,接続を拒否された\r\n").arg(refused)));
}

// The source can be a saved page instead of a folder; its links are then checked in place of
// shortcuts.
void TestLinkCheckCli::pageSource()
{
    TreeBuilder tree;
    // The page is written as Shift_JIS bytes: 81 40 is the ideographic space between the
    // attributes. The address /ok occurs twice on purpose.
    const QByteArray page = "<html><body>\r\n<a href='" + url("/ok").toLatin1() +
                            "'\x81\x40target=''>\r\n\x82\xA0\r\n</a>\r\n<BR><BR>\r\n<a href='" +
                            url("/found").toLatin1() +
                            "'\x81\x40target=''>\r\nB\r\n</a>\r\n<a href='" +
                            url("/ok").toLatin1() + "'>again</a></body></html>\r\n";
    const QString file = tree.file(QStringLiteral("page.html"), page);
    const Run run = cli(
        {QStringLiteral("--check-links"), file, QStringLiteral("--report"), QStringLiteral("-")});
    QCOMPARE(run.status, 0);
    // A page's link has no shortcut file, so the first column is empty. The repeated address keeps
    // a row of its own, and /found counts as ok without a final address because its redirect is
    // temporary.
    QCOMPARE(
        QString::fromUtf8(run.out),
        QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                       ",%1,ok,200,,HTTP 200\r\n,%2,ok,200,,HTTP 200\r\n,%1,ok,200,,HTTP 200\r\n")
            .arg(url("/ok"), url("/found")));
}

// Each row is a command line that has to be refused before anything is checked, with the exact
// message expected for it.
void TestLinkCheckCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The rows name files that must still exist when usageErrors() runs, which is after this
    // function has returned; a local tree would be gone by then.
    m_usageTree = std::make_unique<TreeBuilder>();
    TreeBuilder *tree = m_usageTree.get();
    const QString folder = tree->folder(QStringLiteral("F"));
    const QString page = tree->file(QStringLiteral("p.html"), "<a href='http://127.0.0.1:1/'>");
    QTest::newRow("no such source") << strings("--check-links", tree->path(QStringLiteral("none")))
                                    << QStringLiteral("orvanta: no such folder or page file: ") +
                                           tree->path(QStringLiteral("none"));
    // The next three rows check number parsing: a word, a value below the lower bound, and a
    // negative time.
    QTest::newRow("jobs not a number") << strings("--check-links", folder, "--jobs", "many")
                                       << "orvanta: --jobs takes a whole number from 1 to 1000";
    QTest::newRow("per-host zero") << strings("--check-links", folder, "--per-host", "0")
                                   << "orvanta: --per-host takes a whole number from 1 to 1000";
    QTest::newRow("timeout negative")
        << strings("--check-links", folder, "--timeout", "-1")
        << "orvanta: --timeout takes seconds, more than 0 and at most 3600";
    // These two options change shortcut files, and a page has none to move or rewrite.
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

// Status 2 marks a wrong command line. The message has to be all of stderr, and stdout stays empty
// so that a pipe receives nothing.
void TestLinkCheckCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = cli(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(QString::fromUtf8(run.err), message + u'\n');
    QCOMPARE(run.out, QByteArray());
}

// Dead shortcuts are moved with their subfolder kept, and a taken name is avoided by a number.
// Files already in the target folder keep their content.
void TestLinkCheckCli::moveDeadNeverReplaces()
{
    TreeBuilder tree;
    // The additional line makes the content distinct, so the comparison after the move shows that
    // the file was carried over byte for byte.
    const QByteArray gone = shortcutTo(url("/gone")) + "IconIndex=3\r\n";
    tree.file(QStringLiteral("F/ok.url"), shortcutTo(url("/ok")));
    tree.file(QStringLiteral("F/gone.url"), gone);
    tree.file(QStringLiteral("F/Sub/Gone.URL"), shortcutTo(url("/missing")));
    tree.file(QStringLiteral("F/Sub/doubt.url"), shortcutTo(url("/forbidden")));
    // Differs from Gone.URL in case alone. The file system would accept both names, but the
    // program is expected to treat this one as taken; "Gone (2).URL" is taken as well, so the dead
    // shortcut ends up as "Gone (3).URL".
    tree.file(QStringLiteral("Dead/Sub/gone.url"), "already here");
    tree.file(QStringLiteral("Dead/Sub/Gone (2).URL"), "and here");
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--move-dead-to"), tree.path(QStringLiteral("Dead"))});
    QCOMPARE(run.status, 1);
    // The doubtful shortcut stays with the ok one: a refusal such as 403 is not enough to move it.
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

// Rewriting a moved shortcut may change the address in its own section and nothing else, though
// the same old address also stands in BASEURL.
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
    // Equal to the text before except for the URL line, which now holds the address the redirect
    // led to.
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
    // Made to exceed the 2048 bytes that cli() allows: header, keys, line ends and the 2040 filler
    // bytes come to 2076 before the address is counted. The file itself is written by the test
    // process, which has no such limit.
    const QByteArray big = "[InternetShortcut]\r\nURL=" + url("/moved").toLatin1() +
                           "\r\nComment=" + QByteArray(2040, 'x') + "\r\n";
    tree.file(QStringLiteral("F/big.url"), big);
    tree.file(QStringLiteral("F/small.url"), shortcutTo(url("/moved")));
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--update-moved")},
                        {}, true);
    // No link here is dead; the status is 1 because a requested change could not be made.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("cannot update big.url: the disk is full\n"), run.err.constData());
    // The fix stops at the first full disk: the rest is as it was.
    QVERIFY2(run.err.contains("Stopped: the disk is full. 0 of 2 changes were made; the rest is "
                              "as it was.\n"),
             run.err.constData());
    // big.url has to be complete, so a failed write must not have cut it short. small.url would
    // fit below the limit and is unchanged because the changes stop at the first full disk.
    QCOMPARE(readAll(tree.path(QStringLiteral("F/big.url"))), big);
    QCOMPARE(readAll(tree.path(QStringLiteral("F/small.url"))), shortcutTo(url("/moved")));
    // filesUnder() also lists hidden files, so this shows that no partly written temporary file
    // remains.
    QCOMPARE(filesUnder(tree.path(QStringLiteral("F"))), (strings("big.url", "small.url")));
}

// Interrupts a run while one address is answered and others hang, then checks that the finished
// result still reaches the report.
void TestLinkCheckCli::interruptKeepsWhatWasChecked()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("F/a.url"), shortcutTo(url("/ok")));
    // The number in the query makes six different addresses, so they are not merged into one
    // check.
    for (int i = 0; i < 6; ++i)
        tree.file(QStringLiteral("F/stall%1.url").arg(i),
                  shortcutTo(url("/stall?") + QString::number(i)));
    const QString report = tree.path(QStringLiteral("report.csv"));
    // The log already holds requests of earlier tests; counting starts behind them.
    const qsizetype seen = m_server.requests().size();
    bool sent = false;
    const Run run = cli({QStringLiteral("--check-links"), tree.path(QStringLiteral("F")),
                         QStringLiteral("--report"), report},
                        [&](QProcess &p) {
                            // Counted anew at every turn from the log, so the callback needs no
                            // state except sent.
                            int stalls = 0;
                            bool okDone = false;
                            for (qsizetype i = seen; i < m_server.requests().size(); ++i) {
                                stalls += m_server.requests()[i].path.startsWith("/stall") ? 1 : 0;
                                okDone = okDone || m_server.requests()[i].path == "/ok";
                            }
                            // The one live link answered, four stalled ones wait (four per host).
                            if (!sent && okDone && stalls >= 3 && m_server.openNow() >= 3) {
                                // The server logging the /ok request does not mean that the
                                // program has read the answer. This pause gives it time to, since
                                // the report below expects that result.
                                QTest::qWait(100);
                                ::kill(pid_t(p.processId()), SIGINT);
                                // The callback runs every few milliseconds, and the program should
                                // get one interrupt, not a series.
                                sent = true;
                            }
                        });
    // Without this, a run that ended by itself could be mistaken for an interrupted one.
    QVERIFY(sent);
    // 128 plus 2, the number of SIGINT, as shells report it. The program has to return it itself,
    // since cli() turns a death by signal into -1.
    QCOMPARE(run.status, 130);
    // Addresses without an answer get no row, so they cannot be read as dead or doubtful.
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
    // Has to come first: it stores the verdicts in the shared cache, from which --leave-out-dead
    // then knows the dead addresses.
    QCOMPARE(cli({QStringLiteral("--check-links"), with}).status, 1);

    const QStringList batch{QStringLiteral("--output"), QStringLiteral("-"),
                            QStringLiteral("--tick-all"), QStringLiteral("--depth"),
                            QStringLiteral("3")};
    // Three pages are built: the checked tree with the option, the same tree without it, and the
    // tree that had no dead shortcuts to begin with.
    const Run left =
        cli(strings(QStringLiteral("--batch"), with, QStringLiteral("--leave-out-dead")) + batch);
    const Run whole = cli(strings(QStringLiteral("--batch"), with) + batch);
    const Run reference = cli(strings(QStringLiteral("--batch"), without) + batch);
    QCOMPARE(left.status, 0);
    // Moved shortcuts stay in the page. The next line shows that the dead one is there without the
    // option, so its absence from left.out is the option's doing.
    QVERIFY(left.out.contains(url("/moved").toLatin1()));
    QVERIFY(whole.out.contains(url("/gone").toLatin1()));
    QVERIFY(!left.out.contains(url("/gone").toLatin1()));
    // The folder's title is its own name: the two trees differ there only.
    QByteArray expected = reference.out;
    expected.replace("Without", "With");
    // Comparing the whole output also proves that leaving shortcuts out leaves no trace, such as
    // an empty entry or a shifted number.
    QCOMPARE(left.out, expected);
}

void TestLinkCheckCli::networkFailureStopsWithStatus3()
{
    // Every site of the tree refuses: that is the network (or a firewall), not ten dead sites.
    TreeBuilder tree;
    for (int h = 40; h < 50; ++h) {
        const QString host = QStringLiteral("127.0.0.%1").arg(h);
        tree.file(
            QStringLiteral("F/site%1.url").arg(h),
            shortcutTo(
                QStringLiteral("http://%1:%2/").arg(host).arg(test::deadPort(QHostAddress(host)))));
    }
    const QString report = tree.path(QStringLiteral("report.csv"));
    const Run run = cli(strings("--check-links", tree.path(QStringLiteral("F")), "--move-dead-to",
                                tree.path(QStringLiteral("Dead")), "--report", report));
    // Status 3 is kept apart from 1, so that a script can tell a failed network from dead links.
    // The message counts 8 hosts although the tree has ten: the run gives up before it has tried
    // them all.
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.endsWith("orvanta: the network itself seems to fail: 8 hosts could not be "
                              "reached and none answered; nothing was called dead and nothing "
                              "was moved\n"),
             run.err.constData());
    // Not even the target folder may be created, and all ten shortcuts have to stay in place.
    QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("Dead"))));
    QCOMPARE(filesUnder(tree.path(QStringLiteral("F"))).size(), 10);
    QVERIFY2(!readAll(report).contains(",dead,"), readAll(report).constData());
}

// If the proxy cannot be reached, nothing is known about the sites behind it, so the links are
// doubtful and none is dead.
void TestLinkCheckCli::proxyFailureIsNamed()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("F/a.url"), shortcutTo(url("/ok")));
    tree.file(QStringLiteral("F/b.url"), shortcutTo(QStringLiteral("http://127.0.0.33/page")));
    const QString proxy = QStringLiteral("127.0.0.30:%1")
                              .arg(test::deadPort(QHostAddress(QStringLiteral("127.0.0.30"))));
    // The entry "no_proxy=" removes the "*" from environment(); with it in place the proxy would
    // not be used at all.
    const Run run =
        cli(strings("--check-links", tree.path(QStringLiteral("F")), "--report", "-"), {}, false,
            QStringLiteral("C.UTF-8"),
            {QStringLiteral("http_proxy=http://") + proxy + u'/', QStringLiteral("no_proxy=")});
    // The server would answer /ok if asked directly. The doubtful verdict for a.url therefore
    // shows that the program does not go around a failing proxy.
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                            "a.url,%1,doubtful,,,プロキシーに接続できない\r\n"
                            "b.url,http://127.0.0.33/page,doubtful,,,プロキシーに接続できない\r\n")
                 .arg(url("/ok")));
    // The cause is named once in the summary, with the proxy's host and port, so that the reader
    // need not guess it from the rows.
    QVERIFY2(run.err.contains(("0 dead, 2 doubtful, 0 skipped (")) &&
                 run.err.contains((QStringLiteral("; the proxy ") + proxy +
                                   QStringLiteral(" refused or did not answer\n"))
                                      .toUtf8()),
             run.err.constData());
}

void TestLinkCheckCli::requestsGoThroughTheProxy()
{
    // The proxy is asked for the whole address; nothing is looked up or asked directly.
    FateServer proxy;
    QVERIFY(proxy.listen({QHostAddress(QStringLiteral("127.0.0.31"))}));
    TreeBuilder tree;
    const QString address = QStringLiteral("http://127.0.0.32:1/ok"); // nothing listens there
    tree.file(QStringLiteral("F/a.url"), shortcutTo(address));
    const Run run = cli(strings("--check-links", tree.path(QStringLiteral("F")), "--report", "-"),
                        {}, false, QStringLiteral("C.UTF-8"),
                        {QStringLiteral("http_proxy=http://127.0.0.31:%1")
                             .arg(proxy.port(QStringLiteral("127.0.0.31"))),
                         QStringLiteral("no_proxy=")});
    // The target has no listener, so a 200 can only have come through the proxy.
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.endsWith("a.url,http://127.0.0.32:1/ok,ok,200,,HTTP 200\r\n"),
             run.out.constData());
    // One request for one address, without a repeat and without a detour.
    QCOMPARE(proxy.requestCount(), 1);
    QVERIFY(proxy.requests().first().proxied);
    QCOMPARE(proxy.requests().first().path, QByteArray("/ok"));
}

// Addresses may carry a user name and password. They must not reach the list, the report or the
// cache, while the shortcut file itself keeps them.
void TestLinkCheckCli::noPasswordInTheCacheOrTheReport()
{
    TreeBuilder tree;
    const QString moved =
        url("/moved").replace(QStringLiteral("http://"), QStringLiteral("http://someone:secret@"));
    const QString gone =
        url("/gone").replace(QStringLiteral("http://"), QStringLiteral("http://me:hunter2@"));
    tree.file(QStringLiteral("F/moved.url"), shortcutTo(moved));
    tree.file(QStringLiteral("F/gone.url"), shortcutTo(gone));
    // Gives the form expected in all output: the password becomes ***, the user name stays. The
    // text is taken by value, so the real addresses remain for the file comparisons below.
    const auto hidden = [](QString text) {
        return text.replace(QStringLiteral(":secret@"), QStringLiteral(":***@"))
            .replace(QStringLiteral(":hunter2@"), QStringLiteral(":***@"));
    };
    // The redirect leads to /ok on the same host, and the credentials of the old address are
    // expected to go along.
    const QString movedTo =
        url("/ok").replace(QStringLiteral("http://"), QStringLiteral("http://someone:secret@"));
    const Run listed = cli(strings("--check-links", tree.path(QStringLiteral("F"))));
    QCOMPARE(listed.status, 1);
    QCOMPARE(
        QString::fromUtf8(listed.out),
        QStringLiteral("dead\tgone.url\t%1 (HTTP 410)\nmoved\tmoved.url\t%2 -> %3 (HTTP 301)\n")
            .arg(hidden(gone), hidden(moved), hidden(movedTo)));
    const Run reported =
        cli(strings("--check-links", tree.path(QStringLiteral("F")), "--report", "-"));
    QCOMPARE(QString::fromUtf8(reported.out),
             QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                            "gone.url,%1,dead,410,,HTTP 410\r\n"
                            "moved.url,%2,moved,200,%3,HTTP 301\r\n")
                 .arg(hidden(gone), hidden(moved), hidden(movedTo)));
    // Read from the cache folder that all these runs share. The masked address has to be found
    // first, which proves that the entry was stored, before the absence of both passwords means
    // anything.
    const QByteArray cache = readAll(m_cache.filePath(QStringLiteral("orvanta/linkcheck.tsv")));
    QVERIFY(cache.contains(hidden(moved).toUtf8()));
    QVERIFY(!cache.contains("secret") && !cache.contains("hunter2"));
    // The shortcut keeps its own address: moved, it keeps its credentials.
    const Run updated =
        cli(strings("--check-links", tree.path(QStringLiteral("F")), "--update-moved"));
    QCOMPARE(updated.status, 1);
    // The file gets the real credentials, not the masked ones; writing *** into it would make the
    // shortcut useless.
    QCOMPARE(readAll(tree.path(QStringLiteral("F/moved.url"))), shortcutTo(movedTo));
    QCOMPARE(readAll(tree.path(QStringLiteral("F/gone.url"))), shortcutTo(gone));
    QVERIFY2(!updated.err.contains("secret"), updated.err.constData());
}

// Two checks at once, over trees that share addresses: each merges what it found into the
// cache under a lock, so neither loses the other's.
void TestLinkCheckCli::twoChecksAtOnceKeepEverything()
{
    const QString file = m_cache.filePath(QStringLiteral("orvanta/linkcheck.tsv"));
    // Whether two saves collide depends on timing, so the attempt is repeated. The round number is
    // part of each address, so an entry from an earlier round cannot hide a loss.
    for (int round = 0; round < 20; ++round) {
        TreeBuilder tree;
        QStringList expected;
        for (const char *side : {"A", "B"}) {
            for (int i = 0; i < 6; ++i) {
                // In round 3 side A gets /page/3-A-0 and onwards for itself, while
                // /page/3-shared-0 and onwards are in both trees. That makes 18 different
                // addresses a round, 6 for each side and 6 shared.
                const QString own =
                    url("/page/") +
                    QStringLiteral("%1-%2-%3").arg(round).arg(QLatin1StringView(side)).arg(i);
                const QString shared =
                    url("/page/") + QStringLiteral("%1-shared-%2").arg(round).arg(i);
                tree.file(QStringLiteral("%1/own%2.url").arg(QLatin1StringView(side)).arg(i),
                          shortcutTo(own));
                tree.file(QStringLiteral("%1/shared%2.url").arg(QLatin1StringView(side)).arg(i),
                          shortcutTo(shared));
                expected << own << shared;
            }
        }
        std::vector<std::unique_ptr<QProcess>> checks;
        for (const char *side : {"A", "B"}) {
            // cli() returns after its program has ended, so it cannot overlap two runs; the
            // processes are started here by hand. They sit behind pointers because a QProcess can
            // be neither copied nor moved.
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(environment(QStringLiteral("C.UTF-8"), {}));
            p->start(QStringLiteral(ORVANTA_BINARY),
                     {QStringLiteral("--check-links"), tree.path(QString::fromLatin1(side)),
                      QStringLiteral("--report"), QStringLiteral("-")});
            checks.push_back(std::move(p));
        }
        QElapsedTimer clock;
        clock.start();
        // One loop serves both programs, since the server has to answer each of them from this
        // process.
        while (clock.elapsed() < 60000 &&
               std::any_of(checks.begin(), checks.end(),
                           [](const auto &p) { return p->state() != QProcess::NotRunning; }))
            QTest::qWait(5);
        for (const auto &p : checks) {
            QCOMPARE(p->state(), QProcess::NotRunning);
            QCOMPARE(p->exitCode(), 0);
        }
        // Read after both have ended, so it shows the merged file. An address missing here means
        // that one program wrote over what the other had saved.
        const QHash<QString, LinkResult> kept = CheckCache::read(file).results;
        for (const QString &address : std::as_const(expected))
            QVERIFY2(kept.contains(address),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(address)));
    }
}

// A cache file with foreign content must be reported, must not stop the work, and must not be
// overwritten.
void TestLinkCheckCli::unreadableCacheIsSaidOnce()
{
    // A separate folder, so the foreign file does not disturb the cache that the other tests
    // share.
    QTemporaryDir cache;
    TreeBuilder tree;
    tree.file(QStringLiteral("F/Sub/gone.url"), shortcutTo(url("/gone")));
    tree.file(QStringLiteral("F/ok.url"), shortcutTo(url("/ok")));
    const QString file = cache.filePath(QStringLiteral("orvanta/linkcheck.tsv"));
    QVERIFY(QDir().mkpath(cache.filePath(QStringLiteral("orvanta"))));
    {
        // The block closes the file, and so writes it out, before the program starts to read it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("someone else's\n");
    }
    // Replaces the fixture's cache folder, as environment() applies these entries last.
    const QStringList env{QStringLiteral("XDG_CACHE_HOME=") + cache.path()};
    const QString why = file + QStringLiteral(" is not a list of link check results");
    const Run batch = cli(strings("--batch", tree.path(QStringLiteral("F")), "--leave-out-dead",
                                  "--output", "-", "--tick-all", "--depth", "3"),
                          {}, false, QStringLiteral("C.UTF-8"), env);
    // The page is still made. Not knowing what is dead, the program leaves every shortcut in and
    // says so, and that message is all of stderr.
    QCOMPARE(batch.status, 0);
    QCOMPARE(QString::fromUtf8(batch.err),
             QStringLiteral("orvanta: the link check's results cannot be read, so no shortcut is "
                            "left out: ") +
                 why + u'\n');
    QVERIFY(batch.out.contains(url("/gone").toLatin1())); // nothing left out, and said so
    const Run check = cli(strings("--check-links", tree.path(QStringLiteral("F"))), {}, false,
                          QStringLiteral("C.UTF-8"), env);
    QCOMPARE(check.status, 1);
    // The reason may be given once in the whole run, even though the check both needs the old
    // results and wants to store new ones.
    QCOMPARE(check.err.count("not a list of link check results"), 1);
    QVERIFY2(
        check.err.contains((QStringLiteral("orvanta: the results are not kept: ") + why).toUtf8()),
        check.err.constData());
    QCOMPARE(readAll(file), QByteArray("someone else's\n")); // left as it was
}

void TestLinkCheckCli::moveDeadIntoAFolderOfTheSource()
{
    // The folder dead shortcuts go into lies inside the tree: it is not checked, so what an
    // earlier run moved there stays where it is.
    TreeBuilder tree;
    tree.file(QStringLiteral("F/ok.url"), shortcutTo(url("/ok")));
    tree.file(QStringLiteral("F/gone.url"), shortcutTo(url("/gone")));
    // Also dead, so if the target folder were checked this shortcut would get a row in the report
    // and could be moved a second time.
    tree.file(QStringLiteral("F/Dead/old.url"), shortcutTo(url("/missing")));
    const QStringList arguments =
        strings("--check-links", tree.path(QStringLiteral("F")), "--move-dead-to",
                tree.path(QStringLiteral("F/Dead")), "--report", "-");
    // Moves gone.url next to old.url, inside the very tree that is checked.
    const Run first = cli(arguments);
    QCOMPARE(first.status, 1);
    QVERIFY2(!first.out.contains("old.url"), first.out.constData());
    QCOMPARE(filesUnder(tree.path(QStringLiteral("F"))),
             strings("Dead/gone.url", "Dead/old.url", "ok.url"));
    // The same command again: the dead shortcut now lies in the folder that is left out, so one ok
    // row remains and the status falls to 0.
    const Run second = cli(arguments);
    QCOMPARE(second.status, 0);
    QCOMPARE(QString::fromUtf8(second.out),
             QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n"
                            "ok.url,%1,ok,200,,HTTP 200\r\n")
                 .arg(url("/ok")));
    QCOMPARE(filesUnder(tree.path(QStringLiteral("F"))),
             strings("Dead/gone.url", "Dead/old.url", "ok.url"));
}

// With --try-https the summary gains a count of upgradable addresses, which is absent from the
// summary in reportOfTree().
void TestLinkCheckCli::tryHttpsIsCounted()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("F/ok.url"), shortcutTo(url("/ok")));
    const Run run = cli(strings("--check-links", tree.path(QStringLiteral("F")), "--try-https"));
    QCOMPARE(run.status, 0);
    // Nothing answers on https here: the http verdict stands.
    QVERIFY2(run.err.startsWith("orvanta: 1 links, 1 addresses checked: 1 ok, 0 moved, 0 dead, "
                                "0 doubtful, 0 skipped, 0 upgradable ("),
             run.err.constData());
    // The option alone is a wrong command line, hence status 2 as in usageErrors().
    QCOMPARE(cli(strings("--try-https")).status, 2);
}

// Provides main() with an event loop but no window system, so the tests run without a display. The
// include after it is needed because a class with Q_OBJECT is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestLinkCheckCli)
#include "tst_linkcheckcli.moc"
