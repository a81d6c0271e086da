#include "linkcheck/httpanswer.h"
#include "linkcheck/linkchecker.h"
#include "support/fateserver.h"
#include "support/loopbacktransport.h"
#include "support/treebuilder.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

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

// An HTTP server on a thread of its own that answers GET with 200 and a body without end, as
// fast as it can, and HEAD with 405: it keeps sending while the checker's thread is busy.
class EndlessServer : public QThread
{
public:
    ~EndlessServer() override
    {
        quit();
        wait();
    }
    quint16 startListening()
    {
        start();
        while (m_port.loadAcquire() == 0)
            QThread::msleep(1);
        return quint16(m_port.loadAcquire());
    }
    qint64 bodyBytes() const { return m_sent.loadAcquire(); }
    int openConnections() const { return m_open.loadAcquire(); }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress(QStringLiteral("127.0.0.8")), 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                serve(socket);
        });
        m_port.storeRelease(server.serverPort());
        exec();
    }

private:
    void serve(QTcpSocket *socket)
    {
        m_open.fetchAndAddRelaxed(1);
        auto head = std::make_shared<QByteArray>();
        auto body = std::make_shared<bool>(false);
        const QByteArray chunk(64 * 1024, 'x');
        auto more = [this, socket, chunk, body] {
            if (*body && socket->state() == QAbstractSocket::ConnectedState &&
                socket->bytesToWrite() < 256 * 1024)
                socket->write(chunk);
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, body, more] {
            *head += socket->readAll();
            if (*body || !head->contains("\r\n\r\n"))
                return;
            if (head->startsWith("HEAD")) {
                socket->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                head->clear(); // the connection may carry the next request
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
            *body = true;
            more();
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, body, more](qint64 n) {
            if (*body)
                m_sent.fetchAndAddRelaxed(n);
            more();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_open.fetchAndAddRelaxed(-1);
            socket->deleteLater();
        });
    }

    QAtomicInt m_port = 0;
    QAtomicInteger<qint64> m_sent = 0;
    QAtomicInt m_open = 0;
};

// Answers each request with the same failure, once the loop turns.
class FailingTransport final : public Transport
{
public:
    explicit FailingTransport(ProbeAnswer answer) : m_answer(std::move(answer)) {}
    ProbeReply *send(const ProbeRequest &) override
    {
        ++sent;
        return new test::LoopbackTransport::CannedReply(m_answer);
    }
    int sent = 0;

private:
    ProbeAnswer m_answer;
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
    void reasonWords_data();
    void reasonWords();
    void answerHeads_data();
    void answerHeads();
    void withoutPassword_data();
    void withoutPassword();
    void cookiesStayInTheirChain();
    void retryPauseHoldsNoSlot();
    void getStopsAfterTheHeaders();
    void networkFailureDecidesNothing_data();
    void networkFailureDecidesNothing();
    void deadOnlyWhereOtherHostsAnswer_data();
    void deadOnlyWhereOtherHostsAnswer();
    void proxyFailureIsDoubtful();
    void noSecondErrorFromTheNetworkLibrary();
    void tryHttps_data();
    void tryHttps();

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
    for (const char *path : {"/ok",
                             "/head-405",
                             "/head-404",
                             "/moved",
                             "/found",
                             "/moved-gone",
                             "/loop",
                             "/missing",
                             "/gone",
                             "/error",
                             "/busy-once",
                             "/login",
                             "/forbidden",
                             "/slow-down",
                             "/stall",
                             "/late",
                             "/hang-up",
                             "/hops/10",
                             "/hops/11",
                             "/hops/20",
                             "/hops/21",
                             "/cookie-once",
                             "/needs-cookie",
                             "/early-hints",
                             "/moved-twice",
                             "/permanent-temporary",
                             "/temporary-permanent"})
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
    row("11 redirects") << local("/hops/11") << Verdict::ok << 200 << QString()
                        << QStringLiteral("HTTP 200");
    row("20 redirects, as browsers follow")
        << local("/hops/20") << Verdict::ok << 200 << QString() << QStringLiteral("HTTP 200");
    row("21 redirects") << local("/hops/21") << Verdict::dead << 302 << QString()
                        << QStringLiteral("転送が多すぎる");
    row("302 to itself with a cookie, then 200")
        << local("/cookie-once") << Verdict::ok << 200 << QString() << QStringLiteral("HTTP 200");
    row("another chain's cookie is not sent") << local("/needs-cookie") << Verdict::doubtful << 403
                                              << QString() << QStringLiteral("HTTP 403");
    row("103 Early Hints, then 200")
        << local("/early-hints") << Verdict::ok << 200 << QString() << QStringLiteral("HTTP 200");
    row("301 to a 301 to a live page") << local("/moved-twice") << Verdict::moved << 200
                                       << local("/ok") << QStringLiteral("HTTP 301");
    row("301 to a 302: moved to the 301's target")
        << local("/permanent-temporary") << Verdict::moved << 200 << local("/found")
        << QStringLiteral("HTTP 301");
    row("302 to a 301: not moved") << local("/temporary-permanent") << Verdict::ok << 200
                                   << QString() << QStringLiteral("HTTP 200");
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
    QCOMPARE(reasonWord(r), reason);
}

