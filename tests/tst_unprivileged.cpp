/*
 * Runs the program's batch as an unprivileged user and checks the page it writes, its exit status
 * and its error text. The tests build a tree of shortcuts as root, set file modes with chmod to
 * allow or refuse access, and then start the program through setpriv. Root isn't held back by
 * those modes, so the same batch run directly as root gives the page to compare with. Inode
 * numbers tell a page written in place from one replaced by a new file.
 */
#include "platform/cp932codec.h"
#include "support/programrun.h"
#include "support/treebuilder.h"

#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvanta;

namespace {

constexpr uid_t kNobody = 65534;

// The program's batch, run as the unprivileged user.
test::ProgramRun batchAsNobody(const QString &favorites, const QString &output)
{
    // The rest of the environment is kept. The locale is fixed to a UTF-8 one because the tests
    // decode the error text as UTF-8.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ja_JP.UTF-8"));
    // setpriv changes the ids and then becomes the program, so the status and error text are the
    // program's own. Root's supplementary groups are dropped too, since they could still give
    // access to files the user should be refused.
    return test::runProgram(QStringLiteral("setpriv"),
                            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups"), QStringLiteral(ORVANTA_BINARY),
                             QStringLiteral("--batch"), favorites, QStringLiteral("--output"),
                             output, QStringLiteral("--tick-all")},
                            env);
}

// Gives 0 for a path that can't be looked up, such as a page that isn't there yet.
quint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

