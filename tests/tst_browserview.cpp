#include "platform/ui/browserview.h"
#include "support/treebuilder.h"

#include <QApplication>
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
};

QTEST_MAIN(BrowserViewTest)
#include "tst_browserview.moc"
