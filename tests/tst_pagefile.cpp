/*
 * Checks how page text is kept, encoded, written to disk and read back. PageText holds the text
 * together with its growing encoding, and PageFile turns text into bytes on disk and back, so
 * several tests compare the two routes with Cp932Codec or with literal bytes. Files live in a
 * TreeBuilder folder made afresh inside each test that needs one. Failures that need a lowered
 * limit or a dropped privilege are provoked in a forked child, so the test process keeps its own
 * rights. The reason texts are compared in Japanese, which depends on the translations being
 * installed before the other tests run.
 */
#include "page/pagefile.h"
#include "page/pagetext.h"
#include "platform/cp932codec.h"
#include "platform/language.h"
#include "support/pagelines.h"
#include "support/treebuilder.h"

#include <QTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvanta;

namespace {

// Runs work in a child process and returns the text it gave back.
QString inChild(const std::function<QString()> &work)
{
    // The child writes to fds[1] and the parent reads from fds[0]. Each side closes the end it
    // does not use; if the parent kept its write end open, its read loop would never see the end
    // of the data.
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Runs in the child on a copy of the parent's memory, so what work changes there is lost;
        // only the returned text crosses over, as UTF-8.
        const QByteArray text = work().toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[4096];
    // Reads until the child's end closes, and only then waits for the child. Waiting first could
    // hang both sides if the text were larger than the pipe can hold.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(text);
}

} // namespace