// HEAD first, GET where HEAD gives no 2xx or 3xx, one retry: what reached the server.
void TestLinkCheck::requestsPerFate_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("methods");
    // Itself, and the end of /moved, /found, /moved-twice, /permanent-temporary and
    // /temporary-permanent.
    QTest::newRow("200") << "/ok"
                         << "HEAD HEAD HEAD HEAD HEAD HEAD";
    QTest::newRow("HEAD 405") << "/head-405"
                              << "HEAD GET";
    QTest::newRow("301") << "/moved"
                         << "HEAD HEAD HEAD"; // itself, after /moved-twice and /temporary-permanent
    QTest::newRow("302 to itself with a cookie") << "/cookie-once"
                                                 << "HEAD HEAD";
    QTest::newRow("103, then 200") << "/early-hints"
                                   << "HEAD";
    QTest::newRow("301 to a 404") << "/moved-gone"
                                  << "HEAD";
    QTest::newRow("404") << "/missing"
                         << "HEAD GET HEAD GET"; // itself, and after /moved-gone
    // Each answer sets a cookie: asked again with it, then the same again is a loop.
    QTest::newRow("loop") << "/loop"
                          << "HEAD HEAD";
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
    // A cookie goes on only within a chain of redirects: where a chain begins (the first
    // request of an address no redirect leads to), none.
    const QList<QByteArray> followed{"/ok",    "/missing",     "/loop", "/moved",
                                     "/found", "/cookie-once", "/hops/"};
    QSet<QByteArray> begun;
    for (const FateServer::Request &r : m_server.requests()) {
        QCOMPARE(r.userAgent, QByteArray("Orvanta/4.0.0 (link check)"));
        QVERIFY2(!r.headers.toLower().contains("\nauthorization:"), r.headers.constData());
        if (begun.contains(r.path) ||
            std::any_of(followed.begin(), followed.end(),
                        [&](const QByteArray &p) { return r.path.startsWith(p); }))
            continue;
        begun.insert(r.path);
        QVERIFY2(!r.headers.toLower().contains("\ncookie:"), r.headers.constData());
    }
    QVERIFY(begun.size() > 10);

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
    QCOMPARE(reasonWord(run.results.value(address)), QStringLiteral("要ログイン"));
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
        for (qsizetype h = 0; h < addresses.size(); ++h) {
            const QString here = addresses[h].toString();
            const QString next = addresses[(h + 1) % addresses.size()].toString();
            links << server.url(here, QStringLiteral("/page/%1").arg(i));
            if (i % 4 == 0)
                links << server.url(here, QStringLiteral("/hops/2"));
            // A redirect to another host's page holds a slot there, not here.
            if (i % 3 == 0)
                links << server.url(here, QStringLiteral("/to/%1/page/r%2").arg(next).arg(i));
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
    QTest::newRow("upgradable") << Verdict::upgradable << "upgradable"
                                << "https化できる";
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

void TestLinkCheck::reasonWords_data()
{
    QTest::addColumn<QString>("word");
    for (const char16_t *word : {u"HTTP 404",
                                 u"名前が見つからない",
                                 u"接続を拒否された",
                                 u"応答なしで切断された",
                                 u"時間切れ",
                                 u"TLSエラー",
                                 u"接続できない",
                                 u"プロキシーに接続できない",
                                 u"アドレスが読めない",
                                 u"ホスト名がない",
                                 u"対象外 (mailto:)",
                                 u"他のコンピューターのファイル",
                                 u"ファイルがある",
                                 u"ファイルがない",
                                 u"要ログイン",
                                 u"転送先が読めない",
                                 u"応答が読めない",
                                 u"転送がループしている",
                                 u"転送が多すぎる",
                                 u"アドレスがない",
                                 u"移転先に書き換え済み",
                                 u"httpsで応答する",
                                 u"Network unreachable"})
        QTest::newRow(QString::fromUtf16(word).toUtf8().constData()) << QString::fromUtf16(word);
}

// Each reason is kept in the cache and the report by its word, and read back as the same.
void TestLinkCheck::reasonWords()
{
    QFETCH(QString, word);
    LinkResult r;
    setReasonFromWord(r, word);
    QCOMPARE(reasonWord(r), word);
    QVERIFY(!readableReason(r).isEmpty());
}

void TestLinkCheck::answerHeads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("read"); // "status|location|retry-after|cookies", or what it is
    QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                         << "200|||";
    QTest::newRow("103 first") << QByteArray("HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n"
                                             "HTTP/1.1 302 Found\r\nlocation:  /next \r\n\r\n")
                               << "302|/next||";
    QTest::newRow("100, then 103, then 404")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"
                      "HTTP/1.1 404 Not Found\r\n\r\n")
        << "404|||";
    QTest::newRow("101 is an answer") << QByteArray("HTTP/1.1 101 Switching\r\n\r\n") << "101|||";
    QTest::newRow("cookies and a retry") << QByteArray("HTTP/1.0 503 Busy\nSet-Cookie: a=1\n"
                                                       "Retry-After: 2\nSet-Cookie: b=2\n\n")
                                         << "503||2|a=1 b=2";
    QTest::newRow("still to come") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << "more";
    QTest::newRow("only a 103 so far")
        << QByteArray("HTTP/1.1 103 Early Hints\r\n\r\nHTTP/1.1") << "more";
    QTest::newRow("no HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << "unreadable";
    QTest::newRow("a status of two digits") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << "unreadable";
    QTest::newRow("a head without end")
        << "HTTP/1.1 200 OK\r\nX: " + QByteArray(70000, 'x') << "unreadable";
}

