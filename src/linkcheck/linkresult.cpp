/*
 * Puts the verdicts and reasons of a link check into words and reads them back. The report's words
 * are fixed whatever the language of the run, while readableReason() gives translated text.
 * reasonWord() and setReasonFromWord() are two directions of one mapping and share the table and
 * the constants below, so changing a word there makes reports written earlier read back as
 * Reason::other. withoutPassword() stands apart and masks the password in an address.
 */
#include "linkresult.h"

#include <QCoreApplication>

#include <array>

namespace orvanta {

namespace {

// verdictFromWord() recognises just these, so a new verdict has to be added here as well as in the
// two switches.
constexpr std::array kVerdicts{Verdict::ok,       Verdict::moved,   Verdict::dead,
                               Verdict::doubtful, Verdict::skipped, Verdict::upgradable};

struct ReasonWords
{
    Reason reason;
    const char16_t *fixed; // the report's word
    // Only marked for translation here; readableReason() looks it up, with the same context
    // "LinkReasons".
    const char *said;      // its English source in the run's language
};

// Reasons with a detail or a status (httpStatus, otherScheme, other) and none have no fixed word.
constexpr ReasonWords kReasonWords[] = {
    {Reason::nameNotFound, u"名前が見つからない",
     QT_TRANSLATE_NOOP("LinkReasons", "name not found")},
    {Reason::refused, u"接続を拒否された", QT_TRANSLATE_NOOP("LinkReasons", "connection refused")},
    {Reason::closed, u"応答なしで切断された",
     QT_TRANSLATE_NOOP("LinkReasons", "closed without an answer")},
    {Reason::timedOut, u"時間切れ", QT_TRANSLATE_NOOP("LinkReasons", "timed out")},
    {Reason::tls, u"TLSエラー", QT_TRANSLATE_NOOP("LinkReasons", "TLS error")},
    {Reason::cannotConnect, u"接続できない", QT_TRANSLATE_NOOP("LinkReasons", "cannot connect")},
    {Reason::proxyUnreachable, u"プロキシーに接続できない",
     QT_TRANSLATE_NOOP("LinkReasons", "cannot reach the proxy")},
    {Reason::unreadableAddress, u"アドレスが読めない",
     QT_TRANSLATE_NOOP("LinkReasons", "unreadable address")},
    {Reason::noHostName, u"ホスト名がない", QT_TRANSLATE_NOOP("LinkReasons", "no host name")},
    {Reason::remoteFile, u"他のコンピューターのファイル",
     QT_TRANSLATE_NOOP("LinkReasons", "a file on another computer")},
    {Reason::fileThere, u"ファイルがある", QT_TRANSLATE_NOOP("LinkReasons", "the file is there")},
    {Reason::noFile, u"ファイルがない", QT_TRANSLATE_NOOP("LinkReasons", "no such file")},
    {Reason::loginRequired, u"要ログイン", QT_TRANSLATE_NOOP("LinkReasons", "login required")},
    {Reason::unreadableRedirect, u"転送先が読めない",
     QT_TRANSLATE_NOOP("LinkReasons", "unreadable redirect")},
    {Reason::unreadableAnswer, u"応答が読めない",
     QT_TRANSLATE_NOOP("LinkReasons", "unreadable answer")},
    {Reason::redirectLoop, u"転送がループしている",
     QT_TRANSLATE_NOOP("LinkReasons", "redirect loop")},
    {Reason::tooManyRedirects, u"転送が多すぎる",
     QT_TRANSLATE_NOOP("LinkReasons", "too many redirects")},
    {Reason::noAddress, u"アドレスがない", QT_TRANSLATE_NOOP("LinkReasons", "no address")},
    {Reason::rewritten, u"移転先に書き換え済み",
     QT_TRANSLATE_NOOP("LinkReasons", "given its new address")},
    {Reason::httpsAnswer, u"httpsで応答する", QT_TRANSLATE_NOOP("LinkReasons", "answers on https")},
};

// Returns null for a reason without a table entry, so callers have to check.
const ReasonWords *wordsOf(Reason reason)
{
    for (const ReasonWords &w : kReasonWords)
        if (w.reason == reason)
            return &w;
    return nullptr;
}

// Used for writing and for reading; reasonWord() builds "HTTP 404" and "対象外 (mailto:)" from these
// three.
const QString kHttp = QStringLiteral("HTTP ");
const QString kSkippedOpen = QStringLiteral("対象外 (");
const QString kSkippedClose = QStringLiteral(":)");

} // namespace

QString verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::ok:
        return QStringLiteral("ok");
    case Verdict::moved:
        return QStringLiteral("moved");
    case Verdict::dead:
        return QStringLiteral("dead");
    case Verdict::doubtful:
        return QStringLiteral("doubtful");
    case Verdict::upgradable:
        return QStringLiteral("upgradable");
    case Verdict::skipped:
        break;
    }
    // Also the answer for a value outside the enumeration.
    return QStringLiteral("skipped");
}

