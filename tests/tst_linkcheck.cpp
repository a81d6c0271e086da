#include "linkcheck/linkchecker.h"
#include "support/fateserver.h"
#include "support/loopbacktransport.h"
#include "support/treebuilder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using orvanta::test::FateServer;

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

// Runs one check to its end (bounded in time) and gives each address's result.
struct CheckRun
{
    QHash<QString, LinkResult> results;
    int progressSignals = 0;
    bool finished = false;
    bool cancelled = false;

    explicit CheckRun(LinkChecker &checker)
    {
        QObject::connect(&checker, &LinkChecker::checked, &checker,
                         [this](const LinkResult &r) { results.insert(r.address, r); });
        QObject::connect(&checker, &LinkChecker::progress, &checker, [this] { ++progressSignals; });
        QObject::connect(&checker, &LinkChecker::finished, &checker, [this](bool wasCancelled) {
            finished = true;
            cancelled = wasCancelled;
        });
    }
    bool waitForEnd(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!finished && clock.elapsed() < ms)
            QTest::qWait(10);
        return finished;
    }
};

} // namespace

class TestLinkCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fates_data();
    void fates();
    void requestsPerFate_data();
    void requestsPerFate();
    void noCookiesNoCredentials();
    void retryAfterIsHonoured();
    void eachAddressOnce();
    void limitsAtOnce_data();
    void limitsAtOnce();
    void cancelMidCheck();
    void deleteMidCheck();
    void emptyList();
    void verdictNames_data();
    void verdictNames();

private:
    FateServer m_server;
    FateServer m_tls;
    orvanta::test::TreeBuilder m_tree;
    QHash<QString, LinkResult> m_results;
    QString m_refused;
    QString m_unresolved;
    QString m_selfSigned;
};

void TestLinkCheck::initTestCase()
{
    QVERIFY(m_server.listen({QHostAddress(kHost)}));
    const auto cert = test::SelfSigned::make(QStringLiteral("127.0.0.2"));
    QVERIFY2(!cert.certificate.isEmpty(), "openssl made no certificate");
    QVERIFY(m_tls.listen({QHostAddress(QStringLiteral("127.0.0.2"))}, cert.certificate, cert.key));
    m_refused = QStringLiteral("http://127.0.0.3:%1/ok")
                    .arg(test::deadPort(QHostAddress(QStringLiteral("127.0.0.3"))));
    m_unresolved = QStringLiteral("http://no-such-host.invalid/ok");
    m_selfSigned =
        m_tls.url(QStringLiteral("127.0.0.2"), QStringLiteral("/ok"), QStringLiteral("https"));
    m_tree.file(QStringLiteral("here.txt"), "x");

    // Every fate in one check: the slow ones overlap.
    QStringList addresses;
    for (const char *path :
         {"/ok", "/head-405", "/head-404", "/moved", "/found", "/moved-gone", "/loop", "/missing",
          "/gone", "/error", "/busy-once", "/login", "/forbidden", "/slow-down", "/stall", "/late",
          "/hang-up", "/hops/10", "/hops/11"})
        addresses << m_server.url(kHost, QString::fromLatin1(path));
    addresses << m_refused << m_unresolved << m_selfSigned
              << QUrl::fromLocalFile(m_tree.path(QStringLiteral("here.txt"))).toString()
              << QUrl::fromLocalFile(m_tree.path(QStringLiteral("not-here.txt"))).toString()
              << QStringLiteral("mailto:someone@example.com")
              << QStringLiteral("javascript:void(0)") << QStringLiteral("place:sort=8")
              << QStringLiteral("ftp://127.0.0.1/file") << QStringLiteral("http://[::1")
              << QStringLiteral("not an address");

    test::LoopbackTransport transport;
    CheckOptions options;
    options.timeoutMs = 3000; // above the late answer's 2 s, far below the stalled one's 30 s
    LinkChecker checker(transport, options);
    CheckRun run(checker);
    checker.start(addresses);
    QVERIFY(run.waitForEnd(30000));
    QVERIFY(!run.cancelled);
    QCOMPARE(run.results.size(), addresses.size());
    QCOMPARE(checker.done(), addresses.size());
    QCOMPARE(run.progressSignals, addresses.size());
    m_results = run.results;
}