// Saving as a user for whom not every folder is writable (the other tests run as root).
class UnprivilegedTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a skip here covers the
    // tests in this class.
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("switching to the unprivileged user needs root");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
    }

    // A page that may be written is saved even where no new file can be made beside it; in
    // a writable folder the page is still replaced whole, by a new file.
    void saveWhereTheFolderIsNotWritable_data()
    {
        // The files belong to root, so the user gets the last digit of a mode. A folder of 0755
        // can be read and entered but takes no new files, while 0777 takes them. A page of 0666
        // can be written, one of 0644 only read.
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("pageThere");
        QTest::addColumn<int>("pageMode");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("sameFile"); // written in place rather than replaced
        QTest::newRow("folder not writable, page writable") << 0755 << true << 0666 << true << true;
        QTest::newRow("folder writable: replaced by a new file")
            << 0777 << true << 0666 << true << false;
        // Without an earlier page, pageMode and sameFile play no part in the test.
        QTest::newRow("folder writable, no page yet") << 0777 << false << 0 << true << false;
        // sameFile isn't compared when the save fails; the earlier page's bytes are checked
        // instead.
        QTest::newRow("neither writable") << 0755 << true << 0644 << false << true;
        QTest::newRow("folder not writable, no page") << 0755 << false << 0 << false << false;
    }
    void saveWhereTheFolderIsNotWritable()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, pageThere);
        QFETCH(int, pageMode);
        QFETCH(bool, saved);
        QFETCH(bool, sameFile);
        test::TreeBuilder tree;
        // The user has to pass through this folder to reach both R and out.
        QVERIFY(::chmod(QFile::encodeName(tree.root()).constData(), 0755) == 0);
        tree.shortcut(QStringLiteral("R/A/news.url"), "http://news.example/");
        tree.shortcut(QStringLiteral("R/A/weather.url"), "http://weather.example/");
        const QString favorites = tree.path(QStringLiteral("R"));

        // What the same batch writes where nothing stands in its way.
        const QString reference = tree.path(QStringLiteral("reference.html"));
        QProcess root;
        // The arguments are the same as in batchAsNobody() except for the output path, so the two
        // pages can be compared byte for byte.
        root.start(QStringLiteral(ORVANTA_BINARY),
                   {QStringLiteral("--batch"), favorites, QStringLiteral("--output"), reference,
                    QStringLiteral("--tick-all")});
        QVERIFY(root.waitForFinished(60000));
        QCOMPARE(root.exitCode(), 0);
        const QByteArray page = test::readAll(reference);
        // Makes sure the reference has real content, so that two empty pages can't pass as equal.
        QVERIFY(page.contains("http://weather.example/"));

        const QString folder = tree.folder(QStringLiteral("out"));
        const QString target = folder + QStringLiteral("/p.html");
        const QByteArray earlier = "earlier page\r\n";
        if (pageThere) {
            tree.file(QStringLiteral("out/p.html"), earlier);
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(pageMode)) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        // Taken before the run, as the program may put a new file in the page's place.
        const quint64 before = inodeOf(target);

        const test::ProgramRun r = batchAsNobody(favorites, target);
        if (saved) {
            QVERIFY2(r.status == 0, r.err.constData());
            QCOMPARE(test::readAll(target), page);
            // Writing in place keeps the inode number, while a new file moved over the page brings
            // its own.
            if (pageThere)
                QCOMPARE(inodeOf(target) == before, sameFile);
        } else {
            QVERIFY(r.status > 0);
            QVERIFY2(r.err.contains("p.html"), r.err.constData());
            QVERIFY2(QString::fromUtf8(r.err).contains(u"アクセスが拒否されました"),
                     r.err.constData());
            // A failed save must leave the earlier page whole. A missing file and an empty one
            // both read as no bytes, so the next check tells them apart.
            QCOMPARE(test::readAll(target), pageThere ? earlier : QByteArray());
            QCOMPARE(QFileInfo::exists(target), pageThere);
        }
        // Nothing is left behind beside the page.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 pageThere || saved ? QStringList{QStringLiteral("p.html")} : QStringList());
    }

    // A shortcut or a folder the user may not read: the page is the one root's batch writes
    // but for their addresses and links, and the run fails naming each, with the reason.
    void unreadableShortcutsAndFoldersAreNamed()
    {
        test::TreeBuilder tree;
        QVERIFY(::chmod(QFile::encodeName(tree.root()).constData(), 0755) == 0);
        tree.shortcut(QStringLiteral("R/A/news.url"), "http://news.example/");
        const QString secret = tree.shortcut(QStringLiteral("R/A/secret.url"), "http://s.example/");
        tree.shortcut(QStringLiteral("R/B/inside.url"), "http://inside.example/");
        QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0) == 0);
        // The user still sees B when listing R but can't enter it, so the page may have its
        // heading but nothing from inside.
        QVERIFY(::chmod(QFile::encodeName(tree.path(QStringLiteral("R/B"))).constData(), 0) == 0);
        const QString favorites = tree.path(QStringLiteral("R"));
        const QString out = tree.folder(QStringLiteral("out"));
        // The page itself can be saved here, so the failure status below comes from the unreadable
        // items alone.
        QVERIFY(::chmod(QFile::encodeName(out).constData(), 0777) == 0);

        const test::ProgramRun r = batchAsNobody(favorites, out + QStringLiteral("/p.html"));
        QCOMPARE(r.status, 1);
        // The whole text is compared, so the order counts and no other message may appear. Both
        // paths go into one arg() call, so a percent sign in the first can't be taken for a
        // placeholder.
        QCOMPARE(
            QString::fromUtf8(r.err),
            QStringLiteral("orvanta: ショートカット %1 を読めません: アクセスが拒否されました\n"
                           "orvanta: フォルダー %2 に入れません: アクセスが拒否されました\n")
                .arg(secret, tree.path(QStringLiteral("R/B"))));
        // The page is decoded from Japanese code page bytes first. The secret shortcut keeps its
        // name with an empty address, B is a bare heading, and the shortcut inside B is absent.
        QCOMPARE(
            Cp932Codec::decode(test::readAll(out + QStringLiteral("/p.html"))),
            QStringLiteral(
                "<html><head><META HTTP-EQUIV='Content-type' CONTENT='text/html; "
                "charset=Shift_JIS'><head><body><div contentEditable='TRUE'>\r\n\r\n"
                "■R<BR><BR>\r\n\r\n■A<BR><BR>\r\n\r\n"
                "<a href='http://news.example/'\u3000target=''>\r\nnews\r\n</a>\r\n<BR><BR>\r\n"
                "<a href=''\u3000target=''>\r\nsecret\r\n</a>\r\n<BR><BR>\r\n"
                "■B<BR><BR>\r\n\r\n"
                "</div><BR><HR><BR><a href='https://orvanta.example/'>Orvanta 4.0.0</a> "
                "で作成しました<BR><BR><body></html>\r\n"));
    }
};

// No GUI application is needed, since the program under test runs as a separate process.
QTEST_GUILESS_MAIN(UnprivilegedTest)
#include "tst_unprivileged.moc"
