#include "support/bookmarkfixtures.h"
#include "support/treebuilder.h"

#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/shortcutreader.h"

#include <QDirIterator>
#include <QProcess>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

QStringList listTree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.append(QDir(root).relativeFilePath(path) +
                   (it.fileInfo().isDir() ? u"/"_s : QString()));
    }
    out.sort();
    return out;
}

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run runOrvanta(const QStringList &arguments, const QString &home = {},
               const QString &shellPrefix = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!home.isEmpty())
        env.insert(u"HOME"_s, home);
    p.setProcessEnvironment(env);
    if (shellPrefix.isEmpty()) {
        p.start(QStringLiteral(ORVANTA_BINARY), arguments);
    } else {
        QStringList quoted;
        for (const QString &a : arguments)
            quoted.append(u'\'' + a + u'\'');
        p.start(u"sh"_s, {u"-c"_s, shellPrefix + u"; exec "_s + QStringLiteral(ORVANTA_BINARY) +
                                       u' ' + quoted.join(u' ')});
    }
    if (!p.waitForFinished(120000))
        qFatal("orvanta did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

class TestBookmarkCli : public QObject
{
    Q_OBJECT

private slots:
    void importsEachSource_data();
    void importsEachSource();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void roundTrip();
    void listsProfiles();
};

void TestBookmarkCli::importsEachSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("files");
    // Firefox's database and its own bookmarks.html give the same tree.
    const QStringList firefoxTree{u"ブックマークツールバー/"_s,
                                  u"ブックマークツールバー/a／b/"_s,
                                  u"ブックマークツールバー/a／b/日本語のページ.url"_s,
                                  u"ブックマークツールバー/ニュース & 天気.url"_s,
                                  u"ブックマークメニュー/"_s,
                                  u"ブックマークメニュー/first.url"_s,
                                  u"ブックマークメニュー/second  of   two.url"_s,
                                  u"ブックマークメニュー/空/"_s,
                                  u"他のブックマーク/"_s,
                                  u"他のブックマーク/host.example.url"_s};
    QTest::newRow("Firefox bookmark file") << u"file"_s << firefoxBookmarkFile() << firefoxTree;
    QTest::newRow("Bookmarks JSON") << u"file"_s << chromiumBookmarksJson()
                                    << QStringList{u"その他のブックマーク/"_s,
                                                   u"その他のブックマーク/host.example.url"_s,
                                                   u"ブックマーク バー/"_s,
                                                   u"ブックマーク バー/a／b/"_s,
                                                   u"ブックマーク バー/a／b/日本語のページ.url"_s,
                                                   u"ブックマーク バー/ニュース.url"_s};
    QTest::newRow("places.sqlite by its browser and profile")
        << u"places"_s << QByteArray() << firefoxTree;
}

void TestBookmarkCli::importsEachSource()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, files);
    TreeBuilder dir;
    QString source;
    std::optional<PlacesDatabase> places;
    if (kind == u"places") {
        dir.file(u"home/.mozilla/firefox/profiles.ini"_s,
                 "[Profile0]\nName=main\nIsRelative=1\nPath=x.main\n");
        dir.folder(u"home/.mozilla/firefox/x.main"_s);
        places.emplace(dir.path(u"home/.mozilla/firefox/x.main/places.sqlite"_s));
        source = u"firefox:main"_s;
    } else {
        source = dir.file(u"source"_s, bytes);
    }
    const QString target = dir.path(u"Fav"_s);
    const Run run = runOrvanta({u"--import"_s, source, u"--to"_s, target}, dir.path(u"home"_s));
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(listTree(target), files);
    for (const QString &f : files)
        if (f.endsWith(u".url"))
            QVERIFY(!ShortcutReader::readAddress(target + u'/' + f).isEmpty());
}

void TestBookmarkCli::badInputWritesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("limits");
    QTest::newRow("robustness: truncated JSON") << chromiumBookmarksJson().chopped(40) << QString();
    QTest::newRow("robustness: HTML without a bookmark list")
        << QByteArray("<html><body><p>hello</p></body></html>") << QString();
    QTest::newRow("robustness: not a database")
        << QByteArray("SQLite format 3\0junk", 20) << QString();
    QTest::newRow("robustness: unreadable file") << QByteArray() << QString();
    QTest::newRow("robustness: folder exists and is not empty")
        << firefoxBookmarkFile() << u"busy"_s;
    // A file-size limit fails the second shortcut's write as a full disk would.
    QTest::newRow("robustness: disk full midway")
        << QByteArray(
               "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><A HREF=\"https://a.example/\">a</A>"
               "<DT><A HREF=\"https://b.example/") +
               QByteArray(4000, 'b') + "\">b</A></DL>"
        << u"ulimit -f 2"_s;
    QTest::newRow("robustness: nested 10,000 deep") << [] {
        QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        for (int i = 0; i < 10000; ++i)
            html += "<DT><H3>folder</H3>\n<DL><p>\n";
        return html + "<DT><A HREF=\"https://deep.example/\">deep</A>\n";
    }() << QString();
}

