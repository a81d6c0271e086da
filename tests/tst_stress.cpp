/*
 * Starts a batch over 3000 shortcuts in 30 folders and, while it runs, triggers menu actions and
 * button clicks before closing the window under it. Command1_Click doesn't return until the batch
 * is over, so a zero timer does the work from the events handled meanwhile. The timer runs one
 * step per new folder, and the page text and the fixture's records are checked afterwards.
 */
#include "support/pagelines.h"
#include "support/windowfixture.h"

#include "page/pagetext.h"

#include <QApplication>
#include <QTimer>

#include <functional>

using namespace orvanta;

// Everything a person can do to the window while the batch runs, then closing it.
class StressTest : public QObject
{
    Q_OBJECT

private slots:
    void everythingDuringABatch()
    {
        test::WindowFixture f;
        // Thirteen steps and the close use up fourteen changes of folder, so 30 folders leave the
        // batch well short of its end. The names run from f00/s0.url to f29/s99.url.
        for (int folder = 0; folder < 30; ++folder)
            for (int i = 0; i < 100; ++i)
                f.tree.shortcut(
                    QStringLiteral("Fav/f%1/s%2.url").arg(folder, 2, 10, QLatin1Char('0')).arg(i),
                    "http://stress.example/");
        f.start(f.tree.path(QStringLiteral("Fav")));
        f.ws().settings.Depth = -2;
        const QString page = f.tree.file(QStringLiteral("other.html"), "<p>other</p>");
        f.dialogs.fileNames.enqueue(page); // an open asked for now must not take it
        // Answers are laid ready in case a step or the close asks a question.
        f.dialogs.yesNo.enqueue(true);
        f.dialogs.yesNoCancel.enqueue(Dialogs::Answer::No);

        // Stays negative if the first step doesn't run, which a check at the end catches.
        qsizetype lengthAtTableOn = -1;
        // One probe that finds the commands enabled turns this false for good.
        bool everDisabled = true;
        // Closes the visible windows whose names begin with Form or frm, passing over Form1.
        const auto closeDialogs = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() != u"Form1" && w->isWindow() &&
                    (w->objectName().startsWith(u"Form") || w->objectName().startsWith(u"frm")))
                    w->close();
        };
        // The order matters: tableuse comes first so that the page has a part without table rows,
        // and HRline comes later so that its line follows a closed table.
        const QList<std::function<void()>> steps{
            [&] {
                // Measured before the trigger, so the text up to here was written with tables off.
                lengthAtTableOn = f.ws().page.text().size();
                f.action("tableuse")->trigger();
            },
            [&] { f.action("titleimage")->trigger(); },
            [&] { f.action("kaisoushitei")->trigger(); },
            [&] { f.action("mnuTarget")->trigger(); },
            [&] { f.action("versioncheck")->trigger(); },
            [&] { f.action("titleimage")->trigger(); }, // brought forward, not a second copy
            closeDialogs,
            [&] {
                for (const char *b : {"Cmd0", "Cmd1", "Cmd2", "Command1"})
                    QTest::mouseClick(f.button(b), Qt::LeftButton);
            },
            [&] { f.action("NEWFILE")->trigger(); },
            [&] { f.action("mnuOpenFile")->trigger(); },
            [&] { f.action("ALLSELECT")->trigger(); },
            [&] { f.action("HRline")->trigger(); },
            [&] { f.action("versioncheck")->trigger(); },
        };
        // One step in each new folder the batch is in, then the close in the next: paced by
        // the batch itself, so a busy machine can't let it finish first.
        int step = 0;
        // Empty at first, so the first folder the batch enters already counts as new.
        QString lastFolder;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &probe, [&] {
            // Ticks before the batch has begun or after the window has closed must not use up
            // steps.
            if (!f.ws().busy.BatchMode() || !f.window->isVisible())
                return;
            everDisabled = everDisabled && f.commandsDisabled();
            const QString folder = f.ws().FolderView.Path();
            if (folder == lastFolder)
                return;
            lastFolder = folder;
            if (step < steps.size())
                steps[step++]();
            else
                f.window->close();
        });
        // With an interval of 0 it fires whenever events are handled, so it has to be started
        // before the blocking call below.
        probe.start(0);
        f.window->Command1_Click();
        probe.stop();

        // Shows that the batch lasted long enough for every step to run.
        QCOMPARE(step, steps.size());
        QVERIFY(!f.window->isVisible());
        QVERIFY(everDisabled);
        const QString text = f.ws().page.text();
        // The page still begins with its header and first folders, so NEWFILE didn't clear it
        // during the batch.
        QVERIFY(text.startsWith(test::pageHeader() +
                                QStringLiteral("■Fav<BR><BR>\r\n\r\n■f00<BR><BR>")));
        QCOMPARE(f.dialogs.fileNames.size(), 1); // neither open nor save ran
        QVERIFY(lengthAtTableOn > 0);
        // The length noted in the first step splits the page: no table rows before it, a finished
        // table after it.
        QVERIFY(!text.left(lengthAtTableOn).contains(u"<tr><td>"));
        QVERIFY(text.mid(lengthAtTableOn).contains(u"</td><td></td></tr>\r\n</table>\r\n"));
        QVERIFY(text.contains(u"</table>\r\n\r\n<HR>\r\n\r\n"));
        QVERIFY(!text.contains(u"f29<BR><BR>")); // stopped by the close
        // Neither trigger of versioncheck led to anything being opened through the fixture's
        // shell.
        QVERIFY(f.shell.opened.isEmpty());
    }
};

QTEST_MAIN(StressTest)
#include "tst_stress.moc"
