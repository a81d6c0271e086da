#include "support/fakes.h"
#include "support/loopbacktransport.h"
#include "support/treebuilder.h"
#include "support/xserver.h"

#include "commands/workspace.h"
#include "desktop/browserview.h"
#include "ui/form1.h"
#include "ui/windowapp.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

using namespace orvanta;

namespace {

test::XServer *g_x = nullptr;

// Input as a user gives it, through the X server: keys go where its focus is.
void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        qWarning("xdotool %s failed", qPrintable(args.join(u' ')));
}

void clickAt(const QPoint &global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

void press(const QString &keys)
{
    xdotool({QStringLiteral("key"), keys});
}

QVariant evaluate(QWebEngineView *web, const QString &script)
{
    QVariant result;
    bool done = false;
    web->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qWarning("no answer from the page to %s", qPrintable(script));
    return result;
}

// The main window as the program makes it, with the real web view from its plugin, over 40
// shortcuts: once they are added, a page longer than the preview.
struct RealPreviewWindow
{
    test::TreeBuilder tree;
    test::FakeDialogs dialogs;
    test::FakeShell shell;
    test::LoopbackTransport transport;
    std::unique_ptr<Form1> window;

    RealPreviewWindow()
    {
        for (int i = 1; i <= 40; ++i)
            tree.shortcut(QStringLiteral("Fav/サイト%1.url").arg(i, 2, 10, QLatin1Char('0')),
                          QStringLiteral("http://site%1.example/").arg(i).toLatin1());
        tree.folder(QStringLiteral("program"));
        const QString plugins = QFileInfo(QStringLiteral(ORVANTA_WEBVIEW_PLUGIN)).path();
        window = std::make_unique<Form1>(Form1::Services{
            dialogs, shell,
            [plugins](QWidget *parent, std::function<void(const QUrl &)> onLinkClicked) {
                return makeLateBrowserView(
                    parent, std::move(onLinkClicked),
                    [plugins](QWidget *p, std::function<void(const QUrl &)> onClicked) {
                        return makeBrowserViewFrom({plugins}, p, std::move(onClicked));
                    });
            },
            tree.path(QStringLiteral("program/temp.html")),
            tree.path(QStringLiteral("program/help/index.html")), transport,
            tree.path(QStringLiteral("program/linkcheck.tsv")),
            tree.path(QStringLiteral("config/orvanta/orvanta.conf")),
            tree.path(QStringLiteral("state/orvanta/fixes"))});
    }

    // Shows the window and adds every shortcut; false if the page was not shown.
    bool showThePage()
    {
        window->Form_Load(tree.path(QStringLiteral("Fav")));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) ||
            !QTest::qWaitFor([this] { return web() && container(); }, 60000))
            return false;
        QSignalSpy loaded(web(), &QWebEngineView::loadFinished);
        window->workspace().shortcuts.flipAllTicks();
        window->Cmd_Click(0);
        return (!loaded.isEmpty() || loaded.wait(60000)) &&
               QTest::qWaitFor([this] { return links() == 40; }, 20000);
    }

    // The view is not inside the window as the widgets see it: it has a window of its own.
    static QWebEngineView *web()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *view = qobject_cast<QWebEngineView *>(w))
                return view;
        return nullptr;
    }
    QWidget *container() const
    {
        return window->findChild<QWidget *>(QStringLiteral("webViewContainer"));
    }
    QWidget *dir1() const { return window->findChild<QWidget *>(QStringLiteral("Dir1")); }
    // The control before the preview in the Tab order.
    QWidget *before() const
    {
        QWidget *w = container();
        do
            w = w->previousInFocusChain();
        while (w != container() &&
               !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()));
        return w;
    }
    int links() const
    {
        return web() ? evaluate(web(), QStringLiteral("document.links.length")).toInt() : -1;
    }
    QString focusedLink() const
    {
        return evaluate(web(), QStringLiteral("document.activeElement && "
                                              "document.activeElement.href || ''"))
            .toString();
    }
    bool pageHasFocus() const
    {
        return evaluate(web(), QStringLiteral("document.hasFocus()")).toBool();
    }
    double scrolled() const { return evaluate(web(), QStringLiteral("window.scrollY")).toDouble(); }
    // Where the page's link number i (from 0) is on the screen.
    QPoint linkAt(int i) const
    {
        const QVariantList r =
            evaluate(web(), QStringLiteral("(function(){var r=document.links[%1]"
                                           ".getBoundingClientRect();"
                                           "return [r.left+4,(r.top+r.bottom)/2];})()")
                                .arg(i))
                .toList();
        if (r.size() != 2)
            return {};
        const double zoom = web()->zoomFactor();
        return container()->mapToGlobal(
            QPoint(qRound(r[0].toDouble() * zoom), qRound(r[1].toDouble() * zoom)));
    }
    QString bodyText() const
    {
        return evaluate(web(), QStringLiteral("document.body.innerText")).toString();
    }
    QPoint previewCentre() const
    {
        QWidget *c = container();
        return c->mapToGlobal(c->rect().center());
    }
    // How many pixels of the preview on the screen have the links' blue.
    int bluePixels() const
    {
        QWidget *c = container();
        const QPoint at = c->mapToGlobal(QPoint(0, 0));
        const QImage shot =
            window->screen()->grabWindow(0, at.x(), at.y(), c->width(), c->height()).toImage();
        int blue = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                blue += qBlue(p) > 160 && qRed(p) < 100 && qGreen(p) < 100;
            }
        return blue;
    }
};

