/*
 * Runs link-fix plans, takes them back through the undo button of a results window, and checks the
 * files on disk as well as the texts shown to the user. Three of the cases run a prepared plan to
 * its end with the helper at the bottom; one goes the whole way from a link check against a local
 * server. Answers are queued in the fixture's dialogs before the click that uses them. An undo
 * goes on after the click returns, so a case that starts one waits for it before comparing
 * snapshots of the tree.
 */
#include "commands/fixcommand.h"
#include "commands/linkcheckcommand.h"
#include "linkcheck/linkresult.h"
#include "platform/language.h"
#include "support/fateserver.h"
#include "support/treesnapshot.h"
#include "support/windowfixture.h"
#include "ui/linkchecktool.h"
#include "ui/linkcheckwindow.h"
#include "ui/undofixbutton.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// A plan with one step of each kind needed here: a move from F to Dead and a trash. Neither file
// is made here; the caller has to put a.url and b.url under F before the plan runs.
FixPlan planOf(const QString &root)
{
    FixPlan plan;
    plan.root = root;
    plan.steps.push_back(
        {FixStep::Action::Move, root + u"/F/a.url"_s, root + u"/Dead/a.url"_s, {}, {}});
    plan.steps.push_back({FixStep::Action::Trash, root + u"/F/b.url"_s, {}, {}, {}});
    return plan;
}

} // namespace