// QtTest calls each private slot as a test. A slot with a twin ending in _data runs once for each
// row that the twin adds, and QFETCH picks up the columns by name and type.
class PageFileTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the other slots and skips them if it fails.
    void initTestCase()
    {
        // The reasons are checked as the window shows them.
        QVERIFY(orvanta::installJapaneseTexts(*QCoreApplication::instance()));
    }

    void headerAndFooterBytes()
    {
        QCOMPARE(PageText::header(), test::pageHeader());
        QCOMPARE(PageText::footer(), test::pageFooter());
    }

    void headerBackAndStartOver()
    {
        PageText page;
        // On an empty page this brings the header in; the second call below finds text and must
        // leave it alone, while resetToHeader discards the added x.
        page.putHeaderBack();
        QCOMPARE(page.text(), test::pageHeader());
        page.append(u"x");
        page.putHeaderBack();
        QCOMPARE(page.text(), test::pageHeader() + u'x');
        page.resetToHeader();
        QCOMPARE(page.text(), test::pageHeader());
        // The footer is in the returned text only. The next check shows that asking for it left
        // the page unchanged, so it can go on growing after a save.
        QCOMPARE(page.footed(), test::pageHeader() + test::pageFooter());
        QCOMPARE(page.text(), test::pageHeader());
    }

    // The page keeps its own encoding as it grows; it must always be what encoding the
    // whole text gives, wherever the appends fell.
    void encodingKeptAsThePageGrows_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<bool>("askBetween");
        // Reads up to the terminating zero and passes lone surrogate halves through as they are,
        // which the rows below rely on.
        const auto t = [](const char16_t *text) { return QString::fromUtf16(text); };
        QTest::newRow("sections, asked after each")
            << QStringList{t(u"■ニュース<BR><BR>\r\n"), t(u"<a href='x'>"), t(u"天気")} << true;
        QTest::newRow("asked once at the end") << QStringList{t(u"日本"), t(u"語")} << false;
        // The second literal is in two parts because a hex escape takes in every hex digit that
        // follows: written together, the b would become part of the escape.
        QTest::newRow("a pair split across two appends") << QStringList{t(u"a\xD83D"), t(u"\xDE00"
                                                                                         u"b")}
                                                         << true;
        QTest::newRow("robustness: a lone high half at the end")
            << QStringList{t(u"x\xD83D")} << true;
        QTest::newRow("robustness: a lone low half") << QStringList{t(u"\xDE00"), t(u"y")} << true;
        QTest::newRow("characters code page 932 lacks")
            << QStringList{t(u"\u00E9\u20AC"), t(u"\U0001F600")} << true;
    }
    void encodingKeptAsThePageGrows()
    {
        QFETCH(QStringList, pieces);
        QFETCH(bool, askBetween);
        PageText page;
        page.resetToHeader();
        for (const QString &piece : pieces) {
            page.append(piece);
            // Asking between appends makes the page encode in several stretches, whereas the other
            // row leaves all pieces to one request. Both must come to the same bytes.
            if (askBetween)
                QCOMPARE(page.encoded() + page.encodedRest(), Cp932Codec::encode(page.text()));
        }
        QCOMPARE(page.encoded() + page.encodedRest(), Cp932Codec::encode(page.text()));
        // The page's own encoding lacks just the final line end that PageFile adds, so the two
        // parts plus CR LF are the whole file.
        QCOMPARE(page.encoded() + page.encodedRest() + "\r\n", PageFile::bytes(page.text()));
    }

    // Appending keeps the encoding's history; anything that replaces the text starts a new one.
    void generationChangesOnlyWhenTheTextIsReplaced()
    {
        PageText page;
        page.resetToHeader();
        const QByteArray header = page.encoded();
        quint64 generation = page.generation();
        page.append(u"続き");
        QCOMPARE(page.generation(), generation);
        // Bytes already handed out stay a prefix of the later encoding, so within one generation
        // only the new end differs.
        QVERIFY(page.encoded().startsWith(header));

        // Each call compares with the generation left by the call before it, so the order of the
        // calls matters. A failed check returns from the lambda only, and the calls after it still
        // run.
        const auto replaces = [&](const std::function<void()> &change, const QString &expected) {
            change();
            QVERIFY(page.generation() != generation);
            generation = page.generation();
            QCOMPARE(page.encoded(), Cp932Codec::encode(expected));
        };
        replaces([&] { page.setText(QStringLiteral("別のページ")); }, QStringLiteral("別のページ"));
        replaces([&] { page.resetToHeader(); }, test::pageHeader());
        replaces([&] { page.clear(); }, QString());
        replaces([&] { page.putHeaderBack(); }, test::pageHeader());
        page.putHeaderBack(); // not empty: left alone
        QCOMPARE(page.generation(), generation);
    }

    void writeEncodesAndEndsWithOneLineEnd()
    {
        test::TreeBuilder tree;
        const QString path = tree.path(QStringLiteral("page.html"));
        PageText page;
        page.resetToHeader();
        QVERIFY(PageFile::write(path, page.footed()).ok);
        const QByteArray bytes = test::readAll(path);
        QVERIFY(bytes.startsWith("<html><head><META"));
        // The footer is spelled out as bytes, so this check does not lean on the codec. With the
        // closing tag directly before CR LF, exactly one line end follows it.
        QVERIFY(bytes.endsWith("\x82\xc5\x8d\xec\x90\xac\x82\xb5\x82\xdc\x82\xb5\x82\xbd"
                               "<BR><BR><body></html>\r\n"));
        QVERIFY(bytes.contains("contentEditable='TRUE'>\r\n\r\n</div>"));
    }

    // A large page is written a piece at a time; no boundary may split a character.
    void piecesJoinWithoutSeams_data()
    {
        QTest::addColumn<int>("before");
        // With 262143 letters the high half sits at index 262143 and the low half at 262144, on
        // either side of the boundary. One letter more puts the whole pair behind it. With 262141
        // letters the text is 262144 units long, so the tail starts exactly at the boundary.
        QTest::newRow("pair across a piece boundary") << (1 << 18) - 1;
        QTest::newRow("pair right at a boundary") << (1 << 18);
        QTest::newRow("tail across a boundary") << (1 << 18) - 3;
    }
    void piecesJoinWithoutSeams()
    {
        QFETCH(int, before);
        test::TreeBuilder tree;
        const QString path = tree.path(QStringLiteral("big.html"));
        const QString text = QString(before, u'a') + QStringLiteral("\U0001F600日");
        QVERIFY(PageFile::write(path, text, QStringLiteral("末尾")).ok);
        // The emoji has no place in code page 932 and must come out as one numeric reference for
        // the whole pair. The tail follows the text directly, and the single line end comes after
        // the tail.
        QCOMPARE(test::readAll(path),
                 QByteArray(before, 'a') + "&#x1F600;\x93\xfa\x96\x96\x94\xf6\r\n");
        QCOMPARE(test::readAll(path), PageFile::bytes(text, QStringLiteral("末尾")));
    }

    void readKeepsCommasAndLineEndsAndDropsOurFooter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Mixes CR LF with a bare LF, so any levelling of line ends would show.
        QTest::newRow("commas and line ends")
            << QByteArray("a,b\r\nc, d\n") << QStringLiteral("a,b\r\nc, d\n");
        QTest::newRow("empty") << QByteArray() << QString();
        // The mark makes the bytes read as UTF-8 and does not itself appear in the text: six bytes
        // give one character.
        QTest::newRow("utf-8 with mark")
            << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5") << QStringLiteral("日");
    }
    void readKeepsCommasAndLineEndsAndDropsOurFooter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        test::TreeBuilder tree;
        const PageReadResult read = PageFile::read(tree.file(QStringLiteral("p.html"), bytes));
        QVERIFY(read.ok);
        QCOMPARE(read.text, text);
    }

    void saveOpenSaveGivesOneFooter()
    {
        test::TreeBuilder tree;
        const QString path = tree.path(QStringLiteral("p.html"));
        PageText page;
        page.resetToHeader();
        page.append(u"■Tools<BR><BR>\r\n\r\n<a href='a,b'\u3000target=''>\r\n日本\r\n</a>\r\n");
        QVERIFY(PageFile::write(path, page.footed()).ok);
        const QByteArray first = test::readAll(path);
        const PageReadResult read = PageFile::read(path);
        QVERIFY(read.ok);
        // The text comes back without the footer and line end that writing added. If they stayed,
        // footing the reopened page would add a second footer and the two files would differ.
        QCOMPARE(read.text, page.text());
        PageText reopened;
        reopened.setText(read.text);
        QVERIFY(PageFile::write(path, reopened.footed()).ok);
        QCOMPARE(test::readAll(path), first);
    }

    void readFailures()
    {
        test::TreeBuilder tree;
        QVERIFY(!PageFile::read(tree.path(QStringLiteral("missing.html"))).ok);
        QVERIFY(!PageFile::read(tree.folder(QStringLiteral("dir.html"))).ok);
        // A plain blocking open of a pipe without a writer would wait for ever, so this also
        // checks that read comes back at all.
        const PageReadResult fifo = PageFile::read(tree.fifo(QStringLiteral("fifo.html")));
        QVERIFY(!fifo.ok);
        QVERIFY(!fifo.error.isEmpty());
    }

    // Every failing write reports a reason and leaves what was there before.
    void failingWritesKeepTheEarlierFile()
    {
        test::TreeBuilder tree;
        QVERIFY(
            !PageFile::write(tree.path(QStringLiteral("missing/p.html")), QStringLiteral("x")).ok);
        const QString dir = tree.folder(QStringLiteral("d.html"));
        const IoResult ontoFolder = PageFile::write(dir, QStringLiteral("x"));
        QVERIFY(!ontoFolder.ok);
        QVERIFY(!ontoFolder.error.isEmpty());
        QVERIFY(QFileInfo(dir).isDir());
        const QString fifo = tree.fifo(QStringLiteral("f.html"));
        QVERIFY(!PageFile::write(fifo, QStringLiteral("x")).ok);
        struct stat st;
        // lstat looks at the name itself. Writing a new file and renaming it over the pipe would
        // report success and leave a regular file here.
        QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

    void writeOntoADeviceNodeIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        test::TreeBuilder tree;
        const QString dev = tree.path(QStringLiteral("full"));
        QVERIFY(::mknod(QFile::encodeName(dev).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0);
        QVERIFY(!PageFile::write(dev, QStringLiteral("x")).ok);
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(dev).constData(), &st) == 0 && S_ISCHR(st.st_mode));
    }

    void writeThroughALinkReachesItsTarget()
    {
        test::TreeBuilder tree;
        const QString target = tree.file(QStringLiteral("real.html"), "old");
        const QString link = tree.link(QStringLiteral("link.html"), target);
        QVERIFY(PageFile::write(link, QStringLiteral("new")).ok);
        // Renaming a new file over the link would leave "old" in the target and turn the link into
        // a regular file; the two checks rule out both.
        QCOMPARE(test::readAll(target), QByteArray("new\r\n"));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A failure's reason comes in Japanese, whatever the locale. Each case runs in a child
    // process, which may lower its own limits or drop its privileges.
    void failureReasonsAreJapanese_data()
    {
        // The cause is more than a label: the test branches on its exact text, and on whether it
        // ends in "tmpfs" or starts with "read-only", so a reworded cause must be changed there
        // too.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file, read")
            << QStringLiteral("read missing")
            << QStringLiteral("ファイルまたはフォルダーがありません");
        QTest::newRow("no such folder, write")
            << QStringLiteral("write missing folder")
            << QStringLiteral("ファイルまたはフォルダーがありません");
        QTest::newRow("file too large")
            << QStringLiteral("file size limit") << QStringLiteral("ファイルが大きすぎます");
        QTest::newRow("permission denied")
            << QStringLiteral("unprivileged") << QStringLiteral("アクセスが拒否されました");
        QTest::newRow("disk full")
            << QStringLiteral("full tmpfs") << QStringLiteral("ディスクの空き領域が足りません");
        QTest::newRow("read-only file system")
            << QStringLiteral("read-only tmpfs")
            << QStringLiteral("読み取り専用のファイルシステムです");
    }
    void failureReasonsAreJapanese()
    {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        test::TreeBuilder tree;
        const QString mnt = tree.folder(QStringLiteral("mnt"));
        bool mounted = false;
        if (cause.endsWith(u"tmpfs")) {
            if (::geteuid() != 0)
                QSKIP("mounting a small file system needs root");
            const bool readOnly = cause.startsWith(u"read-only");
            mounted = ::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs",
                              readOnly ? MS_RDONLY : 0, "size=16k") == 0;
            if (!mounted)
                QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") +
                                 QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (cause == u"unprivileged") {
            if (::geteuid() != 0)
                QSKIP("dropping to another user needs root");
            // Mode 0755 lets other users enter the folder but not create files in it, so the
            // unprivileged write is refused.
            QVERIFY(::chmod(QFile::encodeName(tree.root()).constData(), 0755) == 0);
        }
        // Nothing creates p.html beforehand, which is why the "read missing" case can use the same
        // path as the write cases.
        const QString target = cause.endsWith(u"tmpfs") ? mnt + QStringLiteral("/p.html")
                               : cause == u"write missing folder"
                                   ? tree.path(QStringLiteral("missing/p.html"))
                                   : tree.path(QStringLiteral("p.html"));
        const QString error = inChild([&] {
            ::setenv("LC_ALL", "C", 1);
            if (cause == u"read missing")
                return PageFile::read(target).error;
            if (cause == u"file size limit") {
                // By default this signal ends the process when a write passes the size limit.
                // Ignored, it lets the write fail with an error that can be turned into a reason.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            } else if (cause == u"unprivileged") {
                // The order matters: once setuid has given up root, the groups can no longer be
                // changed. If a step fails, the text returned does not match the expected reason,
                // so the comparison reports it.
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    return QStringLiteral("cannot drop privileges");
            }
            // 100000 letters exceed both the 4096-byte limit and the 16k file system, so those
            // writes cannot fit.
            return PageFile::write(target, QString(100000, u'x')).error;
        });
        // Unmounted before the comparison, because a failed QCOMPARE returns at once and would
        // leave the file system mounted.
        if (mounted)
            ::umount(QFile::encodeName(mnt).constData());
        QCOMPARE(error, reason);
    }

    void fullDiskKeepsTheEarlierFile()
    {
        test::TreeBuilder tree;
        const QByteArray old = "earlier page\r\n";
        const QString path = tree.file(QStringLiteral("p.html"), old);
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The exit status carries the outcome: 0 for a failure with a reason, 1 for a write
            // that succeeded, 2 for a failure without a reason.
            const IoResult r = PageFile::write(path, QString(100000, u'x'));
            ::_exit(r.ok ? 1 : r.error.isEmpty() ? 2 : 0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status to trust, so that is ruled out first.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The limit stops the write partway, yet the earlier bytes must all still be there, so the
        // new page may not be written straight over the old one.
        QCOMPARE(test::readAll(path), old);
    }
};

// Creates a QCoreApplication, which initTestCase needs, and no GUI, so the tests run without a
// display. The moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PageFileTest)
#include "tst_pagefile.moc"
