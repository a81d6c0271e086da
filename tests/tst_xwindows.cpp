#include "support/treebuilder.h"
#include "support/windowfixture.h"

#include "desktop/qtdialogs.h"
#include "platform/buildinfo.h"
#include "ui/windowapp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstddef>
#include <set>

using namespace orvanta;

namespace {

// The X server of this test, started by main(); empty skip reason when it runs.
QProcess *g_server = nullptr;
QString g_skipReason;

bool startServer()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        g_skipReason = QStringLiteral("Xvfb is not installed: no window system to look at");
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        g_skipReason = QStringLiteral("xprop (x11-utils) is not installed");
        return false;
    }
    g_server = new QProcess;
    QStringList args;
    // A display number may be asked for; otherwise the server takes a free one and says which.
    if (const QByteArray display = qgetenv("ORVANTA_TEST_XVFB_DISPLAY"); !display.isEmpty())
        args << QString::fromLatin1(display);
    args << QStringLiteral("-displayfd") << QStringLiteral("1") << QStringLiteral("-screen")
         << QStringLiteral("0") << QStringLiteral("1280x1024x24") << QStringLiteral("-nolisten")
         << QStringLiteral("tcp");
    g_server->start(xvfb, args);
    QByteArray number;
    while (!number.contains('\n') && g_server->waitForReadyRead(20000))
        number += g_server->readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty()) {
        g_skipReason = QStringLiteral("Xvfb did not start: ") +
                       QString::fromLocal8Bit(g_server->readAllStandardError());
        return false;
    }
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// The title the window system shows for a window, as a window manager reads it.
// One property of the window as the X server holds it, as xprop prints it after the name.
QString xProperty(const QWidget *w, const QString &property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                          QStringLiteral("-notype"), property});
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("(xprop did not answer)");
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

QString shownTitle(const QWidget *w)
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("-notype"),
                 QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("(xprop did not answer)");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype open = out.indexOf(u'"');
    if (open < 0 || !out.endsWith(u'"'))
        return out;
    return out.mid(open + 1, out.size() - open - 2);
}

int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0; // windows come and go while they are looked at
}

