#include "platform/cp932codec.h"
#include "support/htmltext.h"
#include "support/programrun.h"
#include "support/treebuilder.h"

#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

struct Link
{
    QString href;
    QString title;
};

// A small HTML tokenizer: tags and text. Every "<a" tag must carry a single-quoted href whose
// value holds no quote or "<", and its text up to "</a>" must hold no "<".
bool tokenizeLinks(const QString &html, QList<Link> &links, QString &error)
{
    qsizetype i = 0;
    while ((i = html.indexOf(u'<', i)) >= 0) {
        const qsizetype close = html.indexOf(u'>', i);
        if (close < 0) {
            error = QStringLiteral("unclosed tag at %1").arg(i);
            return false;
        }
        const QString tag = html.mid(i + 1, close - i - 1);
        if (tag.startsWith(u"a ")) {
            if (tag.startsWith(u"a href='https://orvanta.example/'")) { // the footer
                i = close + 1;
                continue;
            }
            if (!tag.startsWith(u"a href='") || tag.count(u'\'') != 4 || tag.contains(u'<')) {
                error = QStringLiteral("odd link tag: ") + tag;
                return false;
            }
            const qsizetype hrefEnd = tag.indexOf(u'\'', 8);
            const qsizetype textEnd = html.indexOf(QStringLiteral("</a>"), close);
            const QString text = html.mid(close + 1, textEnd - close - 1);
            if (textEnd < 0 || text.contains(u'<')) {
                error = QStringLiteral("odd link text: ") + text;
                return false;
            }
            links.append({test::unescapeHtml(tag.mid(8, hrefEnd - 8)),
                          test::unescapeHtml(text.mid(2, text.size() - 4))});
        }
        i = close + 1;
    }
    return true;
}

void rawFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qFatal("cannot write %s", path.constData());
    ::close(fd);
}

// One section of the page, as the batch writes it with the default settings: the title with
// its mark, then each shortcut's link.
QString section(const QString &title, const QStringList &links = {}, const QString &mark = {})
{
    QString s = mark + title + QStringLiteral("<BR><BR>\r\n\r\n");
    for (const QString &link : links)
        s += QStringLiteral("<a href='http://%1.example/'\u3000target=''>\r\n%1\r\n</a>\r\n"
                            "<BR><BR>\r\n")
                 .arg(link);
    return s;
}

const QString kPageHead =
    QStringLiteral("<html><head><META HTTP-EQUIV='Content-type' CONTENT='text/html; "
                   "charset=Shift_JIS'><head><body><div contentEditable='TRUE'>\r\n\r\n");
const QString kPageFoot =
    QStringLiteral("</div><BR><HR><BR><a href='https://orvanta.example/'>Orvanta 4.0.0</a> "
                   "で作成しました<BR><BR><body></html>\r\n");

} // namespace

class HostileTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void batchOverAHostileTree()
    {
        test::TreeBuilder tree;
        const QString h = tree.folder(QStringLiteral("H"));
        const QByteArray hb = QFile::encodeName(h);
        QHash<QString, QString> expected; // title -> address, for the ordinary shortcuts

        for (int i = 1; i <= 5; ++i) {
            tree.shortcut(QStringLiteral("H/ordinary/o%1.url").arg(i),
                          QStringLiteral("http://o%1.example/").arg(i).toLatin1());
            expected.insert(QStringLiteral("o%1").arg(i),
                            QStringLiteral("http://o%1.example/").arg(i));
        }
        tree.link(QStringLiteral("H/loop"), h);
        tree.link(QStringLiteral("H/ordinary/self"), h + QStringLiteral("/ordinary"));
        tree.link(QStringLiteral("H/dangling"), h + QStringLiteral("/nowhere"));
        tree.fifo(QStringLiteral("H/a.url"));
        tree.shortcut(QStringLiteral("H/b.url/z.url"), "http://z.example/");
        expected.insert(QStringLiteral("z"), QStringLiteral("http://z.example/"));
        QFile big(tree.shortcut(QStringLiteral("H/c.url"), "http://big.example/"));
        QVERIFY(big.resize(50 << 20));
        expected.insert(QStringLiteral("c"), QStringLiteral("http://big.example/"));
        QByteArray junk(4096, '\0');
        QRandomGenerator rng(7);
        for (char &b : junk)
            b = char(rng.bounded(256));
        tree.file(QStringLiteral("H/junk.url"), junk);
        expected.insert(QStringLiteral("junk"), QString());
        const QString u16 =
            QStringLiteral("[InternetShortcut]\r\nURL=http://utf16.example/日本\r\n");
        tree.file(QStringLiteral("H/utf16.url"),
                  QByteArray("\xFF\xFE") +
                      QByteArray(reinterpret_cast<const char *>(u16.utf16()), u16.size() * 2));
        expected.insert(QStringLiteral("utf16"), QStringLiteral("http://utf16.example/日本"));
        tree.file(QStringLiteral("H/utf8.url"),
                  "\xEF\xBB\xBF[InternetShortcut]\nURL=http://utf8.example/\xE6\x97\xA5\n");
        expected.insert(QStringLiteral("utf8"), QStringLiteral("http://utf8.example/日"));
        tree.file(QStringLiteral("H/wide.url"),
                  "[InternetShortcut.W]\r\nURL=http://+ZeVnLA-.example/\r\n");
        expected.insert(QStringLiteral("wide"), QStringLiteral("http://日本.example/"));

        const QStringList oddNames{QStringLiteral("it's"),
                                   QStringLiteral("say \"hi\""),
                                   QStringLiteral("<script>alert(1)"),
                                   QStringLiteral("a&b"),
                                   QStringLiteral("new\nline"),
                                   QString(251, u'x')};
        for (const QString &name : oddNames) {
            tree.shortcut(QStringLiteral("H/names/") + name + QStringLiteral(".url"),
                          "http://odd.example/?q='<&>\"");
            expected.insert(name, QStringLiteral("http://odd.example/?q='<&>\""));
        }
        // Names in bytes that are not UTF-8, read by their bytes and shown as code page 932
        // reads them (Windows reads these two as characters for private use).
        rawFile(hb + "/names/\xff\xfe.url", "[InternetShortcut]\nURL=http://bytes.example/\n");
        expected.insert(QStringLiteral("\uF8F3\uF8F2"), QStringLiteral("http://bytes.example/"));
        QVERIFY(::mkdir(QByteArray(hb + "/names/\xfe\xff").constData(), 0755) == 0);
        rawFile(hb + "/names/\xfe\xff/inside.url",
                "[InternetShortcut]\nURL=http://inside.example/\n");
        expected.insert(QStringLiteral("inside"), QStringLiteral("http://inside.example/"));

        for (int i = 0; i < 20000; ++i)
            tree.shortcut(QStringLiteral("H/many/s%1.url").arg(i, 5, 10, QLatin1Char('0')),
                          "http://many.example/");
        QString deep = QStringLiteral("H/deep");
        for (int i = 0; i < 200; ++i)
            deep += QStringLiteral("/d");
        tree.shortcut(deep + QStringLiteral("/bottom.url"), "http://bottom.example/");
        expected.insert(QStringLiteral("bottom"), QStringLiteral("http://bottom.example/"));

        const QString out = tree.path(QStringLiteral("page.html"));
        const test::ProgramRun run = test::runOrvanta(
            {QStringLiteral("--batch"), h, QStringLiteral("--output"), out,
             QStringLiteral("--depth"), QStringLiteral("-2"), QStringLiteral("--tick-all")});
        QVERIFY2(run.status == 0, run.err.constData());

        const QByteArray bytes = test::readAll(out);
        QVERIFY(bytes.endsWith("<BR><BR><body></html>\r\n"));
        const QString html = Cp932Codec::decode(bytes);
        QList<Link> links;
        QString error;
        QVERIFY2(tokenizeLinks(html, links, error), qPrintable(error));
        // H: c, junk, utf16, utf8, wide; ordinary: 5; b.url: z; names: 6 and the one named in
        // bytes that are not UTF-8, and the one in the folder so named; many: 20000; deep:
        // bottom. The FIFO, the folder "b.url" and the loops give none.
        QCOMPARE(links.size(), 5 + 5 + 1 + 8 + 20000 + 1);
        QVERIFY(html.contains(u"\r\n\uF8F2\uF8F3<BR><BR>\r\n"_s)); // the folder's title
        QCOMPARE(run.err, QByteArray());
        QHash<QString, QString> found;
        for (const Link &l : links)
            found.insert(l.title, l.href);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(found.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(found.value(it.key()), it.value());
        }
        QCOMPARE(html.count(u"d<BR><BR>"), 200);
        QVERIFY(!html.contains(u"<script"));
        QVERIFY(!html.contains(u"\r\nloop<BR><BR>") && !html.contains(u"self<BR><BR>"));
    }

    // Names copied from Windows, in bytes that are not UTF-8: each read by its bytes, so its
    // link has its address, and shown as code page 932 reads it, else with U+FFFD for each
    // odd byte (which the page, in code page 932, holds as a reference).
    void namesInBytesThatAreNotUtf8()
    {
        test::TreeBuilder tree;
        tree.bytesFile("F/\x93\xfa\x96\x7b\x8c\xea.url", // 日本語 in Shift_JIS
                       "[InternetShortcut]\r\nURL=http://sjis.example/\r\n");
        tree.bytesFile("F/caf\xe9.url", "[InternetShortcut]\r\nURL=http://latin.example/\r\n");
        tree.bytesFile("F/r\xe9sum\xe9/inside.url",
                       "[InternetShortcut]\r\nURL=http://folder.example/\r\n");
        const QString out = tree.path(u"page.html"_s);
        const test::ProgramRun run =
            test::runOrvanta({u"--batch"_s, tree.path(u"F"_s), u"--output"_s, out, u"--tick-all"_s,
                              u"--depth"_s, u"-2"_s});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(Cp932Codec::decode(test::readAll(out)),
                 kPageHead +
                     u"■F<BR><BR>\r\n\r\n"
                     u"<a href='http://latin.example/'\u3000target=''>\r\ncaf&#xFFFD;\r\n</a>\r\n"
                     u"<BR><BR>\r\n"
                     u"<a href='http://sjis.example/'\u3000target=''>\r\n日本語\r\n</a>\r\n"
                     u"<BR><BR>\r\n"
                     u"■r&#xFFFD;sum&#xFFFD;<BR><BR>\r\n\r\n"
                     u"<a href='http://folder.example/'\u3000target=''>\r\ninside\r\n</a>\r\n"
                     u"<BR><BR>\r\n"_s +
                     kPageFoot);
        // The folder given by its bytes on the command line is found too.
        const test::ProgramRun inside = test::runProgram(
            u"/bin/sh"_s, {u"-c"_s,
                           u"exec \"$0\" --batch \"$1\"$(printf '/r\\351sum\\351') "
                           u"--output - --tick-all"_s,
                           QStringLiteral(ORVANTA_BINARY), tree.path(u"F"_s)});
        QCOMPARE(inside.status, 0);
        QCOMPARE(Cp932Codec::decode(inside.out),
                 kPageHead +
                     u"■r&#xFFFD;sum&#xFFFD;<BR><BR>\r\n\r\n"
                     u"<a href='http://folder.example/'\u3000target=''>\r\ninside\r\n</a>\r\n"
                     u"<BR><BR>\r\n"_s +
                     kPageFoot);
    }

    // A ladder: the levels L00 to L19 side by side, each with one shortcut and two links, a
    // and b, to the next level. Walked once per path, it doubles at every level; walked once
    // per folder it is 20 folders: within a second and 100 MB of a batch of one folder (walked
    // once per path, 20 levels took 10 s and 590 MB more here, and each level doubles that);
    // the real cost is a few milliseconds and about no memory.
    void fanOutLinksAreWalkedOncePerFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QString outside =
            section(u"L00"_s, {u"l00"_s}, u"■"_s) + section(u"a"_s, {u"l01"_s}, u"■"_s);
        for (int i = 2; i < 20; ++i)
            outside += section(u"a"_s, {u"l%1"_s.arg(i, 2, 10, QChar(u'0'))});
        QTest::newRow("the links lead out of the walked folder: each next level once, by a")
            << u"L00"_s << outside;
        QString inside = section(u"ladder"_s, {}, u"■"_s);
        for (int i = 0; i < 20; ++i)
            inside += section(u"L%1"_s.arg(i, 2, 10, QChar(u'0')),
                              {u"l%1"_s.arg(i, 2, 10, QChar(u'0'))}, u"■"_s);
        QTest::newRow("the links lead into the walked tree: each level in its own place")
            << QString() << inside;
    }
    void fanOutLinksAreWalkedOncePerFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        test::TreeBuilder tree;
        for (int i = 0; i < 20; ++i) {
            const QString level = u"ladder/L%1"_s.arg(i, 2, 10, QChar(u'0'));
            tree.shortcut(level + u"/l%1.url"_s.arg(i, 2, 10, QChar(u'0')),
                          u"http://l%1.example/"_s.arg(i, 2, 10, QChar(u'0')).toLatin1());
            if (i < 19)
                for (const QString &name : {u"a"_s, u"b"_s})
                    tree.link(level + u'/' + name,
                              tree.path(u"ladder/L%1"_s.arg(i + 1, 2, 10, QChar(u'0'))));
        }
        const QString out = tree.path(u"page.html"_s);
        const test::MeasuredRun run = test::runMeasured(
            QStringLiteral(ORVANTA_BINARY),
            {u"--batch"_s, tree.path(u"ladder"_s + (folder.isEmpty() ? QString() : u'/' + folder)),
             u"--output"_s, out, u"--depth"_s, u"-2"_s, u"--tick-all"_s},
            60000);
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(Cp932Codec::decode(test::readAll(out)), kPageHead + expected + kPageFoot);
        // What the walk adds to a batch of one folder, by the same program (a sanitizer's
        // build starts several times as big): at most a second and 100 MB.
        const test::MeasuredRun one =
            test::runMeasured(QStringLiteral(ORVANTA_BINARY),
                              {u"--batch"_s, tree.path(u"ladder/L19"_s), u"--output"_s,
                               tree.path(u"one.html"_s), u"--depth"_s, u"-2"_s, u"--tick-all"_s},
                              60000);
        QCOMPARE(one.status, 0);
        qInfo("ladder of 20: %.3f s, %lld KiB; one folder: %.3f s, %lld KiB", run.seconds,
              run.peakKiB, one.seconds, one.peakKiB);
        QVERIFY2(run.seconds < one.seconds + 1, QByteArray::number(run.seconds).constData());
        QVERIFY2(run.peakKiB < one.peakKiB + 100 * 1024,
                 QByteArray::number(run.peakKiB).constData());
    }
};

QTEST_GUILESS_MAIN(HostileTreeTest)
#include "tst_hostile.moc"