void TestLinkCheck::fates_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("finalAddress");
    QTest::addColumn<QString>("reason");

    auto local = [this](const char *path) {
        return m_server.url(kHost, QString::fromLatin1(path));
    };
#define row(name) QTest::newRow(name)
    row("200") << local("/ok") << Verdict::ok << 200 << QString() << QStringLiteral("HTTP 200");
    row("HEAD 405, GET 200") << local("/head-405") << Verdict::ok << 200 << QString()
                             << QStringLiteral("HTTP 200");
    row("HEAD 404, GET 200") << local("/head-404") << Verdict::ok << 200 << QString()
                             << QStringLiteral("HTTP 200");
    row("301 to a live page") << local("/moved") << Verdict::moved << 200 << local("/ok")
                              << QStringLiteral("HTTP 301");
    row("302 to a live page") << local("/found") << Verdict::ok << 200 << QString()
                              << QStringLiteral("HTTP 200");
    row("301 to a 404") << local("/moved-gone") << Verdict::dead << 404 << QString()
                        << QStringLiteral("HTTP 404");
    row("redirect to itself") << local("/loop") << Verdict::dead << 302 << QString()
                              << QStringLiteral("転送がループしている");
    row("404") << local("/missing") << Verdict::dead << 404 << QString()
               << QStringLiteral("HTTP 404");
    row("410") << local("/gone") << Verdict::dead << 410 << QString() << QStringLiteral("HTTP 410");
    row("500 every time") << local("/error") << Verdict::doubtful << 500 << QString()
                          << QStringLiteral("HTTP 500");
    row("503 once, then 200") << local("/busy-once") << Verdict::ok << 200 << QString()
                              << QStringLiteral("HTTP 200");
    row("401") << local("/login") << Verdict::ok << 401 << QString()
               << QStringLiteral("要ログイン");
    row("403") << local("/forbidden") << Verdict::doubtful << 403 << QString()
               << QStringLiteral("HTTP 403");
    row("429 Retry-After 1 once, then 200")
        << local("/slow-down") << Verdict::ok << 200 << QString() << QStringLiteral("HTTP 200");
    row("answer after 30 s") << local("/stall") << Verdict::doubtful << 0 << QString()
                             << QStringLiteral("時間切れ");
    row("answer after 2 s") << local("/late") << Verdict::ok << 200 << QString()
                            << QStringLiteral("HTTP 200");
    row("closed without an answer") << local("/hang-up") << Verdict::doubtful << 0 << QString()
                                    << QStringLiteral("応答なしで切断された");
    row("10 redirects") << local("/hops/10") << Verdict::ok << 200 << QString()
                        << QStringLiteral("HTTP 200");
    row("11 redirects") << local("/hops/11") << Verdict::dead << 302 << QString()
                        << QStringLiteral("転送が多すぎる");
    row("nothing listens") << m_refused << Verdict::dead << 0 << QString()
                           << QStringLiteral("接続を拒否された");
    row("name not found") << m_unresolved << Verdict::dead << 0 << QString()
                          << QStringLiteral("名前が見つからない");
    row("self-signed HTTPS") << m_selfSigned << Verdict::doubtful << 0 << QString()
                             << QStringLiteral("TLSエラー");
    row("file on disk") << QUrl::fromLocalFile(m_tree.path(QStringLiteral("here.txt"))).toString()
                        << Verdict::ok << 0 << QString() << QStringLiteral("ファイルがある");
    row("file not on disk")
        << QUrl::fromLocalFile(m_tree.path(QStringLiteral("not-here.txt"))).toString()
        << Verdict::dead << 0 << QString() << QStringLiteral("ファイルがない");
    row("mailto") << QStringLiteral("mailto:someone@example.com") << Verdict::skipped << 0
                  << QString() << QStringLiteral("対象外 (mailto:)");
    row("javascript") << QStringLiteral("javascript:void(0)") << Verdict::skipped << 0 << QString()
                      << QStringLiteral("対象外 (javascript:)");
    row("place") << QStringLiteral("place:sort=8") << Verdict::skipped << 0 << QString()
                 << QStringLiteral("対象外 (place:)");
    row("ftp") << QStringLiteral("ftp://127.0.0.1/file") << Verdict::skipped << 0 << QString()
               << QStringLiteral("対象外 (ftp:)");
    row("unparsable") << QStringLiteral("http://[::1") << Verdict::skipped << 0 << QString()
                      << QStringLiteral("アドレスが読めない");
    row("no scheme") << QStringLiteral("not an address") << Verdict::skipped << 0 << QString()
                     << QStringLiteral("アドレスが読めない");