void TestBookmarkCli::badInputWritesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, limits);
    TreeBuilder dir;
    const QString source = dir.path(u"source"_s);
    if (!bytes.isEmpty())
        dir.file(u"source"_s, bytes);
    if (limits == u"busy")
        dir.file(u"Fav/mine.txt"_s, "mine");
    const QStringList before = listTree(dir.root());
    const Run run = runOrvanta({u"--import"_s, source, u"--to"_s, dir.path(u"Fav"_s)}, {},
                               limits == u"busy" ? QString() : limits);
    QVERIFY(run.status > 0);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.startsWith("orvanta: "));
    QVERIFY(!run.err.contains(".orvanta-import-"));
    QCOMPARE(listTree(dir.root()), before);
}

void TestBookmarkCli::roundTrip()
{
    TreeBuilder dir;
    dir.shortcut(u"Fav/top & 'co'.url"_s, "https://top.example/?a=1&b=2");
    dir.file(u"Fav/日本語/ページ.url"_s,
             FavoritesWriter::shortcutBytes(u"https://例え.jp/パス?q=値"));
    dir.shortcut(u"Fav/日本語/深い/x.url"_s, "https://x.example/");
    dir.shortcut(u"Fav/Zeta/same.url"_s, "https://z1.example/");
    dir.shortcut(u"Fav/Zeta/Same (2).url"_s, "https://z2.example/");
    dir.folder(u"Fav/empty"_s);
    const QString file = dir.path(u"bookmarks.html"_s);
    Run run = runOrvanta({u"--export-bookmarks"_s, dir.path(u"Fav"_s), u"--output"_s, file});
    QVERIFY2(run.status == 0, run.err.constData());
    run = runOrvanta({u"--import"_s, file, u"--to"_s, dir.path(u"Back"_s)});
    QVERIFY2(run.status == 0, run.err.constData());
    const QStringList files = listTree(dir.path(u"Fav"_s));
    QCOMPARE(listTree(dir.path(u"Back"_s)), files);
    for (const QString &f : files) {
        if (!f.endsWith(u".url"))
            continue;
        const QString address = ShortcutReader::readAddress(dir.path(u"Fav/"_s + f));
        QVERIFY(!address.isEmpty());
        QCOMPARE(ShortcutReader::readAddress(dir.path(u"Back/"_s + f)), address);
    }
    // The export to standard output is the same file.
    run = runOrvanta({u"--export-bookmarks"_s, dir.path(u"Fav"_s), u"--output"_s, u"-"_s});
    QCOMPARE(run.out, readAll(file));
}

void TestBookmarkCli::listsProfiles()
{
    TreeBuilder home;
    home.file(u".config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"個人"}}}})");
    home.file(u".config/google-chrome/Default/Bookmarks"_s, chromiumBookmarksJson());
    Run run = runOrvanta({u"--list-bookmarks"_s}, home.root());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromUtf8(run.out), u"google-chrome\t個人\t"_s + home.root() +
                                             u"/.config/google-chrome/Default/Bookmarks\n"_s);
    run = runOrvanta({u"--import"_s, u"google-chrome"_s, u"--to"_s, home.path(u"Fav"_s)},
                     home.root());
    QCOMPARE(run.status, 0);
    QVERIFY(QFileInfo(home.path(u"Fav/ブックマーク バー/ニュース.url"_s)).isFile());
    // Options that do not go together.
    QCOMPARE(runOrvanta({u"--import"_s, u"google-chrome"_s}, home.root()).status, 2);
    QCOMPARE(runOrvanta({u"--export-bookmarks"_s, home.root()}, home.root()).status, 2);
    QCOMPARE(runOrvanta({u"--list-bookmarks"_s, u"--batch"_s, home.root()}, home.root()).status, 2);
    QCOMPARE(runOrvanta({u"--list-bookmarks"_s, u"--depth"_s, u"2"_s}, home.root()).status, 2);
    QCOMPARE(
        runOrvanta({u"--list-bookmarks"_s, u"-platform"_s, u"offscreen"_s}, home.root()).status, 2);
}

QTEST_GUILESS_MAIN(TestBookmarkCli)
#include "tst_bookmarkcli.moc"
