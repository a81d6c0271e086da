#include "support/bookmarkfixtures.h"
#include "support/programrun.h"
#include "support/treebuilder.h"

#include "platform/language.h"
#include "platform/systemerror.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace orvanta;

namespace {

// A run with its texts decoded.
struct Run
{
    int status = -1;
    QString out;
    QString err;
    QByteArray outBytes;
};

// The command line under a locale given by LANG alone, in a home of the fixture's.
Run runUnder(const QString &lang, const QStringList &arguments, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"LC_ALL"_s, u"LC_MESSAGES"_s, u"LANGUAGE"_s})
        env.remove(name);
    env.insert(u"LANG"_s, lang);
    env.insert(u"HOME"_s, home);
    const test::ProgramRun run = test::runOrvanta(arguments, env, 60000);
    return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err), run.out};
}

bool hasJapanese(const QString &line)
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// What is left of a line once the names in it are taken out: paths, options, placeholders,
// and the names of programs and formats.
QString wordsOf(QString line, const QString &root)
{
    line.replace(root, u"ROOT"_s);
    static const QRegularExpression names(
        u"(?:^|(?<=[\\s(、]))-{1,2}[\\w-]+(?:=\\S*)?|<[^>]*>|\\[[^\\]]*\\]|\\$\\w+|/[\\w./-]+|"
        u"'[^']*'|\"[^\"]*\"|\\b[A-Z][\\w.+-]*\\b|\\b\\w+\\.sqlite\\b|\\blibqt6[\\w-]+"_s);
    line.replace(names, u" "_s);
    return line;
}

// Two English words in a row make a sentence.
bool hasEnglishSentence(const QString &words)
{
    static const QRegularExpression sentence(u"\\b[a-z]{2,}[ ,;:]+[a-z]{2,}\\b"_s);
    return sentence.match(words).hasMatch();
}

bool isAscii(const QString &line)
{
    for (const QChar c : line)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n');
    lines.removeAll(QString());
    return lines;
}

