#include "support/windowfixture.h"

#include "desktop/qtdialogs.h"
#include "platform/buildinfo.h"
#include "ui/windowapp.h"

#include <QApplication>
#include <QInputDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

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