#undef row
}

void TestLinkCheck::fates()
{
    QFETCH(QString, address);
    QFETCH(Verdict, verdict);
    QFETCH(int, status);
    QFETCH(QString, finalAddress);
    QFETCH(QString, reason);
    QVERIFY2(m_results.contains(address), qPrintable(address));
    const LinkResult r = m_results.value(address);
    QCOMPARE(r.address, address);
    QCOMPARE(verdictWord(r.verdict), verdictWord(verdict));
    QCOMPARE(r.status, status);
    QCOMPARE(r.finalAddress, finalAddress);
    QCOMPARE(r.reason, reason);
}

// HEAD first, GET where HEAD gives no 2xx or 3xx, one retry: what reached the server.
void TestLinkCheck::requestsPerFate_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("methods");
    QTest::newRow("200") << "/ok"
                         << "HEAD HEAD HEAD"; // itself, and the end of two redirects
    QTest::newRow("HEAD 405") << "/head-405"
                              << "HEAD GET";
    QTest::newRow("301") << "/moved"
                         << "HEAD";
    QTest::newRow("301 to a 404") << "/moved-gone"
                                  << "HEAD";
    QTest::newRow("404") << "/missing"
                         << "HEAD GET HEAD GET"; // itself, and after /moved-gone
    QTest::newRow("loop") << "/loop"
                          << "HEAD";
    QTest::newRow("500: the GET is the retry") << "/error"
                                               << "HEAD GET";
    QTest::newRow("503 once") << "/busy-once"
                              << "HEAD GET";
    QTest::newRow("401") << "/login"
                         << "HEAD GET";
    QTest::newRow("429 once") << "/slow-down"
                              << "HEAD GET";
    QTest::newRow("time-out: the GET is the retry") << "/stall"
                                                    << "HEAD GET";
}