// The head of an answer, read from bytes as they come: whole, or a byte at a time.
void TestLinkCheck::answerHeads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, read);
    for (qsizetype piece : {bytes.size(), qsizetype(1)}) {
        QByteArray buffer;
        HttpAnswer::Head head;
        HttpAnswer::Found found = HttpAnswer::Found::more;
        for (qsizetype at = 0; at < bytes.size() && found == HttpAnswer::Found::more; at += piece) {
            buffer += bytes.mid(at, piece);
            found = HttpAnswer::take(buffer, head);
        }
        QString got = found == HttpAnswer::Found::more         ? QStringLiteral("more")
                      : found == HttpAnswer::Found::unreadable ? QStringLiteral("unreadable")
                                                               : QString();
        if (found == HttpAnswer::Found::head)
            got = QStringLiteral("%1|%2|%3|%4")
                      .arg(head.status)
                      .arg(QString::fromLatin1(head.location), QString::fromLatin1(head.retryAfter),
                           QString::fromLatin1(head.setCookie).replace(u'\n', u' '));
        QCOMPARE(got, read);
    }
}

void TestLinkCheck::withoutPassword_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("written");
    QTest::newRow("user and password") << "http://someone:secret@example.com/a?b=c"
                                       << "http://someone:***@example.com/a?b=c";
    QTest::newRow("an @ in the password") << "https://me:p@ss@host:8080/"
                                          << "https://me:***@host:8080/";
    QTest::newRow("a user only") << "ftp://me@host/file"
                                 << "ftp://me@host/file";
    QTest::newRow("an @ in the path") << "http://host/mail@here"
                                      << "http://host/mail@here";
    QTest::newRow("none") << "http://host/"
                          << "http://host/";
    QTest::newRow("not a web address") << "mailto:a:b@example.com"
                                       << "mailto:a:b@example.com";
    QTest::newRow("empty password") << "http://me:@host/"
                                    << "http://me:***@host/";
}

void TestLinkCheck::withoutPassword()
{
    QFETCH(QString, address);
    QFETCH(QString, written);
    QCOMPARE(orvanta::withoutPassword(address), written);
    QCOMPARE(orvanta::withoutPassword(written), written);
}

