#include "messages.h"

#include <QCoreApplication>

namespace orvanta::messages {

QString favoritesMissing()
{
    // The missing "に" is the program's own wording, kept as users know it.
    return QStringLiteral("IEのお気入りの場所が見つかりません。指定してください");
}

QString favoritesPathPrompt()
{
    return QStringLiteral("IEのお気に入りのパスを指定してください");
}

QString favoritesPathTitle()
{
    return QStringLiteral("パスがみつかりません。");
}

QString previewNotWritten(const QString &previewFile, const QString &reason)
{
    // The command line shows this one too: it is said in the run's language.
    return QCoreApplication::translate("PageCommands", "Could not write the preview \"%1\".\n%2")
        .arg(previewFile, reason);
}

QString checkInBrowserQuestion()
{
    return QStringLiteral("外部ブラウザで確認しますか？");
}

QString deadLinksLeftOut(int count)
{
    return QStringLiteral("チェックしたショートカットのうち、リンク切れの %1 件は追加しませんでした"
                          "（リンク切れを除いて追加する）。")
        .arg(count);
}

QString browserFailed(const QString &target)
{
    return QStringLiteral("外部ブラウザで「%1」を開けませんでした。").arg(target);
}

QString unsavedQuestion()
{
    return QStringLiteral("リンク集が保存されていません。保存しますか？");
}

QString notSaved(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("PageCommands", "Could not save to \"%1\".\n%2")
        .arg(path, reason);
}

QString notOpened(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("PageCommands", "Could not open \"%1\".\n%2")
        .arg(path, reason);
}

QString saveFilter()
{
    return QStringLiteral("(HTML文書)|*.html;*.htm");
}

QString openFilter()
{
    return QStringLiteral("HTML文書 (*.html *.htm)|*.html;*.htm");
}

QString noSubfolders()
{
    return QStringLiteral("ディレクトリを確認してください。");
}

QString firstImportQuestion()
{
    return QStringLiteral(
        "お気に入りフォルダーがありません。ブラウザのブックマークから作りますか？");
}

QString chooseBookmarksQuestion()
{
    return QStringLiteral("取り込むブックマークを選んでください");
}

QString fromFileItem()
{
    return QStringLiteral("ファイルから...");
}

QString bookmarkSourceFilter()
{
    return QStringLiteral(
        "ブックマーク|*.html;*.htm;*.json;Bookmarks;places.sqlite|すべてのファイル|*");
}

QString importTitle()
{
    return QStringLiteral("ブックマークを取り込む");
}

QString noBrowserBookmarks()
{
    return QStringLiteral(
        "ブラウザーのブックマークは見つかりませんでした。ファイルから取り込めます。");
}

QString importFolderTitle(const QString &sourceName)
{
    return QStringLiteral("「%1」の取り込み先 (空でないフォルダーには中に作ります)")
        .arg(sourceName);
}

QString importDone(int bookmarks, int folders, const QString &folder)
{
    return QStringLiteral("ブックマーク %1 件とフォルダー %2 個を「%3」に取り込みました。")
        .arg(bookmarks)
        .arg(folders)
        .arg(folder);
}

QString exportTitle(const QString &folder)
{
    return QStringLiteral("「%1」をブックマークとして書き出す").arg(folder);
}

QString importFailed(const QString &reason)
{
    return QStringLiteral("ブックマークを取り込めませんでした。\n%1").arg(reason);
}

QString bookmarkExportFilter()
{
    return QStringLiteral("ブックマーク (HTML)|*.html;*.htm");
}

QString exportFailed(const QString &reason)
{
    return QStringLiteral("ブックマークを書き出せませんでした。\n%1").arg(reason);
}

} // namespace orvanta::messages
