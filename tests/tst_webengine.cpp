/*
 * Drives the web view made by the plugin's factory and checks what it shows, which links it hands
 * on, that user input changes nothing, and where it scrolls. A typical test writes a page file
 * into its own TreeBuilder folder, creates a view with a callback for links, navigates, and waits
 * for loadFinished before it looks at anything. Input goes to the view as synthetic Qt events. The
 * page is read back by scripts whose answers arrive asynchronously, so the tests poll with
 * timeouts instead of reading results at once. Preview bundles that setup for the tests about
 * links, editing and the menu.
 */
#include "desktop/browserview.h"
#include "page/pagefile.h"
#include "page/pagetext.h"
#include "platform/buildinfo.h"
#include "support/treebuilder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineHistory>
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
    // The title is a bare text node straight after the mark, so a search for the title meets it
    // before the link texts, which repeat the title.
    QString s = mark + title + QStringLiteral("<BR><BR>\r\n\r\n");
    if (table)
        s += QStringLiteral("<table border='1'>");
    for (int i = 0; i < links; ++i) {
        if (table)
            s += QStringLiteral("<tr><td>\r\n");
        // The number is filled in before the title, so a title holding a percent marker is not
        // expanded again. section("古い節0", 3) gives links ending in /0, /1 and /2 with the texts
        // "古い節0 の 0" to "古い節0 の 2".
        s += QStringLiteral(
                 "<a href='http://site.example/%1'\u3000target=''>\r\n%2 の %1\r\n</a>\r\n")
                 .arg(i)
                 .arg(title);
        // In a table each link has a row of its own with an empty second cell; outside one, a
        // blank line follows each link.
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
    // In CSS pixels, as the page's script reports it; negative once the text has gone above the
    // top of the view.
    double top = 0;
    double scrolled = 0;
    double viewHeight = 0;
};

// Walks the text nodes in document order and measures the first one containing the text. Gives
// nullopt when no node holds it or no answer comes within 20 seconds, so callers can poll with it
// while a page is still loading. The text goes unescaped into a single-quoted script string, so it
// must hold no quote or backslash.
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
    // The page's own scripts are switched off, which covers the main world only; a script in the
    // application world still runs. The answer comes through the callback, hence the wait on done
    // below.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    // A script result of null, meaning the text was not found, does not convert to a list and ends
    // here too.
    if (!QTest::qWaitFor([&] { return done; }, 20000) || !result.canConvert<QVariantList>())
        return std::nullopt;
    const QVariantList list = result.toList();
    if (list.size() != 3)
        return std::nullopt;
    return Place{list[0].toDouble(), list[1].toDouble(), list[2].toDouble()};
}

// The loader is static, so the plugin is loaded once and its root object serves every caller. The
// result is null when the plugin does not load or offers another interface; callers check it
// before creating a view.
BrowserViewFactory *factory()
{
    static QPluginLoader loader(QStringLiteral(ORVANTA_WEBVIEW_PLUGIN));
    return qobject_cast<BrowserViewFactory *>(loader.instance());
}

// Runs a script in the page and blocks, with events still handled, until its value arrives. After
// 20 seconds without an answer it warns and returns an invalid QVariant, which reads as an empty
// string or 0, so a caller comparing texts must make sure it got a real one.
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

// A preview of a page with two sections' links, shown in a window of its own.
struct Preview
{
    // The order of the members matters: they are destroyed from the last to the first, so the view
    // goes before the list its callback appends to, before its host, and before the folder holding
    // its page.
    test::TreeBuilder tree;
    QWidget host;
    QList<QUrl> handedOn; // links given to the system browser
    std::unique_ptr<BrowserView> view;
    // The view's own widget, borrowed; null until load() has created the view.
    QWebEngineView *web = nullptr;

