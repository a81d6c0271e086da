#include "platform/growingfile.h"
#include "platform/previewclaim.h"
#include "support/treebuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <signal.h>

using namespace orvanta;

namespace {

// Another window, as far as the preview goes: a process of its own that claims a preview,
// writes it, says which it took, and ends when its input closes (or is killed).
struct OtherWindow
{
    QProcess process;
    QString path;

    bool start(const QString &usual)
    {
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim"), usual});
        if (!process.waitForStarted(10000))
            return false;
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        path = QString::fromUtf8(process.readLine()).trimmed();
        return !path.isEmpty();
    }
    bool end()
    {
        process.closeWriteChannel();
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }
    bool kill()
    {
        ::kill(pid_t(process.processId()), SIGKILL); // no clean-up at all
        return process.waitForFinished(10000);
    }
};

bool write(const QString &path)
{
    GrowingFile file(path);
    return file.write("<html>", "</html>", 1).ok && file.write("<html>+", "</html>", 1).ok;
}

int claimAndWait(const QString &usual)
{
    const PreviewClaim claim(usual);
    if (!write(claim.path()))
        return 1;
    std::cout << claim.path().toStdString() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

} // namespace

class PreviewClaimTest : public QObject
{
    Q_OBJECT

private slots:
    void aloneTakesTheUsualFileAndKeepsIt()
    {
        test::TreeBuilder tree;
        const QString usual = tree.path(QStringLiteral("temp.html"));
        {
            const PreviewClaim claim(usual);
            QCOMPARE(claim.path(), usual);
            QVERIFY(write(claim.path()));
        }
        // Never deleted: the next start shows it.
        QVERIFY(QFileInfo::exists(usual));
        const PreviewClaim again(usual);
        QCOMPARE(again.path(), usual);
    }

    // Each window at once has a preview of its own; one of its own goes with it.
    void windowsAtOnceHaveTheirOwn()
    {
        test::TreeBuilder tree;
        const QString usual = tree.path(QStringLiteral("temp.html"));
        OtherWindow first;
        QVERIFY(first.start(usual));
        QCOMPARE(first.path, usual);

        auto second = std::make_unique<PreviewClaim>(usual);
        QCOMPARE(second->path(), tree.path(QStringLiteral("temp2.html")));
        QVERIFY(write(second->path()));
        OtherWindow third;
        QVERIFY(third.start(usual));
        QCOMPARE(third.path, tree.path(QStringLiteral("temp3.html")));

        // The third ends: its file and its spare go, the others stay.
        QVERIFY(QFileInfo::exists(tree.path(QStringLiteral(".temp3.html.spare"))));
        QVERIFY(third.end());
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("temp3.html"))));
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral(".temp3.html.spare"))));
        QVERIFY(QFileInfo::exists(tree.path(QStringLiteral("temp2.html"))));

        second.reset();
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("temp2.html"))));
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral(".temp2.html.spare"))));

        // The first ends; the usual file stays and is free for the next window.
        QVERIFY(first.end());
        QVERIFY(QFileInfo::exists(usual));
        const PreviewClaim next(usual);
        QCOMPARE(next.path(), usual);
    }

    // A window that ended without cleaning up holds nothing: the next takes its file, and
    // one of its own starts empty.
    void whatACrashLeftIsTakenAgain()
    {
        test::TreeBuilder tree;
        const QString usual = tree.path(QStringLiteral("temp.html"));
        OtherWindow crashed;
        QVERIFY(crashed.start(usual));
        QVERIFY(crashed.kill());
        {
            const PreviewClaim claim(usual);
            QCOMPARE(claim.path(), usual);

            OtherWindow second;
            QVERIFY(second.start(usual));
            QCOMPARE(second.path, tree.path(QStringLiteral("temp2.html")));
            QVERIFY(second.kill());
            QVERIFY(QFileInfo::exists(second.path)); // left behind

            const PreviewClaim again(usual);
            QCOMPARE(again.path(), second.path);
            QVERIFY(!QFileInfo::exists(again.path()));
        }
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("temp2.html"))));
        QVERIFY(QFileInfo::exists(usual));
    }

    // Where no lock can be made, the usual file is used, as before.
    void aFolderWithoutLocksSharesTheUsualFile()
    {
        const PreviewClaim claim(QStringLiteral("/nonexistent-folder/temp.html"));
        QCOMPARE(claim.path(), QStringLiteral("/nonexistent-folder/temp.html"));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && std::string(argv[1]) == "--claim") {
        QCoreApplication app(argc, argv);
        return claimAndWait(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    PreviewClaimTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewclaim.moc"
