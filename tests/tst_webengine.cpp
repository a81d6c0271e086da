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

#include <optional>

using namespace orvanta;

namespace {

// One section as the section writer makes it.
QString section(const QString &title, int links, bool table = false, bool rule = false,
                const QString &mark = QStringLiteral("■"))
{
    QString s = mark + title + QStringLiteral("<BR><BR>\r\n\r\n");
    if (table)
        s += QStringLiteral("<table border='1'>");
    for (int i = 0; i < links; ++i) {
        if (table)
            s += QStringLiteral("<tr><td>\r\n");
        s += QStringLiteral(
                 "<a href='http://site.example/%1'\u3000target=''>\r\n%2 の %1\r\n</a>\r\n")
                 .arg(i)
                 .arg(title);
        s += table ? QStringLiteral("</td><td></td></tr>\r\n") : QStringLiteral("<BR><BR>\r\n");
    }
    if (table)
        s += QStringLiteral("</table>\r\n");
    if (rule)
        s += QStringLiteral("\r\n<HR>\r\n\r\n");
    return s;
}

// Where a text of the page is, against the top of the view, and how far the view scrolled.
struct Place
{
    double top = 0;
    double scrolled = 0;
    double viewHeight = 0;
};

std::optional<Place> placeOf(QWebEnginePage *page, const QString &text)
{
    const QString script =
        QStringLiteral(
            "(function (text) {"
            "  var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
            "  for (var n = w.nextNode(); n; n = w.nextNode()) {"
            "    if (n.data.indexOf(text) < 0) continue;"
            "    var r = document.createRange(); r.selectNodeContents(n);"
            "    return [r.getBoundingClientRect().top, window.scrollY, window.innerHeight];"
            "  }"
            "  return null;"
            "})('%1')")
            .arg(text);
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000) || !result.canConvert<QVariantList>())
        return std::nullopt;
    const QVariantList list = result.toList();
    if (list.size() != 3)
        return std::nullopt;
    return Place{list[0].toDouble(), list[1].toDouble(), list[2].toDouble()};
}

} // namespace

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

    // After an add the preview opens at the newest section: its title at the top of the
    // view, or as near as the end of the page lets it, whatever came before it.
    void previewScrollsToTheNewestSection_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("newest");
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("titleAtTop");
        QString many;
        for (int i = 0; i < 30; ++i)
            many += section(QStringLiteral("古い節%1").arg(i), 3);
        const QString newest = QStringLiteral("最新の節");
        QTest::newRow("plain links, at the end of the page")
            << many << section(newest, 3) << 3 << false;
        QTest::newRow("table rows and a rule")
            << many << section(newest, 2, true, true) << 2 << false;
        QTest::newRow("no links") << many << section(newest, 0) << 0 << false;
        QTest::newRow("taller than the view") << many << section(newest, 40) << 40 << true;
        QTest::newRow("taller, as a table")
            << many << section(newest, 40, true, true) << 40 << true;
        QTest::newRow("image titles")
            << many << section(newest, 40, false, false, QStringLiteral("<img src=''>")) << 40
            << true;
        QTest::newRow("a short page") << QString() << section(newest, 2) << 2 << false;
        QTest::newRow("robustness: a mark with a link of its own")
            << many << section(newest, 40, false, false, QStringLiteral("<a href='m'>★</a>")) << 40
            << true;
        QTest::newRow("robustness: an opened page left a table open")
            << QStringLiteral("<table><tr><td>開いたページ") + many << section(newest, 40) << 40
            << true;
    }
    void previewScrollsToTheNewestSection()
    {
        QFETCH(QString, before);
        QFETCH(QString, newest);
        QFETCH(int, links);
        QFETCH(bool, titleAtTop);
        QPluginLoader loader(QStringLiteral(ORVANTA_WEBVIEW_PLUGIN));
        auto *factory = qobject_cast<BrowserViewFactory *>(loader.instance());
        QVERIFY2(factory, qPrintable(loader.errorString()));

        test::TreeBuilder tree;
        const QString preview = tree.path(QStringLiteral("temp.html"));
        PageText page;
        page.startOver();
        page.append(before);
        QWidget host;
        auto view = factory->create(&host, {});
        auto *web = qobject_cast<QWebEngineView *>(view->widget());
        QVERIFY(web);
        host.resize(441, 177); // the preview's size in the window
        web->resize(441, 177);
        host.show();
        QSignalSpy loaded(web, &QWebEngineView::loadFinished);

        // Twice: the second time the same file is loaded again, which must not go back to
        // where the view was.
        for (const QString &title : {QStringLiteral("最新の節"), QStringLiteral("次の節")}) {
            page.append(QString(newest).replace(QStringLiteral("最新の節"), title));
            QVERIFY(PageFile::write(preview, page.text()).ok);
            loaded.clear();
            view->navigateToLastSection(preview, links);
            QVERIFY(loaded.wait(60000));
            QVERIFY(loaded.first().first().toBool());
            const auto shown = [&] {
                const auto place = placeOf(web->page(), title);
                return place && place->top >= -1 && place->top < place->viewHeight - 10 &&
                       (!titleAtTop || place->top <= 1);
            };
            QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
            if (!before.isEmpty()) {
                const auto first = placeOf(web->page(), QStringLiteral("古い節0"));
                QVERIFY(first && first->scrolled > 0 && first->top < 0);
            }
        }

        // Shown from the top, the page starts at its beginning again.
        view->navigate(preview);
        loaded.clear();
        QVERIFY(loaded.wait(60000));
        QTRY_VERIFY_WITH_TIMEOUT(placeOf(web->page(), QStringLiteral("次の節")) &&
                                     placeOf(web->page(), QStringLiteral("次の節"))->scrolled == 0,
                                 20000);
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