QString verdictCaption(Verdict verdict)
{
    switch (verdict) {
    case Verdict::ok:
        return QStringLiteral("正常");
    case Verdict::moved:
        return QStringLiteral("移転");
    case Verdict::dead:
        return QStringLiteral("リンク切れ");
    case Verdict::doubtful:
        return QStringLiteral("要確認");
    case Verdict::upgradable:
        return QStringLiteral("https化できる");
    case Verdict::skipped:
        break;
    }
    return QStringLiteral("対象外");
}

// Compares with verdictWord(), so writing and reading cannot drift apart. The match is exact, and
// on false *verdict keeps its old value.
bool verdictFromWord(const QString &word, Verdict *verdict)
{
    for (Verdict v : kVerdicts) {
        if (word == verdictWord(v)) {
            *verdict = v;
            return true;
        }
    }
    return false;
}

QString reasonWord(const LinkResult &result)
{
    switch (result.reason) {
    case Reason::none:
        return {};
    case Reason::httpStatus:
        return kHttp + QString::number(result.reasonStatus);
    case Reason::otherScheme:
        return kSkippedOpen + result.reasonDetail + kSkippedClose;
    case Reason::other:
        return result.reasonDetail;
    default:
        break;
    }
    const ReasonWords *words = wordsOf(result.reason);
    // A reason left out of the table would give an empty word and read back as Reason::none.
    return words ? QString::fromUtf16(words->fixed) : QString();
}

QString readableReason(const LinkResult &result)
{
    // Handled first, because the scheme has to go into the translated sentence and the table has
    // no entry for it.
    if (result.reason == Reason::otherScheme)
        return QCoreApplication::translate("LinkReasons", "not checked (%1)")
            .arg(result.reasonDetail + u':');
    if (const ReasonWords *words = wordsOf(result.reason))
        return QCoreApplication::translate("LinkReasons", words->said);
    // What is left, such as "HTTP 404" or an error text, reads the same in any language.
    return reasonWord(result);
}

void setReasonFromWord(LinkResult &result, const QString &word)
{
    // Cleared first, so nothing of an earlier reason stays behind in a reused result.
    result.reasonStatus = 0;
    result.reasonDetail.clear();
    if (word.isEmpty()) {
        result.reason = Reason::none;
        return;
    }
    bool number = false;
    const int status = word.startsWith(kHttp) ? word.mid(kHttp.size()).toInt(&number) : 0;
    // Rebuilding the word accepts just the form reasonWord() writes: "HTTP 0404" also parses as
    // 404 but differs, so it is kept as plain text.
    if (number && kHttp + QString::number(status) == word) {
        result.reason = Reason::httpStatus;
        result.reasonStatus = status;
        return;
    }
    // The length check asks for at least one character of scheme: "対象外 (:)" has 7 characters, the
    // same as both ends together, and is not taken.
    if (word.startsWith(kSkippedOpen) && word.endsWith(kSkippedClose) &&
        word.size() > kSkippedOpen.size() + kSkippedClose.size()) {
        result.reason = Reason::otherScheme;
        // From "対象外 (mailto:)" 5 characters go in front and 2 at the end, which leaves "mailto".
        result.reasonDetail = word.mid(kSkippedOpen.size()).chopped(kSkippedClose.size());
        return;
    }
    for (const ReasonWords &w : kReasonWords) {
        if (word == QStringView(w.fixed)) {
            result.reason = w.reason;
            return;
        }
    }
    // An unknown word is kept whole, so reasonWord() gives it back unchanged.
    result.reason = Reason::other;
    result.reasonDetail = word;
}

QString withoutPassword(const QString &address)
{
    // Text, not a parsed address: everything but the password stays as it was written.
    const qsizetype scheme = address.indexOf(QStringLiteral("://"));
    // Covers both a missing "://" and one with nothing before it.
    if (scheme <= 0)
        return address;
    const qsizetype start = scheme + 3;
    // Finds where the host part ends, so an @ or a colon in the path or query is not mistaken for
    // a login.
    qsizetype end = start;
    while (end < address.size() && address[end] != u'/' && address[end] != u'?' &&
           address[end] != u'#' && address[end] != u'\\')
        ++end;
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    if (at < start)
        return address;
    // The first colon ends the user name; later ones belong to the password.
    const qsizetype colon = address.indexOf(u':', start);
    if (colon < 0 || colon > at)
        return address;
    return address.left(colon + 1) + QStringLiteral("***") + address.mid(at);
}

} // namespace orvanta
