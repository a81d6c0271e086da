#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

// What a check found for one address.
enum class Verdict
{
    ok,
    moved,
    dead,
    doubtful,
    skipped,
    upgradable, // the http address also answers on https
};

// The fixed English word of reports ("ok", "moved", ...) and the window's name (正常, 移転, ...).
QString verdictWord(Verdict verdict);
QString verdictCaption(Verdict verdict);
// The verdict a report word names; false for a word that names none.
bool verdictFromWord(const QString &word, Verdict *verdict);

// Why a check gave its verdict. Worded only where it is shown: reasonWord() for the cache, the
// report and the window (the same words in every run), readableReason() for the list a person
// reads on the command line (in the run's language).
enum class Reason
{
    none,
    httpStatus,        // the answer's status (LinkResult::reasonStatus)
    nameNotFound,      // the host name does not resolve
    refused,           // nothing listens there
    closed,            // the connection closed without an answer
    timedOut,          // no answer within the time-out
    tls,               // the TLS handshake failed
    cannotConnect,     // any other failure to connect
    proxyUnreachable,  // the configured proxy refused or did not answer
    unreadableAddress, // not an address
    noHostName,        // a web address without a host
    otherScheme,       // not checked: the scheme (LinkResult::reasonDetail) is not the web's
    remoteFile,        // a file: address of another computer
    fileThere,         // a file: address that is on disk
    noFile,            // a file: address that is not on disk
    loginRequired,     // 401 or 407
    unreadableRedirect,
    unreadableAnswer, // what came back is no HTTP answer
    redirectLoop,
    tooManyRedirects,
    noAddress,   // a shortcut that holds none
    rewritten,   // the shortcut was given its new address
    httpsAnswer, // the https form of the address answers
    other,       // what failed, in the words of the network library (LinkResult::reasonDetail)
};

struct LinkResult
{
    QString address; // as it was handed in
    Verdict verdict = Verdict::skipped;
    int status = 0;       // the last HTTP status; 0 where there was none
    int firstStatus = 0;  // where redirects were followed, the first address's; else 0
    QString finalAddress; // where a moved chain ends, or the https form; empty otherwise
    Reason reason = Reason::none;
    int reasonStatus = 0; // for Reason::httpStatus
    QString reasonDetail; // for Reason::otherScheme (the scheme) and Reason::other
    QStringList hops;     // each address asked, with its answer, in order (no password)
};

// "HTTP 404", "接続を拒否された", "対象外 (mailto:)", ...: the words the cache, the report and the
// window have always used.
QString reasonWord(const LinkResult &result);
// The reason in the run's language ("connection refused", ...).
QString readableReason(const LinkResult &result);
// Sets the reason a word names; a word of none is kept as Reason::other.
void setReasonFromWord(LinkResult &result, const QString &word);

// The address with a password written into it as "***" ("http://user:***@host/"), for what is
// written down or shown; an address without one as it is.
QString withoutPassword(const QString &address);

} // namespace orvanta
