#include "favorites/addressnormaliser.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;

class AddressNormaliserTest : public QObject
{
    Q_OBJECT

private slots:
    void exactForm_data();
    void exactForm();
    void probableForm_data();
    void probableForm();
    void grades_data();
    void grades();
};

// A row per rule of the exact grade, with the key it gives.
void AddressNormaliserTest::exactForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("scheme in lower case") << u"HTTP://example.com/a"_s << u"http://example.com/a"_s;
    QTest::newRow("host in lower case") << u"http://Example.COM/a"_s << u"http://example.com/a"_s;
    QTest::newRow("path keeps its case")
        << u"http://a.jp/Index.HTML"_s << u"http://a.jp/Index.HTML"_s;
    QTest::newRow("default port of http") << u"http://a.jp:80/x"_s << u"http://a.jp/x"_s;
    QTest::newRow("default port of https") << u"https://a.jp:443/x"_s << u"https://a.jp/x"_s;
    // The port counts by its value, so 0080 is 80 and goes as the default of http.
    QTest::newRow("default port with zeros") << u"http://a.jp:0080/"_s << u"http://a.jp/"_s;
    QTest::newRow("empty port") << u"http://a.jp:/"_s << u"http://a.jp/"_s;
    QTest::newRow("another port stays") << u"http://a.jp:8080/"_s << u"http://a.jp:8080/"_s;
    QTest::newRow("443 on http stays") << u"http://a.jp:443/"_s << u"http://a.jp:443/"_s;
    QTest::newRow("unicode host to IDNA")
        << u"http://例え.テスト/p"_s << u"http://xn--r8jz45g.xn--zckzah/p"_s;
    QTest::newRow("IDNA host stays")
        << u"http://XN--R8JZ45G.xn--zckzah/p"_s << u"http://xn--r8jz45g.xn--zckzah/p"_s;
    QTest::newRow("full-width host") << u"http://ＥＸＡＭＰＬＥ.com/"_s << u"http://example.com/"_s;
    // %7e is ~, which needs no escape and is written plainly. %3a is a colon, which is reserved,
    // so it stays escaped and only its hex digit goes to a capital.
    QTest::newRow("escape in lower case") << u"http://a.jp/%7e/%3a"_s << u"http://a.jp/~/%3A"_s;
    QTest::newRow("escape in capitals") << u"http://a.jp/%7E"_s << u"http://a.jp/~"_s;
    QTest::newRow("escaped unreserved")
        << u"http://a.jp/%41%62%2D%2e%5F%30"_s << u"http://a.jp/Ab-._0"_s;
    // Unescaped, %2F would split one path segment into two and %3F would start a query, so both
    // would name another address.
    QTest::newRow("escaped reserved stays")
        << u"http://a.jp/a%2Fb%3f"_s << u"http://a.jp/a%2Fb%3F"_s;
    QTest::newRow("escape in the query")
        << u"http://a.jp/?q=%7euser&r=%e3%81%82"_s << u"http://a.jp/?q=~user&r=%E3%81%82"_s;
    QTest::newRow("unicode path escaped as UTF-8")
        << u"http://a.jp/あ?q=い"_s << u"http://a.jp/%E3%81%82?q=%E3%81%84"_s;
    QTest::newRow("blank escaped") << u"http://a.jp/a b"_s << u"http://a.jp/a%20b"_s;
    // A percent sign that starts no escape is itself escaped. The result 100%25 is then a proper
    // escape, which a second pass leaves alone.
    QTest::newRow("lone percent") << u"http://a.jp/100%"_s << u"http://a.jp/100%25"_s;
    QTest::newRow("fragment dropped") << u"http://a.jp/p#top"_s << u"http://a.jp/p"_s;
    QTest::newRow("fragment after a query") << u"http://a.jp/p?x=1#top"_s << u"http://a.jp/p?x=1"_s;
    QTest::newRow("fragment right after the host") << u"http://a.jp#top"_s << u"http://a.jp/"_s;
    QTest::newRow("empty path is /") << u"http://a.jp"_s << u"http://a.jp/"_s;
    QTest::newRow("empty path before a query") << u"http://a.jp?x=1"_s << u"http://a.jp/?x=1"_s;
    // The exact grade tells an empty query from none; the probable grade drops the question mark.
    QTest::newRow("empty query stays") << u"http://a.jp/?"_s << u"http://a.jp/?"_s;
    // Only the host is lowered, since user names and passwords may depend on case. The same row
    // also loses port 80 and gains the root slash.
    QTest::newRow("user kept as written")
        << u"http://User:Pw@A.jp:80"_s << u"http://User:Pw@a.jp/"_s;
    QTest::newRow("IPv6 host and port") << u"http://[FE80::1]:80/"_s << u"http://[fe80::1]/"_s;
    QTest::newRow("blanks around") << u"  http://a.jp/  "_s << u"http://a.jp/"_s;
    // Without // after the scheme there is no host to lower: only the scheme changes, and the rest
    // keeps its case.
    QTest::newRow("not hierarchical")
        << u"MAILTO:Someone@Example.com"_s << u"mailto:Someone@Example.com"_s;
    // Text with no scheme comes back as it is, blanks and capitals included, so a shortcut's odd
    // content still has a key.
    QTest::newRow("no scheme") << u"Not an Address"_s << u"Not an Address"_s;
    QTest::newRow("file address") << u"FILE:///Home/A%7e.html"_s << u"file:///Home/A~.html"_s;
}

