/*
 * Feeds argument lists to CommandLine::splitToolkitArguments and compares the two lists it
 * returns: the arguments the program keeps and those that belong to Qt. Both keep the order of the
 * input. The first argument counts as the program's name and stays with the program. The rows
 * cover options with and without a value, the equals form, near misses and short lists.
 */
#include "cli/commandline.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt's options leave the program's command line as QApplication takes them out of argv.
    void splitToolkitArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("toolkit");
        const QString app = u"orvanta"_s;
        const QString folder = u"/fav"_s;
        QTest::newRow("none") << QStringList{app, folder} << QStringList{app, folder}
                              << QStringList{};
        // The value moves with its option, so two items leave the list and "/fav" behind them
        // stays.
        QTest::newRow("platform and its value")
            << QStringList{app, u"-platform"_s, u"offscreen"_s, folder} << QStringList{app, folder}
            << QStringList{u"-platform"_s, u"offscreen"_s};
        QTest::newRow("two dashes")
            << QStringList{app, folder, u"--platform"_s, u"offscreen"_s} << QStringList{app, folder}
            << QStringList{u"--platform"_s, u"offscreen"_s};
        // The equals form is complete in one item, so it must not swallow the "-style" after it;
        // that one takes "windows", which makes three items for Qt.
        QTest::newRow("style after equals and as the next argument")
            << QStringList{app, u"-style=fusion"_s, u"-style"_s, u"windows"_s, folder}
            << QStringList{app, folder}
            << QStringList{u"-style=fusion"_s, u"-style"_s, u"windows"_s};
        // These take no value: "/fav" after "-reverse" must stay with the program.
        QTest::newRow("options without a value")
            << QStringList{app, u"-reverse"_s, folder, u"--nograb"_s} << QStringList{app, folder}
            << QStringList{u"-reverse"_s, u"--nograb"_s};
        QTest::newRow("the X display") << QStringList{app, u"-display"_s, u":1"_s}
                                       << QStringList{app} << QStringList{u"-display"_s, u":1"_s};
        QTest::newRow("the program's own options stay")
            << QStringList{app,    u"--batch"_s,   folder, u"--output"_s,
                           u"-"_s, u"--depth=2"_s, u"-h"_s}
            << QStringList{app,    u"--batch"_s,   folder, u"--output"_s,
                           u"-"_s, u"--depth=2"_s, u"-h"_s}
            << QStringList{};
        // "--batch" would be the program's own anywhere else, but here it is the value of
        // "-qwindowtitle" and goes with it.
        QTest::newRow("a value is taken whatever it looks like")
            << QStringList{app, u"-qwindowtitle"_s, u"--batch"_s, folder}
            << QStringList{app, folder} << QStringList{u"-qwindowtitle"_s, u"--batch"_s};
        QTest::newRow("equals only where Qt takes it")
            << QStringList{app, u"-platform=offscreen"_s}
            << QStringList{app, u"-platform=offscreen"_s} << QStringList{};
        // Names are matched whole, not by how they start.
        QTest::newRow("a longer name is no option of Qt's")
            << QStringList{app, u"-styles"_s, u"-reversed"_s}
            << QStringList{app, u"-styles"_s, u"-reversed"_s} << QStringList{};
        // With no next item to take, the option moves alone and nothing is read past the end.
        QTest::newRow("value missing at the end")
            << QStringList{app, folder, u"-platform"_s} << QStringList{app, folder}
            << QStringList{u"-platform"_s};
        // The same word that is an option later in the list is left alone in first place.
        QTest::newRow("robustness: the program's name is never an option")
            << QStringList{u"-reverse"_s, folder} << QStringList{u"-reverse"_s, folder}
            << QStringList{};
        QTest::newRow("robustness: a dash alone and an empty argument")
            << QStringList{app, u"-"_s, QString(), u"--"_s}
            << QStringList{app, u"-"_s, QString(), u"--"_s} << QStringList{};
        QTest::newRow("robustness: nothing at all")
            << QStringList{} << QStringList{} << QStringList{};
    }
    void splitToolkitArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, own);
        QFETCH(QStringList, toolkit);
        const CommandLine::SplitArguments split = CommandLine::splitToolkitArguments(arguments);
        QCOMPARE(split.own, own);
        QCOMPARE(split.toolkit, toolkit);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
