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
    // The steps keep within their bound, the oldest going first, and the newest stays
    // whatever its size.
    void keepsWithinItsBound_data()
    {
        QTest::addColumn<qsizetype>("bound");    // bytes
        QTest::addColumn<QList<int>>("sizes");   // characters of each page, first to last
        QTest::addColumn<int>("undoable");       // steps kept
        QTest::addColumn<QString>("oldestKept"); // the letter of the oldest page still there
        const QList<int> tenOfHundred{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
        QTest::newRow("all fit") << qsizetype(4000) << tenOfHundred << 10 << QStringLiteral("a");
        QTest::newRow("room for four")
            << qsizetype(800) << tenOfHundred << 4 << QStringLiteral("g");
        QTest::newRow("room for none: the newest stays")
            << qsizetype(10) << tenOfHundred << 1 << QStringLiteral("j");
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
        QString page = text(u'a', sizes[0]);
        for (int i = 1; i < sizes.size(); ++i) {
            history.begin(page);
            page = text(QChar(u'a' + i), sizes[i]);
            history.end(page);
            QVERIFY(history.undoSteps() == 1 || history.bytes() <= bound);
        }
        QCOMPARE(history.undoSteps(), undoable);
        QString oldest = page;
        while (history.canUndo())
            oldest = history.undo(oldest);
        QCOMPARE(oldest.left(1), oldestKept);
        // Everything taken back can be redone, up to the last page.
        while (history.canRedo())
            oldest = history.redo(oldest);
        QCOMPARE(oldest, page);
    }

    void nestedCommandsMakeOneStepAndUnchangedPagesNone()
    {
        PageHistory history;
        int told = 0;
        history.onChanged = [&] { ++told; };
        history.begin(QStringLiteral("h"));
        history.end(QStringLiteral("h")); // nothing changed
        QVERIFY(!history.canUndo());
        QCOMPARE(told, 0);
        history.begin(QStringLiteral("h"));
        history.begin(QStringLiteral("h"));
        history.end(QStringLiteral("h1"));
        history.begin(QStringLiteral("h1"));
        history.end(QStringLiteral("h12"));
        QVERIFY(!history.canUndo()); // the batch is still running
        history.end(QStringLiteral("h12"));
        QCOMPARE(history.undoSteps(), 1);
        QCOMPARE(told, 1);
        QCOMPARE(history.undo(QStringLiteral("h12")), QStringLiteral("h"));
        QCOMPARE(history.redoSteps(), 1);
        // A new step forgets what was taken back.
        history.begin(QStringLiteral("h"));
        history.end(QStringLiteral("hx"));
        QVERIFY(!history.canRedo());
        QCOMPARE(history.bytes(), qsizetype(2));
    }
};

QTEST_GUILESS_MAIN(PageHistoryTest)
#include "tst_pagehistory.moc"