void AddressNormaliserTest::exactForm()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(AddressNormaliser::exact(address), expected);
    // A key put in again must come out unchanged; otherwise an address already in key form would
    // not match its other spellings.
    QCOMPARE(AddressNormaliser::exact(expected), expected);
}

// A row per rule of the second grade.
void AddressNormaliserTest::probableForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("https as http") << u"https://a.jp/x"_s << u"http://a.jp/x"_s;
    // The port has to be judged while the scheme is still https. Judged after the change to http,
    // 443 would be a port of its own and stay, as in the exact table.
    QTest::newRow("port 443 of https") << u"https://a.jp:443/x"_s << u"http://a.jp/x"_s;
    QTest::newRow("another port stays") << u"https://a.jp:8443/x"_s << u"http://a.jp:8443/x"_s;
    QTest::newRow("www. left out") << u"http://www.a.jp/x"_s << u"http://a.jp/x"_s;
    QTest::newRow("WWW. left out") << u"http://WWW.A.jp/x"_s << u"http://a.jp/x"_s;
    QTest::newRow("www alone stays") << u"http://www./"_s << u"http://www./"_s;
    QTest::newRow("www. before a bracket stays")
        << u"http://WWW.[x]:y/"_s << u"http://www.[x]:y/"_s;
    QTest::newRow("www2. stays") << u"http://www2.a.jp/"_s << u"http://www2.a.jp/"_s;
    QTest::newRow("trailing slash of a longer path")
        << u"http://a.jp/dir/"_s << u"http://a.jp/dir"_s;
    QTest::newRow("trailing slash before a query")
        << u"http://a.jp/dir/?q=1"_s << u"http://a.jp/dir?q=1"_s;
    QTest::newRow("the root keeps its slash") << u"http://a.jp/"_s << u"http://a.jp/"_s;
    // Names are matched without regard to case, and the & signs beside a removed parameter go with
    // it: only id=3 is left of three.
    QTest::newRow("utm parameters")
        << u"http://a.jp/p?utm_source=x&id=3&UTM_Medium=y"_s << u"http://a.jp/p?id=3"_s;
    QTest::newRow("fbclid and gclid") << u"http://a.jp/p?fbclid=1&gclid=2"_s << u"http://a.jp/p"_s;
    QTest::newRow("mailchimp ids")
        << u"http://a.jp/p?mc_cid=1&q=a&mc_eid=2"_s << u"http://a.jp/p?q=a"_s;
    // %5F is an underscore, so the name is matched in its unescaped form, utm_id.
    QTest::newRow("escaped tracking name") << u"http://a.jp/p?utm%5Fid=1"_s << u"http://a.jp/p"_s;
    // The utm_ prefix counts with its underscore and gclid as a whole name, so utmost and xgclid
    // are ordinary parameters.
    QTest::newRow("a name only like one stays")
        << u"http://a.jp/p?utmost=1&xgclid=2"_s << u"http://a.jp/p?utmost=1&xgclid=2"_s;
    QTest::newRow("empty query left out") << u"http://a.jp/p?"_s << u"http://a.jp/p"_s;
    QTest::newRow("all of them") << u"HTTPS://WWW.Example.com:443/Dir/?utm_campaign=z#f"_s
                                 << u"http://example.com/Dir"_s;
    QTest::newRow("other schemes as exact")
        << u"FTP://www.a.jp:21/dir/"_s << u"ftp://www.a.jp/dir/"_s;
}

