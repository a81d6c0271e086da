/*
 * Builds each text afresh from its arguments and keeps no state. Texts given as plain literals
 * stay Japanese whatever the run's language, while those passed through translate() follow it. The
 * longest path is the bookmark summary: counts become worded parts, the parts become one sentence
 * for what was made and one for what was left out, and importDone() and exportDone() put a line
 * naming the folder or file in front.
 */
#include "messages.h"

#include "platform/filesystem.h"

#include <QCoreApplication>
#include <QDir>

namespace orvanta::messages {

QString favoritesMissing()
{
    // The missing "に" is the program's own wording, kept as users know it.
    return QStringLiteral("IEのお気入りの場所が見つかりません。指定してください");
}

// Form_Load asks with this alone at first, then again below the line from typedFolderRefused()
// after each answer it could not open.
QString favoritesPathPrompt()
{
    return QStringLiteral("IEのお気に入りのパスを指定してください");
}

QString favoritesPathTitle()
{
    return QStringLiteral("パスがみつかりません。");
}

QString typedFolderRefused(const QString &typed, FolderProblem problem)
{
    // There is no default case, so a compiler can warn when a new FolderProblem gets no text.
    // Unreadable leaves the switch for the last return, which also gives the function a value on
    // every path.
    switch (problem) {
    case FolderProblem::NoneTyped:
        return QStringLiteral("フォルダーが入力されていません。");
    case FolderProblem::Missing:
        return QStringLiteral("「%1」というフォルダーはありません。").arg(typed);
    case FolderProblem::NotAFolder:
        return QStringLiteral("「%1」はフォルダーではありません。").arg(typed);
    case FolderProblem::Unreadable:
        break;
    }
    return QStringLiteral("フォルダー「%1」を開けません。").arg(typed);
}

QString previewNotWritten(const QString &previewFile, const QString &reason)
{
    // The command line shows this one too: it is said in the run's language.
    return QCoreApplication::translate("PageCommands", "Could not write the preview \"%1\".\n%2")
        .arg(previewFile, reason);
}

// Yes opens the preview file in the system browser, No shows it in the preview.
QString checkInBrowserQuestion()
{
    return QStringLiteral("外部ブラウザで確認しますか？");
}

// A count of 0 gets the same sentence, so the caller decides whether there is anything to tell.
QString deadLinksLeftOut(int count)
{
    return QStringLiteral(
               "チェックしたショートカットのうち、リンク切れの %1 件は追加しませんでした。\n"
               "（「リンク切れを除いて追加する」がオンのため）")
        .arg(count);
}

QString batchUnread(const std::vector<ReadFailure> &failures)
{
    // The heading gives the full count, the list stops at kShown and a last line gives the
    // remainder: 23 failures make 20 lines and "ほか 3 件". With 20 or fewer there is no last line.
    constexpr size_t kShown = 20;
    QString text =
        QStringLiteral("次の %1 件を読めませんでした（ページを作る間に消えたか、変わったか、"
                       "読めないものです）。そのリンクはアドレスなしで、"
                       "フォルダーは見出しだけで書かれています。\n")
            .arg(failures.size());
    for (size_t i = 0; i < failures.size() && i < kShown; ++i) {
        const ReadFailure &f = failures[i];
        // Both texts go into one arg() call, which fills the places in a single pass: a path that
        // itself holds "%2" stays as it is, where chained calls would put the reason into it.
        text += (f.kind == ReadFailure::Kind::Folder ? QStringLiteral("\nフォルダー %1（%2）")
                                                     : QStringLiteral("\n%1（%2）"))
                    .arg(QDir::toNativeSeparators(FileSystem::shownPath(f.path)),
                         ShortcutReader::readErrorText(f.error));
    }
    if (failures.size() > kShown)
        text += QStringLiteral("\nほか %1 件").arg(failures.size() - kShown);
    return text;
}

QString browserFailed(const QString &target)
{
    return QStringLiteral("外部ブラウザで「%1」を開けませんでした。").arg(target);
}

// Asked with a Cancel: mayReplacePage() goes on at once after No, but after Yes only when the save
// succeeded.
QString unsavedQuestion()
{
    return QStringLiteral("リンク集が保存されていません。保存しますか？");
}

// The context "PageCommands" and the English text together are the key to the translation; when
// either changes without the catalogue, the English is shown.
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

// Two pairs of label and patterns. Bookmarks and places.sqlite are whole file names without a
// wildcard, unlike the extensions beside them.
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

namespace {

// "A, B, C and D" in the run's language.
QString listed(const QStringList &parts)
{
    // An empty list gives an empty string, as value(0) falls back to a default one; a single part
    // is returned bare.
    if (parts.size() < 2)
        return parts.value(0);
    // The loop stops before the last part, which the "and" pattern joins: "A" grows to "A, B",
    // then "A, B, C", then "A, B, C and D". Two parts skip the loop.
    QString out = parts.first();
    for (qsizetype i = 1; i + 1 < parts.size(); ++i)
        out = QCoreApplication::translate("Bookmarks", "%1, %2").arg(out, parts.at(i));
    return QCoreApplication::translate("Bookmarks", "%1 and %2").arg(out, parts.last());
}

// English counts say "1 bookmark" and "2 bookmarks"; the catalogue says each its own way.
QString counted(int n, const char *one, const char *many)
{
    // Only 1 takes the singular, so 0 reads "0 bookmarks". lupdate can't see texts that arrive in
    // variables, hence QT_TRANSLATE_NOOP at the callers, with this same context.
    return QCoreApplication::translate("Bookmarks", n == 1 ? one : many).arg(n);
}

// Zero counts stay in, so a summary names the kinds in a fixed order: "3 bookmarks, 1 folder, 0
// separators and 2 icons".
QStringList madeParts(const BookmarkCounts &c)
{
    return {counted(c.bookmarks, QT_TRANSLATE_NOOP("Bookmarks", "%1 bookmark"),
                    QT_TRANSLATE_NOOP("Bookmarks", "%1 bookmarks")),
            counted(c.folders, QT_TRANSLATE_NOOP("Bookmarks", "%1 folder"),
                    QT_TRANSLATE_NOOP("Bookmarks", "%1 folders")),
            counted(c.separators, QT_TRANSLATE_NOOP("Bookmarks", "%1 separator"),
                    QT_TRANSLATE_NOOP("Bookmarks", "%1 separators")),
            counted(c.icons, QT_TRANSLATE_NOOP("Bookmarks", "%1 icon"),
                    QT_TRANSLATE_NOOP("Bookmarks", "%1 icons"))};
}

// Zero counts are skipped, unlike in madeParts(), so an empty list means nothing was left out. The
// flag picks the word for what was read: shortcuts on export, bookmarks on import.
QStringList leftOutParts(const BookmarkTree::LeftOut &l, bool shortcuts)
{
    QStringList parts;
    if (l.queries)
        parts.append(counted(l.queries, QT_TRANSLATE_NOOP("Bookmarks", "%1 place: query"),
                             QT_TRANSLATE_NOOP("Bookmarks", "%1 place: queries")));
    if (l.tags)
        parts.append(counted(l.tags, QT_TRANSLATE_NOOP("Bookmarks", "%1 tag of no bookmark read"),
                             QT_TRANSLATE_NOOP("Bookmarks", "%1 tags of no bookmark read")));
    if (l.noAddress)
        parts.append(
            shortcuts ? counted(l.noAddress,
                                QT_TRANSLATE_NOOP("Bookmarks", "%1 shortcut without an address"),
                                QT_TRANSLATE_NOOP("Bookmarks", "%1 shortcuts without an address"))
                      : counted(l.noAddress,
                                QT_TRANSLATE_NOOP("Bookmarks", "%1 bookmark without an address"),
                                QT_TRANSLATE_NOOP("Bookmarks", "%1 bookmarks without an address")));
    if (l.icons)
        parts.append(counted(l.icons, QT_TRANSLATE_NOOP("Bookmarks", "%1 icon neither PNG nor ICO"),
                             QT_TRANSLATE_NOOP("Bookmarks", "%1 icons neither PNG nor ICO")));
    if (l.tooLong)
        parts.append(
            shortcuts
                ? counted(l.tooLong,
                          QT_TRANSLATE_NOOP("Bookmarks", "%1 shortcut whose address passes 1 MiB"),
                          QT_TRANSLATE_NOOP("Bookmarks", "%1 shortcuts whose address passes 1 MiB"))
                : counted(
                      l.tooLong,
                      QT_TRANSLATE_NOOP("Bookmarks", "%1 bookmark too long for a shortcut (1 MiB)"),
                      QT_TRANSLATE_NOOP("Bookmarks",
                                        "%1 bookmarks too long for a shortcut (1 MiB)")));
    return parts;
}

} // namespace

namespace {

// Two sentences of a summary, as the language puts them side by side.
QString then(const QString &first, const QString &second)
{
    return QCoreApplication::translate("Bookmarks", "%1 %2").arg(first, second);
}

QString leftOutSentence(const QStringList &left)
{
    return left.isEmpty() ? QCoreApplication::translate("Bookmarks", "Nothing was left out.")
                          : QCoreApplication::translate("Bookmarks", "Left out: %1.")
                                .arg(left.join(QCoreApplication::translate("Bookmarks", ", ")));
}

} // namespace

QString importSummary(const BookmarkCounts &made, const QString &iconProblem)
{
    QString line =
        then(QCoreApplication::translate("Bookmarks", "Made %1.").arg(listed(madeParts(made))),
             leftOutSentence(leftOutParts(made.leftOut, false)));
    if (!iconProblem.isEmpty())
        line = then(line, QCoreApplication::translate("Bookmarks", "No icons could be read: %1.")
                              .arg(iconProblem));
    return line;
}

QString exportSummary(const BookmarkCounts &wrote)
{
    return then(QCoreApplication::translate("Bookmarks", "Wrote %1.").arg(listed(madeParts(wrote))),
                leftOutSentence(leftOutParts(wrote.leftOut, true)));
}

// The folder is filled in before the summary is appended, so arg() does not search the summary for
// places.
QString importDone(const BookmarkCounts &made, const QString &iconProblem, const QString &folder)
{
    return QStringLiteral("「%1」に取り込みました。\n").arg(folder) +
           importSummary(made, iconProblem);
}

QString exportDone(const BookmarkCounts &wrote, const QString &file)
{
    return QStringLiteral("「%1」に書き出しました。\n").arg(file) + exportSummary(wrote);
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