// A cookie a chain is given goes back within that chain, and nowhere else.
void TestLinkCheck::cookiesStayInTheirChain()
{
    QList<QByteArray> cookieLines;
    for (const FateServer::Request &r : m_server.requests()) {
        if (r.path != "/cookie-once")
            continue;
        QByteArray line;
        for (const QByteArray &h : r.headers.split('\n'))
            if (h.toLower().startsWith("cookie:"))
                line = h.trimmed();
        cookieLines << line;
    }
    QCOMPARE(cookieLines.size(), 2);
    QCOMPARE(cookieLines[0], QByteArray());
    QVERIFY2(cookieLines[1].contains("seen=1"), cookieLines[1].constData());
    for (const FateServer::Request &r : m_server.requests())
        if (r.path == "/needs-cookie")
            QVERIFY2(!r.headers.contains("seen=1"), r.headers.constData());
}

// While an address waits before its retry, others are asked: the pause holds no slot.
void TestLinkCheck::retryPauseHoldsNoSlot()
{
    FateServer server;
    const QString host = QStringLiteral("127.0.0.9");
    QVERIFY(server.listen({QHostAddress(host)}));
    test::LoopbackTransport transport;
    CheckOptions options;
    options.jobs = 1;
    LinkChecker checker(transport, options);
    CheckRun run(checker);
    checker.start({server.url(host, QStringLiteral("/slow-down")),
                   server.url(host, QStringLiteral("/page/1")),
                   server.url(host, QStringLiteral("/page/2"))});
    QVERIFY(run.waitForEnd(20000));
    QList<qint64> slowDown;
    qint64 lastPage = -1;
    for (const FateServer::Request &r : server.requests()) {
        if (r.path == "/slow-down")
            slowDown << r.atMs;
        else
            lastPage = std::max(lastPage, r.atMs);
    }
    QCOMPARE(slowDown.size(), 2);
    // Both pages were asked during the second's pause (Retry-After: 1), not after it.
    QVERIFY2(lastPage < slowDown[1],
             qPrintable(QStringLiteral("%1 >= %2").arg(lastPage).arg(slowDown[1])));
    QCOMPARE(verdictWord(run.results.value(server.url(host, QStringLiteral("/slow-down"))).verdict),
             QStringLiteral("ok"));
}

// A GET reads the status and headers, then stops, even while the program is too busy to
// come back to it at once.
void TestLinkCheck::getStopsAfterTheHeaders()
{
    EndlessServer endless;
    const quint16 port = endless.startListening();
    const QString address = QStringLiteral("http://127.0.0.8:%1/endless").arg(port);
    test::LoopbackTransport transport;
    LinkChecker checker(transport, CheckOptions{});
    CheckRun run(checker);
    // Under load: the thread of the check is held up as each result comes.
    connect(&checker, &LinkChecker::checked, &checker, [] { QThread::msleep(300); });
    checker.start({address});
    QVERIFY(run.waitForEnd(20000));
    QCOMPARE(run.results.value(address).status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 10000);
    // What the server got out before the connection closed: its socket buffers at most.
    QVERIFY2(endless.bodyBytes() < qint64(16) << 20,
             qPrintable(QStringLiteral("%1 bytes of the body sent").arg(endless.bodyBytes())));
}

void TestLinkCheck::networkFailureDecidesNothing_data()
{
    QTest::addColumn<bool>("refusing"); // every port refused, else no name server answers
    QTest::addColumn<bool>("goOn");
    QTest::newRow("no answer from the name server, stopped") << false << false;
    QTest::newRow("no answer from the name server, gone on") << false << true;
    QTest::newRow("every port refused, stopped") << true << false;
    QTest::newRow("every port refused, gone on") << true << true;
}

