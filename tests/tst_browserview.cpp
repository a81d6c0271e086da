#include "desktop/browserview.h"
#include "support/treebuilder.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

using namespace orvanta;

// Where the web view plugin cannot be loaded, the window still gets a preview, and standard
// error says why, once per run.
class BrowserViewTest : public QObject
{
    Q_OBJECT

private slots:
    void aPluginThatFailsIsReportedOnce()
    {
        test::TreeBuilder tree;
        const QString empty = tree.folder(QStringLiteral("empty"));
        const QString broken = tree.folder(QStringLiteral("broken"));
        tree.file(QStringLiteral("broken/orvanta_webview.so"), "not a shared object\n");

        QWidget host;
        // The first folder has no plugin; the second one's does not load, and the loader's
        // own reason is what is reported, naming the file.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^orvanta: the web view plugin cannot be loaded.*: .*") +
                QRegularExpression::escape(broken + QStringLiteral("/orvanta_webview.so"))));
        auto first = makeBrowserViewFrom({empty, broken}, &host, {});
        QVERIFY(first);
        QVERIFY(qobject_cast<QTextBrowser *>(first->widget()));

        // Nothing more on a second window, nor where there is no plugin at all.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        auto second = makeBrowserViewFrom({broken}, &host, {});
        auto third = makeBrowserViewFrom({empty}, &host, {});
        QVERIFY(qobject_cast<QTextBrowser *>(second->widget()));
        QVERIFY(qobject_cast<QTextBrowser *>(third->widget()));
    }

    // Where the plugin was looked for shows in the log when asked for: a folder without it is
    // otherwise passed over without a word.
    void theFoldersLookedInAreLogged()
    {
        test::TreeBuilder tree;
        const QString empty = tree.folder(QStringLiteral("empty"));
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.desktop.debug=true"));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^web view plugin: not in \"") +
                                                QRegularExpression::escape(empty) +
                                                QStringLiteral("\"$")));
        QWidget host;
        auto view = makeBrowserViewFrom({empty}, &host, {});
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(qobject_cast<QTextBrowser *>(view->widget()));
    }

    // The plain preview's links come from shortcuts and opened pages too: only what a browser
    // opens as a page is handed on.
    void fallbackHandsOnOnlyBrowserAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("http") << QStringLiteral("http://news.example/a") << true;
        QTest::newRow("scheme in upper case") << QStringLiteral("HTTPS://a.example/") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:a@example.com") << true;
        QTest::newRow("robustness: a script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("robustness: another program's scheme")
            << QStringLiteral("x-other-program:run?x=1") << false;
        QTest::newRow("robustness: no scheme, read as an option")
            << QStringLiteral("-option") << false;
    }
    void fallbackHandsOnOnlyBrowserAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, handedOn);
        QWidget host;
        QList<QUrl> given;
        auto view = makeFallbackBrowserView(&host, [&](const QUrl &url) { given.append(url); });
        auto *text = qobject_cast<QTextBrowser *>(view->widget());
        QVERIFY(text);
        host.resize(400, 200);
        text->resize(400, 200);
        text->setHtml(QStringLiteral("<a href='%1'>link</a>").arg(address.toHtmlEscaped()));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTextCursor inLink(text->document());
        inLink.setPosition(2);
        const QPoint at = text->cursorRect(inLink).center();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(given, handedOn ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
    }
};

QTEST_MAIN(BrowserViewTest)
#include "tst_browserview.moc"
