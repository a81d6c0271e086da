#include "page/pagehistory.h"

#include <QTest>

using namespace orvanta;

namespace {

QString text(QChar c, qsizetype characters)
{
    return QString(characters, c);
}

} // namespace

class PageHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    // Pages replaced one after the other: the steps keep within their bound, the oldest going
    // first, and the newest stays whatever its size.
    void keepsWithinItsBound_data()
    {
        QTest::addColumn<qsizetype>("bound");    // bytes
        QTest::addColumn<QList<int>>("sizes");   // characters of each page, first to last
        QTest::addColumn<int>("undoable");       // steps kept
        QTest::addColumn<QString>("oldestKept"); // the letter of the oldest page still there
        const QList<int> hundreds{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
        QTest::newRow("all fit") << qsizetype(4000) << hundreds << 10 << QStringLiteral("a");
        QTest::newRow("room for four") << qsizetype(800) << hundreds << 4 << QStringLiteral("g");
        QTest::newRow("room for none: the newest stays")
            << qsizetype(10) << hundreds << 1 << QStringLiteral("j");
        QTest::newRow("one large old page goes")
            << qsizetype(1000) << QList<int>{1000, 10, 10, 10} << 2 << QStringLiteral("b");
    }
    void keepsWithinItsBound()
    {
        QFETCH(qsizetype, bound);
        QFETCH(QList<int>, sizes);
        QFETCH(int, undoable);
        QFETCH(QString, oldestKept);
        PageHistory history(bound);
        PageText page;
        page.setText(text(u'a', sizes[0]));
        for (int i = 1; i < sizes.size(); ++i) {
            const PageHistory::Step step(history, page);
            page.setText(text(QChar(u'a' + i), sizes[i]));
        }
        QVERIFY(history.undoSteps() == 1 || history.bytes() <= bound);
        QCOMPARE(history.undoSteps(), undoable);
        const QString last = page.text();
        while (history.canUndo())
            history.undo(page);
        QCOMPARE(page.text().left(1), oldestKept);
        // Everything taken back can be redone, up to the last page.
        while (history.canRedo())
            history.redo(page);
        QCOMPARE(page.text(), last);
    }

    // An add only appends: its step is the page's length, and costs nothing until it is taken
    // back; nested commands make one step, and an unchanged page none.
    void appendsAndNestedCommands()
    {
        PageHistory history;
        int told = 0;
        history.onChanged = [&] { ++told; };
        PageText page;
        page.setText(QStringLiteral("h"));
        {
            const PageHistory::Step step(history, page);
        }
        {
            const PageHistory::Step step(history, page);
            page.setText(QStringLiteral("h")); // the same text again
        }
        QVERIFY(!history.canUndo());
        QCOMPARE(told, 0);
        {
            const PageHistory::Step batch(history, page);
            for (const char *add : {"1", "2"}) {
                const PageHistory::Step step(history, page);
                page.append(QString::fromLatin1(add));
            }
            QVERIFY(!history.canUndo()); // the batch still runs
        }
        QCOMPARE(history.undoSteps(), 1);
        QCOMPARE(history.bytes(), qsizetype(0));
        QCOMPARE(told, 1);
        history.undo(page);
        QCOMPARE(page.text(), QStringLiteral("h"));
        QCOMPARE(history.bytes(), qsizetype(4)); // the two characters to redo
        QCOMPARE(page.encoded(), QByteArray("h"));
        history.redo(page);
        QCOMPARE(page.text(), QStringLiteral("h12"));
        QCOMPARE(page.encoded(), QByteArray("h12"));
        // Appended to and then replaced in one command: back to the page it began with.
        {
            const PageHistory::Step step(history, page);
            page.append(QStringLiteral("3"));
            page.resetToHeader();
        }
        QCOMPARE(page.text(), PageText::header());
        history.undo(page);
        QCOMPARE(page.text(), QStringLiteral("h12"));
        QVERIFY(history.canRedo());
        // A new step forgets what was taken back.
        {
            const PageHistory::Step step(history, page);
            page.append(QStringLiteral("x"));
        }
        QVERIFY(!history.canRedo());
        history.undo(page);
        history.undo(page);
        QCOMPARE(page.text(), QStringLiteral("h"));
        QVERIFY(!history.canUndo());
    }
};

QTEST_GUILESS_MAIN(PageHistoryTest)
#include "tst_pagehistory.moc"