// "元に戻す" in a results window, with the window's one fix command.
class TestFixWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(installJapaneseTexts(*QCoreApplication::instance()));
        QVERIFY(m_data.isValid());
        // Set before a test trashes anything, so that trashed files land below the temporary
        // folder and not in the home folder of whoever runs the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); // the trash
    }

    void undoTakesTheLastRunBack()
    {
        test::WindowFixture f;
        const QString root = f.tree.path(u"fav"_s);
        f.tree.file(u"fav/F/a.url"_s, "A");
        f.tree.file(u"fav/F/b.url"_s, "B");
        const auto before = test::snapshot(root);
        fix(f, planOf(root));
        // Three entries are left: the move made Dead with a.url in it, and F stays as an empty
        // folder because b.url is in the trash.
        QCOMPARE(test::listing(root), (QStringList{u"Dead/"_s, u"Dead/a.url=A"_s, u"F/"_s}));

        LinkCheckWindow results(
            {f.dialogs, f.window->linkCheckTool().check(), f.window->fixes(), {}}, f.window.get());
        results.show();
        f.dialogs.yesNo.enqueue(true);
        bool disabledMeanwhile = false;
        // Read while the undo is at work. After its end the buttons are enabled again, so a
        // missing lock could not be seen any more.
        connect(&f.window->fixes(), &FixCommand::progress, this, [&] {
            disabledMeanwhile = f.commandsDisabled() && !results.undoFixButton()->isEnabled();
        });
        QSignalSpy undone(&f.window->fixes(), &FixCommand::undoFinished);
        results.undoFixButton()->click();
        QVERIFY(undone.wait(20000));
        QCOMPARE(f.dialogs.questions.constLast(), u"最後の修正を元に戻しますか？"_s);
        QCOMPARE(f.dialogs.messages.constLast(), u"最後の修正を元に戻しました: 2件。"_s);
        QCOMPARE(f.dialogs.owners.constLast(), &results); // in front of the results window
        QVERIFY(disabledMeanwhile);
        QVERIFY(f.commandsEnabled() && results.undoFixButton()->isEnabled());
        QCOMPARE(test::snapshot(root), before);

        // Nothing is left to take back.
        f.dialogs.yesNo.enqueue(true);
        results.undoFixButton()->click();
        QVERIFY(undone.wait(20000));
        QCOMPARE(f.dialogs.messages.constLast(), u"元に戻す修正はありません。"_s);
    }

    void undoRefusedSaysWhy()
    {
        test::WindowFixture f;
        const QString root = f.tree.path(u"fav"_s);
        f.tree.file(u"fav/F/a.url"_s, "A");
        f.tree.file(u"fav/F/b.url"_s, "B");
        fix(f, planOf(root));
        // Only one of the two files differs from what the fix left, yet the whole undo is refused
        // and b.url stays in the trash too.
        f.tree.file(u"fav/Dead/a.url"_s, "EDITED");
        const auto edited = test::snapshot(root);

        LinkCheckWindow results(
            {f.dialogs, f.window->linkCheckTool().check(), f.window->fixes(), {}}, f.window.get());
        f.dialogs.yesNo.enqueue(true);
        QSignalSpy undone(&f.window->fixes(), &FixCommand::undoFinished);
        results.undoFixButton()->click();
        QVERIFY(undone.wait(20000));
        QCOMPARE(f.dialogs.messages.constLast(),
                 u"最後の修正は元に戻しません: 修正の後に変わったファイルがあります。\n"
                 "Dead/a.url: その後に変更されています"_s);
        QCOMPARE(f.dialogs.owners.constLast(), &results);
        QCOMPARE(test::snapshot(root), edited);
    }

    void undoWaitsForTheRunningCommand()
    {
        test::WindowFixture f;
        LinkCheckWindow results(
            {f.dialogs, f.window->linkCheckTool().check(), f.window->fixes(), {}}, f.window.get());
        {
            // The guard marks a command as running until the end of this block, so the click meets
            // a busy window.
            CommandGuard busy(f.ws().busy, *f.window);
            results.undoFixButton()->click();
        }
        QCOMPARE(f.dialogs.messages, QStringList{u"処理中のため、元に戻せません。"_s});
        QVERIFY(f.dialogs.questions.isEmpty()); // nothing asked, nothing started
        QVERIFY(!f.window->fixes().isRunning());
    }

    void declinedChangesNothing()
    {
        test::WindowFixture f;
        const QString root = f.tree.path(u"fav"_s);
        f.tree.file(u"fav/F/a.url"_s, "A");
        f.tree.file(u"fav/F/b.url"_s, "B");
        fix(f, planOf(root));
        const auto fixed = test::snapshot(root);
        LinkCheckWindow results(
            {f.dialogs, f.window->linkCheckTool().check(), f.window->fixes(), {}}, f.window.get());
        f.dialogs.yesNo.enqueue(false);
        results.undoFixButton()->click();
        // There is no signal to wait for when nothing starts, so the event loop gets 50 ms in
        // which a wrongly started undo could show up.
        QTest::qWait(50);
        QVERIFY(!f.window->fixes().isRunning());
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(test::snapshot(root), fixed);
    }

    // A link check's fix taken back: the files and the results' rows as they were.
    void undoAfterTheLinkChecksFix()
    {
        test::WindowFixture f;
        test::FateServer server;
        QVERIFY(server.listen({QHostAddress(u"127.0.0.1"_s)}));
        const auto at = [&](const char *path) {
            return server.url(u"127.0.0.1"_s, QString::fromLatin1(path)).toLatin1();
        };
        f.tree.shortcut(u"Fav/Alive.url"_s, at("/ok"));
        f.tree.shortcut(u"Fav/Sub/Broken.url"_s, at("/missing"));
        f.tree.shortcut(u"Fav/Shifted.url"_s, at("/moved"));
        const auto before = test::snapshot(f.tree.path(u"Fav"_s));
        f.start(f.tree.path(u"Fav"_s));
        f.action("mnuLinkCheck")->trigger();
        QTRY_VERIFY(f.window->findChild<LinkCheckWindow *>());
        LinkCheckWindow *results = f.window->findChild<LinkCheckWindow *>();
        LinkCheckCommand &check = f.window->linkCheckTool().check();
        QTRY_COMPARE(check.rows().size(), size_t(3));
        // One string for each row, its relative path and verdict word, such as "Sub/Broken.url
        // dead", so one comparison notices a changed place as well as a changed verdict.
        const auto relatives = [&] {
            QStringList out;
            for (const LinkCheckCommand::Row &r : check.rows())
                out << r.relative + u' ' + verdictWord(r.result.verdict);
            return out;
        };
        const QStringList checked = relatives();

        f.dialogs.folders.enqueue(f.tree.path(u"Aside"_s));
        f.dialogs.yesNo.enqueue(true);
        results->moveDead_Click();
        QTRY_VERIFY(!f.window->fixes().isRunning());
        f.dialogs.yesNo.enqueue(true);
        results->updateMoved_Click();
        QTRY_VERIFY(!f.window->fixes().isRunning());
        QCOMPARE(f.dialogs.messages.constLast(), u"1件を移転先のアドレスに書き換えました。"_s);
        QVERIFY(relatives() != checked);

        // Undo goes back from the newest run: this click takes back the rewritten address, the
        // next one the move. Each run changed one file, hence 1件 both times.
        f.dialogs.yesNo.enqueue(true);
        results->undoFixButton()->click();
        QTRY_VERIFY(!f.window->fixes().isRunning());
        QCOMPARE(f.dialogs.messages.constLast(), u"最後の修正を元に戻しました: 1件。"_s);
        f.dialogs.yesNo.enqueue(true);
        results->undoFixButton()->click();
        QTRY_VERIFY(!f.window->fixes().isRunning());
        QCOMPARE(f.dialogs.messages.constLast(), u"最後の修正を元に戻しました: 1件。"_s);
        QCOMPARE(test::snapshot(f.tree.path(u"Fav"_s)), before);
        QVERIFY(!QFileInfo::exists(f.tree.path(u"Aside"_s)));
        // The second undo was of the move, which this window made before its rewrite: its
        // rows are where the files are.
        QCOMPARE(relatives().filter(u"Broken"_s), QStringList{u"Sub/Broken.url dead"_s});
    }

private:
    // Runs a plan to its end before returning, so that a test can compare files right away. The
    // count of finished steps must equal the size of the plan, two for the plan above; with a step
    // missing, the undo checks that follow would test something else.
    static void fix(test::WindowFixture &f, const FixPlan &plan)
    {
        QSignalSpy done(&f.window->fixes(), &FixCommand::finished);
        QVERIFY(f.window->fixes().start(plan));
        QVERIFY(done.wait(20000));
        QCOMPARE(f.window->fixes().report().done(), plan.steps.size());
    }

    // Holds the trash for as long as the test object lives, longer than the tree of a single test.
    QTemporaryDir m_data;
};

QTEST_MAIN(TestFixWindow)
#include "tst_fixwindow.moc"
