#include "platform/interruptwatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace orvanta;

namespace {

volatile std::sig_atomic_t g_before = 0; // what the handler in place before the watcher saw

void beforeHandler(int signal)
{
    g_before = signal;
}

} // namespace

class TestInterruptWatcher : public QObject
{
    Q_OBJECT

private slots:
    void catchesAndRestores_data();
    void catchesAndRestores();
};

void TestInterruptWatcher::catchesAndRestores_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGINT") << SIGINT << SIGTERM << 130;
    QTest::newRow("SIGTERM") << SIGTERM << SIGINT << 143;
}

void TestInterruptWatcher::catchesAndRestores()
{
    QFETCH(int, signal);
    QFETCH(int, other);
    QFETCH(int, status);
    std::signal(SIGINT, &beforeHandler);
    std::signal(SIGTERM, &beforeHandler);
    g_before = 0;
    {
        InterruptWatcher watcher;
        QSignalSpy spy(&watcher, &InterruptWatcher::interrupted);
        QCOMPARE(watcher.received(), 0);
        std::raise(signal);
        // Told at once to code without an event loop, and to the loop when it turns.
        QCOMPARE(watcher.received(), signal);
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.takeFirst().at(0).toInt(), signal);
        // A later signal is told to the loop; received() keeps the first.
        std::raise(other);
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.takeFirst().at(0).toInt(), other);
        QCOMPARE(watcher.received(), signal);
        QCOMPARE(InterruptWatcher::exitStatus(watcher.received()), status);
        QCOMPARE(g_before, 0);
    }
    // The handlers in place before come back.
    std::raise(signal);
    QCOMPARE(int(g_before), signal);
    // A new watcher starts with nothing received.
    InterruptWatcher again;
    QCOMPARE(again.received(), 0);
}

QTEST_GUILESS_MAIN(TestInterruptWatcher)
#include "tst_interruptwatcher.moc"
