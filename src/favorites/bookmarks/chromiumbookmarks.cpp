/*
 * Parses a browser's JSON whole and walks its known roots into a BookmarkTree, with a stack of
 * open folders in place of recursion. Items are added as they are met, depth first, so each folder
 * keeps the order of the source. Text that does not parse or has no "roots" object ends the read
 * with a reason, while an entry of an unknown kind is passed over. looksLike checks just the first
 * character that counts, so read can still fail on what it accepts.
 */
#include "chromiumbookmarks.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanta {
namespace {

// Qt's own words for these are English only.
QString jsonErrorText(QJsonParseError::ParseError error)
{
    // An error without a case of its own gets the general text after the switch.
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return QCoreApplication::translate("Bookmarks", "an object is not closed");
    case QJsonParseError::MissingNameSeparator:
        return QCoreApplication::translate("Bookmarks", "a colon is missing after a name");
    case QJsonParseError::UnterminatedArray:
        return QCoreApplication::translate("Bookmarks", "an array is not closed");
    case QJsonParseError::MissingValueSeparator:
        return QCoreApplication::translate("Bookmarks", "a comma is missing between values");
    case QJsonParseError::IllegalValue:
        return QCoreApplication::translate("Bookmarks", "a value is not valid");
    case QJsonParseError::TerminationByNumber:
        return QCoreApplication::translate("Bookmarks", "the text ends in a number");
    case QJsonParseError::IllegalNumber:
        return QCoreApplication::translate("Bookmarks", "a number is not valid");
    case QJsonParseError::IllegalEscapeSequence:
        return QCoreApplication::translate("Bookmarks", "an escape sequence is not valid");
    case QJsonParseError::IllegalUTF8String:
        return QCoreApplication::translate("Bookmarks", "a string is not valid UTF-8");
    case QJsonParseError::UnterminatedString:
        return QCoreApplication::translate("Bookmarks", "a string is not closed");
    case QJsonParseError::MissingObject:
        return QCoreApplication::translate("Bookmarks", "an object is missing after a comma");
    case QJsonParseError::DeepNesting:
        return QCoreApplication::translate("Bookmarks", "the nesting is too deep");
    case QJsonParseError::DocumentTooLarge:
        return QCoreApplication::translate("Bookmarks", "the document is too large");
    case QJsonParseError::GarbageAtEnd:
        return QCoreApplication::translate("Bookmarks", "more text follows the document");
    case QJsonParseError::NoError:
        break;
    }
    return QCoreApplication::translate("Bookmarks", "the text is not valid");
}

} // namespace

bool ChromiumBookmarks::looksLike(const QByteArray &bytes)
{
    // Steps over a UTF-8 byte-order mark, then over the four blanks JSON allows. Empty or blank
    // input runs to the end and gives false.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < bytes.size() && bytes[i] == '{';
}

std::optional<qint64> ChromiumBookmarks::dateOf(const QString &microsecondsSince1601)
{
    bool ok = false;
    const qint64 us = microsecondsSince1601.toLongLong(&ok);
    constexpr qint64 kSecondsFrom1601To1970 = 11'644'473'600LL;
    // No date for text that is not a number (a missing entry arrives as an empty string), for "0",
    // or for anything up to the start of 1970. For example 11644473601500000 is 11644473601 whole
    // seconds, less 11644473600, which gives 1.
    if (!ok || us <= kSecondsFrom1601To1970 * 1'000'000)
        return std::nullopt;
    return us / 1'000'000 - kSecondsFrom1601To1970;
}

BookmarkReadResult ChromiumBookmarks::read(QByteArray bytes)
{
    BookmarkReadResult result;
    QJsonParseError error;
    // The byte position in an error message counts from after the mark removed here.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // This frees the text only if the caller moved it in; a caller that kept its own copy still
    // holds the data.
    bytes = QByteArray();
    if (doc.isNull()) {
        result.error = QCoreApplication::translate("Bookmarks", "Not valid JSON (at byte %1: %2)")
                           .arg(error.offset)
                           .arg(jsonErrorText(error.error));
        return result;
    }
    // A document that is an array gives an empty object here, and so ends in the same error as one
    // without "roots".
    const QJsonValue roots = doc.object().value(u"roots");
    if (!roots.isObject()) {
        result.error =
            QCoreApplication::translate("Bookmarks", "Not a bookmark file (no \"roots\")");
        return result;
    }
    // This table sets the order and the names of the top-level folders; the names the file gives
    // its roots are not used, and other roots are not read.
    static const struct
    {
        const char16_t *key;
        const char16_t *name;
    } kRoots[] = {{u"bookmark_bar", u"ブックマーク バー"},
                  {u"other", u"その他のブックマーク"},
                  {u"synced", u"モバイルのブックマーク"}};
    BookmarkTree &tree = result.tree;
    for (const auto &root : kRoots) {
        const QJsonObject top = roots.toObject().value(QStringView(root.key)).toObject();
        // A root that is missing or not an object also comes out empty.
        if (top.isEmpty())
            continue;
        const int folder = tree.addFolder(BookmarkTree::kRoot, QString::fromUtf16(root.name),
                                          dateOf(top.value(u"date_added").toString()));
        tree.setModified(folder, dateOf(top.value(u"date_modified").toString()));
        // Each open folder with the position of the next child to read.
        struct Open
        {
            int folder;
            QJsonArray children;
            qsizetype next;
        };
        // Each level remembers where it was, so the walk's depth takes heap memory and not the
        // call stack.
        std::vector<Open> stack{{folder, top.value(u"children").toArray(), 0}};
        while (!stack.empty()) {
            Open &open = stack.back();
            if (open.next >= open.children.size()) {
                stack.pop_back();
                continue;
            }
            // The position moves on before a child folder is pushed, so the parent resumes at the
            // following item once the child is done. An entry that is not an object becomes an
            // empty one, whose type matches nothing below.
            const QJsonObject node = open.children.at(open.next++).toObject();
            const QString type = node.value(u"type").toString();
            const QString name = node.value(u"name").toString();
            const auto added = dateOf(node.value(u"date_added").toString());
            const int parent = open.folder;
            if (type == u"url") {
                // The returned index is not needed: the tree itself counts an address it refuses.
                tree.addBookmark(parent, name, node.value(u"url").toString(), added);
            } else if (type == u"folder") {
                const int child = tree.addFolder(parent, name, added);
                tree.setModified(child, dateOf(node.value(u"date_modified").toString()));
                stack.push_back({child, node.value(u"children").toArray(), 0}); // open is stale now
            }
        }
        // The folder had to exist before its children could name it as parent, so one that stayed
        // empty is taken out afterwards. This is for the roots only; empty folders deeper down are
        // kept.
        tree.dropIfEmpty(folder);
    }
    // Finding no bookmarks is no failure: an empty "roots" object gives an empty tree and ok.
    result.ok = true;
    return result;
}

} // namespace orvanta
