#include "commands/commandline.h"

#include <QTest>

using namespace orvanta;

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
        const QString app = QStringLiteral("orvanta");
        const QString folder = QStringLiteral("/fav");
        QTest::newRow("none") << QStringList{app, folder} << QStringList{app, folder}
                              << QStringList{};
        QTest::newRow("platform and its value")
            << QStringList{app, QStringLiteral("-platform"), QStringLiteral("offscreen"), folder}
            << QStringList{app, folder}
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")};
        QTest::newRow("two dashes")
            << QStringList{app, folder, QStringLiteral("--platform"), QStringLiteral("offscreen")}
            << QStringList{app, folder}
            << QStringList{QStringLiteral("--platform"), QStringLiteral("offscreen")};
        QTest::newRow("style after equals and as the next argument")
            << QStringList{app, QStringLiteral("-style=fusion"), QStringLiteral("-style"),
                           QStringLiteral("windows"), folder}
            << QStringList{app, folder}
            << QStringList{QStringLiteral("-style=fusion"), QStringLiteral("-style"),
                           QStringLiteral("windows")};
        QTest::newRow("options without a value")
            << QStringList{app, QStringLiteral("-reverse"), folder, QStringLiteral("--nograb")}
            << QStringList{app, folder}
            << QStringList{QStringLiteral("-reverse"), QStringLiteral("--nograb")};
        QTest::newRow("the X display")
            << QStringList{app, QStringLiteral("-display"), QStringLiteral(":1")}
            << QStringList{app} << QStringList{QStringLiteral("-display"), QStringLiteral(":1")};
        QTest::newRow("the program's own options stay") << QStringList{app,
                                                                       QStringLiteral("--batch"),
                                                                       folder,
                                                                       QStringLiteral("--output"),
                                                                       QStringLiteral("-"),
                                                                       QStringLiteral("--depth=2"),
                                                                       QStringLiteral("-h")}
                                                        << QStringList{app,
                                                                       QStringLiteral("--batch"),
                                                                       folder,
                                                                       QStringLiteral("--output"),
                                                                       QStringLiteral("-"),
                                                                       QStringLiteral("--depth=2"),
                                                                       QStringLiteral("-h")}
                                                        << QStringList{};
        QTest::newRow("a value is taken whatever it looks like")
            << QStringList{app, QStringLiteral("-qwindowtitle"), QStringLiteral("--batch"), folder}
            << QStringList{app, folder}
            << QStringList{QStringLiteral("-qwindowtitle"), QStringLiteral("--batch")};
        QTest::newRow("equals only where Qt takes it")
            << QStringList{app, QStringLiteral("-platform=offscreen")}
            << QStringList{app, QStringLiteral("-platform=offscreen")} << QStringList{};
        QTest::newRow("a longer name is no option of Qt's")
            << QStringList{app, QStringLiteral("-styles"), QStringLiteral("-reversed")}
            << QStringList{app, QStringLiteral("-styles"), QStringLiteral("-reversed")}
            << QStringList{};
        QTest::newRow("value missing at the end")
            << QStringList{app, folder, QStringLiteral("-platform")} << QStringList{app, folder}
            << QStringList{QStringLiteral("-platform")};
        QTest::newRow("robustness: the program's name is never an option")
            << QStringList{QStringLiteral("-reverse"), folder}
            << QStringList{QStringLiteral("-reverse"), folder} << QStringList{};
        QTest::newRow("robustness: a dash alone and an empty argument")
            << QStringList{app, QStringLiteral("-"), QString(), QStringLiteral("--")}
            << QStringList{app, QStringLiteral("-"), QString(), QStringLiteral("--")}
            << QStringList{};
        QTest::newRow("robustness: nothing at all")
            << QStringList{} << QStringList{} << QStringList{};
    }
    void splitToolkitArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, own);
        QFETCH(QStringList, toolkit);
        const SplitArguments split = orvanta::splitToolkitArguments(arguments);
        QCOMPARE(split.own, own);
        QCOMPARE(split.toolkit, toolkit);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