// When no host of the first ones can be reached, the check waits and asks; either way no
// result is dead.
void TestLinkCheck::networkFailureDecidesNothing()
{
    QFETCH(bool, refusing);
    QFETCH(bool, goOn);
    test::NeverAnswers silent;
    test::LoopbackTransport loopback;
    Transport &transport = refusing ? static_cast<Transport &>(loopback) : silent;
    QStringList addresses;
    for (int h = 11; h <= 22; ++h) {
        const QString host = QStringLiteral("127.0.0.%1").arg(h);
        const quint16 port = refusing ? test::deadPort(QHostAddress(host)) : 80;
        for (int i = 0; i < 3; ++i)
            addresses << QStringLiteral("http://%1:%2/page/%3").arg(host).arg(port).arg(i);
    }
    CheckOptions options;
    options.timeoutMs = 200;
    options.retryPauseMs = 20;
    LinkChecker checker(transport, options);
    CheckRun run(checker);
    QList<NetworkTrouble> troubles;
    connect(&checker, &LinkChecker::networkFailing, &checker,
            [&](const NetworkTrouble &t) { troubles << t; });
    checker.start(addresses);
    QTRY_COMPARE_WITH_TIMEOUT(troubles.size(), 1, 10000);
    QVERIFY(checker.isWaiting());
    QCOMPARE(troubles[0].hosts, LinkChecker::kWatchedHosts);
    QVERIFY(troubles[0].proxies.isEmpty());
    for (const LinkResult &r : std::as_const(run.results))
        QVERIFY2(r.verdict != Verdict::dead, qPrintable(r.address));
    if (goOn)
        checker.resume();
    else
        checker.cancel();
    QVERIFY(run.waitForEnd(20000));
    QCOMPARE(run.cancelled, !goOn);
    QCOMPARE(troubles.size(), 1); // asked once
    for (const LinkResult &r : std::as_const(run.results))
        QVERIFY2(r.verdict != Verdict::dead, qPrintable(r.address));
    if (goOn) {
        QCOMPARE(run.results.size(), addresses.size());
        const LinkResult r = run.results.value(addresses.first());
        QCOMPARE(verdictWord(r.verdict), QStringLiteral("doubtful"));
        QCOMPARE(reasonWord(r),
                 refusing ? QStringLiteral("接続を拒否された") : QStringLiteral("時間切れ"));
    }
}

void TestLinkCheck::deadOnlyWhereOtherHostsAnswer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a name that does not resolve")
        << QStringLiteral("http://no-such-host.invalid/") << QStringLiteral("名前が見つからない");
    QTest::newRow("a refused connection")
        << QStringLiteral("http://127.0.0.23:%1/")
               .arg(test::deadPort(QHostAddress(QStringLiteral("127.0.0.23"))))
        << QStringLiteral("接続を拒否された");
}

// A host that cannot be found or refuses is dead where another host of the same check
// answers; alone, it may be the network's fault: doubtful.
void TestLinkCheck::deadOnlyWhereOtherHostsAnswer()
{
    QFETCH(QString, address);
    QFETCH(QString, reason);
    for (bool alone : {true, false}) {
        test::LoopbackTransport transport;
        LinkChecker checker(transport, CheckOptions{});
        CheckRun run(checker);
        QStringList addresses{address};
        if (!alone)
            addresses << m_server.url(kHost, QStringLiteral("/page/evidence"));
        checker.start(addresses);
        QVERIFY(run.waitForEnd(20000));
        const LinkResult r = run.results.value(address);
        QCOMPARE(verdictWord(r.verdict),
                 alone ? QStringLiteral("doubtful") : QStringLiteral("dead"));
        QCOMPARE(reasonWord(r), reason);
    }
}

