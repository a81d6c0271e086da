/*
 * Checks how ShortcutReader gets the address out of an Internet shortcut, a text file of sections
 * and keys. Most tests write raw bytes to a file and read them back through readAddress, which
 * must find the section and key, decode the text and prefer the wide section, whose value is
 * UTF-7, to the plain one. Others call ReadProfileString for its default, decodeUtf7 for the
 * decoding alone and addressWithin for the read limit, where an address whose end is not seen
 * comes back empty instead of cut.
 */
#include "favorites/shortcutreader.h"
#include "support/treebuilder.h"

#include <QTest>

using namespace orvanta;

// Keeps NUL bytes inside the literal, at which a QByteArray made from a bare char pointer would
// end. The minus one leaves out the closing NUL. It fits literals and arrays only, since sizeof a
// pointer is not the length of its text.
#define BYTES(literal) QByteArray(literal, sizeof(literal) - 1)

class ShortcutReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds the whole content of a file and the address expected from it. An empty string
    // means that none was found; null and empty strings compare equal here.
    void address_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // 20 characters and 300 more make 320. The row that uses it has no final line break, so
        // the end of the file must end the value too.
        const QString longAddress = QStringLiteral("http://long.example/") + QString(300, u'x');

        QTest::newRow("plain") << QByteArray("[InternetShortcut]\r\nURL=http://a.example/\r\n")
                               << QStringLiteral("http://a.example/");
        // BASEURL must not pass for URL, and the URL under Other must not be taken.
        QTest::newRow("other keys and sections around it")
            << QByteArray("[DEFAULT]\r\nBASEURL=http://x/\r\n[InternetShortcut]\r\nIconIndex=0\r\n"
                          "URL=http://a.example/\r\nModified=1\r\n[Other]\r\nURL=http://y/\r\n")
            << QStringLiteral("http://a.example/");
        QTest::newRow("letter case of section and key")
            << QByteArray("[internetshortcut]\nurl=http://a/\n") << QStringLiteral("http://a/");
        QTest::newRow("blanks around section, key and value")
            << QByteArray("  [ InternetShortcut ]  \n\t URL \t=  http://a/ b  \n")
            << QStringLiteral("http://a/ b");
        // Two pairs go in and one comes out, as just the outer pair is removed.
        QTest::newRow("one pair of double quotes removed")
            << QByteArray("[InternetShortcut]\nURL=\"\"http://a/\"\"\n")
            << QStringLiteral("\"http://a/\"");
        QTest::newRow("single quotes removed")
            << QByteArray("[InternetShortcut]\nURL='http://a/'\n") << QStringLiteral("http://a/");
        QTest::newRow("unmatched quote kept")
            << QByteArray("[InternetShortcut]\nURL=\"http://a/\n") << QStringLiteral("\"http://a/");
        QTest::newRow("comment line")
            << QByteArray("[InternetShortcut]\n;URL=http://no/\nURL=http://a/\n")
            << QStringLiteral("http://a/");
        QTest::newRow("semicolon inside a value is kept")
            << QByteArray("[InternetShortcut]\nURL=http://a/;b\n") << QStringLiteral("http://a/;b");
        QTest::newRow("line without equals is no key")
            << QByteArray("[InternetShortcut]\nURL\nURL=http://a/\n")
            << QStringLiteral("http://a/");
        QTest::newRow("first key wins")
            << QByteArray("[InternetShortcut]\nURL=http://first/\nURL=http://second/\n")
            << QStringLiteral("http://first/");
        // The search ends with the first section of that name. It has no URL key, so the result is
        // empty although the second section has one.
        QTest::newRow("first section wins")
            << QByteArray("[InternetShortcut]\nX=1\n[InternetShortcut]\nURL=http://second/\n")
            << QString();
        QTest::newRow("equals sign inside the value")
            << QByteArray("[InternetShortcut]\nURL=http://a/?b=c&d=e\n")
            << QStringLiteral("http://a/?b=c&d=e");
        QTest::newRow("empty value") << QByteArray("[InternetShortcut]\nURL=\n") << QString();
        QTest::newRow("missing key")
            << QByteArray("[InternetShortcut]\nIconIndex=1\n") << QString();
        QTest::newRow("missing section") << QByteArray("[Other]\nURL=http://a/\n") << QString();
        QTest::newRow("key before any section") << QByteArray("URL=http://a/\n") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("long address whole")
            << ("[InternetShortcut]\r\nURL=" + longAddress.toLatin1()) << longAddress;
        QTest::newRow("code page 932 address")
            << QByteArray("[InternetShortcut]\r\nURL=http://a.example/\x93\xfa\x96\x7b\r\n")
            << QStringLiteral("http://a.example/日本");
        // The plain address has question marks where the wide one has Japanese characters, so
        // taking the plain one would lose them.
        QTest::newRow("wide section preferred")
            << QByteArray("[InternetShortcut]\r\nURL=http://?.jp/?q=??\r\n"
                          "[InternetShortcut.W]\r\nURL=http://+T4swSA.jp/?q=+ZeVnLA-\r\n")
            << QStringLiteral("http://例え.jp/?q=日本");
        // The slash after the first plus sign belongs to the Base64 run, which gives U+FF58 and
        // U+301C and ends at the dot. The later plus and minus together spell one plus sign.
        QTest::newRow("only the wide section")
            << QByteArray("[InternetShortcut.W]\r\nURL=http://+/1gwHA.jp/a+-b\r\n")
            << QStringLiteral("http://ｘ〜.jp/a+b");
        QTest::newRow("utf-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF[InternetShortcut]\nURL=http://\xE6\x97\xA5.jp/\n")
            << QStringLiteral("http://日.jp/");
        // utf16() gives the units in the machine's own byte order, so the row matches its FF FE
        // mark on a little-endian machine. size() counts 16-bit units, hence the factor of two.
        const QString wide = QStringLiteral("[InternetShortcut]\nURL=h:日\n");
        QTest::newRow("utf-16le with byte-order mark")
            << QByteArray("\xFF\xFE") +
                   QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2)
            << QStringLiteral("h:日");
        // Without BYTES the test data itself would end at the NUL, and the row would pass without
        // testing the cut.
        QTest::newRow("nul cuts the value")
            << BYTES("[InternetShortcut]\nURL=http://a/\0junk\n") << QStringLiteral("http://a/");
        // "+AA0-" and "+AAo-" spell CR and LF, "+AAA-" a NUL.
        QTest::newRow("wide address ends at an encoded line feed")
            << QByteArray("[InternetShortcut.W]\r\nURL=http://a/+AAo-b\r\n")
            << QStringLiteral("http://a/");
        // The break does not exist until the value is decoded, so the cut must come after the
        // decoding. AA0 gives 18 bits: 16 for U+000D and two of padding.
        QTest::newRow("wide address ends at an encoded carriage return")
            << QByteArray("[InternetShortcut.W]\r\nURL=http://a/+AA0-b\r\n")
            << QStringLiteral("http://a/");
        QTest::newRow("wide address ends at an encoded nul")
            << QByteArray("[InternetShortcut.W]\r\nURL=http://a/+AAA-b\r\n")
            << QStringLiteral("http://a/");
        // Nothing stands before the encoded line feed, so the wide address is empty after the cut
        // and counts as missing.
        QTest::newRow("wide address cut to nothing falls back to the plain one")
            << QByteArray("[InternetShortcut]\r\nURL=http://plain/\r\n"
                          "[InternetShortcut.W]\r\nURL=+AAo-http://wide/\r\n")
            << QStringLiteral("http://plain/");
        // The U+0003 characters in the expected text show that a control character does not by
        // itself end an address.
        QTest::newRow("robustness: fuzzed wide value spelling a line feed")
            << QByteArray::fromBase64(
                   "W0ludGVybmV0U2hvcnRjdXQuV10NAgAKVVJMAgAKVVJMPWgDA3A6L1srIytBQXJycnJycnJycnJycnJ"
                   "yQUFB"
                   "QUFBQUFBQUFBQUFBQcO+"
                   "QUFBcnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJycnJy"
                   "cnJycnJycnJycnJychgAAAAAAAAAcnJycnJycnJycnJycnJycnJycnJyKysr")
            << QStringLiteral("h\u0003\u0003p:/[#");
        // FF FE comes after a NUL here and not at the start, so it is no byte-order mark.
        QTest::newRow("robustness: binary junk")
            << BYTES("\x00\xff\xfe\x81\x00[\x9f\xe0\x80=\x01\x02") << QString();
        QTest::newRow("robustness: unterminated section header")
            << QByteArray("[InternetShortcut\nURL=http://a/\n") << QStringLiteral("http://a/");
    }
    void address()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        test::TreeBuilder tree;
        QCOMPARE(ShortcutReader::readAddress(tree.file(QStringLiteral("s.url"), bytes)), expected);
    }

    // A missing key and a missing file look the same to the caller: both give back the default
    // that was passed in.
    void defaultComesBackForMissingValues()
    {
        test::TreeBuilder tree;
        const QString file =
            tree.file(QStringLiteral("s.url"), "[InternetShortcut]\nURL=http://a/\n");
        const QString def = QStringLiteral("none");
        QCOMPARE(ShortcutReader::ReadProfileString(QStringLiteral("InternetShortcut"),
                                                   QStringLiteral("Icon"), def, file),
                 def);
        QCOMPARE(ShortcutReader::ReadProfileString(QStringLiteral("InternetShortcut"),
                                                   QStringLiteral("URL"), def,
                                                   tree.path(QStringLiteral("missing.url"))),
                 def);
    }

    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a reader
    // that simply opened it would hang the test.
    void robustness_filesThatAreNotShortcuts()
    {
        test::TreeBuilder tree;
        // None of these may block or crash; all give the default.
        QCOMPARE(ShortcutReader::readAddress(tree.fifo(QStringLiteral("fifo.url"))), QString());
        QCOMPARE(ShortcutReader::readAddress(tree.folder(QStringLiteral("dir.url"))), QString());
        QCOMPARE(ShortcutReader::readAddress(tree.link(QStringLiteral("dangling.url"),
                                                       tree.path(QStringLiteral("nowhere")))),
                 QString());
        QCOMPARE(ShortcutReader::readAddress(QString()), QString());
    }

    void anAddressPastTheLimitIsNotCut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("pastLimit");
        const qsizetype limit = ShortcutReader::kReadLimit;
        // The prefix takes 45 bytes. Filler lengths are counted from the limit less head.size(),
        // which places the end of the address on a chosen byte.
        const QByteArray head = "[InternetShortcut]\r\nURL=https://a.example/?q=";
        // The address's line ends on the limit's last byte: it is whole.
        QTest::newRow("the line ends within the limit")
            << head + QByteArray(limit - head.size() - 2, 'a') + "\r\n" + QByteArray(100, ';')
            << u"https://a.example/?q="_qs + QString(limit - head.size() - 2, u'a') << false;
        // The CR is the last byte within the limit and the LF is the first one past it. The CR
        // alone is enough to show that the address is whole.
        QTest::newRow("a lone CR on the limit's last byte ends it")
            << head + QByteArray(limit - head.size() - 1, 'a') + "\r\n"
            << u"https://a.example/?q="_qs + QString(limit - head.size() - 1, u'a') << false;
        // One character more than in the row above: the limit now falls before the line break, so
        // the end is not seen and the address is given up.
        QTest::newRow("the line runs past it")
            << head + QByteArray(limit - head.size(), 'a') + "\r\n"
            << QString() << true;
        QTest::newRow("an address of 2 MiB") << head + QByteArray(2 << 20, 'a') + "\r\n"
                                             << QString() << true;
        // A file of exactly the limit whose last line has no line break is whole.
        QTest::newRow("a file of the limit without a last line break")
            << head + QByteArray(limit - head.size(), 'b')
            << u"https://a.example/?q="_qs + QString(limit - head.size(), u'b') << false;
        QTest::newRow("the address comes first, then 2 MiB of filler")
            << "[InternetShortcut]\r\nURL=https://short.example/\r\n" + QByteArray(2 << 20, ';')
            << u"https://short.example/"_qs << false;
        // The wide section runs past the limit: its plain stand-in, with "?", is not taken.
        QTest::newRow("the wide address runs past the limit")
            << "[InternetShortcut]\r\nURL=https://a.example/?\r\n[InternetShortcut.W]\r\nURL="
               "https://a.example/+MEIwRA-" +
                   QByteArray(limit, 'c') + "\r\n"
            << QString() << true;
    }

    void anAddressPastTheLimitIsNotCut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, address);
        QFETCH(bool, pastLimit);
        // Starts as the opposite of what is expected, so the test fails if addressWithin leaves
        // the flag unset.
        bool past = !pastLimit;
        // Up to one byte more than the limit is passed, which tells a longer file from one that
        // ends exactly there. first() must not be asked for more than size(), hence the min.
        QCOMPARE(ShortcutReader::addressWithin(
                     bytes.first(std::min<qsizetype>(bytes.size(), ShortcutReader::kReadLimit + 1)),
                     &past),
                 address);
        QCOMPARE(past, pastLimit);
        // Read from a file, by each of the readers.
        test::TreeBuilder tree;
        const QString file = tree.file(QStringLiteral("long.url"), bytes);
        // No flag is passed here, so an address past the limit shows just as an empty string.
        QCOMPARE(ShortcutReader::readAddress(file), address);
        QCOMPARE(ShortcutReader::readListedAddress(file), address);
    }

    void onlyTheFirstMebibyteIsRead()
    {
        test::TreeBuilder tree;
        // The filler is one comment line as long as the limit. With the header before it, the URL
        // line starts past the limit and is not found.
        const QByteArray filler(ShortcutReader::kReadLimit, ';');
        const QString beyond = tree.file(QStringLiteral("beyond.url"),
                                         "[InternetShortcut]\n" + filler + "\nURL=http://a/\n");
        QCOMPARE(ShortcutReader::readAddress(beyond), QString());

        // A 50 MiB file whose address comes first still gives it.
        const QString big = tree.file(QStringLiteral("big.url"),
                                      "[InternetShortcut]\r\nURL=http://big.example/\r\n");
        QFile f(big);
        // resize fills the added part with zero bytes, so no large buffer is needed. The address
        // line has already ended before them.
        QVERIFY(f.resize(50 << 20));
        QCOMPARE(ShortcutReader::readAddress(big), QStringLiteral("http://big.example/"));
    }

    void utf7_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("ascii") << QStringLiteral("http://a/") << QStringLiteral("http://a/");
        QTest::newRow("plus minus") << QStringLiteral("a+-b") << QStringLiteral("a+b");
        // Six Base64 characters carry 36 bits: 32 for 65E5 and 672C, and four of padding. The
        // minus sign that ends the run is dropped.
        QTest::newRow("run ended by minus")
            << QStringLiteral("+ZeVnLA-x") << QStringLiteral("日本x");
        // A character outside the Base64 alphabet ends the run as well, but it is kept.
        QTest::newRow("run ended by other")
            << QStringLiteral("+ZeVnLA.x") << QStringLiteral("日本.x");
        // The run gives the units D83D and DE00, which together form U+1F600.
        QTest::newRow("surrogate pair") << QStringLiteral("+2D3eAA-") << QStringLiteral("😀");
        // Ze carries 12 bits, too few for one 16-bit unit, so the run adds nothing.
        QTest::newRow("robustness: truncated run") << QStringLiteral("a+Ze") << QStringLiteral("a");
    }
    void utf7()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, decoded);
        QCOMPARE(ShortcutReader::decodeUtf7(encoded), decoded);
    }
};

QTEST_GUILESS_MAIN(ShortcutReaderTest)
#include "tst_shortcutreader.moc"
