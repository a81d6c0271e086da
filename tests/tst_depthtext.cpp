#include "page/depthtext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>

using namespace orvanta;

namespace {

// The child mode: "--depth-of TEXT..." prints the locale's decimal mark, then the depth of each
// TEXT, one a line. Its application object sets the locale from the environment, as the
// program's does.
constexpr char kChildMode[] = "--depth-of";

int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%s\n", std::localeconv()->decimal_point);
    for (int i = 2; i < argc; ++i)
        std::printf("%d\n", depthFromText(QString::fromUtf8(argv[i])).depth);
    return 0;
}

struct ChildRun
{
    bool ok = false;
    QStringList lines; // the decimal mark, then one depth a line
    QString error;
};

ChildRun runChildUnder(const QProcessEnvironment &env, const QStringList &texts)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            QStringList{QString::fromLatin1(kChildMode)} + texts);
    ChildRun run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        run.error = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }
    run.ok = true;
    run.lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

} // namespace

class DepthTextTest : public QObject
{
    Q_OBJECT

private slots:
    void depthFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("hasNumber");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("default") << QStringLiteral("1") << 1 << true << true;
        QTest::newRow("half to even, down") << QStringLiteral("2.5") << 2 << true << true;
        QTest::newRow("half to even, up") << QStringLiteral("3.5") << 4 << true << true;
        QTest::newRow("negative half to even") << QStringLiteral("-2.5") << -2 << true << true;
        QTest::newRow("fraction only") << QStringLiteral(".6") << 1 << true << true;
        QTest::newRow("point without fraction") << QStringLiteral("5.") << 5 << true << true;
        QTest::newRow("letters") << QStringLiteral("abc") << 0 << false << false;
        QTest::newRow("negative") << QStringLiteral("-1") << -1 << true << true;
        QTest::newRow("plus sign") << QStringLiteral("+3") << 3 << true << true;
        QTest::newRow("too large is clamped") << QStringLiteral("99999") << 32767 << true << false;
        QTest::newRow("too small is clamped")
            << QStringLiteral("-99999") << -32768 << true << false;
        QTest::newRow("largest") << QStringLiteral("32767.4") << 32767 << true << true;
        QTest::newRow("rounds past the largest")
            << QStringLiteral("32767.5") << 32767 << true << false;
        QTest::newRow("smallest") << QStringLiteral("-32768") << -32768 << true << true;
        QTest::newRow("empty") << QString() << 0 << false << false;
        QTest::newRow("sign alone") << QStringLiteral("-") << 0 << false << false;
        QTest::newRow("number then letters") << QStringLiteral(" 12abc") << 12 << true << true;
        QTest::newRow("ideographic space before") << QStringLiteral("\u30007") << 7 << true << true;
        QTest::newRow("a comma ends the number") << QStringLiteral("3,5") << 3 << true << true;
        QTest::newRow("exponent") << QStringLiteral("1e3") << 1000 << true << true;
        QTest::newRow("exponent with d") << QStringLiteral("25D-1") << 2 << true << true;
        QTest::newRow("exponent without digits is left")
            << QStringLiteral("2e+") << 2 << true << true;
        QTest::newRow("hexadecimal") << QStringLiteral("&H10") << 16 << true << true;
        QTest::newRow("octal") << QStringLiteral("&o17") << 15 << true << true;
        QTest::newRow("hexadecimal without digits") << QStringLiteral("&Hz") << 0 << false << false;
        QTest::newRow("robustness: huge exponent")
            << QStringLiteral("1e999") << 32767 << true << false;
        QTest::newRow("robustness: negative huge exponent")
            << QStringLiteral("-1e999") << -32768 << true << false;
        QTest::newRow("robustness: tiny exponent") << QStringLiteral("1e-999") << 0 << true << true;
        QTest::newRow("robustness: 400 digits") << QString(400, u'9') << 32767 << true << false;
        QTest::newRow("robustness: long hexadecimal")
            << QStringLiteral("&H") + QString(40, u'F') << 32767 << true << false;
    }
    void depthFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, depth);
        QFETCH(bool, hasNumber);
        QFETCH(bool, inRange);
        const DepthText read = orvanta::depthFromText(text);
        QCOMPARE(int(read.depth), depth);
        QCOMPARE(read.hasNumber, hasNumber);
        QCOMPARE(read.inRange, inRange);
    }

    void readingIgnoresACommaLocale()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        const QStringList texts{QStringLiteral("3.5"), QStringLiteral("2.5"),
                                QStringLiteral("1.5e1"), QStringLiteral("-3.5")};
        ChildRun run = runChildUnder(env, texts);
        QVERIFY2(run.ok, qPrintable(run.error));
        QTemporaryDir locales;
        if (run.lines.value(0) != u",") {
            // No such locale here: make one in a temporary folder.
            if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty())
                QSKIP("no de_DE.UTF-8 locale, and no localedef to make one");
            QProcess localedef;
            localedef.start(QStringLiteral("localedef"),
                            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                             QStringLiteral("UTF-8"),
                             locales.filePath(QStringLiteral("de_DE.UTF-8"))});
            QVERIFY(localedef.waitForFinished(120000));
            // It may warn (status 1) and still write the locale; what counts is the result.
            if (!QFileInfo(locales.filePath(QStringLiteral("de_DE.UTF-8/LC_NUMERIC"))).exists())
                QSKIP(
                    qPrintable(QStringLiteral("localedef could not make de_DE.UTF-8: ") +
                               QString::fromLocal8Bit(localedef.readAllStandardError()).trimmed()));
            env.insert(QStringLiteral("LOCPATH"), locales.path());
            run = runChildUnder(env, texts);
            QVERIFY2(run.ok, qPrintable(run.error));
            if (run.lines.value(0) != u",")
                QSKIP("the de_DE.UTF-8 locale made here does not take effect");
        }
        QCOMPARE(run.lines,
                 (QStringList{QStringLiteral(","), QStringLiteral("4"), QStringLiteral("2"),
                              QStringLiteral("15"), QStringLiteral("-4")}));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildMode) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    DepthTextTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_depthtext.moc"
