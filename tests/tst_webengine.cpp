#include "page/pagefile.h"
#include "page/pagetext.h"
#include "platform/ui/browserview.h"
#include "support/treebuilder.h"

#include <QApplication>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace orvanta;

// The real preview: the plugin's web view shows a code page 932 page, with links that go
// to the system browser instead of replacing the preview.
class WebEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void previewShowsThePageAndHandsLinksOn()
    {
        QPluginLoader loader(QStringLiteral(ORVANTA_WEBVIEW_PLUGIN));
        auto *factory = qobject_cast<BrowserViewFactory *>(loader.instance());
        QVERIFY2(factory, qPrintable(loader.errorString()));

        test::TreeBuilder tree;
        PageText page;
        page.startOver();
        page.append(QStringLiteral("■ニュース<BR><BR>\r\n\r\n<a href='http://news.example/a'\u3000target=''>\r\n"
                                   "毎日ニュース\r\n</a>\r\n<BR><BR>\r\n"
                                   "<a href='http://weather.example/'\u3000target=''>\r\n天気\r\n</a>\r\n<BR><BR>\r\n"));
        const QString preview = tree.path(QStringLiteral("temp.html"));
        QVERIFY(PageFile::write(preview, page.footed()).ok);

        QWidget host;
        QList<QUrl> clicked; // links handed to the system browser
        auto view = factory->create(&host, [&](const QUrl &url) { clicked.append(url); });
        auto *web = qobject_cast<QWebEngineView *>(view->widget());
        QVERIFY(web);
        QVERIFY(!web->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
        host.resize(600, 400);
        web->resize(600, 400);
        host.show();

        QSignalSpy loaded(web, &QWebEngineView::loadFinished);
        view->navigate(preview);
        QVERIFY(loaded.wait(60000));
        QVERIFY(loaded.first().first().toBool());

        QString html;
        web->page()->toHtml([&](const QString &h) { html = h; });
        QTRY_VERIFY_WITH_TIMEOUT(!html.isEmpty(), 20000);
        QVERIFY(html.contains(u"毎日ニュース"));
        QVERIFY(html.contains(u"■ニュース"));
        QVERIFY(html.contains(u"href=\"http://news.example/a\""));
        QVERIFY(html.contains(u"href=\"http://weather.example/\""));
        QVERIFY(html.contains(u"で作成しました"));

        QVariant links;
        web->page()->runJavaScript(QStringLiteral("document.links.length"), QWebEngineScript::ApplicationWorld,
                                   [&](const QVariant &v) { links = v; });
        QTRY_VERIFY_WITH_TIMEOUT(links.isValid(), 20000);
        QCOMPARE(links.toInt(), 3); // two links and the footer's

        // A link followed from the page does not replace the preview.
        web->page()->runJavaScript(QStringLiteral("document.links[0].click()"),
                                   QWebEngineScript::ApplicationWorld);
        QTest::qWait(1000);
        QCOMPARE(web->url(), QUrl::fromLocalFile(preview));
        for (const QUrl &url : clicked)
            QCOMPARE(url, QUrl(QStringLiteral("http://news.example/a")));

        // Written again under the same name, the preview shows the new page.
        page.startOver();
        page.append(u"再読み込み");
        QVERIFY(PageFile::write(preview, page.footed()).ok);
        loaded.clear();
        view->navigate(preview);
        QVERIFY(loaded.wait(60000));
        html.clear();
        web->page()->toHtml([&](const QString &h) { html = h; });
        QTRY_VERIFY_WITH_TIMEOUT(!html.isEmpty(), 20000);
        QVERIFY(html.contains(u"再読み込み"));
        QVERIFY(!html.contains(u"毎日ニュース"));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    WebEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webengine.moc"
