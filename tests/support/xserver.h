#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

namespace orvanta::test {

// A private X server (Xvfb) for the whole test program, with openbox on it as the
// window manager, as a user meets the window. Start it before the application object: it
// sets DISPLAY and the xcb platform. skipReason() is empty when it runs. The server picks a
// free display number itself (-displayfd), so that tests run side by side.
class XServer
{
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_skipReason = QStringLiteral("Xvfb is not installed: no window system to look at");
            return;
        }
        m_server = std::make_unique<QProcess>();
        m_server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_server->waitForReadyRead(20000))
            number += m_server->readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty()) {
            m_skipReason = QStringLiteral("Xvfb did not start: ") +
                           QString::fromLocal8Bit(m_server->readAllStandardError());
            return;
        }
        qputenv("DISPLAY", ":" + number);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~XServer()
    {
        for (QProcess *p : {m_manager.get(), m_server.get()}) {
            if (p) {
                p->terminate();
                p->waitForFinished(5000);
            }
        }
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    const QString &skipReason() const { return m_skipReason; }

    // Starts openbox on the server; false, with a reason to skip, if it is not managing
    // the screen within a while.
    bool startManager()
    {
        if (!m_skipReason.isEmpty())
            return false;
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            m_skipReason = QStringLiteral("openbox is not installed: no window manager");
            return false;
        }
        m_manager = std::make_unique<QProcess>();
        m_manager->start(openbox, {});
        // Running once it names itself on the root window.
        const bool running = m_manager->waitForStarted(10000) &&
                             QTest::qWaitFor(
                                 [] {
                                     QProcess xprop;
                                     xprop.start(QStringLiteral("xprop"),
                                                 {QStringLiteral("-root"),
                                                  QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                                     return xprop.waitForFinished(5000) &&
                                            xprop.readAllStandardOutput().contains("window id");
                                 },
                                 20000);
        if (!running)
            m_skipReason = QStringLiteral("openbox did not start on the private X server");
        return running;
    }

private:
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_manager;
    QString m_skipReason;
};

} // namespace orvanta::test
