// The window's batch with real widgets, offscreen: its time, the longest gap between two
// turns of the event loop, and then single adds of a 20-shortcut folder to the full page.
#include "cli/consoleservices.h"
#include "linkcheck/transport.h"
#include "support/fakes.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace orvanta;

namespace {

// Times the gaps between two turns of the event loop (the batch's yields, and its waits for
// work done aside): the time the loop could not run. A turn itself is the window's own.
class TimedForm1 : public Form1
{
public:
    using Form1::Form1;

protected:
    void turnEventLoop(QEventLoop::ProcessEventsFlags flags) override
    {
        if (m_clock.isValid() && m_clock.nsecsElapsed() > m_longestGapNs) {
            m_longestGapNs = m_clock.nsecsElapsed();
            m_where = workspace().FolderView.Path();
        }
        Form1::turnEventLoop(flags);
        m_clock.start();
    }

public:
    // The gaps of one command, from its start to its return to the caller's loop.
    void resetGaps()
    {
        m_clock.start();
        m_longestGapNs = 0;
    }
    void endGaps()
    {
        if (m_clock.nsecsElapsed() > m_longestGapNs) {
            m_longestGapNs = m_clock.nsecsElapsed();
            m_where = workspace().FolderView.Path();
        }
    }
    qint64 longestGapNs() const { return m_longestGapNs; }
    QString where() const { return m_where; }

private:
    QElapsedTimer m_clock;
    qint64 m_longestGapNs = 0;
    QString m_where; // the folder the longest gap ended in
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: windowbatch TREE [ADD_FOLDER [ADDS]]\n");
        return 2;
    }
    QTemporaryDir scratch;
    ConsoleDialogs dialogs;
    NoShell shell;
    NetworkTransport linkTransport; // never used: nothing is checked
    TimedForm1 window({dialogs, shell,
                       [](QWidget *parent, std::function<void(const QUrl &)>) {
                           return std::make_unique<test::FakeBrowser>(parent);
                       },
                       scratch.filePath(QStringLiteral("temp.html")), QString(), linkTransport,
                       scratch.filePath(QStringLiteral("linkcheck.tsv")), QString(),
                       scratch.filePath(QStringLiteral("fixes"))});
    window.Form_Load(QDir(args.at(1)).absolutePath());
    window.show();
    QCoreApplication::processEvents();
    window.workspace().settings.Depth = 32000;
    window.workspace().shortcuts.flipAllTicks();

    window.resetGaps();
    QElapsedTimer batch;
    batch.start();
    window.Command1_Click();
    const qint64 batchNs = batch.nsecsElapsed();
    window.endGaps();
    const int links = int(window.workspace().page.text().count(u"<a href="));
    std::printf("batch_s %.6f\nmax_gap_ms %.3f\nlinks %d\n", double(batchNs) / 1e9,
                double(window.longestGapNs()) / 1e6, links);
    std::fprintf(stderr, "longest gap ended in %s\n", qPrintable(window.where()));

    if (args.size() >= 3) {
        const int adds = args.size() >= 4 ? args.at(3).toInt() : 5;
        for (int i = 0; i < adds; ++i) {
            window.workspace().FolderView.setPath(args.at(2));
            window.workspace().shortcuts.tickAll();
            QElapsedTimer add;
            window.resetGaps();
            add.start();
            window.Cmd_Click(PageCommands::AddTicked);
            const qint64 addNs = add.nsecsElapsed();
            window.endGaps();
            std::printf("add_ms %.3f\nadd_gap_ms %.3f\n", double(addNs) / 1e6,
                        double(window.longestGapNs()) / 1e6);
        }
    }
    return 0;
}