void AddressNormaliserTest::probableForm()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(AddressNormaliser::probable(address), expected);
    QCOMPARE(AddressNormaliser::probable(expected), expected);
}

// Pairs: the same page for certain, probably the same, or another page.
void AddressNormaliserTest::grades_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("sameExact");
    QTest::addColumn<bool>("sameProbable");
    // No row has true then false: addresses equal in the exact grade must be equal in the probable
    // one too.
    QTest::newRow("case of scheme and host")
        << u"HTTP://A.JP/x"_s << u"http://a.jp/x"_s << true << true;
    QTest::newRow("IDNA and unicode")
        << u"http://bücher.de/"_s << u"http://xn--bcher-kva.de"_s << true << true;
    QTest::newRow("%7e and %7E") << u"http://a.jp/%7euser"_s << u"http://a.jp/%7Euser"_s << true
                                 << true;
    QTest::newRow("~ escaped or not")
        << u"http://a.jp/~user"_s << u"http://a.jp/%7Euser"_s << true << true;
    QTest::newRow("fragment") << u"http://a.jp/p#a"_s << u"http://a.jp/p#b"_s << true << true;
    QTest::newRow("empty path and /") << u"http://a.jp"_s << u"http://a.jp/"_s << true << true;
    QTest::newRow("http and https") << u"http://a.jp/"_s << u"https://a.jp/"_s << false << true;
    QTest::newRow("www and none") << u"http://www.a.jp/"_s << u"http://a.jp/"_s << false << true;
    QTest::newRow("trailing slash") << u"http://a.jp/d/"_s << u"http://a.jp/d"_s << false << true;
    QTest::newRow("tracking parameter")
        << u"http://a.jp/d?utm_source=rss"_s << u"http://a.jp/d"_s << false << true;
    QTest::newRow("path case") << u"http://a.jp/A"_s << u"http://a.jp/a"_s << false << false;
    QTest::newRow("escaped slash")
        << u"http://a.jp/a%2Fb"_s << u"http://a.jp/a/b"_s << false << false;
    QTest::newRow("another query")
        << u"http://a.jp/?id=1"_s << u"http://a.jp/?id=2"_s << false << false;
    QTest::newRow("another port") << u"http://a.jp:8080/"_s << u"http://a.jp/"_s << false << false;
    QTest::newRow("another host") << u"http://a.jp/"_s << u"http://b.jp/"_s << false << false;
    QTest::newRow("sub-domain") << u"http://shop.a.jp/"_s << u"http://a.jp/"_s << false << false;
    QTest::newRow("another user") << u"http://u@a.jp/"_s << u"http://a.jp/"_s << false << false;
    QTest::newRow("ftp and http") << u"ftp://a.jp/"_s << u"http://a.jp/"_s << false << false;
}

void AddressNormaliserTest::grades()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, sameExact);
    QFETCH(bool, sameProbable);
    // Comparing the results with == against the expected bool tests both directions: keys that
    // must meet and keys that must stay apart.
    QCOMPARE(AddressNormaliser::exact(first) == AddressNormaliser::exact(second), sameExact);
    QCOMPARE(AddressNormaliser::probable(first) == AddressNormaliser::probable(second),
             sameProbable);
}

// The checks work on strings alone, so no application object is made.
QTEST_APPLESS_MAIN(AddressNormaliserTest)
#include "tst_addressnormaliser.moc"
