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
    skipped
};

// The fixed English word of reports ("ok", "moved", ...) and the window's name (正常, 移転, ...).
QString verdictWord(Verdict verdict);
QString verdictCaption(Verdict verdict);
// The verdict a report word names; false for a word that names none.
bool verdictFromWord(const QString &word, Verdict *verdict);

struct LinkResult
{
    QString address; // as it was handed in
    Verdict verdict = Verdict::skipped;
    int status = 0;       // the last HTTP status; 0 where there was none
    int firstStatus = 0;  // where redirects were followed, the first address's; else 0
    QString finalAddress; // where a moved chain ends; empty otherwise
    QString reason;       // the status code, or what failed
    QStringList hops;     // each address asked, with its answer, in order
};

} // namespace orvanta
