#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace orvanta::test {

// A small HTTP/1.1 server on loopback addresses, with one path for each fate a link can meet.
// Each address is a host of its own: the server counts the requests each has at once.
//
//   /ok            200                     /missing     404
//   /head-405      HEAD 405, GET 200       /gone        410
//   /head-404      HEAD 404, GET 200       /error       500 every time
//   /moved         301 to /ok              /busy-once   503 once, then 200
//   /found         302 to /ok              /login       401
//   /moved-gone    301 to /missing         /forbidden   403
//   /loop          302 to itself           /slow-down   429 with Retry-After: 1 once, then 200
//   /stall         answers after 30 s      /late        answers after 2 s
//   /hang-up       closes without an answer
//   /page/N        200 (any N)             /hops/N      302 to /hops/N-1, /hops/0 is 200
//   /to/HOST/PATH  302 to /PATH on HOST (another address of this server)
//   /cookie-once   302 to itself with Set-Cookie: seen=1, 200 once the cookie comes back
//   /needs-cookie  200 with the cookie seen=1, else 403
//   /early-hints   103 Early Hints, then 200
//   /moved-twice   301 to /moved               /permanent-temporary  301 to /found
//   /temporary-permanent  302 to /moved        /cut-short  HEAD 405, GET 200 cut short
// Every answer sets the cookie visit=1. A request in absolute form (as to a proxy) is served
// as its path, and counted as proxied.
class FateServer : public QObject
{
public:
    struct Request
    {
        QString host;
        QByteArray method;
        QByteArray path;
        QByteArray userAgent;
        QByteArray headers;
        qint64 atMs = 0;      // since the server started
        bool proxied = false; // asked in absolute form, as a proxy is
    };

    FateServer() { m_clock.start(); }
    ~FateServer() override
    {
        // Sockets go before the servers that made them.
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
            delete socket.data();
    }

    // Listens on each address (on a port of its own). With a certificate and key in PEM,
    // it speaks only TLS.
    bool listen(const QList<QHostAddress> &addresses, const QByteArray &certificate = {},
                const QByteArray &key = {})
    {
        for (const QHostAddress &address : addresses) {
            std::unique_ptr<QTcpServer> server;
            if (!certificate.isEmpty()) {
                auto tls = std::make_unique<QSslServer>();
                QSslConfiguration config = QSslConfiguration::defaultConfiguration();
                config.setLocalCertificate(QSslCertificate(certificate));
                config.setPrivateKey(QSslKey(key, QSsl::Rsa));
                config.setPeerVerifyMode(QSslSocket::VerifyNone);
                tls->setSslConfiguration(config);
                server = std::move(tls);
            } else {
                server = std::make_unique<QTcpServer>();
            }
            if (!server->listen(address, 0))
                return false;
            QTcpServer *raw = server.get();
            const QString host = address.toString();
            m_ports.insert(host, raw->serverPort());
            if (certificate.isEmpty()) {
                connect(raw, &QTcpServer::newConnection, this, [this, raw, host] {
                    while (QTcpSocket *socket = raw->nextPendingConnection())
                        adopt(socket, host);
                });
            } else {
                connect(raw, &QTcpServer::pendingConnectionAvailable, this, [this, raw, host] {
                    while (QTcpSocket *socket = raw->nextPendingConnection())
                        adopt(socket, host);
                });
            }
            m_servers.push_back(std::move(server));
        }
        return true;
    }

    quint16 port(const QString &host) const { return m_ports.value(host); }
    QString url(const QString &host, const QString &path,
                const QString &scheme = QStringLiteral("http")) const
    {
        return scheme + QStringLiteral("://") + host + u':' + QString::number(port(host)) + path;
    }

    int requestCount() const { return static_cast<int>(m_requests.size()); }
    const QList<Request> &requests() const { return m_requests; }
    // The most requests one host had at once (received, not yet answered).
    int peakAtOnce(const QString &host) const { return m_peak.value(host); }
    int peakAtOnce() const
    {
        int peak = 0;
        for (int p : m_peak)
            peak = std::max(peak, p);
        return peak;
    }
    // The most requests all hosts together had at once.
    int peakTotal() const { return m_peakTotal; }
    int openNow() const
    {
        int open = 0;
        for (int o : m_open)
            open += o;
        return open;
    }

    // Sends every request's reply after this long (the fates' own waits come on top).
    void setExtraDelay(int ms) { m_extraDelay = ms; }

private:
    struct Connection
    {
        QByteArray buffer;
        bool busy = false; // a request of this connection is not answered yet
    };