    // Must succeed before the other members are used. Returns false if the page cannot be written,
    // the plugin is missing, the load fails or takes over a minute, or the view has no focus
    // proxy, the child widget that takes the tests' mouse and key events.
    bool load()
    {
        PageText page;
        page.resetToHeader();
        page.append(QStringLiteral(
            "■ニュース<BR><BR>\r\n\r\n<a href='http://news.example/a'\u3000target=''>\r\n"
            "毎日ニュース\r\n</a>\r\n<BR><BR>\r\n"
            "<a href='http://weather.example/'\u3000target=''>\r\n天気\r\n</a>\r\n<BR><BR>\r\n"
            "<a href='javascript:void(0)'\u3000target=''>\r\nスクリプト\r\n</a>\r\n<BR><BR>\r\n"
            "<a "
            "href='x-other-program:run?x=1'\u3000target=''>\r\n別のプログラム\r\n</"
            "a>\r\n<BR><BR>\r\n"
            // An opened page may hold links outside the editable part, where a click follows.
            "</div><a href='x-other-program:run?x=2'>外のリンク</a><div contentEditable='TRUE'>"));
        // With the footer added, document.links holds six entries: 0 to 3 in the section, 4
        // between the two editable parts, and 5 the footer's. The link numbers in the tests rely
        // on this order.
        const QString preview = tree.path(QStringLiteral("temp.html"));
        if (!PageFile::write(preview, page.footed()).ok || !factory())
            return false;
        view = factory()->create(&host, [this](const QUrl &url) { handedOn.append(url); });
        web = qobject_cast<QWebEngineView *>(view->widget());
        host.resize(600, 580);
        web->resize(600, 580);
        host.show();
        // Connected before navigating, so that the end of the load cannot be missed.
        QSignalSpy loaded(web, &QWebEngineView::loadFinished);
        view->navigate(preview);
        return loaded.wait(60000) && loaded.first().first().toBool() && web->focusProxy();
    }

    // Where the n-th link of the page sits in the view.
    QPoint linkCentre(int n)
    {
        // Takes the first box of the link, so a link broken over two lines still gives a point on
        // its text. The pair travels as a JSON string and is parsed back here.
        const QJsonArray box =
            QJsonDocument::fromJson(
                evaluate(web, QStringLiteral(
                                  "(function(){var r=document.links[%1].getClientRects()[0];"
                                  "return JSON.stringify([r.left+r.width/2,r.top+r.height/2]);})()")
                                  .arg(n))
                    .toString()
                    .toUtf8())
                .array();
        // The script measures in CSS pixels while mouse events use widget pixels. At a zoom factor
        // of 1.25, a centre at 32 becomes 40.
        const qreal zoom = web->zoomFactor();
        return QPoint(int(box.at(0).toDouble() * zoom), int(box.at(1).toDouble() * zoom));
    }
};

} // namespace