void TestLinkCheck::requestsPerFate()
{
    QFETCH(QString, path);
    QFETCH(QString, methods);
    QStringList seen;
    for (const FateServer::Request &r : m_server.requests()) {
        if (r.path == path.toLatin1())
            seen << QString::fromLatin1(r.method);
    }
    // Checks of different addresses overlap: only how many of each method counts.
    QStringList expected = methods.split(u' ');
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

void TestLinkCheck::noCookiesNoCredentials()
{
    QVERIFY(!m_server.requests().isEmpty());
    for (const FateServer::Request &r : m_server.requests()) {
        QCOMPARE(r.userAgent, QByteArray("Orvanta/4.0.0 (link check)"));
        QVERIFY2(!r.headers.toLower().contains("\ncookie:"), r.headers.constData());
        QVERIFY2(!r.headers.toLower().contains("\nauthorization:"), r.headers.constData());
    }

    // Credentials written into an address stay home.
    FateServer server;
    QVERIFY(server.listen({QHostAddress(QStringLiteral("127.0.0.4"))}));
    const QString address = QStringLiteral("http://someone:secret@127.0.0.4:%1/login")
                                .arg(server.port(QStringLiteral("127.0.0.4")));
    test::LoopbackTransport transport;
    LinkChecker checker(transport, CheckOptions{});
    CheckRun run(checker);
    checker.start({address});
    QVERIFY(run.waitForEnd(20000));
    QCOMPARE(server.requestCount(), 2);
    for (const FateServer::Request &r : server.requests())
        QVERIFY2(!r.headers.toLower().contains("authorization:"), r.headers.constData());
    QCOMPARE(run.results.value(address).reason, QStringLiteral("要ログイン"));
}

void TestLinkCheck::retryAfterIsHonoured()
{
    QList<qint64> times;
    for (const FateServer::Request &r : m_server.requests()) {
        if (r.path == "/slow-down")
            times << r.atMs;
    }
    QCOMPARE(times.size(), 2);
    QVERIFY2(times[1] - times[0] >= 950, qPrintable(QString::number(times[1] - times[0])));
}

// The same address under several texts and many shortcuts: asked once, answered for each.
void TestLinkCheck::eachAddressOnce()
{
    FateServer server;
    const QString host = QStringLiteral("127.0.0.5");
    QVERIFY(server.listen({QHostAddress(host)}));
    QStringList addresses;
    QStringList distinct;
    for (const char *path : {"/ok", "/head-405", "/head-404", "/moved", "/found", "/moved-gone",
                             "/loop", "/missing", "/gone", "/error", "/busy-once", "/login",
                             "/forbidden", "/slow-down", "/late", "/hang-up"})
        distinct << server.url(host, QString::fromLatin1(path));
    for (int i = 0; i < 100; ++i)
        distinct << server.url(host, QStringLiteral("/page/%1").arg(i));
    for (const QString &a : distinct) {
        addresses << a << a;
        QUrl upper(a);
        upper.setScheme(QStringLiteral("HTTP"));
        addresses << upper.toString() << a + QStringLiteral("#part");
    }

    test::LoopbackTransport transport;
    LinkChecker checker(transport, CheckOptions{});
    CheckRun run(checker);
    checker.start(addresses);
    QVERIFY(run.waitForEnd(30000));
    QCOMPARE(checker.total(), distinct.size());
    for (const QString &a : addresses)
        QVERIFY2(run.results.contains(a), qPrintable(a));
    QCOMPARE(run.results.value(addresses[4 * 3] + QStringLiteral("#part")).finalAddress,
             server.url(host, QStringLiteral("/ok#part")));
    QVERIFY2(server.requestCount() <= distinct.size() * 13 / 10,
             qPrintable(QStringLiteral("%1 requests for %2 addresses")
                            .arg(server.requestCount())
                            .arg(distinct.size())));
    for (const FateServer::Request &r : server.requests()) {
        if (r.path.startsWith("/page/"))
            QCOMPARE(r.method, QByteArray("HEAD"));
    }
    int pages = 0;
    for (const FateServer::Request &r : server.requests())
        pages += r.path.startsWith("/page/") ? 1 : 0;
    QCOMPARE(pages, 100);
}

void TestLinkCheck::limitsAtOnce_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("perHost");
    QTest::addColumn<int>("hosts");
    QTest::newRow("defaults, one host") << 32 << 4 << 1;
    QTest::newRow("defaults, ten hosts") << 32 << 4 << 10;
    QTest::newRow("two per host") << 32 << 2 << 3;
    QTest::newRow("jobs below hosts x per host") << 6 << 4 << 3;
    QTest::newRow("one at a time") << 1 << 4 << 2;
}

void TestLinkCheck::limitsAtOnce()
{
    QFETCH(int, jobs);
    QFETCH(int, perHost);
    QFETCH(int, hosts);
    FateServer server;
    QList<QHostAddress> addresses;
    for (int h = 1; h <= hosts; ++h)
        addresses << QHostAddress(QStringLiteral("127.0.0.%1").arg(h));
    QVERIFY(server.listen(addresses));
    server.setExtraDelay(50); // long enough for requests to overlap
    QStringList links;
    for (int i = 0; i < 12; ++i) {
        for (const QHostAddress &a : addresses) {
            links << server.url(a.toString(), QStringLiteral("/page/%1").arg(i));
            if (i % 4 == 0) // a redirect to another host's page holds a slot there too
                links << server.url(a.toString(), QStringLiteral("/hops/2"));
        }
    }
    test::LoopbackTransport transport;
    CheckOptions options;
    options.jobs = jobs;
    options.perHost = perHost;
    LinkChecker checker(transport, options);
    CheckRun run(checker);
    checker.start(links);
    QVERIFY(run.waitForEnd(60000));
    for (const QHostAddress &a : addresses) {
        QVERIFY2(server.peakAtOnce(a.toString()) <= perHost,
                 qPrintable(QString::number(server.peakAtOnce(a.toString()))));
    }
    QVERIFY2(server.peakTotal() <= jobs, qPrintable(QString::number(server.peakTotal())));
    // Not one at a time either: the limits are reached.
    QCOMPARE(server.peakTotal(), std::min(jobs, perHost * hosts));
    QVERIFY(checker.peakPerHost() <= perHost);
}