    void adopt(QTcpSocket *socket, const QString &host)
    {
        m_sockets.append(socket);
        auto connection = std::make_shared<Connection>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, host, connection] {
            connection->buffer += socket->readAll();
            serve(socket, host, connection);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, host, connection] {
            if (connection->busy) {
                connection->busy = false;
                --m_open[host];
            }
            socket->deleteLater();
        });
    }

    void serve(QTcpSocket *socket, const QString &host,
               const std::shared_ptr<Connection> &connection)
    {
        if (connection->busy)
            return;
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = connection->buffer.left(end);
        connection->buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        Request request{host, words.value(0), words.value(1), {}, head, m_clock.elapsed()};
        if (request.path.startsWith("http://")) {
            request.proxied = true;
            const qsizetype slash = request.path.indexOf('/', 7);
            request.path = slash < 0 ? QByteArray("/") : request.path.mid(slash);
        }
        const bool hasSeenCookie = head.toLower().contains("\ncookie:") && head.contains("seen=1");
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                request.userAgent = line.mid(11).trimmed();
        }
        m_requests.append(request);
        connection->busy = true;
        m_peak[host] = std::max(m_peak.value(host), ++m_open[host]);
        m_peakTotal = std::max(m_peakTotal, openNow());

        const QByteArray path = request.path.split('?').value(0);
        const bool isHead = request.method == "HEAD";
        const QByteArray onceKey = host.toLatin1() + path;
        int delay = 0;
        QByteArray status = "200 OK";
        QByteArray extra;
        QByteArray before; // an informational answer first
        bool hangUp = false;
        bool cutShort = false;
        if (path == "/ok" || path.startsWith("/page/")) {
        } else if (path == "/head-405") {
            if (isHead)
                status = "405 Method Not Allowed";
        } else if (path == "/head-404") {
            if (isHead)
                status = "404 Not Found";
        } else if (path == "/moved") {
            status = "301 Moved Permanently";
            extra = "Location: /ok\r\n";
        } else if (path == "/found") {
            status = "302 Found";
            extra = "Location: /ok\r\n";
        } else if (path == "/moved-gone") {
            status = "301 Moved Permanently";
            extra = "Location: /missing\r\n";
        } else if (path == "/loop") {
            status = "302 Found";
            extra = "Location: /loop\r\n";
        } else if (path == "/missing") {
            status = "404 Not Found";
        } else if (path == "/gone") {
            status = "410 Gone";
        } else if (path == "/error") {
            status = "500 Internal Server Error";
        } else if (path == "/busy-once") {
            if (!m_once.contains(onceKey))
                status = "503 Service Unavailable";
        } else if (path == "/login") {
            status = "401 Unauthorized";
            extra = "WWW-Authenticate: Basic realm=\"members\"\r\n";
        } else if (path == "/forbidden") {
            status = "403 Forbidden";
        } else if (path == "/slow-down") {
            if (!m_once.contains(onceKey)) {
                status = "429 Too Many Requests";
                extra = "Retry-After: 1\r\n";
            }
        } else if (path == "/stall") {
            delay = 30000;
        } else if (path == "/late") {
            delay = 2000;
        } else if (path == "/hang-up") {
            hangUp = true;
        } else if (path.startsWith("/to/")) {
            const QByteArray rest = path.mid(4);
            const qsizetype slash = rest.indexOf('/');
            const QString target = QString::fromLatin1(rest.left(slash));
            status = "302 Found";
            extra = "Location: " + url(target, QString::fromLatin1(rest.mid(slash))).toLatin1() +
                    "\r\n";
        } else if (path == "/cookie-once") {
            if (!hasSeenCookie) {
                status = "302 Found";
                extra = "Location: /cookie-once\r\nSet-Cookie: seen=1; Path=/\r\n";
            }
        } else if (path == "/needs-cookie") {
            if (!hasSeenCookie)
                status = "403 Forbidden";
        } else if (path == "/early-hints") {
            before = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
        } else if (path == "/moved-twice") {
            status = "301 Moved Permanently";
            extra = "Location: /moved\r\n";
        } else if (path == "/permanent-temporary") {
            status = "301 Moved Permanently";
            extra = "Location: /found\r\n";
        } else if (path == "/temporary-permanent") {
            status = "302 Found";
            extra = "Location: /moved\r\n";
        } else if (path == "/cut-short") {
            if (isHead)
                status = "405 Method Not Allowed";
            else
                cutShort = true;
        } else if (path.startsWith("/hops/")) {
            const int left = path.mid(6).toInt();
            if (left > 0) {
                status = "302 Found";
                extra = "Location: /hops/" + QByteArray::number(left - 1) + "\r\n";
            }
        } else {
            status = "404 Not Found";
        }
        m_once.insert(onceKey, true);

        const QByteArray body = "<html><body>" + status + "</body></html>\n";
        const QByteArray length = cutShort ? QByteArray("100000") : QByteArray::number(body.size());
        const QByteArray reply =
            before + "HTTP/1.1 " + status +
            "\r\nContent-Type: text/html\r\nSet-Cookie: visit=1; Path=/\r\nContent-Length: " +
            length + "\r\n" + extra + "\r\n" + (isHead ? QByteArray() : body);
        QPointer<QTcpSocket> guard(socket);
        auto answer = [this, guard, host, connection, reply, hangUp, cutShort] {
            if (!guard || !connection->busy)
                return;
            connection->busy = false;
            --m_open[host];
            if (hangUp) {
                guard->disconnectFromHost();
                return;
            }
            guard->write(reply);
            if (cutShort) {
                guard->disconnectFromHost();
                return;
            }
            serve(guard.data(), host, connection);
        };
        if (delay + m_extraDelay > 0)
            QTimer::singleShot(delay + m_extraDelay, socket, answer);
        else
            answer();
    }

    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QString, quint16> m_ports;
    QHash<QString, int> m_open;
    QHash<QString, int> m_peak;
    QHash<QByteArray, bool> m_once;
    QList<Request> m_requests;
    int m_extraDelay = 0;
    int m_peakTotal = 0;
    QElapsedTimer m_clock;
};

// A self-signed certificate and its key, made for one test with openssl.
struct SelfSigned
{
    QByteArray certificate;
    QByteArray key;

    static SelfSigned make(const QString &commonName)
    {
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=") +
                           (QHostAddress(commonName).isNull() ? QStringLiteral("DNS:")
                                                              : QStringLiteral("IP:")) +
                           commonName,
                       QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                       QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
        SelfSigned made;
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return made;
        QFile cert(dir.filePath(QStringLiteral("cert.pem")));
        QFile key(dir.filePath(QStringLiteral("key.pem")));
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            made.certificate = cert.readAll();
            made.key = key.readAll();
        }
        return made;
    }
};

// A port on HOST where nothing listens: taken, then let go.
inline quint16 deadPort(const QHostAddress &host)
{
    QTcpServer probe;
    if (!probe.listen(host, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace orvanta::test
