/*
 * Checks the calls a CommandGuard makes on its window when it is built and when it goes out of
 * scope, together with the flags it keeps in a State shared between guards. RecordingView takes
 * the window's place and logs each call as a word, so order counts as well as content. The guards
 * live in inner braces, so the test can look at the view after their destructors have run.
 */
#include "commands/commandguard.h"
#include "commands/commandview.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// Records what the guards asked of the window, in order.
class RecordingView : public CommandView
{
public:
    QStringList calls;
    void setCommandsEnabled(bool on) override { calls.append(on ? u"enable"_s : u"disable"_s); }
    void setBusyPointer(bool on) override { calls.append(on ? u"busy"_s : u"idle"_s); }
    // The words describe the menus, not the flag: a running batch (true) is logged as "menus off".
    void setBatchRunning(bool on) override { calls.append(on ? u"menus off"_s : u"menus on"_s); }
};

} // namespace

class CommandGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void holdsAndGivesBack_data()
    {
        QTest::addColumn<bool>("wholeWindow");
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("commands") << false << QStringList{u"busy"_s, u"disable"_s}
                                  << QStringList{u"idle"_s, u"enable"_s};
        QTest::newRow("window") << true << QStringList{u"busy"_s, u"disable"_s, u"menus off"_s}
                                << QStringList{u"menus on"_s, u"idle"_s, u"enable"_s};
    }
    void holdsAndGivesBack()
    {
        QFETCH(bool, wholeWindow);
        QFETCH(QStringList, during);
        QFETCH(QStringList, after);
        RecordingView view;
        CommandGuard::State state;
        {
            const CommandGuard guard(state, view,
                                     wholeWindow ? CommandGuard::Hold::Window
                                                 : CommandGuard::Hold::Commands);
            QCOMPARE(view.calls, during);
            QVERIFY(state.running());
            QCOMPARE(state.BatchMode(), wholeWindow);
            // Emptied here so that the later comparison sees only what the guard's end adds.
            view.calls.clear();
        }
        QCOMPARE(view.calls, after);
        QVERIFY(!state.running());
        QVERIFY(!state.BatchMode());
    }

    // An add inside the batch: its end leaves the window to the batch.
    void anInnerGuardLeavesTheWindowToTheOuter()
    {
        RecordingView view;
        CommandGuard::State state;
        {
            const CommandGuard batch(state, view, CommandGuard::Hold::Window);
            {
                const CommandGuard add(state, view);
                // Drops the calls of both constructors; what follows is the inner guard's end
                // alone, which must log nothing.
                view.calls.clear();
            }
            QCOMPARE(view.calls, QStringList());
            QVERIFY(state.BatchMode());
            view.calls.clear();
        }
        QCOMPARE(view.calls, (QStringList{u"menus on"_s, u"idle"_s, u"enable"_s}));
        QVERIFY(!state.running());
    }
};

// No application object is made; the guard, its state and the recording view work without one.
QTEST_APPLESS_MAIN(CommandGuardTest)
#include "tst_commandguard.moc"
