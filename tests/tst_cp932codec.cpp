/*
 * Checks Cp932Codec in both directions: text to code page 932 bytes, with a numeric character
 * reference for what the code page cannot hold, and bytes to text, with a byte order mark choosing
 * UTF-8 or UTF-16 instead. Tables fix single cases, and two sweeps check that characters and
 * single bytes survive the way there and back.
 */
#include "platform/cp932codec.h"

#include <QTest>

using namespace orvanta;

class Cp932CodecTest : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("<a href='x'>") << QByteArray("<a href='x'>");
        // Three characters of two bytes each, then the halfwidth katakana as the single byte B1.
        QTest::newRow("kana and kanji")
            << QStringLiteral("あ日本ｱ") << QByteArray("\x82\xa0\x93\xfa\x96\x7b\xb1");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << QByteArray("\x81\x40");
        QTest::newRow("fullwidth tilde is Microsoft's 0x8160")
            << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
        QTest::newRow("NEC and IBM duplicates take the canonical code")
            << QStringLiteral("\u2252\u2460\u7E8A") << QByteArray("\x81\xe0\x87\x40\xfa\x5c");
        // The bytes 81 60 decode to U+FF5E, so using them for U+301C would change the character on
        // the next read.
        QTest::newRow("wave dash would read back as U+FF5E: reference")
            << QStringLiteral("\u301C") << QByteArray("&#x301C;");
        QTest::newRow("no best fit for the yen sign")
            << QStringLiteral("\u00A5") << QByteArray("&#xA5;");
        // The surrogate pair gives one reference with the full code point, not one for each half.
        QTest::newRow("outside the plane")
            << QStringLiteral("a\U0001F600b") << QByteArray("a&#x1F600;b");
        QTest::newRow("hangul") << QStringLiteral("한") << QByteArray("&#xD55C;");
        QTest::newRow("U+0080 and four private-use characters are single bytes")
            << QStringLiteral("\u0080\uF8F0\uF8F1\uF8F2\uF8F3")
            << QByteArray("\x80\xa0\xfd\xfe\xff");
        QTest::newRow("robustness: lone surrogate")
            << QString(QChar(0xD800)) << QByteArray("&#xD800;");
        // Built by count, as a literal would end at its first zero byte.
        QTest::newRow("robustness: nul") << QString(QChar(0)) << QByteArray(1, '\0');
        QTest::newRow("control characters stay as they are")
            << QStringLiteral("\u001A\u001C\u007F") << QByteArray("\x1a\x1c\x7f");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp932Codec::encode(text), bytes);
        // A reference in the expected bytes means that some character did not fit, so a row whose
        // own text contains "&#x" would break this check.
        QCOMPARE(Cp932Codec::canHold(text), !bytes.contains("&#x"));
    }

    void everyHeldCharacterReadsBack()
    {
        // Each character the codec claims to hold reads back as itself.
        QString held;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            const QChar ch{char16_t(c)};
            if (!ch.isSurrogate() && Cp932Codec::canHold(QStringView(&ch, 1)))
                held.append(ch);
        }
        // Without a lower bound the round trip would also pass for a canHold() that refuses nearly
        // everything.
        QVERIFY(held.size() > 7000);
        QCOMPARE(Cp932Codec::decode(Cp932Codec::encode(held)), held);
        // The held text starts at U+0080, and "?" is neither ASCII input here nor a possible
        // second byte, so one in the output would be a substitute.
        QVERIFY(!Cp932Codec::encode(held).contains('?'));
    }

    void everySingleByteReadsBackAsItself()
    {
        // A page opened and saved again keeps each byte that is no lead byte.
        QByteArray bytes;
        // Leaves out the lead bytes 81 to 9F and E0 to FC, which would join with the byte after
        // them; 196 of the 256 values remain.
        for (int b = 0; b < 0x100; ++b)
            if (b < 0x81 || (b > 0x9F && b < 0xE0) || b > 0xFC)
                bytes.append(char(b));
        const QString text = Cp932Codec::decode(bytes);
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QCOMPARE(Cp932Codec::encode(text), bytes);
    }

    void decodeWithBom_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("code page 932") << QByteArray("\x93\xfa,\r\n") << QStringLiteral("日,\r\n");
        QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5") << QStringLiteral("日");
        QTest::newRow("utf-16le") << QByteArray("\xFF\xFE\xE5\x65", 4) << QStringLiteral("日");
        QTest::newRow("utf-16be") << QByteArray("\xFE\xFF\x65\xE5", 4) << QStringLiteral("日");
        QTest::newRow("single bytes Windows reads as U+0080 and private-use characters")
            << QByteArray("\x80\xa0\xfd\xfe\xff")
            << QStringLiteral("\u0080\uF8F0\uF8F1\uF8F2\uF8F3");
        QTest::newRow("control characters are ASCII")
            << QByteArray("\x1a\x1c\x7f") << QStringLiteral("\u001A\u001C\u007F");
        QTest::newRow("robustness: unfinished code at the end leaves a mark")
            << QByteArray("a\x81") << QStringLiteral("a\uFFFD");
        // A space cannot be a second byte, so only the lead byte becomes a mark; the 82 at the end
        // gives another.
        QTest::newRow("robustness: lead byte before ASCII keeps the ASCII")
            << QByteArray("\x81 \x82") << QStringLiteral("\uFFFD \uFFFD");
        // Both bytes of the unassigned code become one mark, and reading goes on at "x".
        QTest::newRow("robustness: unassigned code")
            << QByteArray("\x85\x40x") << QStringLiteral("\uFFFDx");
        // The length is given because the data holds a zero byte. The pair 41 00 is "A"; the
        // single 42 left over becomes one mark.
        QTest::newRow("robustness: odd utf-16 length")
            << QByteArray("\xFF\xFE\x41\x00\x42", 5) << QStringLiteral("A\uFFFD");
    }
    void decodeWithBom()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Cp932Codec::decodeWithBom(bytes), text);
    }
};

QTEST_GUILESS_MAIN(Cp932CodecTest)
#include "tst_cp932codec.moc"
