#include "systemerror.h"

#include <cerrno>
#include <cstring>

#include <locale.h>

namespace orvanta {

QString systemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダーがありません");
    case EACCES:
        return QStringLiteral("アクセスが拒否されました");
    case EPERM:
        return QStringLiteral("この操作は許可されていません");
    case ENOSPC:
        return QStringLiteral("ディスクの空き領域が足りません");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限を超えました");
#endif
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case ENOTDIR:
        return QStringLiteral("パスの途中がフォルダーではありません");
    case EISDIR:
        return QStringLiteral("フォルダーです");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます");
    case EEXIST:
        return QStringLiteral("ファイルまたはフォルダーが既にあります");
    case ENOTEMPTY:
        return QStringLiteral("フォルダーが空ではありません");
    case EIO:
        return QStringLiteral("入出力エラーが起きました");
    default:
        break;
    }
    // The C library's Japanese messages, when that locale is installed.
    static const locale_t japanese = ::newlocale(LC_ALL_MASK, "ja_JP.UTF-8", locale_t(nullptr));
    if (japanese)
        return QString::fromUtf8(::strerror_l(error, japanese));
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace orvanta
