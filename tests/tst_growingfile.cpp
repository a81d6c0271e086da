/*
 * Writes a series of contents through GrowingFile to one path in a temporary tree and compares the
 * bytes on disk after each write. The tests share a pattern: one or two writes set up the file and
 * its spare, something then disturbs the spare, the file or the folder, and a further write must
 * either give the whole new content or fail with an error text. Rows from the _data methods choose
 * the disturbance by number, and a switch in the test carries it out. Cases that need a size limit
 * or lowered permissions make their write apart from the ordinary path and hand the outcome back
 * as a status number.
 */
#include "platform/growingfile.h"
#include "support/treebuilder.h"
#include "support/withoutpowers.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvanta;

namespace {

// Reads by explicit offset from byte 0, so the descriptor's own position neither matters nor
// moves. A read error ends the loop like the end of the file does, and the caller's comparison
// then shows the missing bytes.
QByteArray readFrom(int fd)
{
    QByteArray all;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0)
            return all;
        all.append(buf, n);
        at += n;
    }
}

} // namespace

// The preview's file: each write leaves exactly the new content, a reader never sees a
// half-written file, and a failure leaves the file as it was.
class GrowingFileTest : public QObject
{
    Q_OBJECT

private slots:
    // The three lists of a row run in parallel: index i of each makes one write. They must be
    // equally long, because the test loops over the bodies and indexes the other two without a
    // check.
    void eachWriteLeavesExactlyItsContent_data()
    {
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<QList<QByteArray>>("tails");
        QTest::addColumn<QList<int>>("lineages");
        QTest::newRow("growing") << QList<QByteArray>{"head", "head+one", "head+one+two",
                                                      "head+one+two+3"}
                                 << QList<QByteArray>{"\r\n", "\r\n", "\r\n", "\r\n"}
                                 << QList<int>{1, 1, 1, 1};
        // The body stays "page" while the tail shrinks, so the file goes from 14 bytes to 6. Eight
        // stale bytes would remain if the end were not cut off.
        QTest::newRow("a long tail, then a short one")
            << QList<QByteArray>{"page", "page", "page+", "page++"}
            << QList<QByteArray>{"<footer>\r\n", "\r\n", "\r\n", "<footer>\r\n"}
            << QList<int>{1, 1, 1, 1};
        // The lineage number goes from 1 to 2 at the write whose body no longer begins with the
        // earlier one.
        QTest::newRow("replaced by a shorter text")
            << QList<QByteArray>{"a long first page", "a long first page!", "new", "new+"}
            << QList<QByteArray>{"\r\n", "\r\n", "\r\n", "\r\n"} << QList<int>{1, 1, 2, 2};
        // Here the number stays 7 although the body drops from 8 bytes to 2, and "abX" then
        // differs from the old "abc" in its third byte. An equal lineage alone must not be taken
        // as proof that the old bytes still fit.
        QTest::newRow("robustness: same lineage, but shorter")
            << QList<QByteArray>{"abcdef", "abcdefgh", "ab", "abX"}
            << QList<QByteArray>{"", "", "", ""} << QList<int>{7, 7, 7, 7};
        QTest::newRow("empty") << QList<QByteArray>{"", "", "x"} << QList<QByteArray>{"", "", ""}
                               << QList<int>{1, 1, 1};
    }
    void eachWriteLeavesExactlyItsContent()
    {
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(QList<QByteArray>, tails);
        QFETCH(QList<int>, lineages);
        test::TreeBuilder tree;
        // The file exists before the first write, and its length makes leftovers visible even in
        // the row with empty bodies, where the result must be zero bytes.
        const QString path =
            tree.file(QStringLiteral("temp.html"), "the last run's preview, longer than any");
        GrowingFile file(path);
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            const IoResult r = file.write(bodies[i], tails[i], quint64(lineages[i]));
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(test::readAll(path), bodies[i] + tails[i]);
        }
        // A new run knows nothing of the spare a crashed one may have left half written.
        QVERIFY(QFile::resize(file.sparePath(), 3));
        // The new object gets the lineage number the old one used last, so a match in number must
        // not make it rely on the damaged spare. The second write checks what the first one left
        // behind.
        GrowingFile again(path);
        QVERIFY(again.write("next run", "\r\n", quint64(lineages.last())).ok);
        QVERIFY(again.write("next run, more", "\r\n", quint64(lineages.last())).ok);
        QCOMPARE(test::readAll(path), QByteArray("next run, more\r\n"));
    }

    // Whatever touched the spare in between, the next write still gives the whole content.
    void aSpareChangedByOthersIsWrittenWhole_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("cut short") << 0;
        QTest::newRow("overwritten, same size") << 1;
        QTest::newRow("removed") << 2;
        QTest::newRow("replaced by another file") << 3;
        QTest::newRow("robustness: replaced by a folder") << 4;
        QTest::newRow("robustness: replaced by a link to another file") << 5;
        QTest::newRow("robustness: replaced by a FIFO") << 6;
    }
    void aSpareChangedByOthersIsWrittenWhole()
    {
        QFETCH(int, change);
        test::TreeBuilder tree;
        const QString path = tree.path(QStringLiteral("temp.html"));
        GrowingFile file(path);
        QVERIFY(file.write("one", "\r\n", 1).ok);
        QVERIFY(file.write("one two", "\r\n", 1).ok);
        // The spare must exist by now, after two writes, or the changes below would have nothing
        // to act on.
        const QString spare = file.sparePath();
        QVERIFY(QFileInfo::exists(spare));
        switch (change) {
        case 0:
            QVERIFY(QFile::resize(spare, 1));
            break;
        case 1: {
            QTest::qWait(20); // a later modification time
            // ReadWrite does not truncate, so the three bytes replace the first three and the size
            // stays the same. Leaving the block closes the file, which puts the bytes on disk
            // before the next write.
            QFile f(spare);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("XXX");
            break;
        }
        case 2:
            QVERIFY(QFile::remove(spare));
            break;
        case 3:
            // The bare file name is enough for the builder, as the spare lies beside temp.html at
            // the top of the tree.
            QVERIFY(QFile::remove(spare));
            tree.file(QFileInfo(spare).fileName(), "other content");
            break;
        case 4:
            QVERIFY(QFile::remove(spare));
            tree.folder(QFileInfo(spare).fileName());
            break;
        case 5:
            QVERIFY(QFile::remove(spare));
            tree.link(QFileInfo(spare).fileName(),
                      tree.file(QStringLiteral("other.txt"), "not ours"));
            break;
        case 6:
            QVERIFY(QFile::remove(spare));
            tree.fifo(QFileInfo(spare).fileName());
            break;
        }
        // The first write meets the changed spare, the second meets whatever the first one left in
        // its place.
        for (const QByteArray &body :
             {QByteArray("one two three"), QByteArray("one two three four")}) {
            const IoResult r = file.write(body, "\r\n", 1);
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(test::readAll(path), body + "\r\n");
        }
        // Writing through the link would have put the preview's text into other.txt.
        if (change == 5)
            QCOMPARE(test::readAll(tree.path(QStringLiteral("other.txt"))), QByteArray("not ours"));
        // Had the link itself been renamed onto the path, reading through it would still give the
        // right bytes, so the content checks above could not notice.
        QVERIFY(!QFileInfo(path).isSymLink());
    }

    // A write that cannot take the short way says why in the log, so that a slow preview
    // can be told apart from a slow page.
    void aWholeWriteSaysWhy_data()
    {
        // These numbers are separate from those of the test above: 1 is the cut here, and 3 the
        // FIFO.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the spare is a folder")
            << 0 << QStringLiteral("^preview written whole: the spare cannot be opened: ");
        QTest::newRow("the spare is a FIFO")
            << 3 << QStringLiteral("^preview written whole: the spare is not a plain file: ");
        // This pattern is closed with "$" because the message ends there. The others stop after a
        // colon, leaving the detail that follows open.
        QTest::newRow("the spare was cut short")
            << 1 << QStringLiteral("^preview's spare written whole: it changed since it was left$");
        QTest::newRow("the preview is a link")
            << 2 << QStringLiteral("^preview written whole: not a plain file: ");
    }
    void aWholeWriteSaysWhy()
    {
        QFETCH(int, change);
        QFETCH(QString, reason);
        // Filter rules hold for the whole process, and a failed check returns from the test at
        // once. Resetting them in a destructor covers that way out too.
        struct Rules
        {
            Rules()
            {
                QLoggingCategory::setFilterRules(QStringLiteral("orvanta.platform.debug=true"));
            }
            ~Rules() { QLoggingCategory::setFilterRules(QString()); }
        } rules;
        test::TreeBuilder tree;
        const QString path = tree.path(QStringLiteral("temp.html"));
        GrowingFile file(path);
        QVERIFY(file.write("one", "\r\n", 1).ok);
        QVERIFY(file.write("one two", "\r\n", 1).ok);
        const QString spare = file.sparePath();
        switch (change) {
        case 0:
            QVERIFY(QFile::remove(spare));
            tree.folder(QFileInfo(spare).fileName());
            break;
        case 1:
            QVERIFY(QFile::resize(spare, 1));
            break;
        case 2:
            QVERIFY(QFile::remove(path));
            tree.link(QStringLiteral("temp.html"),
                      tree.file(QStringLiteral("other.html"), "elsewhere"));
            break;
        case 3:
            QVERIFY(QFile::remove(spare));
            tree.fifo(QFileInfo(spare).fileName());
            break;
        }
        // This is the actual check of the log: QTest fails the test if no matching message arrives
        // before it ends. It has to be registered before the write that logs.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(reason));
        QVERIFY(file.write("one two three", "\r\n", 1).ok);
        QCOMPARE(test::readAll(path), QByteArray("one two three\r\n"));
    }

    // A reader that opened the file before a write keeps reading the whole earlier file:
    // the new content arrives by a rename, never written into the file being read.
    void aReaderNeverSeesAHalfWrittenFile()
    {
        test::TreeBuilder tree;
        const QString path = tree.path(QStringLiteral("temp.html"));
        GrowingFile file(path);
        QByteArray body = "<html>";
        QVERIFY(file.write(body, "\r\n", 1).ok);
        // Each round adds 5000 bytes of its own letter, so a mixture of two rounds would show.
        // From the second round on, the earlier file (5008 bytes, then more) also takes readFrom
        // more than one read.
        for (int i = 0; i < 6; ++i) {
            const QByteArray before = test::readAll(path);
            // An open descriptor stays with the file it was opened on, not with the name, so it
            // must be opened before the write to observe the earlier file.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            body += QByteArray(5000, char('a' + i));
            QVERIFY(file.write(body, "\r\n", 1).ok);
            QCOMPARE(readFrom(fd), before);
            ::close(fd);
            QCOMPARE(test::readAll(path), body + "\r\n");
        }
    }

    // Failures are reported, and the file is left byte for byte as it was.
    void failuresKeepTheFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("disk full") << 0;
        QTest::newRow("folder gone") << 1;
        QTest::newRow("robustness: a folder in its place") << 2;
        QTest::newRow("robustness: a FIFO in its place") << 3;
        QTest::newRow("robustness: neither folder nor file writable") << 4;
    }
    void failuresKeepTheFile()
    {
        QFETCH(int, fault);
        test::TreeBuilder tree;
        const QString folder = tree.folder(QStringLiteral("program"));
        QString path = folder + QStringLiteral("/temp.html");
        GrowingFile file(path);
        QVERIFY(file.write("earlier", "\r\n", 1).ok);
        QVERIFY(file.write("earlier page", "\r\n", 1).ok);
        QByteArray expected = "earlier page\r\n";
        switch (fault) {
        case 0: {
            // The size limit is set in a child process, so the parent can go on writing without
            // it.
            const pid_t child = ::fork();
            if (child == 0) {
                // By default this signal ends the process. Ignored, it lets the write past 4096
                // bytes fail with an error code, which GrowingFile can report.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // The body and tail come to 100014 bytes, far over the limit. Exit status 0 means
                // it failed with a text, 1 that it succeeded, 2 that it failed without one.
                // Leaving by _exit keeps the child from running the destructors of the tree it
                // shares with the parent.
                const IoResult r = file.write("earlier page" + QByteArray(100000, 'x'), "\r\n", 1);
                ::_exit(r.ok ? 1 : r.error.isEmpty() ? 2 : 0);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit status to compare, so that is ruled out
            // first.
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            // The child worked on its own copy of the object: the parent's still remembers only
            // its two writes, whatever the child did to the files on disk.
            QCOMPARE(test::readAll(path), expected);
            // Afterwards the spare may be anything: the next write is still whole and right.
            QVERIFY(file.write("earlier page, then more", "\r\n", 1).ok);
            QCOMPARE(test::readAll(path), QByteArray("earlier page, then more\r\n"));
            // The shared ending below expects its write to fail, while here the write after the
            // fault has to succeed.
            return;
        }
        case 1:
            QVERIFY(QDir(folder).removeRecursively());
            // With the folder gone there is nothing to read back, so the comparison at the end is
            // with empty content.
            expected.clear();
            break;
        case 2:
            QVERIFY(QFile::remove(path));
            tree.folder(QStringLiteral("program/temp.html"));
            expected.clear();
            break;
        case 3:
            QVERIFY(QFile::remove(path));
            tree.fifo(QStringLiteral("program/temp.html"));
            expected.clear();
            break;
        case 4:
            // A writable file in a folder that is not is written in place: neither may be.
            QVERIFY(QFile::remove(file.sparePath()));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
            // Mode 0500 lets the folder be entered and listed, but no name in it can be created,
            // renamed or removed.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
            {
                // Root's process writes into any folder; this one obeys the permissions.
                const int status = test::runWithoutPowers([&] {
                    const IoResult r = file.write("earlier page, then more", "\r\n", 1);
                    return r.ok ? 1 : r.error.isEmpty() ? 2 : 0;
                });
                ::chmod(QFile::encodeName(folder).constData(), 0700);
                // The folder's permissions are given back before the checks, since a failed one
                // returns at once and would leave a folder whose content cannot be removed.
                QCOMPARE(status, 0);
                QCOMPARE(test::readAll(path), expected);
                return;
            }
        }
        // Faults 1 to 3 end here; the other two have returned from their own cases.
        const IoResult r = file.write("earlier page, then more", "\r\n", 1);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // The type is looked up with lstat instead of reading the path: opening a FIFO to read
        // would wait for a writer, and a link put in its place would be seen as a link.
        struct stat st;
        const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        if (fault == 2 || fault == 3)
            QVERIFY(there && (fault == 2 ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode)));
        else
            QCOMPARE(test::readAll(path), expected);
    }
};

QTEST_GUILESS_MAIN(GrowingFileTest)
#include "tst_growingfile.moc"