long windowPid(Display *d, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = long(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

} // namespace

// What the title bars read: the window system's own name of each mapped window.
class XWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!g_skipReason.isEmpty())
            QSKIP(qPrintable(g_skipReason));
    }

    void titleBarsReadTheCaptions_data()
    {
        QTest::addColumn<QString>("action"); // the menu item that opens it; empty: the main window
        QTest::addColumn<QString>("title");
        QTest::newRow("main window") << QString() << QStringLiteral("Orvanta\u3000ver 4.00");
        QTest::newRow("title decoration")
            << QStringLiteral("titleimage") << QStringLiteral("タイトルの飾り付け");
        QTest::newRow("depth") << QStringLiteral("kaisoushitei") << QStringLiteral("階層の指定");
        QTest::newRow("target") << QStringLiteral("mnuTarget") << QStringLiteral("Targetの指定");
        QTest::newRow("about") << QStringLiteral("versioncheck")
                               << buildinfo::appTitle() + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報");
    }
    void titleBarsReadTheCaptions()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QWidget *shown = f.window.get();
        if (!action.isEmpty()) {
            f.action(action.toLatin1().constData())->trigger();
            shown = QApplication::activeWindow();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != f.window.get() && w->isVisible() && w->windowTitle() == title)
                    shown = w;
            QVERIFY(shown && shown != f.window.get());
            QVERIFY(QTest::qWaitForWindowExposed(shown));
        }
        QCOMPARE(shownTitle(shown), title);
    }

    // The real program, as the X server sees it: its main window is mapped once and stays
    // when the web view arrives. One taken down and made again under another id loses the
    // clicks in between, and so does one unmapped for a moment. Under a window manager the
    // window is inside the manager's frame, where the root window hears nothing of it: each
    // window is watched itself, and how the screen shows it is polled every 2 ms.
    void mainWindowIsMappedOnce_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("no window manager") << false;
        QTest::newRow("openbox") << true;
    }
    void mainWindowIsMappedOnce()
    {
        QFETCH(bool, manager);
        Display *d = XOpenDisplay(nullptr);
        QVERIFY(d);
        const auto closeDisplay = qScopeGuard([d] { XCloseDisplay(d); });
        XSetErrorHandler(ignoreXErrors);
        const Window root = DefaultRootWindow(d);
        QProcess openbox;
        const auto stopManager = qScopeGuard([&] {
            openbox.terminate();
            openbox.waitForFinished(10000);
        });
        if (manager) {
            const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
            if (program.isEmpty())
                QSKIP("openbox is not installed");
            openbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            openbox.start(program, {});
            QVERIFY(openbox.waitForStarted(10000));
            // Running once it names itself on the root window.
            const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
            const auto managing = [&] {
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char *data = nullptr;
                const bool there = XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type,
                                                      &format, &count, &after, &data) == Success &&
                                   data && count == 1;
                if (data)
                    XFree(data);
                return there;
            };
            QTRY_VERIFY_WITH_TIMEOUT(managing(), 20000);
        }
        XSelectInput(d, root, SubstructureNotifyMask);
        XSync(d, False);

        test::TreeBuilder tree;
        tree.shortcut(QStringLiteral("Fav/ニュース.url"), "http://news.example/");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), tree.folder(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tree.folder(QStringLiteral("home/.config")));
        // The engine's own code trips these checks under the sanitizers.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0:"
                                  "alloc_dealloc_mismatch=0:intercept_strndup=0"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(ORVANTA_BINARY), {tree.path(QStringLiteral("Fav"))});
        QVERIFY(program.waitForStarted(10000));
        const auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });

        // Its windows as they are mapped, taken down and shown; watched until the web view has
        // had time to arrive (it comes right after the first frame).
        std::set<Window> ours;
        QStringList seen;
        Window main = 0;
        bool shown = false;
        QElapsedTimer clock;
        clock.start();
        qint64 firstMap = -1;
        while (clock.elapsed() < 60000 && (firstMap < 0 || clock.elapsed() - firstMap < 8000) &&
               program.state() == QProcess::Running) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                // Each new window tells of itself, wherever a manager puts it.
                if (e.type == CreateNotify) {
                    XSelectInput(d, e.xcreatewindow.window, StructureNotifyMask);
                    continue;
                }
                // Told by the window itself (the root hears of its children too: once is
                // enough). The three events begin alike: the window told, then the window.
                static_assert(offsetof(XMapEvent, window) == offsetof(XUnmapEvent, window) &&
                              offsetof(XMapEvent, window) == offsetof(XDestroyWindowEvent, window));
                if (e.xmap.event != e.xmap.window)
                    continue;
                if (e.type == MapNotify) {
                    const Window w = e.xmap.window;
                    XWindowAttributes a;
                    if (windowPid(d, w) == program.processId() && XGetWindowAttributes(d, w, &a) &&
                        a.width > 100 && a.height > 100) {
                        ours.insert(w);
                        seen.append(QStringLiteral("mapped %1").arg(w));
                        if (firstMap < 0) {
                            firstMap = clock.elapsed();
                            main = w;
                        }
                    }
                } else if (e.type == UnmapNotify && ours.count(e.xunmap.window)) {
                    seen.append(QStringLiteral("unmapped %1").arg(e.xunmap.window));
                } else if (e.type == DestroyNotify && ours.count(e.xdestroywindow.window)) {
                    seen.append(QStringLiteral("destroyed %1").arg(e.xdestroywindow.window));
                }
            }
            // As the screen shows it: hidden also when the manager's frame around it is.
            if (main) {
                XWindowAttributes a;
                const bool viewable =
                    XGetWindowAttributes(d, main, &a) && a.map_state == IsViewable;
                if (viewable != shown && (shown || viewable))
                    seen.append(viewable ? QStringLiteral("shown %1").arg(main)
                                         : QStringLiteral("hidden %1").arg(main));
                shown = viewable;
            }
            QTest::qWait(2);
        }
        QVERIFY2(firstMap >= 0, "the program showed no window");
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(seen, (QStringList{QStringLiteral("mapped %1").arg(main),
                                    QStringLiteral("shown %1").arg(main)}));
    }

    // The window manager keeps a window above the one it is transient for: each option
    // dialog says it belongs to the main window.
    void optionDialogsAreTransientForTheMainWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("title decoration") << QStringLiteral("titleimage");
        QTest::newRow("depth") << QStringLiteral("kaisoushitei");
        QTest::newRow("target") << QStringLiteral("mnuTarget");
        QTest::newRow("about") << QStringLiteral("versioncheck");
    }
    void optionDialogsAreTransientForTheMainWindow()
    {
        QFETCH(QString, action);
        test::WindowFixture f;
        f.start(f.tree.folder(QStringLiteral("Fav")));
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.action(action.toLatin1().constData())->trigger();
        QWidget *shown = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != f.window.get() && w->isVisible())
                shown = w;
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(xProperty(shown, QStringLiteral("WM_TRANSIENT_FOR")),
                 QStringLiteral("WM_TRANSIENT_FOR: window id # 0x%1")
                     .arg(QString::number(f.window->winId(), 16)));
    }

    void inputBoxTitleReadsItsCaption()
    {
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QtDialogs dialogs(&owner);
        QString seen;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (QTest::qWaitForWindowExposed(box))
                seen = shownTitle(box);
            box->reject();
        });
        dialogs.inputText(QStringLiteral("IEのお気に入りのパスを指定してください"),
                          QStringLiteral("パスがみつかりません。"), QString());
        QCOMPARE(seen, QStringLiteral("パスがみつかりません。"));
    }
};

int main(int argc, char *argv[])
{
    if (!startServer())
        qputenv("QT_QPA_PLATFORM", "offscreen"); // only to report the skip
    int result = 0;
    {
        QApplication app(argc, argv);
        WindowApp::setUpApplication(app);
        XWindowsTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (g_server) {
        g_server->terminate();
        g_server->waitForFinished(5000);
        delete g_server;
    }
    return result;
}

#include "tst_xwindows.moc"