// The configured proxy refusing is the proxy's fault: doubtful, and named.
void TestLinkCheck::proxyFailureIsDoubtful()
{
    ProbeAnswer refused;
    refused.failure = ProbeAnswer::Failure::proxy;
    refused.proxy = QStringLiteral("127.0.0.99:3128");
    FailingTransport transport(refused);
    LinkChecker checker(transport, CheckOptions{});
    CheckRun run(checker);
    checker.start({QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")});
    QVERIFY(run.waitForEnd(10000));
    for (const LinkResult &r : std::as_const(run.results)) {
        QCOMPARE(verdictWord(r.verdict), QStringLiteral("doubtful"));
        QCOMPARE(reasonWord(r), QStringLiteral("プロキシーに接続できない"));
    }
    QCOMPARE(checker.failedProxies(), QStringList{QStringLiteral("127.0.0.99:3128")});
    QCOMPARE(transport.sent, 2); // not retried: the proxy does not come back in a second
}

namespace {
QStringList g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

// Stopping a request that the network library was about to fail on its own made it warn
// "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once."
// (a connection closed in the body just after the headers); a request here stops without it.
void TestLinkCheck::noSecondErrorFromTheNetworkLibrary()
{
    FateServer server;
    const QString host = QStringLiteral("127.0.0.24");
    QVERIFY(server.listen({QHostAddress(host)}));
    QStringList addresses;
    for (int i = 0; i < 600; ++i)
        addresses << server.url(host, QStringLiteral("/cut-short?%1").arg(i));
    test::LoopbackTransport transport;
    CheckOptions options;
    options.perHost = 32;
    LinkChecker checker(transport, options);
    CheckRun run(checker);
    g_warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepWarning);
    checker.start(addresses);
    const bool ended = run.waitForEnd(60000);
    qInstallMessageHandler(before);
    QVERIFY(ended);
    QCOMPARE(run.results.size(), addresses.size());
    QVERIFY2(g_warnings.filter(QStringLiteral("must only be called once")).isEmpty(),
             qPrintable(g_warnings.join(u'\n')));
}

void TestLinkCheck::tryHttps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("final"); // the https form is the new address
    QTest::addColumn<QString>("methods");
    QTest::newRow("ok on both") << "/ok"
                                << "upgradable"
                                << "httpsで応答する" << true << "HEAD HEAD";
    QTest::newRow("HEAD refused on both, GET answers")
        << "/head-405"
        << "upgradable"
        << "httpsで応答する" << true << "HEAD GET HEAD GET";
    QTest::newRow("dead on both") << "/missing"
                                  << "dead"
                                  << "HTTP 404" << false << "HEAD GET HEAD GET";
    QTest::newRow("moved: its own new address") << "/moved"
                                                << "moved"
                                                << "HTTP 301" << false << "HEAD HEAD";
    QTest::newRow("doubtful: not asked on https") << "/forbidden"
                                                  << "doubtful"
                                                  << "HTTP 403" << false << "HEAD GET";
}

// With --try-https, an http address also asks its https form, with the same host, path and
// query; where that answers, the verdict is upgradable. Each form is asked at most twice.
void TestLinkCheck::tryHttps()
{
    QFETCH(QString, path);
    QFETCH(QString, verdict);
    QFETCH(QString, reason);
    QFETCH(bool, final);
    QFETCH(QString, methods);
    const QString host = QStringLiteral("127.0.0.25");
    const auto cert = test::SelfSigned::make(host);
    QVERIFY(!cert.certificate.isEmpty());
    FateServer plain;
    FateServer tls;
    QVERIFY(plain.listen({QHostAddress(host)}));
    QVERIFY(tls.listen({QHostAddress(host)}, cert.certificate, cert.key));
    test::LoopbackTransport transport;
    transport.serveHttps(host, tls.port(host), QSslCertificate(cert.certificate));
    CheckOptions options;
    options.tryHttps = true;
    LinkChecker checker(transport, options);
    CheckRun run(checker);
    const QString address = plain.url(host, path + QStringLiteral("?q=1"));
    checker.start({address, address + QStringLiteral("#part")});
    QVERIFY(run.waitForEnd(20000));
    const LinkResult r = run.results.value(address);
    QCOMPARE(verdictWord(r.verdict), verdict);
    QCOMPARE(reasonWord(r), reason);
    if (final) {
        QCOMPARE(r.finalAddress, QStringLiteral("https://%1%2?q=1").arg(host, path));
        QCOMPARE(run.results.value(address + QStringLiteral("#part")).finalAddress,
                 QStringLiteral("https://%1%2?q=1#part").arg(host, path));
    }
    QStringList asked;
    for (const FateServer::Request &q : plain.requests())
        asked << QString::fromLatin1(q.method);
    for (const FateServer::Request &q : tls.requests()) {
        asked << QString::fromLatin1(q.method);
        QCOMPARE(q.path, (path + QStringLiteral("?q=1")).toLatin1());
    }
    QCOMPARE(asked.join(u' '), methods);

    // Without the option, https is never asked.
    LinkChecker without(transport, CheckOptions{});
    CheckRun again(without);
    const int before = tls.requestCount();
    without.start({address});
    QVERIFY(again.waitForEnd(20000));
    QCOMPARE(tls.requestCount(), before);
    QVERIFY(again.results.value(address).verdict != Verdict::upgradable);
}

QTEST_GUILESS_MAIN(TestLinkCheck)
#include "tst_linkcheck.moc"