// Counts the times a window's surface is taken down.
class SurfaceWatch : public QObject
{
public:
    explicit SurfaceWatch(QWindow *window) { window->installEventFilter(this); }
    int takenDown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            ++takenDown;
        return false;
    }
};

} // namespace

// The real preview inside the real main window, on an X server under a window manager: the
// web view draws through OpenGL in a window of its own, so that the main window shows its
// first frame without waiting for OpenGL, and is never made again. It still behaves as a
// part of the window: the keys, the Tab order, the window's shortcuts, the size.
class PreviewWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!g_x->skipReason().isEmpty())
            QSKIP(qPrintable(g_x->skipReason()));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
    }

    void thePageIsOnTheScreenAndTheMainWindowStaysAsItWasMade()
    {
        RealPreviewWindow w;
        w.window->Form_Load(w.tree.path(QStringLiteral("Fav")));
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        const QPointer<QWindow> main = w.window->windowHandle();
        const WId id = w.window->winId();
        SurfaceWatch watch(main);
        // Drawn without OpenGL: its first frame has nothing to wait for.
        QCOMPARE(main->surfaceType(), QSurface::RasterSurface);

        QVERIFY(w.showThePage());
        QTRY_VERIFY_WITH_TIMEOUT(w.bluePixels() > 100, 20000);
        QVERIFY(main);
        QCOMPARE(w.window->winId(), id);
        QCOMPARE(watch.takenDown, 0);
        QCOMPARE(main->surfaceType(), QSurface::RasterSurface);
        QCOMPARE(w.web()->window()->windowHandle()->surfaceType(), QSurface::OpenGLSurface);
    }

    // However the preview gets the focus, the keys go to the page, and the window's own
    // shortcuts still work.
    void theKeysGoToThePage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("focusedLink"); // empty: none
        QTest::newRow("a click on the page") << QStringLiteral("click") << QString();
        QTest::newRow("Shift+Tab from the folder view")
            << QStringLiteral("backtab") << QStringLiteral("http://site40.example/");
        QTest::newRow("Tab from the control before it")
            << QStringLiteral("tab") << QStringLiteral("http://site1.example/");
    }
    void theKeysGoToThePage()
    {
        QFETCH(QString, how);
        QFETCH(QString, focusedLink);
        RealPreviewWindow w;
        QVERIFY(w.showThePage());
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow(), 20000);
        if (how == u"click") {
            clickAt(w.previewCentre());
        } else if (how == u"backtab") {
            clickAt(w.dir1()->mapToGlobal(QPoint(w.dir1()->width() / 2, 8)));
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.dir1(), 20000);
            press(QStringLiteral("shift+Tab"));
        } else {
            w.before()->setFocus(Qt::OtherFocusReason);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.before(), 20000);
            press(QStringLiteral("Tab"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.container(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.pageHasFocus(), 20000);
        QCOMPARE(w.focusedLink(), focusedLink);

        press(QStringLiteral("Home"));
        QTRY_COMPARE_WITH_TIMEOUT(w.scrolled(), 0.0, 20000);
        press(QStringLiteral("End"));
        QTRY_VERIFY_WITH_TIMEOUT(w.scrolled() > 500, 20000);

        QVERIFY(!w.window->workspace().settings.UseTable);
        press(QStringLiteral("ctrl+t")); // テーブルタグを使う
        QTRY_VERIFY_WITH_TIMEOUT(w.window->workspace().settings.UseTable, 20000);
        QVERIFY(w.pageHasFocus());
    }

    // Tab past the page's last link, or Shift+Tab before its first, goes on in the window.
    void tabLeavesThePage_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab after the last link") << true;
        QTest::newRow("Shift+Tab before the first link") << false;
    }
    void tabLeavesThePage()
    {
        QFETCH(bool, forward);
        RealPreviewWindow w;
        QVERIFY(w.showThePage());
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow(), 20000);
        if (forward) {
            clickAt(w.dir1()->mapToGlobal(QPoint(w.dir1()->width() / 2, 8)));
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.dir1(), 20000);
            press(QStringLiteral("shift+Tab"));
            QTRY_COMPARE_WITH_TIMEOUT(w.focusedLink(), QStringLiteral("http://site40.example/"),
                                      20000);
            press(QStringLiteral("Tab"));
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.dir1(), 20000);
        } else {
            w.before()->setFocus(Qt::OtherFocusReason);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.before(), 20000);
            press(QStringLiteral("Tab"));
            QTRY_COMPARE_WITH_TIMEOUT(w.focusedLink(), QStringLiteral("http://site1.example/"),
                                      20000);
            press(QStringLiteral("shift+Tab"));
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.before(), 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.pageHasFocus(), 20000);
        // And the keys are the window's again: the window system's focus is back with it.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), w.window->windowHandle(), 20000);
        const double before = w.scrolled();
        press(QStringLiteral("End"));
        QTest::qWait(500);
        QCOMPARE(w.scrolled(), before);
    }

    // Through the window system too, a Ctrl+click on a link hands it to the system browser and
    // a plain click follows nothing; keys that would edit leave the page as it is.
    void theLinksOpenOutsideAndThePageStays_data()
    {
        QTest::addColumn<QString>("keys"); // pressed with the mouse on the third link
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("ctrl+click")
            << QStringLiteral("ctrl") << QStringList{QStringLiteral("http://site3.example/")};
        QTest::newRow("click") << QString() << QStringList{};
    }
    void theLinksOpenOutsideAndThePageStays()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, opened);
        RealPreviewWindow w;
        QVERIFY(w.showThePage());
        const QUrl shown = w.web()->url();
        const QString text = w.bodyText();
        QVERIFY(text.contains(QStringLiteral("サイト03")));
        const QPoint at = w.linkAt(2);
        QVERIFY(!at.isNull());
        QStringList args{QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y())};
        if (!keys.isEmpty())
            args << QStringLiteral("keydown") << keys;
        args << QStringLiteral("click") << QStringLiteral("1");
        if (!keys.isEmpty())
            args << QStringLiteral("keyup") << keys;
        xdotool(args);
        if (opened.isEmpty())
            QTest::qWait(1000);
        QTRY_COMPARE_WITH_TIMEOUT(w.shell.opened, opened, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.pageHasFocus(), 20000);
        for (const char *k : {"ctrl+a", "ctrl+x", "x", "y", "BackSpace", "Delete", "ctrl+v"})
            press(QString::fromLatin1(k));
        QTest::qWait(500);
        QCOMPARE(w.bodyText(), text);
        QCOMPARE(w.web()->url(), shown);
        QCOMPARE(w.shell.opened, opened);
    }

    // Nothing is dropped on the preview: a text would edit the page, a file replace it.
    void dropsOnThePreviewAreRefused_data()
    {
        QTest::addColumn<bool>("file");
        QTest::newRow("a text") << false;
        QTest::newRow("a file") << true;
    }
    void dropsOnThePreviewAreRefused()
    {
        QFETCH(bool, file);
        RealPreviewWindow w;
        QVERIFY(w.showThePage());
        const QUrl shown = w.web()->url();
        QMimeData data;
        if (file)
            data.setUrls({QUrl::fromLocalFile(w.tree.path(QStringLiteral("program/temp.html")))});
        else
            data.setText(QStringLiteral("落とした文字"));
        const QPoint at = w.container()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w.container(), &enter);
        QVERIFY(!enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w.container(), &move);
        QVERIFY(!move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w.container(), &drop);
        QVERIFY(!drop.isAccepted());
        QTest::qWait(500);
        QCOMPARE(w.web()->url(), shown);
        QCOMPARE(w.links(), 40);
    }

    // ウィンドウに合わせて広げる: the page's own window grows with the preview.
    void thePageGrowsWithTheWindow()
    {
        RealPreviewWindow w;
        w.window->findChild<QAction *>(QStringLiteral("mnuFitWindow"))->setChecked(true);
        QVERIFY(w.showThePage());
        const QSize before = w.container()->size();
        w.window->resize(w.window->size() + QSize(200, 100));
        QTRY_COMPARE_WITH_TIMEOUT(w.container()->size(), before + QSize(200, 50), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w.web()->window()->size(), w.container()->size(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(w.web(), QStringLiteral("window.innerWidth")).toInt(),
                                  qRound(w.container()->width() / w.web()->zoomFactor()), 20000);
    }

    // Offscreen, with an X server about (DISPLAY set, as in a desktop's terminal), the
    // program shows its window and the page, and goes on running.
    void theProgramRunsOffscreenWithAnXServerAbout()
    {
        test::TreeBuilder tree;
        tree.shortcut(QStringLiteral("Fav/サイト.url"), "http://site.example/");
        tree.folder(QStringLiteral("home"));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), tree.path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tree.path(QStringLiteral("home/.config")));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORVANTA_BINARY), {tree.path(QStringLiteral("Fav"))});
        QVERIFY(program.waitForStarted(20000));
        // It runs until it is closed: before, its first frame ended it.
        QVERIFY2(!program.waitForFinished(8000),
                 program.readAllStandardError().right(2000).constData());
        program.kill();
        program.waitForFinished(10000);
    }

    // The window closes with the page shown and the preview focused, as it does when the
    // program ends.
    void theWindowCloses()
    {
        auto w = std::make_unique<RealPreviewWindow>();
        QVERIFY(w->showThePage());
        clickAt(w->previewCentre());
        QTRY_VERIFY_WITH_TIMEOUT(w->pageHasFocus(), 20000);
        const QPointer<QWebEngineView> web = RealPreviewWindow::web();
        w->window->close();
        w.reset();
        QVERIFY(!web);
    }
};

int main(int argc, char *argv[])
{
    test::XServer x;
    g_x = &x;
    if (x.skipReason().isEmpty())
        x.startManager();
    if (!x.skipReason().isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen"); // only to report the skip
    int result = 0;
    {
        QApplication app(argc, argv);
        WindowApp::setUpApplication(app);
        PreviewWindowTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_previewwindow.moc"