QStringList treeOf(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        const QByteArray content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        entries.append(path.mid(root.size()) + u'=' + QString::fromLatin1(content.toHex()));
    }
    entries.sort();
    return entries;
}

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void localeChoosesTheLanguage_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<bool>("japanese");
        QTest::newRow("LANG Japanese")
            << QByteArray() << QByteArray() << QByteArray("ja_JP.UTF-8") << true;
        QTest::newRow("LANG bare ja") << QByteArray() << QByteArray() << QByteArray("ja") << true;
        QTest::newRow("LANG English")
            << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << false;
        QTest::newRow("LANG C") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << false;
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("LC_MESSAGES over LANG")
            << QByteArray() << QByteArray("ja_JP.UTF-8") << QByteArray("C") << true;
        QTest::newRow("LC_MESSAGES English over a Japanese LANG")
            << QByteArray() << QByteArray("C.UTF-8") << QByteArray("ja_JP.UTF-8") << false;
        QTest::newRow("LC_ALL over both")
            << QByteArray("C") << QByteArray("ja_JP.UTF-8") << QByteArray("ja_JP.UTF-8") << false;
        QTest::newRow("LC_ALL Japanese")
            << QByteArray("ja_JP.eucJP") << QByteArray("C") << QByteArray("C") << true;
        QTest::newRow("an empty LC_ALL is not set")
            << QByteArray("") << QByteArray() << QByteArray("ja_JP.UTF-8") << true;
    }

    void localeChoosesTheLanguage()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(bool, japanese);
        QCOMPARE(Language::isJapaneseLocale(lcAll, lcMessages, lang), japanese);
    }

    // Runs before the Japanese texts are installed in this process.
    void systemReasonsInEnglish()
    {
        QVERIFY(!Language::speaksJapanese());
        QCOMPARE(systemErrorText(ENOENT), u"No such file or folder"_s);
        QCOMPARE(systemErrorText(ENOSPC), u"No space left on the disk"_s);
        // One the program has no words of its own for: the C library's English.
        QCOMPARE(systemErrorText(EHOSTUNREACH), u"No route to host"_s);
    }

    void systemReasonsInJapanese()
    {
        QVERIFY(installJapaneseTexts(*QCoreApplication::instance()));
        QVERIFY(Language::speaksJapanese());
        QCOMPARE(systemErrorText(ENOENT), u"ファイルまたはフォルダーがありません"_s);
        QCOMPARE(systemErrorText(EACCES), u"アクセスが拒否されました"_s);
        const QString rare = systemErrorText(EHOSTUNREACH);
        QVERIFY2(hasJapanese(rare), qPrintable(rare));
    }

    // Every command line, its errors included, in both languages: each line that is not a
    // report is wholly Japanese under a Japanese locale and English under any other, and the
    // exit status is the same.
    void everyLineInTheLocalesLanguage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        const auto row = [](const char *name, const QStringList &arguments, int status) {
            QTest::newRow(name) << arguments << status;
        };
        row("help", {u"--help"_s}, 0);
        row("help with Qt's options", {u"--help-all"_s}, 0);
        row("usage: unknown option", {u"--bogus"_s}, 2);
        row("usage: missing value", {u"--batch"_s}, 2);
        row("usage: two folders", {u"a"_s, u"b"_s}, 2);
        row("usage: batch without output", {u"--batch"_s, u"@/Fav"_s}, 2);
        row("usage: batch option alone", {u"--depth"_s, u"2"_s}, 2);
        row("usage: output alone", {u"--output"_s, u"@/x.html"_s}, 2);
        row("usage: bad depth",
            {u"--batch"_s, u"@/Fav"_s, u"--output"_s, u"@/x.html"_s, u"--depth"_s, u"many"_s}, 2);
        row("usage: window option",
            {u"--batch"_s, u"@/Fav"_s, u"--output"_s, u"@/x.html"_s, u"-platform"_s,
             u"offscreen"_s},
            2);
        row("usage: extra argument",
            {u"--batch"_s, u"@/Fav"_s, u"--output"_s, u"@/x.html"_s, u"extra"_s}, 2);
        row("batch: no such folder", {u"--batch"_s, u"@/missing"_s, u"--output"_s, u"@/x.html"_s},
            1);
        row("batch: no subfolders", {u"--batch"_s, u"@/Fav/sub"_s, u"--output"_s, u"@/x.html"_s},
            0);
        row("batch: missing folder for the page",
            {u"--batch"_s, u"@/Fav"_s, u"--output"_s, u"@/missing/x.html"_s}, 1);
        row("batch: page onto a folder", {u"--batch"_s, u"@/Fav"_s, u"--output"_s, u"@/empty"_s},
            1);
        row("bookmarks: with batch", {u"--list-bookmarks"_s, u"--batch"_s, u"@/Fav"_s}, 2);
        row("bookmarks: with a batch option", {u"--list-bookmarks"_s, u"--rule"_s}, 2);
        row("bookmarks: with a window option", {u"--list-bookmarks"_s, u"-style"_s, u"fusion"_s},
            2);
        row("bookmarks: two commands", {u"--list-bookmarks"_s, u"--export-bookmarks"_s, u"@/Fav"_s},
            2);
        row("bookmarks: extra argument", {u"--list-bookmarks"_s, u"extra"_s}, 2);
        row("import: without --to", {u"--import"_s, u"@/good.html"_s}, 2);
        row("import: --to alone", {u"--to"_s, u"@/new"_s}, 2);
        row("import: no such source", {u"--import"_s, u"@/missing.html"_s, u"--to"_s, u"@/new"_s},
            1);
        row("import: not bookmarks", {u"--import"_s, u"@/words.txt"_s, u"--to"_s, u"@/new"_s}, 1);
        row("import: truncated JSON", {u"--import"_s, u"@/cut.json"_s, u"--to"_s, u"@/new"_s}, 1);
        row("import: JSON without roots",
            {u"--import"_s, u"@/noroots.json"_s, u"--to"_s, u"@/new"_s}, 1);
        row("import: no bookmark list", {u"--import"_s, u"@/nolist.html"_s, u"--to"_s, u"@/new"_s},
            1);
        row("import: not a database", {u"--import"_s, u"@/bad.sqlite"_s, u"--to"_s, u"@/new"_s}, 1);
        row("import: unreadable", {u"--import"_s, u"@/Fav"_s, u"--to"_s, u"@/new"_s}, 1);
        row("import: folder not empty", {u"--import"_s, u"@/good.html"_s, u"--to"_s, u"@/Fav"_s},
            1);
        row("import: onto a file", {u"--import"_s, u"@/good.html"_s, u"--to"_s, u"@/words.txt"_s},
            1);
        row("import: no parent folder",
            {u"--import"_s, u"@/good.html"_s, u"--to"_s, u"@/missing/new"_s}, 1);
        row("export: without output", {u"--export-bookmarks"_s, u"@/Fav"_s}, 2);
        row("export: no such folder",
            {u"--export-bookmarks"_s, u"@/missing"_s, u"--output"_s, u"@/b.html"_s}, 1);
        row("export: missing folder for the file",
            {u"--export-bookmarks"_s, u"@/Fav"_s, u"--output"_s, u"@/missing/b.html"_s}, 1);
        row("list: nothing found", {u"--list-bookmarks"_s}, 0);
        row("check: nothing to check", {u"--check-links"_s, u"@/empty"_s}, 0);
        row("check: no such source", {u"--check-links"_s, u"@/missing"_s}, 2);
        row("check: bad jobs", {u"--check-links"_s, u"@/empty"_s, u"--jobs"_s, u"0"_s}, 2);
        row("check: bad timeout", {u"--check-links"_s, u"@/empty"_s, u"--timeout"_s, u"0"_s}, 2);
        row("check: option alone", {u"--report"_s, u"@/r.csv"_s}, 2);
        row("check: with batch", {u"--check-links"_s, u"@/empty"_s, u"--batch"_s, u"@/Fav"_s}, 2);
        row("check: with a batch option", {u"--check-links"_s, u"@/empty"_s, u"--rule"_s}, 2);
        row("check: moving into a file",
            {u"--check-links"_s, u"@/empty"_s, u"--move-dead-to"_s, u"@/words.txt"_s}, 2);
    }

    void everyLineInTheLocalesLanguage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        test::TreeBuilder tree;
        tree.shortcut(u"Fav/a.url"_s, "http://a.example/");
        tree.shortcut(u"Fav/sub/b.url"_s, "http://b.example/");
        tree.folder(u"empty"_s);
        tree.folder(u"home"_s);
        tree.file(u"good.html"_s, test::firefoxBookmarkFile());
        tree.file(u"words.txt"_s, "just some words\n");
        tree.file(u"cut.json"_s, "{\"roots\": {\"bookmark_bar\": ");
        tree.file(u"noroots.json"_s, "{\"version\": 1}");
        tree.file(u"nolist.html"_s, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>x</TITLE>\n");
        tree.file(u"bad.sqlite"_s, QByteArray("SQLite format 3\0", 16) + QByteArray(4000, 'z'));
        for (QString &a : arguments)
            a.replace(u"@"_s, tree.root());

        for (const bool japanese : {true, false}) {
            const Run run = runUnder(japanese ? u"ja_JP.UTF-8"_s : u"C.UTF-8"_s, arguments,
                                     tree.path(u"home"_s));
            QCOMPARE(run.status, status);
            const QStringList lines = linesOf(run.out) + linesOf(run.err);
            if (status != 0 || arguments.constFirst().startsWith(u"--help"))
                QVERIFY2(!lines.isEmpty(), "nothing said");
            for (const QString &line : lines) {
                const QString words = wordsOf(line, tree.root());
                if (japanese) {
                    QVERIFY2(hasJapanese(line), qPrintable(u"not Japanese: "_s + line));
                    QVERIFY2(!hasEnglishSentence(words), qPrintable(u"English in: "_s + line));
                } else {
                    QVERIFY2(isAscii(line), qPrintable(u"not English: "_s + line));
                }
            }
        }
    }

    // What the program writes is the same whatever the language it speaks.
    void writtenBytesDoNotChange()
    {
        test::TreeBuilder tree;
        tree.shortcut(u"Fav/a.url"_s, "http://a.example/");
        tree.shortcut(u"Fav/sub/b.url"_s, "http://b.example/");
        tree.file(u"home/.config/google-chrome/Default/Bookmarks"_s, test::chromiumBookmarksJson());
        const QString home = tree.path(u"home"_s);
        QList<QByteArray> pages, exports, lists;
        QList<QStringList> imports;
        QList<int> statuses;
        for (const QString &lang : {u"ja_JP.UTF-8"_s, u"C.UTF-8"_s}) {
            const QString page = tree.path(u"page-"_s + lang + u".html"_s);
            statuses.append(runUnder(lang,
                                     {u"--batch"_s, tree.path(u"Fav"_s), u"--output"_s, page,
                                      u"--depth"_s, u"2"_s, u"--tick-all"_s},
                                     home)
                                .status);
            pages.append(test::readAll(page));
            const Run exported = runUnder(
                lang, {u"--export-bookmarks"_s, tree.path(u"Fav"_s), u"--output"_s, u"-"_s}, home);
            statuses.append(exported.status);
            exports.append(exported.outBytes);
            const QString imported = tree.path(u"import-"_s + lang);
            statuses.append(
                runUnder(lang, {u"--import"_s, u"google-chrome"_s, u"--to"_s, imported}, home)
                    .status);
            imports.append(treeOf(imported));
            const Run listed = runUnder(lang, {u"--list-bookmarks"_s}, home);
            statuses.append(listed.status);
            lists.append(listed.outBytes);
            const Run version = runUnder(lang, {u"--version"_s}, home);
            QCOMPARE(version.out, u"Orvanta 4.0.0\n"_s);
        }
        QCOMPARE(statuses, QList<int>(8, 0));
        QVERIFY(!pages.at(0).isEmpty());
        QCOMPARE(pages.at(0), pages.at(1));
        QVERIFY(exports.at(0).contains("http://a.example/"));
        QCOMPARE(exports.at(0), exports.at(1));
        QVERIFY(!imports.at(0).isEmpty());
        QCOMPARE(imports.at(0), imports.at(1));
        QVERIFY(lists.at(0).startsWith("google-chrome\t"));
        QCOMPARE(lists.at(0), lists.at(1));
    }
};

QTEST_GUILESS_MAIN(LanguageTest)
#include "tst_language.moc"