// The real preview: the plugin's web view shows a code page 932 page, with links that go
// to the system browser instead of replacing the preview.
class WebEngineTest : public QObject
{
    Q_OBJECT

private slots:
    // A plain click on a link of the page's own part follows nothing, as in the editor it
    // was marked for; a Ctrl+click, or the context menu's item, opens it in the system
    // browser.
    void linksInThePageOpenInTheSystemBrowser_data()
    {
        QTest::addColumn<int>(
            "link"); // 0 to 3: the sections' links, 4: one outside them, 5: the footer's
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("handedOn"); // empty: nothing
        QTest::newRow("ctrl+click")
            << 0 << QStringLiteral("ctrl+click") << QStringLiteral("http://news.example/a");
        QTest::newRow("ctrl+click, second link")
            << 1 << QStringLiteral("ctrl+click") << QStringLiteral("http://weather.example/");
        QTest::newRow("a plain click follows nothing") << 0 << QStringLiteral("click") << QString();
        // The footer's link lies outside the editable part, so here a plain click does follow, and
        // its address is expected in the system browser.
        QTest::newRow("a plain click on the footer's link")
            << 5 << QStringLiteral("click") << buildinfo::homePage();
        // This click follows as well, being outside the editable part; what must stop it is the
        // scheme of the address.
        QTest::newRow("robustness: a plain click outside the editable part, another scheme")
            << 4 << QStringLiteral("click") << QString();
        QTest::newRow("context menu")
            << 1 << QStringLiteral("menu") << QStringLiteral("http://weather.example/");
        QTest::newRow("context menu off the links") << -1 << QStringLiteral("menu") << QString();
        QTest::newRow("robustness: a script address is not handed on")
            << 2 << QStringLiteral("ctrl+click") << QString();
        QTest::newRow("robustness: another program's scheme is not handed on")
            << 3 << QStringLiteral("ctrl+click") << QString();
        QTest::newRow("robustness: nor from the menu") << 3 << QStringLiteral("menu") << QString();
    }
    // Each row loads a fresh Preview, acts on one point of it and then compares two things: the
    // list the callback filled and the address the view still shows.
    void linksInThePageOpenInTheSystemBrowser()
    {
        QFETCH(int, link);
        QFETCH(QString, how);
        QFETCH(QString, handedOn);
        Preview p;
        QVERIFY(p.load());
        const QUrl shown = p.web->url();
        QWidget *proxy = p.web->focusProxy();
        // A link of -1 stands for a fixed point away from the links.
        const QPoint at = link >= 0 ? p.linkCentre(link) : QPoint(500, 200);
        // An event outside the widget would hit no link, and the rows that expect nothing would
        // pass for the wrong reason.
        QVERIFY(p.web->rect().contains(at));
        QTest::mouseMove(proxy, at);
        if (how == u"menu") {
            QTest::mouseClick(proxy, Qt::RightButton, {}, at);
            QMenu *menu = nullptr;
            // The menu appears only after the engine has answered the right click, so it is waited
            // for.
            QTRY_VERIFY_WITH_TIMEOUT(
                (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())), 20000);
            QAction *open = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == u"リンクを外部ブラウザで開く")
                    open = a;
            // Nothing in the menu replaces the preview or saves from it.
            for (const QWebEnginePage::WebAction action :
                 {QWebEnginePage::OpenLinkInThisWindow, QWebEnginePage::OpenLinkInNewWindow,
                  QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::DownloadLinkToDisk,
                  QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::SavePage})
                QVERIFY2(!menu->actions().contains(p.web->pageAction(action)),
                         qPrintable(p.web->pageAction(action)->text()));
            // The item must be there exactly when an address is to be handed on: present for the
            // weather link, absent off the links and for the other program's scheme.
            QCOMPARE(open != nullptr, !handedOn.isEmpty());
            // The pattern asks for at least one character beyond U+007F, so a caption purely in
            // ASCII, such as "Back", fails. Separators have no caption and are let through.
            for (QAction *a : menu->actions()) // in Japanese, like the rest of the program
                QVERIFY2(a->isSeparator() || a->text().contains(QRegularExpression(
                                                 QStringLiteral("[^\\x{0}-\\x{7f}]"))),
                         qPrintable(a->text()));
            if (open)
                open->trigger();
            menu->close();
        } else {
            QTest::mouseClick(proxy, Qt::LeftButton,
                              how == u"ctrl+click" ? Qt::ControlModifier : Qt::NoModifier, at);
        }
        // That nothing happens cannot be waited for, so a fixed pause gives an unwanted hand-over
        // time to arrive before the list is compared.
        if (handedOn.isEmpty()) {
            QTest::qWait(1500);
            QCOMPARE(p.handedOn, QList<QUrl>());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(p.handedOn, QList<QUrl>{QUrl(handedOn)}, 20000);
        }
        QCOMPARE(p.web->url(), shown); // the preview stays
    }

    // The page is built by the program alone: what the user does in the preview changes
    // nothing, though the page's own part is marked editable.
    void previewIsReadOnly_data()
    {
        QTest::addColumn<QString>("what");
        // The row's name is also the value the test branches on. A name without a branch of its
        // own ends in the last one and is sent as the drop of a file, so a new row needs a new
        // branch.
        for (const char *what : {"typing", "input method", "ctrl+a ctrl+x", "delete", "paste",
                                 "drop of a text", "drop of a file"})
            QTest::newRow(what) << QString::fromLatin1(what);
    }
    // Takes the body's text, puts the focus in the editable part, tries one way of editing, and
    // then expects the same address and the same text.
    void previewIsReadOnly()
    {
        QFETCH(QString, what);
        Preview p;
        QVERIFY(p.load());
        const QUrl shown = p.web->url();
        const QString bodyText = QStringLiteral("document.body.innerText");
        const QString before = evaluate(p.web, bodyText).toString();
        // Proves that the text was really read. If both readings failed they would be empty, and
        // the comparison at the end would pass without showing anything.
        QVERIFY(before.contains(u"毎日ニュース"));
        QWidget *proxy = p.web->focusProxy();
        // Into the first section's title, where a click of an editor places its caret.
        const QPoint title = p.linkCentre(0) - QPoint(0, 30);
        // The title sits above the first link, 30 pixels up from its centre. The click and the
        // pause after it let the page take the focus before the keys come.
        QTest::mouseClick(proxy, Qt::LeftButton, {}, title);
        QTest::qWait(300);
        test::TreeBuilder other;
        const QString dropped = other.path(QStringLiteral("other.html"));
        // A real page in a separate folder, so that a view that opened the dropped file would show
        // another address.
        QVERIFY(PageFile::write(dropped, u"落とされたページ").ok);
        if (what == u"typing") {
            QTest::keyClicks(proxy, QStringLiteral("abc"));
            QTest::keyClick(proxy, Qt::Key_Return);
        } else if (what == u"ctrl+a ctrl+x") {
            QTest::keyClick(proxy, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(proxy, Qt::Key_X, Qt::ControlModifier);
        } else if (what == u"delete") {
            // Select all and Delete would empty an editable page; Backspace then tries the other
            // deleting key.
            QTest::keyClick(proxy, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(proxy, Qt::Key_Delete);
            QTest::keyClick(proxy, Qt::Key_Backspace);
        } else if (what == u"input method") {
            // How Japanese is typed: composed, then committed.
            QInputMethodEvent composing(QStringLiteral("にほんご"), {});
            // The composing text is sent first and the commit after it, as two events, because an
            // editor could take in either of them.
            QApplication::sendEvent(proxy, &composing);
            QInputMethodEvent committed;
            committed.setCommitString(QStringLiteral("日本語"));
            QApplication::sendEvent(proxy, &committed);
        } else if (what == u"paste") {
            // Filled just before the key press, so that the paste has something to insert whatever
            // the clipboard held.
            QGuiApplication::clipboard()->setText(QStringLiteral("貼り付けた文字"));
            QTest::keyClick(proxy, Qt::Key_V, Qt::ControlModifier);
        } else {
            auto *data = new QMimeData; // the drop event does not own it
            if (what == u"drop of a text")
                data->setText(QStringLiteral("落とした文字"));
            else
                data->setUrls({QUrl::fromLocalFile(dropped)});
            // Sends one stage of a drag at the title's position. Each event lives only for the
            // synchronous sendEvent, and the pause lets the engine work on one stage before the
            // next arrives.
            const auto send = [&](QEvent::Type type) {
                if (type == QEvent::DragEnter) {
                    QDragEnterEvent e(title, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                                      {});
                    QApplication::sendEvent(proxy, &e);
                } else if (type == QEvent::DragMove) {
                    QDragMoveEvent e(title, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                                     {});
                    QApplication::sendEvent(proxy, &e);
                } else {
                    QDropEvent e(title, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
                    QApplication::sendEvent(proxy, &e);
                }
                QTest::qWait(200);
            };
            // The stages come in the order of a real drag, since a drop target expects to be
            // entered before anything is dropped on it.
            send(QEvent::DragEnter);
            send(QEvent::DragMove);
            send(QEvent::Drop);
            // The three events point to the same data, so it is deleted only after they are sent
            // and this pause has passed.
            QTest::qWait(1000);
            delete data;
        }
        QTest::qWait(1500); // what an editor would do has been done by now
        // The address shows whether a dropped file was opened in place of the preview; the text
        // below shows whether anything was inserted or removed.
        QCOMPARE(p.web->url(), shown);
        QCOMPARE(evaluate(p.web, bodyText).toString(), before);
    }

    // Of the editing items, the menu keeps only those that change nothing.
    void previewMenuOffersNoEditing_data()
    {
        QTest::addColumn<bool>("onLink");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QStringList>("kept"); // of the editing items and the link's own
        QTest::newRow("on the text, nothing selected") << false << false << QStringList();
        QTest::newRow("on the text, all selected")
            << false << true << QStringList{QStringLiteral("コピー")};
        QTest::newRow("on a link")
            << true << false << QStringList{QStringLiteral("リンクを外部ブラウザで開く")};
    }
    // Opens the context menu at one point and filters its visible items through a list of watched
    // captions. What is left must equal the expected list, order included.
    void previewMenuOffersNoEditing()
    {
        QFETCH(bool, onLink);
        QFETCH(bool, selected);
        QFETCH(QStringList, kept);
        Preview p;
        QVERIFY(p.load());
        QWidget *proxy = p.web->focusProxy();
        const QPoint at = onLink ? p.linkCentre(0) : p.linkCentre(0) - QPoint(0, 30);
        // Puts the focus into the page so that Ctrl+A reaches it. On the link this plain click
        // follows nothing, so the preview is still there for the menu.
        QTest::mouseClick(proxy, Qt::LeftButton, {}, at);
        if (selected)
            QTest::keyClick(proxy, Qt::Key_A, Qt::ControlModifier);
        QTest::qWait(300);
        QTest::mouseMove(proxy, at);
        QTest::mouseClick(proxy, Qt::RightButton, {}, at);
        QMenu *menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())),
                                 20000);
        // The English captions are watched beside the Japanese ones, so an editing item that
        // slipped in untranslated is noticed too. Items with captions not listed here do not
        // affect the result.
        const QStringList watched{QStringLiteral("リンクを外部ブラウザで開く"),
                                  QStringLiteral("切り取り"),
                                  QStringLiteral("コピー"),
                                  QStringLiteral("貼り付け"),
                                  QStringLiteral("書式なしで貼り付け"),
                                  QStringLiteral("元に戻す"),
                                  QStringLiteral("やり直し"),
                                  QStringLiteral("すべて選択"),
                                  QStringLiteral("Cut"),
                                  QStringLiteral("Paste"),
                                  QStringLiteral("Paste and match style"),
                                  QStringLiteral("Undo"),
                                  QStringLiteral("Redo"),
                                  QStringLiteral("Select all")};
        QStringList shown;
        for (QAction *a : menu->actions())
            if (a->isVisible() && watched.contains(a->text()))
                shown.append(a->text());
        // Closed before the comparison, because a failing QCOMPARE leaves the function at once and
        // the popup would stay open for the next row.
        menu->close();
        QCOMPARE(shown, kept);
    }

    // Before the first command of a first run there is no preview file yet.
    void missingPreviewShowsAnEmptyPage()
    {
        QVERIFY(factory());
        test::TreeBuilder tree;
        QWidget host;
        auto view = factory()->create(&host, {});
        auto *web = qobject_cast<QWebEngineView *>(view->widget());
        host.resize(600, 400);
        web->resize(600, 400);
        host.show();
        QSignalSpy loaded(web, &QWebEngineView::loadFinished);
        // The folder is new, so no file of this name exists yet.
        view->navigate(tree.path(QStringLiteral("temp.html")));
        QVERIFY(loaded.wait(60000));
        QVERIFY(loaded.first().first().toBool()); // not the engine's error page
        QCOMPARE(evaluate(web, QStringLiteral("document.body ? document.body.innerText : ''"))
                     .toString(),
                 QString());
        // An empty document still has its html, head and body elements, which makes 3; anything
        // more would be content.
        QCOMPARE(evaluate(web, QStringLiteral("document.querySelectorAll('*').length")).toInt(), 3);

        // Once written, the file is shown.
        QVERIFY(PageFile::write(tree.path(QStringLiteral("temp.html")), u"最初の頁").ok);
        loaded.clear();
        view->navigate(tree.path(QStringLiteral("temp.html")));
        QVERIFY(loaded.wait(60000));
        QCOMPARE(evaluate(web, QStringLiteral("document.body.innerText")).toString().trimmed(),
                 QStringLiteral("最初の頁"));
    }

    // On a first run the first page written is shown twice in a row, the second time
    // while the first load is still on its way; what the view draws is the page, not the
    // empty one it showed before the file was there.
    void firstPreviewIsDrawn_data()
    {
        QTest::addColumn<bool>("twice");
        QTest::newRow("shown once") << false;
        QTest::newRow("shown again at once") << true;
    }
    // Looks at the drawn pixels and not at the document, since a page can be loaded while the
    // widget still shows the one before it.
    void firstPreviewIsDrawn()
    {
        QFETCH(bool, twice);
        QVERIFY(factory());
        test::TreeBuilder tree;
        const QString preview = tree.path(QStringLiteral("temp.html"));
        QWidget host;
        auto view = factory()->create(&host, {});
        auto *web = qobject_cast<QWebEngineView *>(view->widget());
        host.resize(300, 200);
        web->resize(300, 200);
        host.show();
        QSignalSpy loaded(web, &QWebEngineView::loadFinished);
        view->navigate(preview); // no file yet
        QVERIFY(loaded.wait(60000));
        // Counts the pixels of the grabbed widget whose grey value is under 128, the darker half
        // of the scale.
        const auto darkPixels = [&] {
            const QImage shot = web->grab().toImage();
            int dark = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    dark += qGray(shot.pixel(x, y)) < 128;
            return dark;
        };
        // The starting point: the empty page draws nothing dark, so dark pixels found later come
        // from the written page.
        QCOMPARE(darkPixels(), 0);

        // A page that is mostly black, so that it cannot be taken for an empty one.
        QVERIFY(PageFile::write(preview, QStringLiteral("<div style='background:#000;height:400px'>"
                                                        "黒い節</div>"))
                    .ok);
        view->navigateToLastSection(preview, 0);
        // No events are handled between the two calls, so the second request comes while the first
        // load is still under way.
        if (twice)
            view->navigate(preview);
        // Over half of a 300 by 200 view is 30000 of its 60000 pixels, which the black block fills
        // easily and its lettering does not endanger.
        QTRY_VERIFY_WITH_TIMEOUT(darkPixels() > 300 * 200 / 2, 20000);
        QTest::qWait(1000); // and stays so once every load is over
        QVERIFY(darkPixels() > 300 * 200 / 2);
        // The current history entry must be the file itself and not the empty page shown before
        // it.
        QCOMPARE(web->history()->currentItem().url(), QUrl::fromLocalFile(preview));
    }

    // Follows one view through its whole use: it loads a page, reads the document back, follows
    // the footer's link by script, and then loads a rewritten file of the same name in the same
    // view.
    void previewShowsThePageAndHandsLinksOn()
    {
        // The local variable hides the function of the same name, hence the leading colons.
        auto *factory = ::factory();
        QVERIFY(factory);

        test::TreeBuilder tree;
        PageText page;
        page.resetToHeader();
        page.append(QStringLiteral(
            "■ニュース<BR><BR>\r\n\r\n<a href='http://news.example/a'\u3000target=''>\r\n"
            "毎日ニュース\r\n</a>\r\n<BR><BR>\r\n"
            "<a href='http://weather.example/'\u3000target=''>\r\n天気\r\n</a>\r\n<BR><BR>\r\n"));
        const QString preview = tree.path(QStringLiteral("temp.html"));
        QVERIFY(PageFile::write(preview, page.footed()).ok);

        QWidget host;
        QList<QUrl> clicked; // links handed to the system browser
        auto view = factory->create(&host, [&](const QUrl &url) { clicked.append(url); });
        auto *web = qobject_cast<QWebEngineView *>(view->widget());
        QVERIFY(web);
        // Scripts in a shown page must not run. The scripts of this test use the application
        // world, which the setting does not cover.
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
        // The page was written with single quotes; the double ones come from the engine writing
        // out its parsed document, so this also shows that the link was understood as one.
        QVERIFY(html.contains(u"href=\"http://news.example/a\""));
        QVERIFY(html.contains(u"href=\"http://weather.example/\""));
        QVERIFY(html.contains(u"で作成しました"));

        QVariant links;
        web->page()->runJavaScript(QStringLiteral("document.links.length"),
                                   QWebEngineScript::ApplicationWorld,
                                   [&](const QVariant &v) { links = v; });
        // The variable stays invalid until the callback stores the count, so being valid means the
        // answer is there.
        QTRY_VERIFY_WITH_TIMEOUT(links.isValid(), 20000);
        QCOMPARE(links.toInt(), 3); // two links and the footer's

        // A link followed from the page does not replace the preview.
        web->page()->runJavaScript(QStringLiteral("document.links[2].click()"),
                                   QWebEngineScript::ApplicationWorld);
        // Link 2 is the footer's, after the two of the section. The callback must have been given
        // that one address.
        QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 20000);
        QCOMPARE(clicked.first(), QUrl(buildinfo::homePage()));
        QCOMPARE(web->url(), QUrl::fromLocalFile(preview));

        // Written again under the same name, the preview shows the new page.
        page.resetToHeader();
        page.append(u"再読み込み");
        QVERIFY(PageFile::write(preview, page.footed()).ok);
        loaded.clear();
        view->navigate(preview);
        QVERIFY(loaded.wait(60000));
        // Emptied so that the wait below sees the new answer; the old text would satisfy it at
        // once.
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
        // The text already on the page, the section added after it, the number of links given to
        // navigateToLastSection, and whether enough follows the title for it to reach the top of
        // the view.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("newest");
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("titleAtTop");
        // Thirty sections of three links each make the page far taller than the 177 pixel view, so
        // the newest section is out of sight unless the view scrolls.
        QString many;
        for (int i = 0; i < 30; ++i)
            many += section(QStringLiteral("古い節%1").arg(i), 3);
        const QString newest = QStringLiteral("最新の節");
        // A short last section cannot be scrolled to the top, since the page ends first; its title
        // only has to be in view.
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
        // The mark brings a link of its own, so the section holds 41 links while 40 are announced.
        // The title must be found all the same.
        QTest::newRow("robustness: a mark with a link of its own")
            << many << section(newest, 40, false, false, QStringLiteral("<a href='m'>★</a>")) << 40
            << true;
        // The unclosed table takes in everything after it, so the newest section is parsed inside
        // a cell.
        QTest::newRow("robustness: an opened page left a table open")
            << QStringLiteral("<table><tr><td>開いたページ") + many << section(newest, 40) << 40
            << true;
    }
    // Adds a section, writes the page and asks for its last section, twice in the same view, then
    // loads the file plainly to see the scroll position reset.
    void previewScrollsToTheNewestSection()
    {
        QFETCH(QString, before);
        QFETCH(QString, newest);
        QFETCH(int, links);
        QFETCH(bool, titleAtTop);
        // A loader of its own, so that the reason for a failed load can go into the message below.
        QPluginLoader loader(QStringLiteral(ORVANTA_WEBVIEW_PLUGIN));
        auto *factory = qobject_cast<BrowserViewFactory *>(loader.instance());
        QVERIFY2(factory, qPrintable(loader.errorString()));

        test::TreeBuilder tree;
        const QString preview = tree.path(QStringLiteral("temp.html"));
        PageText page;
        page.resetToHeader();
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
            // Works on a copy, as replace changes the string in place. The second round adds
            // another section under a new title, so finding that title proves that the rewritten
            // file is shown.
            page.append(QString(newest).replace(QStringLiteral("最新の節"), title));
            QVERIFY(PageFile::write(preview, page.text()).ok);
            // Emptied so that first() below is the result of this load and not of an earlier one.
            loaded.clear();
            view->navigateToLastSection(preview, links);
            QVERIFY(loaded.wait(60000));
            QVERIFY(loaded.first().first().toBool());
            // Allows one pixel of rounding at the top and wants the title at least 10 pixels above
            // the lower edge. In a view 177 high, a title at 120 passes when it need not be at the
            // top, and fails when it must be within 1.
            const auto shown = [&] {
                const auto place = placeOf(web->page(), title);
                return place && place->top >= -1 && place->top < place->viewHeight - 10 &&
                       (!titleAtTop || place->top <= 1);
            };
            // Polled, because the view may reach its final position only after the load is
            // reported as finished.
            QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
            // With older sections before it, the view must really have moved: the very first title
            // has to lie above the top. The short page has none and may fit without scrolling.
            if (!before.isEmpty()) {
                const auto first = placeOf(web->page(), QStringLiteral("古い節0"));
                QVERIFY(first && first->scrolled > 0 && first->top < 0);
            }
        }

        // Shown from the top, the page starts at its beginning again.
        view->navigate(preview);
        loaded.clear();
        QVERIFY(loaded.wait(60000));
        // The first call guards the second, since the title is not found while the page is being
        // replaced.
        QTRY_VERIFY_WITH_TIMEOUT(placeOf(web->page(), QStringLiteral("次の節")) &&
                                     placeOf(web->page(), QStringLiteral("次の節"))->scrolled == 0,
                                 20000);
    }
};

int main(int argc, char *argv[])
{
    // Has to be set before the application object exists. It lets the engine's OpenGL contexts
    // share resources with those of the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    WebEngineTest test;
    // Runs the private slots in turn, feeding each test the rows of the slot with the same name
    // plus _data. The exit code is the number of failed tests, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webengine.moc"
