/*
 * Checks how depthFromText turns typed text into a depth, with flags for whether a number was
 * found and whether it was in range. One table covers the reading itself. A second test makes sure
 * that a locale with a decimal comma does not change the result: the program starts itself again
 * as a child under another environment and compares what the child prints. For that, main() tells
 * the child mode from a normal test run.
 */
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
using namespace Qt::StringLiterals;

namespace {

// The child mode: "--depth-of TEXT..." prints the locale's decimal mark, then the depth of each
// TEXT, one a line. Its application object sets the locale from the environment, as the
// program's does.
constexpr char kChildMode[] = "--depth-of";

int runChild(int argc, char **argv)
{
    // Must come before localeconv(): on Unix the application object is what takes over the
    // environment's locale, and without it the decimal mark would be the C locale's point.
    QCoreApplication app(argc, argv);
    std::printf("%s\n", std::localeconv()->decimal_point);
    // Starts at 2, behind the program's path and the mode word.
    for (int i = 2; i < argc; ++i)
        std::printf("%d\n", depthFromText(QString::fromUtf8(argv[i])).value);
    return 0;
}

struct ChildRun
{
    // Set only after a normal exit with code 0; otherwise the lines stay empty and error holds the
    // child's error output.
    bool ok = false;
    QStringList lines; // the decimal mark, then one depth a line
    QString error;
};

// Runs this same executable in child mode with the given environment and splits its output into
// lines.
ChildRun runChildUnder(const QProcessEnvironment &env, const QStringList &texts)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            QStringList{QString::fromLatin1(kChildMode)} + texts);
    ChildRun run;
    // waitForFinished() is also false when the child could not be started, so that case ends here
    // too.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        run.error = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }
    run.ok = true;
    // The output ends in a newline; skipping empty parts keeps that from adding an empty last
    // line.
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
        QTest::newRow("default") << u"1"_s << 1 << true << true;
        // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 in the next row gives 4.
        QTest::newRow("half to even, down") << u"2.5"_s << 2 << true << true;
        QTest::newRow("half to even, up") << u"3.5"_s << 4 << true << true;
        QTest::newRow("negative half to even") << u"-2.5"_s << -2 << true << true;
        QTest::newRow("fraction only") << u".6"_s << 1 << true << true;
        QTest::newRow("point without fraction") << u"5."_s << 5 << true << true;
        QTest::newRow("letters") << u"abc"_s << 0 << false << false;
        QTest::newRow("negative") << u"-1"_s << -1 << true << true;
        QTest::newRow("plus sign") << u"+3"_s << 3 << true << true;
        QTest::newRow("too large is clamped") << u"99999"_s << 32767 << true << false;
        QTest::newRow("too small is clamped") << u"-99999"_s << -32768 << true << false;
        // The range is judged after rounding: 32767.4 rounds to 32767 and fits, while 32767.5
        // rounds to 32768, is clamped and reported as out of range.
        QTest::newRow("largest") << u"32767.4"_s << 32767 << true << true;
        QTest::newRow("rounds past the largest") << u"32767.5"_s << 32767 << true << false;
        QTest::newRow("smallest") << u"-32768"_s << -32768 << true << true;
        QTest::newRow("empty") << QString() << 0 << false << false;
        QTest::newRow("sign alone") << u"-"_s << 0 << false << false;
        QTest::newRow("number then letters") << u" 12abc"_s << 12 << true << true;
        QTest::newRow("ideographic space before") << u"\u30007"_s << 7 << true << true;
        QTest::newRow("a comma ends the number") << u"3,5"_s << 3 << true << true;
        QTest::newRow("exponent") << u"1e3"_s << 1000 << true << true;
        // "D" works like "E": 25D-1 is 2.5, which rounds to 2.
        QTest::newRow("exponent with d") << u"25D-1"_s << 2 << true << true;
        QTest::newRow("exponent without digits is left") << u"2e+"_s << 2 << true << true;
        QTest::newRow("hexadecimal") << u"&H10"_s << 16 << true << true;
        QTest::newRow("octal") << u"&o17"_s << 15 << true << true;
        // The prefix alone is no number, and its "&" does not count as a zero.
        QTest::newRow("hexadecimal without digits") << u"&Hz"_s << 0 << false << false;
        QTest::newRow("robustness: huge exponent") << u"1e999"_s << 32767 << true << false;
        QTest::newRow("robustness: negative huge exponent")
            << u"-1e999"_s << -32768 << true << false;
        // Too small for a double, so it becomes 0, which is in range, unlike the huge exponents
        // above.
        QTest::newRow("robustness: tiny exponent") << u"1e-999"_s << 0 << true << true;
        QTest::newRow("robustness: 400 digits") << QString(400, u'9') << 32767 << true << false;
        // Must clamp to the largest depth rather than wrap round to a negative one.
        QTest::newRow("robustness: long hexadecimal")
            << u"&H"_s + QString(40, u'F') << 32767 << true << false;
    }
    void depthFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, depth);
        QFETCH(bool, hasNumber);
        QFETCH(bool, inRange);
        // Qualified because the plain name would find this test method instead of the function.
        const DepthText read = orvanta::depthFromText(text);
        QCOMPARE(int(read.value), depth);
        QCOMPARE(read.hasNumber, hasNumber);
        QCOMPARE(read.inRange, inRange);
    }

    void readingIgnoresACommaLocale()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"LANGUAGE"_s);
        // LC_ALL overrides LANG and the single LC_ variables, so the rest of the environment
        // cannot bring back a decimal point.
        env.insert(u"LC_ALL"_s, u"de_DE.UTF-8"_s);
        // A reader that followed the comma locale would stop at the point: 3.5 would give 3
        // instead of 4, and 1.5e1 would give 1 instead of 15.
        const QStringList texts{u"3.5"_s, u"2.5"_s, u"1.5e1"_s, u"-3.5"_s};
        ChildRun run = runChildUnder(env, texts);
        QVERIFY2(run.ok, qPrintable(run.error));
        QTemporaryDir locales;
        // The first line tells whether the locale took effect; a child still using a point would
        // prove nothing.
        if (run.lines.value(0) != u",") {
            // No such locale here: make one in a temporary folder.
            if (QStandardPaths::findExecutable(u"localedef"_s).isEmpty())
                QSKIP("no de_DE.UTF-8 locale, and no localedef to make one");
            QProcess localedef;
            localedef.start(u"localedef"_s, {u"-i"_s, u"de_DE"_s, u"-f"_s, u"UTF-8"_s,
                                             locales.filePath(u"de_DE.UTF-8"_s)});
            QVERIFY(localedef.waitForFinished(120000));
            // It may warn (status 1) and still write the locale; what counts is the result.
            if (!QFileInfo(locales.filePath(u"de_DE.UTF-8/LC_NUMERIC"_s)).exists())
                QSKIP(
                    qPrintable(u"localedef could not make de_DE.UTF-8: "_s +
                               QString::fromLocal8Bit(localedef.readAllStandardError()).trimmed()));
            // glibc looks for locales in LOCPATH, so the child finds the new one without it being
            // installed.
            env.insert(u"LOCPATH"_s, locales.path());
            run = runChildUnder(env, texts);
            QVERIFY2(run.ok, qPrintable(run.error));
            if (run.lines.value(0) != u",")
                QSKIP("the de_DE.UTF-8 locale made here does not take effect");
        }
        QCOMPARE(run.lines, (QStringList{u","_s, u"4"_s, u"2"_s, u"15"_s, u"-4"_s}));
    }
};

int main(int argc, char **argv)
{
    // Decided before the test library sees the arguments, which would reject the mode word, and
    // before an application object exists, since the child makes its own.
    if (argc >= 2 && qstrcmp(argv[1], kChildMode) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    DepthTextTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_depthtext.moc"
