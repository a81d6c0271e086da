#include "linkresult.h"

namespace orvanta {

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
    case Verdict::skipped:
        break;
    }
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
    case Verdict::skipped:
        break;
    }
    return QStringLiteral("対象外");
}

bool verdictFromWord(const QString &word, Verdict *verdict)
{
    for (Verdict v :
         {Verdict::ok, Verdict::moved, Verdict::dead, Verdict::doubtful, Verdict::skipped}) {
        if (word == verdictWord(v)) {
            *verdict = v;
            return true;
        }
    }
    return false;
}

} // namespace orvanta