void TestLinkCheck::cancelMidCheck()
{
    FateServer server;
    const QString host = QStringLiteral("127.0.0.6");
    QVERIFY(server.listen({QHostAddress(host)}));
    QStringList links{server.url(host, QStringLiteral("/ok"))};
    for (int i = 0; i < 40; ++i)
        links << server.url(host, QStringLiteral("/stall?%1").arg(i));
    test::LoopbackTransport transport;
    LinkChecker checker(transport, CheckOptions{});
    CheckRun run(checker);
    int afterCancel = 0;
    bool cancelled = false;
    connect(&checker, &LinkChecker::checked, &checker, [&] { afterCancel += cancelled ? 1 : 0; });
    checker.start(links);
    QTRY_VERIFY_WITH_TIMEOUT(server.openNow() == 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(run.results.size(), 1, 10000);
    QVERIFY(checker.isRunning());
    cancelled = true;
    checker.cancel();
    QVERIFY(run.finished);
    QVERIFY(run.cancelled);
    QVERIFY(!checker.isRunning());
    // The requests on their way are dropped, and nothing more is sent or reported.
    QTRY_COMPARE_WITH_TIMEOUT(server.openNow(), 0, 10000);
    const int sent = server.requestCount();
    QTest::qWait(200);
    QCOMPARE(server.requestCount(), sent);
    QCOMPARE(afterCancel, 0);

    // A cancel from inside a result's signal, then a new start on the same checker.
    CheckRun again(checker);
    connect(&checker, &LinkChecker::checked, &checker, [&](const LinkResult &) {
        if (!again.cancelled)
            checker.cancel();
    });
    checker.start(
        {server.url(host, QStringLiteral("/ok")), server.url(host, QStringLiteral("/page/1"))});
    QVERIFY(again.waitForEnd(10000));
    QVERIFY(again.cancelled);
    QCOMPARE(again.results.size(), 1);
}

void TestLinkCheck::deleteMidCheck()
{
    FateServer server;
    const QString host = QStringLiteral("127.0.0.7");
    QVERIFY(server.listen({QHostAddress(host)}));
    test::LoopbackTransport transport;
    {
        LinkChecker checker(transport, CheckOptions{});
        checker.start({server.url(host, QStringLiteral("/stall")),
                       server.url(host, QStringLiteral("/late"))});
        QTRY_COMPARE_WITH_TIMEOUT(server.openNow(), 2, 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.openNow(), 0, 10000);
}

void TestLinkCheck::emptyList()
{
    test::LoopbackTransport transport;
    LinkChecker checker(transport, CheckOptions{});
    CheckRun run(checker);
    checker.start({});
    QVERIFY(!run.finished); // never from inside start()
    QVERIFY(run.waitForEnd(5000));
    QVERIFY(!run.cancelled);
    QCOMPARE(checker.total(), 0);
}

void TestLinkCheck::verdictNames_data()
{
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("caption");
    QTest::newRow("ok") << Verdict::ok << "ok"
                        << "正常";
    QTest::newRow("moved") << Verdict::moved << "moved"
                           << "移転";
    QTest::newRow("dead") << Verdict::dead << "dead"
                          << "リンク切れ";
    QTest::newRow("doubtful") << Verdict::doubtful << "doubtful"
                              << "要確認";
    QTest::newRow("skipped") << Verdict::skipped << "skipped"
                             << "対象外";
}

void TestLinkCheck::verdictNames()
{
    QFETCH(Verdict, verdict);
    QFETCH(QString, word);
    QFETCH(QString, caption);
    QCOMPARE(verdictWord(verdict), word);
    QCOMPARE(verdictCaption(verdict), caption);
    Verdict back = Verdict::skipped;
    QVERIFY(verdictFromWord(word, &back));
    QCOMPARE(verdictWord(back), word);
    QVERIFY(!verdictFromWord(caption, &back));
}

QTEST_GUILESS_MAIN(TestLinkCheck)
#include "tst_linkcheck.moc"
