#include "bookmarkfile.h"

#include "favorites/foldercontents.h"
#include "favorites/folderscan.h"
#include "favorites/keptfacts.h"
#include "favorites/shortcutreader.h"
#include "favoriteswriter.h"
#include "platform/cp932codec.h"
#include "platform/htmlescape.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace orvanta {
namespace {

// The parser is given the file in pieces of this size.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

QByteArray lowerAscii(QByteArrayView bytes)
{
    QByteArray out(bytes.data(), bytes.size());
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The charset label a <meta> near the start declares, lower case; empty when there is none.
QByteArray declaredCharset(const QByteArray &bytes)
{
    const QByteArray head =
        lowerAscii(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 4096)));
    qsizetype at = 0;
    while ((at = head.indexOf("charset", at)) >= 0) {
        qsizetype i = at + 7;
        at = i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
            ++i;
        if (i >= head.size() || head[i] != '=')
            continue;
        ++i;
        while (i < head.size() &&
               (head[i] == ' ' || head[i] == '\t' || head[i] == '"' || head[i] == '\''))
            ++i;
        const qsizetype from = i;
        while (i < head.size() && (std::isalnum(uchar(head[i])) || head[i] == '-' ||
                                   head[i] == '_' || head[i] == '.' || head[i] == ':'))
            ++i;
        if (i > from)
            return head.mid(from, i - from);
    }
    return {};
}

bool isShiftJisLabel(const QByteArray &label)
{
    static const char *const labels[] = {"shift_jis", "shift-jis",  "sjis",        "x-sjis",
                                         "ms_kanji",  "csshiftjis", "windows-31j", "cp932",
                                         "ms932",     "x-ms-cp932"};
    for (const char *l : labels)
        if (label == l)
            return true;
    return false;
}

bool isValidUtf8WithoutNul(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const uchar c = *p;
        if (c >= 0x01 && c < 0x80) {
            ++p;
            continue;
        }
        if (c == 0)
            return false;
        int extra = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += extra + 1;
    }
    return true;
}

// The file, piece by piece, as the UTF-8 without NULs that the parser is given, in the
// charset its byte-order mark (UTF-8, UTF-16) or else its head declares, UTF-8 when it
// declares none; what is not valid in it becomes U+FFFD. A character split between two
// pieces is taken whole with the second.
class Utf8Pieces
{
public:
    // head: the file's first bytes, up to 4096.
    explicit Utf8Pieces(QByteArrayView head)
    {
        if (head.startsWith("\xEF\xBB\xBF")) {
            m_skip = 3;
        } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
            m_skip = 2;
            m_utf16 = true;
            m_decoder.emplace(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE);
            return;
        } else {
            const QByteArray label = declaredCharset(head.toByteArray());
            if (isShiftJisLabel(label)) {
                m_cp932 = true;
                return;
            }
            if (!label.isEmpty() && label != "utf-8" && label != "utf8") {
                QStringDecoder decoder(label.constData());
                if (decoder.isValid()) {
                    m_decoder.emplace(std::move(decoder));
                    return;
                }
            }
        }
        m_utf8 = true;
    }

    QByteArray take(QByteArrayView piece)
    {
        const qsizetype skip = std::min(m_skip, piece.size());
        m_skip -= skip;
        piece = piece.sliced(skip);
        m_bytes += piece.size();
        QString text;
        if (m_utf8) {
            // A sequence that the piece cuts off waits for the rest of it.
            QByteArray bytes = m_carry + piece.toByteArray();
            m_carry.clear();
            qsizetype start = bytes.size();
            while (start > 0 && bytes.size() - start < 4 &&
                   (quint8(bytes[start - 1]) & 0xC0) == 0x80)
                --start;
            if (start > 0) {
                const auto lead = quint8(bytes[start - 1]);
                const qsizetype needs = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                if (bytes.size() - (start - 1) < needs) {
                    m_carry = bytes.sliced(start - 1);
                    bytes.truncate(start - 1);
                }
            }
            // Valid UTF-8 goes as it is. A byte-order mark is taken for one only at the file's
            // start, never where a piece starts.
            const bool first = !m_begun;
            m_begun = true;
            if (isValidUtf8WithoutNul(bytes))
                return bytes;
            text = first ? QString::fromUtf8(bytes)
                         : QStringDecoder(QStringConverter::Utf8,
                                          QStringConverter::Flag::ConvertInitialBom |
                                              QStringConverter::Flag::Stateless)(bytes);
        } else if (m_cp932) {
            // A lead byte at the end waits for its trail byte.
            QByteArray bytes = m_carry + piece.toByteArray();
            m_carry.clear();
            qsizetype i = 0;
            while (i < bytes.size()) {
                const auto b = quint8(bytes[i]);
                const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
                if (lead && i + 1 == bytes.size()) {
                    m_carry = bytes.sliced(i);
                    bytes.truncate(i);
                    break;
                }
                i += lead ? 2 : 1;
            }
            text = Cp932Codec::decode(bytes);
        } else {
            text = m_high + (*m_decoder)(piece);
            m_high.clear();
            // Half a surrogate pair waits for its other half.
            if (!text.isEmpty() && text.back().isHighSurrogate()) {
                m_high = text.back();
                text.chop(1);
            }
        }
        return utf8Of(std::move(text));
    }

    QByteArray finish()
    {
        QString text;
        if (m_utf8) {
            // Cut off at the file's end.
            text = QStringDecoder(QStringConverter::Utf8,
                                  QStringConverter::Flag::ConvertInitialBom |
                                      QStringConverter::Flag::Stateless)(m_carry);
        } else if (m_cp932) {
            text = Cp932Codec::decode(m_carry);
        } else {
            text = m_high + (*m_decoder)(QByteArrayView());
            m_high.clear();
            if (m_utf16 && m_bytes % 2 != 0)
                text.append(QChar::ReplacementCharacter); // an odd last byte
        }
        m_carry.clear();
        return utf8Of(std::move(text));
    }

private:
    static QByteArray utf8Of(QString text)
    {
        text.replace(QChar(0), QChar::ReplacementCharacter);
        return text.toUtf8();
    }

    qsizetype m_skip = 0;
    bool m_utf8 = false;
    bool m_begun = false;
    bool m_cp932 = false;
    bool m_utf16 = false;
    qint64 m_bytes = 0;
    std::optional<QStringDecoder> m_decoder;
    QByteArray m_carry;
    QString m_high;
};

// The parser ends an attribute at a numeric reference to a character that XML cannot hold
// and drops one in text. So such references are rewritten before it reads them: what HTML
// reads as U+FFFD becomes that character, the rest a mark that the reader turns back into
// the character. A mark is the last private-use character and one ASCII letter after it;
// that character itself, written or referenced, is marked as well.
constexpr char32_t kMark = 0x10FFFD;
constexpr char kMarkUtf8[] = "\xF4\x8F\xBF\xBD";
constexpr QStringView kMarkUtf16 = u"\U0010FFFD";

bool xmlCanHold(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

char markLetter(char32_t c)
{
    if (c < 0x20)
        return char('@' + c);
    if (c == 0x20)
        return 's';
    return c == 0xFFFE ? 'x' : (c == 0xFFFF ? 'y' : 'm');
}

char32_t markedCharacter(char16_t letter)
{
    if (letter > u'@' && letter < u'@' + 0x20)
        return char32_t(letter - u'@');
    switch (letter) {
    case u's':
        return 0x20;
    case u'x':
        return 0xFFFE;
    case u'y':
        return 0xFFFF;
    case u'm':
        return kMark;
    default:
        return 0;
    }
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A blank written as a reference is the text's own: the markup's blanks around a title go,
// but not these (the export writes a title's blanks at either end so).
bool isHtmlBlank(char32_t c)
{
    return c == 0x20 || c == 0x9 || c == 0xA || c == 0xC || c == 0xD;
}

// True when it marked anything.
bool rewriteReferences(QByteArray &utf8)
{
    const char *s = utf8.constData();
    const qsizetype n = utf8.size();
    QByteArray out;
    qsizetype copied = 0;
    bool marked = false;
    const auto replace = [&](qsizetype from, qsizetype to, QByteArrayView with) {
        if (out.isNull())
            out.reserve(n + 64);
        out.append(s + copied, from - copied).append(with);
        copied = to;
    };
    for (qsizetype i = 0; i < n;) {
        if (s[i] == '\xF4' && QByteArrayView(s + i, n - i).startsWith(kMarkUtf8)) {
            replace(i, i + 4, QByteArray(kMarkUtf8) + markLetter(kMark));
            marked = true;
            i += 4;
            continue;
        }
        if (s[i] != '&' || i + 1 == n || s[i + 1] != '#') {
            ++i;
            continue;
        }
        qsizetype j = i + 2;
        const bool hex = j < n && (s[j] == 'x' || s[j] == 'X');
        if (hex)
            ++j;
        const qsizetype digits = j;
        char32_t value = 0;
        for (int d; j < n && (d = digitValue(s[j], hex)) >= 0; ++j)
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(d), 0x110000);
        if (j == digits) {
            // No number: HTML keeps the text as it stands.
            replace(i, i + 1, "&amp;");
            ++i;
            continue;
        }
        if (j < n && s[j] == ';')
            ++j;
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
            replace(i, j, "\xEF\xBF\xBD");
        } else if (!xmlCanHold(value) || value == kMark || isHtmlBlank(value)) {
            replace(i, j, QByteArray(kMarkUtf8) + markLetter(value));
            marked = true;
        }
        i = j;
    }
    if (!out.isNull()) {
        out.append(s + copied, n - copied);
        utf8 = std::move(out);
    }
    return marked;
}

QString unmarked(QString text)
{
    qsizetype at = text.indexOf(kMarkUtf16);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (; at >= 0; at = text.indexOf(kMarkUtf16, at)) {
        const qsizetype letter = at + kMarkUtf16.size();
        const char32_t c = letter < text.size() ? markedCharacter(text[letter].unicode()) : 0;
        if (c == 0) {
            at = letter; // not one of the reader's marks: left as it is
            continue;
        }
        out.append(QStringView(text).sliced(copied, at - copied));
        const char32_t wide[] = {c};
        out.append(QString::fromUcs4(wide, 1));
        at = copied = letter + 1;
    }
    out.append(QStringView(text).sliced(copied));
    return out;
}

std::optional<qint64> parseDate(QByteArrayView text)
{
    bool ok = false;
    qint64 value = QByteArray(text.data(), text.size()).trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    // Some exports count milliseconds or microseconds.
    if (value > 100'000'000'000'000LL)
        value /= 1'000'000;
    else if (value > 100'000'000'000LL)
        value /= 1000;
    return value;
}

// Firefox writes a bookmark's tags as one attribute, separated by commas.
QStringList tagsOf(const QString &value)
{
    QStringList tags;
    for (const QStringView tag : QStringView(value).split(u',', Qt::SkipEmptyParts)) {
        const QString t = tag.trimmed().toString();
        if (!t.isEmpty() && !tags.contains(t))
            tags.append(t);
    }
    return tags;
}

enum class RootMark
{
    None,
    Toolbar,
    Unfiled
};

bool isTrue(const char *value)
{
    return lowerAscii(QByteArrayView(value)).trimmed() == "true";
}

// Blanks inside a title are the title's own; only the markup's around it go.
QString trimmedTitle(const QString &title)
{
    const auto htmlBlank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    };
    qsizetype from = 0;
    qsizetype to = title.size();
    while (from < to && htmlBlank(title[from]))
        ++from;
    while (to > from && htmlBlank(title[to - 1]))
        --to;
    return from == 0 && to == title.size() ? title : title.sliced(from, to - from);
}

// The roots as the browsers' Japanese interfaces name them, in the order they list them.
constexpr QStringView kRootNames[][2] = {
    {u"ブックマークメニュー", u""},
    {u"ブックマークツールバー", u"ブックマーク バー"},
    {u"他のブックマーク", u"その他のブックマーク"},
    {u"モバイルのブックマーク", u""},
};

int rootRank(QStringView title)
{
    for (int rank = 0; rank < int(std::size(kRootNames)); ++rank)
        for (const QStringView name : kRootNames[rank])
            if (!name.isEmpty() && title == name)
                return rank;
    return -1;
}

// Browsers mark the top-level folders that stand for their toolbar and their other
// bookmarks; the rest of the top level is Firefox's menu (a file headed by the menu's name)
// or Chromium's other bookmarks. Regrouped so, the file gives the tree the browser's own
// store gives. A top-level folder already named as a root stands for that root.
void regroupAsBrowsersKeepIt(BookmarkTree &tree, const std::map<int, RootMark> &marks,
                             const QString &heading)
{
    // A file headed with the menu's Japanese name, as the export writes a tree whose top holds
    // the menu, puts its top level back there, marks or none.
    if (marks.empty() && heading != kRootNames[0][0])
        return;
    const bool firefox = !heading.isEmpty() && heading != u"Bookmarks";
    const int side = firefox ? 0 : 1;
    const QString toolbar = kRootNames[1][side].toString();
    const QString unfiled = kRootNames[2][side].toString();
    const QString rest = firefox ? kRootNames[0][0].toString() : unfiled;
    std::vector<BookmarkTree::TopFolder> top;
    const auto group = [&](const QString &title) -> BookmarkTree::TopFolder & {
        for (BookmarkTree::TopFolder &g : top)
            if (g.title == title)
                return g;
        return top.emplace_back(BookmarkTree::TopFolder{title, std::nullopt, std::nullopt, {}});
    };
    std::vector<int> loose;
    for (const int child : tree.item(BookmarkTree::kRoot).children) {
        const BookmarkTree::Item &item = tree.item(child);
        const auto mark = marks.find(child);
        QString title;
        if (mark != marks.end())
            title = rootRank(item.title) >= 0
                        ? item.title
                        : (mark->second == RootMark::Toolbar ? toolbar : unfiled);
        else if (item.isFolder && rootRank(item.title) >= 0)
            title = item.title;
        if (title.isEmpty()) {
            loose.push_back(child);
            continue;
        }
        BookmarkTree::TopFolder &g = group(title);
        if (!g.added)
            g.added = item.added;
        if (!g.modified)
            g.modified = item.modified;
        g.items.insert(g.items.end(), item.children.begin(), item.children.end());
    }
    std::vector<int> &restItems = group(rest).items;
    restItems.insert(restItems.end(), loose.begin(), loose.end());
    std::stable_sort(top.begin(), top.end(), [](const auto &a, const auto &b) {
        return rootRank(a.title) < rootRank(b.title);
    });
    tree.regroupTop(std::move(top));
}

// Builds the tree from the parser's events, so no document is kept in memory and no depth
// of nesting costs stack.
class HtmlReader
{
public:
    BookmarkTree tree;
    bool sawList = false;
    bool marked = false;           // the text holds marks that stand for characters
    QString heading;               // the <H1> before the list
    std::map<int, RootMark> marks; // top-level folders that stand for a browser's roots

    static void start(void *ctx, const xmlChar *name, const xmlChar **atts)
    {
        static_cast<HtmlReader *>(ctx)->onStart(reinterpret_cast<const char *>(name), atts);
    }
    static void end(void *ctx, const xmlChar *name)
    {
        static_cast<HtmlReader *>(ctx)->onEnd(reinterpret_cast<const char *>(name));
    }
    static void characters(void *ctx, const xmlChar *ch, int len)
    {
        auto *self = static_cast<HtmlReader *>(ctx);
        if (self->m_collecting != Collecting::Nothing)
            self->m_text.append(reinterpret_cast<const char *>(ch), len);
    }

private:
    enum class Collecting
    {
        Nothing,
        Heading,
        FolderTitle,
        LinkTitle
    };

    int current() const { return m_lists.empty() ? -1 : m_lists.back(); }

    // A U+FEFF that a title or an address starts with is its own: QString::fromUtf8 would
    // take it for a byte-order mark and drop it.
    static QString decodedUtf8(QByteArrayView utf8)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(utf8);
    }

    QString text(QByteArrayView utf8) const
    {
        QString decoded = decodedUtf8(utf8);
        return marked ? unmarked(std::move(decoded)) : decoded;
    }
    // Trimmed before the marks become characters, so that blanks written as references stay.
    QString titleText(QByteArrayView utf8) const
    {
        QString decoded = trimmedTitle(decodedUtf8(utf8));
        return marked ? unmarked(std::move(decoded)) : decoded;
    }

    void finish()
    {
        const Collecting was = m_collecting;
        m_collecting = Collecting::Nothing;
        if (was == Collecting::Heading) {
            heading = titleText(m_text);
            m_text.clear();
        }
        if (was == Collecting::Nothing || was == Collecting::Heading || current() < 0)
            return;
        const QString title = titleText(m_text);
        if (was == Collecting::FolderTitle) {
            m_pending = tree.addFolder(current(), title, m_added);
            tree.setModified(m_pending, m_modified);
            if (m_mark != RootMark::None && current() == BookmarkTree::kRoot)
                marks.emplace(m_pending, m_mark);
        } else {
            const int bookmark = tree.addBookmark(current(), title, m_href, m_added);
            if (bookmark >= 0) {
                tree.setModified(bookmark, m_modified);
                tree.setTags(bookmark, m_tags);
                if (!m_icon.isEmpty())
                    setIcon(bookmark);
            } else if (!m_tags.isEmpty()) {
                tree.leftOut().tags += int(m_tags.size());
            }
        }
        m_text.clear();
    }

    // Most bookmarks of a site share its icon: each ICON is decoded and kept once.
    void setIcon(int bookmark)
    {
        if (const auto known = m_iconOf.constFind(m_icon); known != m_iconOf.constEnd()) {
            if (*known >= 0)
                tree.setIconIndex(bookmark, *known);
            else
                ++tree.leftOut().icons;
            return;
        }
        const QByteArray bytes = KeptFacts::iconOfDataAddress(text(m_icon));
        if (bytes.isEmpty())
            ++tree.leftOut().icons; // not an image in a data address: nothing to keep
        else
            tree.setIcon(bookmark, bytes);
        m_iconOf.insert(m_icon, tree.item(bookmark).icon);
    }

    void onStart(const char *name, const xmlChar **atts)
    {
        if (std::strcmp(name, "dl") == 0) {
            finish();
            const int into =
                m_pending >= 0 ? m_pending : (m_lists.empty() ? BookmarkTree::kRoot : current());
            m_pending = -1;
            m_lists.push_back(into);
            sawList = true;
            return;
        }
        const bool isLink = std::strcmp(name, "a") == 0;
        const bool isFolder = std::strcmp(name, "h3") == 0;
        if (!isLink && !isFolder) {
            if (std::strcmp(name, "dt") == 0 || std::strcmp(name, "dd") == 0 ||
                std::strcmp(name, "hr") == 0) {
                // A description or a separator ends a title left open.
                finish();
                m_pending = -1;
                if (name[0] == 'h' && current() >= 0)
                    tree.addSeparator(current());
            } else if (std::strcmp(name, "h1") == 0 && !sawList &&
                       m_collecting == Collecting::Nothing) {
                m_text.clear();
                m_collecting = Collecting::Heading;
            }
            return;
        }
        finish();
        m_pending = -1;
        m_text.clear();
        m_href.clear();
        m_added.reset();
        m_modified.reset();
        m_tags.clear();
        m_icon.clear();
        m_mark = RootMark::None;
        for (const xmlChar **a = atts; a && a[0]; a += 2) {
            const char *key = reinterpret_cast<const char *>(a[0]);
            const char *value = a[1] ? reinterpret_cast<const char *>(a[1]) : "";
            if (isLink && std::strcmp(key, "href") == 0)
                m_href = text(value);
            else if (std::strcmp(key, "add_date") == 0)
                m_added = parseDate(value);
            else if (std::strcmp(key, "last_modified") == 0)
                m_modified = parseDate(value);
            else if (isLink && std::strcmp(key, "tags") == 0)
                m_tags = tagsOf(text(value));
            else if (isLink && std::strcmp(key, "icon") == 0 && value[0] != '\0') {
                m_icon = value;
            } else if (isFolder && std::strcmp(key, "personal_toolbar_folder") == 0 &&
                       isTrue(value))
                m_mark = RootMark::Toolbar;
            else if (isFolder && std::strcmp(key, "unfiled_bookmarks_folder") == 0 && isTrue(value))
                m_mark = RootMark::Unfiled;
        }
        m_collecting = isLink ? Collecting::LinkTitle : Collecting::FolderTitle;
    }

    void onEnd(const char *name)
    {
        if (std::strcmp(name, "dl") == 0) {
            finish();
            m_pending = -1;
            if (!m_lists.empty())
                m_lists.pop_back();
        } else if ((std::strcmp(name, "a") == 0 && m_collecting == Collecting::LinkTitle) ||
                   (std::strcmp(name, "h3") == 0 && m_collecting == Collecting::FolderTitle) ||
                   (std::strcmp(name, "h1") == 0 && m_collecting == Collecting::Heading)) {
            finish();
        }
    }

    std::vector<int> m_lists; // the folder each open <DL> fills, innermost last
    int m_pending = -1;       // the folder an <H3> just made, waiting for its <DL>
    Collecting m_collecting = Collecting::Nothing;
    QByteArray m_text;
    QString m_href;
    std::optional<qint64> m_added;
    std::optional<qint64> m_modified;
    QStringList m_tags;
    QByteArray m_icon;               // the ICON attribute as written
    QHash<QByteArray, int> m_iconOf; // the tree's icon of each ICON seen, -1 for none kept
    RootMark m_mark = RootMark::None;
};

void ignoreMessage(void *, const char *, ...) {}

QByteArray escaped(QStringView text)
{
    QString out;
    appendHtmlEscaped(out, text);
    return out.toUtf8();
}

// Control characters and non-characters as numeric references, which the reader gives back
// as they are (raw, a parser drops some of them); the rest escaped as usual.
QByteArray escapedText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
        if (control || nonCharacter) {
            appendHtmlEscaped(out, text.sliced(plain, i - plain));
            // HTML has no NUL (a reader takes "&#0;" for U+FFFD): a blank, which a name holds
            // as it holds a NUL.
            out.append(QStringLiteral("&#%1;").arg(c == 0 ? 0x20U : uint(c)));
            plain = i + (pair ? 2 : 1);
        }
        if (pair)
            ++i;
    }
    appendHtmlEscaped(out, text.sliced(plain));
    return out.toUtf8();
}

// A title's blanks at either end as references, which a reader keeps: raw, they would be
// taken for the markup's.
QByteArray escapedTitle(QStringView title)
{
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    };
    qsizetype from = 0;
    qsizetype to = title.size();
    while (from < to && blank(title[from]))
        ++from;
    while (to > from && blank(title[to - 1]))
        --to;
    QByteArray out;
    const auto references = [&](QStringView blanks) {
        for (const QChar c : blanks)
            out.append("&#").append(QByteArray::number(c.unicode())).append(';');
    };
    references(title.first(from));
    out.append(escapedText(title.sliced(from, to - from)));
    references(title.sliced(to));
    return out;
}

const char kHead[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                     "<!-- This is an automatically generated file.\n"
                     "     It will be read and overwritten.\n"
                     "     DO NOT EDIT! -->\n"
                     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                     "<TITLE>Bookmarks</TITLE>\n";

// Headed "Bookmarks" as Chromium heads its file, or with the menu's name as a Japanese
// Firefox does when the file's top level is its menu.
QByteArray head(bool menuAtTop)
{
    const QByteArray heading = menuAtTop ? kRootNames[0][0].toUtf8() : QByteArray("Bookmarks");
    return kHead + ("<H1>" + heading + "</H1>\n<DL><p>\n");
}

void indent(QByteArray &out, int level)
{
    out.append(4 * qsizetype(level), ' ');
}

void appendDate(QByteArray &out, const char *name, std::optional<qint64> date)
{
    if (date)
        out.append(' ').append(name).append("=\"").append(QByteArray::number(*date)).append('"');
}

void appendFolderStart(QByteArray &out, int level, QStringView title, std::optional<qint64> added,
                       std::optional<qint64> modified = {})
{
    indent(out, level);
    out.append("<DT><H3");
    appendDate(out, "ADD_DATE", added);
    appendDate(out, "LAST_MODIFIED", modified);
    // So that a browser puts its toolbar and its other bookmarks back in their places.
    const int rank = level == 1 ? rootRank(title) : -1;
    if (rank == 1)
        out.append(" PERSONAL_TOOLBAR_FOLDER=\"true\"");
    else if (rank == 2)
        out.append(" UNFILED_BOOKMARKS_FOLDER=\"true\"");
    out.append('>').append(escapedTitle(title)).append("</H3>\n");
    indent(out, level);
    out.append("<DL><p>\n");
}

void appendFolderEnd(QByteArray &out, int level)
{
    indent(out, level);
    out.append("</DL><p>\n");
}

void appendSeparator(QByteArray &out, int level)
{
    indent(out, level);
    out.append("<HR>\n");
}

struct LinkExtras
{
    std::optional<qint64> modified;
    QByteArrayView icon; // its data address
    QStringList tags;
};

// The attributes in the order Firefox writes them.
void appendLink(QByteArray &out, int level, QStringView title, QStringView address,
                std::optional<qint64> added, const LinkExtras &extras = {})
{
    indent(out, level);
    out.append("<DT><A HREF=\"").append(escaped(address)).append('"');
    appendDate(out, "ADD_DATE", added);
    appendDate(out, "LAST_MODIFIED", extras.modified);
    if (!extras.icon.isEmpty())
        out.append(" ICON=\"").append(extras.icon).append('"');
    if (!extras.tags.isEmpty())
        out.append(" TAGS=\"").append(escaped(extras.tags.join(u','))).append('"');
    out.append('>').append(escapedTitle(title)).append("</A>\n");
}

} // namespace

bool BookmarkFile::looksLike(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return looksLike(Cp932Codec::decodeWithBom(bytes).toUtf8());
    const QByteArray head =
        lowerAscii(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 4096)));
    if (head.contains("<!doctype netscape-bookmark-file"))
        return true;
    const QByteArray start = head.trimmed();
    return (start.startsWith('<') || start.startsWith("\xef\xbb\xbf<")) &&
           lowerAscii(bytes).contains("<dl");
}

namespace {

// Where a numeric reference at the end of a piece may go on in the next: from the last '&'
// when all after it could still be part of one. -1 when none may.
qsizetype openReferenceAt(const QByteArray &utf8)
{
    const qsizetype amp = utf8.lastIndexOf('&');
    if (amp < 0)
        return -1;
    qsizetype i = amp + 1;
    if (i < utf8.size() && utf8[i] == '#')
        ++i;
    if (i < utf8.size() && (utf8[i] == 'x' || utf8[i] == 'X'))
        ++i;
    while (i < utf8.size() && digitValue(utf8[i], true) >= 0)
        ++i;
    return i == utf8.size() ? amp : -1;
}

// The parser's input: the file's pieces, as next() gives them until it gives false, turned
// into UTF-8 with the references rewritten, handed out as the parser asks for more.
class ParserInput
{
public:
    explicit ParserInput(const std::function<bool(QByteArray &piece)> &next) : m_next(next) {}

    static int read(void *context, char *buffer, int length)
    {
        return static_cast<ParserInput *>(context)->give(buffer, length);
    }

private:
    // As much as the parser asks for, as a file gives it: the parser looks ahead only as
    // far as one read.
    int give(char *buffer, int length)
    {
        int given = 0;
        while (given < length) {
            if (m_at == m_ready.size()) {
                if (m_ended)
                    break;
                refill();
                continue;
            }
            const qsizetype n = std::min<qsizetype>(length - given, m_ready.size() - m_at);
            std::memcpy(buffer + given, m_ready.constData() + m_at, size_t(n));
            m_at += n;
            given += int(n);
        }
        return given;
    }

    void refill()
    {
        QByteArray piece;
        const bool more = m_next(piece);
        if (!m_utf8)
            m_utf8.emplace(QByteArrayView(piece).first(std::min<qsizetype>(piece.size(), 4096)));
        QByteArray text = m_waiting + m_utf8->take(piece);
        m_waiting.clear();
        if (more) {
            const qsizetype open = openReferenceAt(text);
            if (open >= 0) {
                m_waiting = text.sliced(open);
                text.truncate(open);
            }
        } else {
            text += m_utf8->finish();
            m_ended = true;
        }
        rewriteReferences(text);
        m_ready = std::move(text);
        m_at = 0;
    }

    const std::function<bool(QByteArray &piece)> &m_next;
    std::optional<Utf8Pieces> m_utf8;
    QByteArray m_waiting; // a reference the last piece may have cut off
    QByteArray m_ready;   // for the parser
    qsizetype m_at = 0;
    bool m_ended = false;
};

// Reads the file's pieces, as next() gives them until it gives false, with the parser's
// events: no document is kept, and the file need never be held whole. The parser pulls its
// input as it reads on (as it reads a file), which it reads as it reads the same bytes whole.
BookmarkReadResult parsePieces(const std::function<bool(QByteArray &piece)> &next)
{
    BookmarkReadResult result;
    HtmlReader reader;
    // Marks are looked for in every text: a piece may hold them where an earlier held none.
    reader.marked = true;
    ParserInput input(next);
    xmlInitParser();
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateIO(&ParserInput::read, nullptr, &input, XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr stream =
        ctxt && buffer ? xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
    if (!stream) {
        if (buffer)
            xmlFreeParserInputBuffer(buffer);
        if (ctxt)
            htmlFreeParserCtxt(ctxt);
        result.error = QCoreApplication::translate("Bookmarks", "Out of memory");
        return result;
    }
    inputPush(ctxt, stream);
    xmlSAXHandler *sax = ctxt->sax;
    std::memset(sax, 0, sizeof(*sax));
    sax->startElement = &HtmlReader::start;
    sax->endElement = &HtmlReader::end;
    sax->characters = &HtmlReader::characters;
    sax->ignorableWhitespace = &HtmlReader::characters;
    sax->warning = &ignoreMessage;
    sax->error = &ignoreMessage;
    sax->fatalError = &ignoreMessage;
    ctxt->userData = &reader;
    htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                 HTML_PARSE_NOWARNING | HTML_PARSE_NODEFDTD |
                                 HTML_PARSE_IGNORE_ENC);
    xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(ctxt);
    const bool outOfMemory = ctxt->errNo == XML_ERR_NO_MEMORY;
    htmlFreeParserCtxt(ctxt);
    if (outOfMemory) {
        result.error = QCoreApplication::translate("Bookmarks", "Out of memory");
        return result;
    }
    if (!reader.sawList) {
        result.error = QCoreApplication::translate("Bookmarks", "No list of bookmarks (<DL>)");
        return result;
    }
    regroupAsBrowsersKeepIt(reader.tree, reader.marks, reader.heading);
    result.ok = true;
    result.tree = std::move(reader.tree);
    return result;
}

} // namespace

BookmarkReadResult BookmarkFile::read(QByteArray bytes)
{
    return read(std::move(bytes), kPieceBytes);
}

BookmarkReadResult BookmarkFile::read(QByteArray bytes, qsizetype pieceBytes)
{
    qsizetype at = 0;
    pieceBytes = std::max<qsizetype>(pieceBytes, 1);
    return parsePieces([&](QByteArray &piece) {
        // The head whole first, for its charset.
        const qsizetype size = at == 0 ? std::max<qsizetype>(pieceBytes, 4096) : pieceBytes;
        piece = bytes.mid(at, size);
        at += piece.size();
        return at < bytes.size();
    });
}

BookmarkReadResult BookmarkFile::readFile(const QString &path, qint64 sizeLimit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        BookmarkReadResult result;
        result.error = QCoreApplication::translate("Bookmarks", "Cannot read %1 (%2)")
                           .arg(path, file.errorString());
        return result;
    }
    qint64 total = 0;
    bool failed = false;
    BookmarkReadResult result = parsePieces([&](QByteArray &piece) {
        piece.resize(total == 0 ? std::max<qsizetype>(kPieceBytes, 4096) : kPieceBytes);
        // A short read is not the end: the head must be whole for its charset.
        qsizetype filled = 0;
        while (filled < piece.size()) {
            const qint64 n = file.read(piece.data() + filled, piece.size() - filled);
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            filled += qsizetype(n);
        }
        piece.truncate(filled);
        total += filled;
        return filled > 0 && !failed && total <= sizeLimit;
    });
    if (failed) {
        result = BookmarkReadResult();
        result.error = QCoreApplication::translate("Bookmarks", "Cannot read %1 (%2)")
                           .arg(path, file.errorString());
    } else if (total > sizeLimit) {
        result = BookmarkReadResult();
        result.error = QCoreApplication::translate("Bookmarks", "File too large: %1").arg(path);
    }
    return result;
}

bool BookmarkFile::isHeadedAsOne(const QByteArray &head)
{
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return isHeadedAsOne(Cp932Codec::decodeWithBom(head).toUtf8());
    return lowerAscii(QByteArrayView(head).first(std::min<qsizetype>(head.size(), 4096)))
        .contains("<!doctype netscape-bookmark-file");
}

QByteArray BookmarkFile::bytesOf(const BookmarkTree &tree)
{
    QByteArray out = head(false);
    struct Open
    {
        int folder;
        size_t next;
    };
    std::vector<Open> stack{{BookmarkTree::kRoot, 0}};
    while (!stack.empty()) {
        Open &top = stack.back();
        const BookmarkTree::Item &folder = tree.item(top.folder);
        const int level = int(stack.size());
        if (top.next == folder.children.size()) {
            stack.pop_back();
            appendFolderEnd(out, level - 1);
            continue;
        }
        const int child = folder.children[top.next++];
        const BookmarkTree::Item &item = tree.item(child);
        if (item.isSeparator) {
            appendSeparator(out, level);
        } else if (item.isFolder) {
            appendFolderStart(out, level, item.title, item.added, item.modified);
            stack.push_back({child, 0});
        } else {
            const QByteArray icon =
                item.icon >= 0 ? KeptFacts::dataAddress(tree.icon(item.icon)) : QByteArray();
            appendLink(out, level, item.title, item.address, item.added,
                       {item.modified, icon, item.tags});
        }
    }
    return out;
}

namespace {

// The last name of a path as the system holds it (two names in odd bytes may show alike).
QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(kPathSeparator) + 1);
}

// A file's date, by its bytes (Qt cannot open a name that is not UTF-8).
std::optional<qint64> modifiedSeconds(const QString &path)
{
    const std::optional<FileSystem::FileStamp> stamp = FileSystem::stamp(path);
    if (!stamp || !stamp->exists)
        return std::nullopt;
    return stamp->modifiedNs / 1'000'000'000;
}

// What the export writes of one shortcut: its file read once for the address and the facts.
struct Shortcut
{
    QString address;
    QString title;
    std::optional<qint64> added;
    KeptFacts::ShortcutFacts facts;
    bool pastLimit = false; // its address runs on past the reader's limit: not read
};

Shortcut readShortcut(const QString &folder, const QString &name)
{
    const QString file = folder + kPathSeparator + name;
    Shortcut s;
    ReadResult read = FileSystem::readRegularFile(file, ShortcutReader::kReadLimit + 1);
    if (!read.ok)
        return s;
    s.address = ShortcutReader::addressWithin(read.data, &s.pastLimit);
    if (s.address.isEmpty())
        return s;
    read.data.truncate(ShortcutReader::kReadLimit);
    s.facts = KeptFacts::parseShortcut(read.data);
    const QString shown = FileSystem::shownName(name);
    const QStringView base = QStringView(shown).chopped(4);
    // A title the name no longer stands for (the file was renamed) gives way to the name.
    s.title = s.facts.title && FavoritesWriter::isNameOf(base, *s.facts.title, s.address, u".url")
                  ? *s.facts.title
                  : base.toString();
    s.added = modifiedSeconds(file);
    return s;
}

// The export, made piece by piece, so that a large tree's file is never held whole.
class Exporter
{
public:
    explicit Exporter(const QString &folder);
    // Appends the file's next part to out; false once the file is whole.
    bool next(QByteArray &out);
    const BookmarkCounts &counts() const { return m_made; }

private:
    // One item of a folder in the order it goes out: in the folder of cell "in", and a
    // subfolder's own cell.
    struct Item
    {
        enum
        {
            Separator,
            Shortcut,
            Folder
        } kind;
        int in = 0;
        QString name;
        int cell = -1;
    };
    struct Open
    {
        std::vector<Item> items;
        size_t next = 0;
        int level = 0; // of its items in the file
    };
    static constexpr qsizetype kPiece = qsizetype(256) * 1024;

    std::vector<Item> itemsOf(int cell, KeptFacts::FolderFacts &facts);
    QByteArray iconAddress(const QString &dir, const QString &iconFile);
    void write(const Item &item, int level, QByteArray &out);

    FolderScan m_scan;
    int m_last = -1;
    std::vector<std::vector<int>> m_subfolders;
    KeptFacts::IconStore m_icons;
    QHash<QString, QByteArray> m_iconAddresses; // by the icon's name, each encoded once
    BookmarkCounts m_made;
    std::vector<Open> m_stack;
    bool m_headWritten = false;
    bool m_menuAtTop = false;
};

Exporter::Exporter(const QString &folder)
{
    // The scan lists every folder below, in the folder view's order, each before the
    // folders inside it, each real folder once; each folder's subfolders are found again
    // from their depths.
    m_last = m_scan.ScanFolderTree(folder);
    const QStringList &paths = m_scan.FolderList();
    m_subfolders.resize(size_t(std::max(m_last, 0)) + 1);
    std::vector<std::pair<int, int>> open; // cell, level
    for (int i = 0; i <= m_last; ++i) {
        const int level = FolderContents::PathLevel(paths.at(i));
        while (!open.empty() && open.back().second >= level)
            open.pop_back();
        if (!open.empty())
            m_subfolders[size_t(open.back().first)].push_back(i);
        open.emplace_back(i, level);
    }
    if (m_last < 0)
        return;
    m_icons = KeptFacts::IconStore(paths.at(0));
    // A top-level menu is the file's own top level, as Firefox writes its menu: its items
    // take its place there.
    KeptFacts::FolderFacts facts;
    std::vector<Item> top = itemsOf(0, facts);
    const auto menu = std::find_if(top.begin(), top.end(), [](const Item &i) {
        return i.kind == Item::Folder && i.name == kRootNames[0][0];
    });
    if (menu != top.end()) {
        m_menuAtTop = true;
        ++m_made.folders;
        KeptFacts::FolderFacts menuFacts;
        std::vector<Item> inside = itemsOf(menu->cell, menuFacts);
        const auto at = top.erase(menu);
        top.insert(at, inside.begin(), inside.end());
    }
    m_stack.push_back({std::move(top), 0, 1});
}

std::vector<Exporter::Item> Exporter::itemsOf(int cell, KeptFacts::FolderFacts &facts)
{
    const QStringList &paths = m_scan.FolderList();
    facts = KeptFacts::readFolderFacts(paths.at(cell));
    const QStringList shortcuts = m_scan.shortcutsOf(cell);
    QHash<QString, int> folderCells;
    for (const int sub : m_subfolders[size_t(cell)])
        folderCells.insert(nameOf(paths.at(sub)), sub);
    QSet<QString> shortcutNames(shortcuts.begin(), shortcuts.end());
    std::vector<Item> items;
    // The kept order first, for what is still there; then what it does not name, the
    // shortcuts before the folders as in the folder view.
    for (const KeptFacts::FolderFacts::Entry &e : facts.order) {
        if (e.separator) {
            items.push_back({Item::Separator, cell, {}, -1});
        } else if (shortcutNames.remove(e.name)) {
            items.push_back({Item::Shortcut, cell, e.name, -1});
        } else if (const auto sub = folderCells.constFind(e.name); sub != folderCells.constEnd()) {
            items.push_back({Item::Folder, cell, e.name, *sub});
            folderCells.erase(sub);
        }
    }
    for (const QString &name : shortcuts)
        if (shortcutNames.contains(name))
            items.push_back({Item::Shortcut, cell, name, -1});
    for (const int sub : m_subfolders[size_t(cell)]) {
        const QString name = nameOf(paths.at(sub));
        if (folderCells.contains(name))
            items.push_back({Item::Folder, cell, name, sub});
    }
    return items;
}

QByteArray Exporter::iconAddress(const QString &dir, const QString &iconFile)
{
    if (iconFile.isEmpty())
        return {};
    // An icon's name is its content's hash: one read once gives every shortcut of that name
    // the same bytes, wherever its file lies.
    const qsizetype slash = std::max(iconFile.lastIndexOf(u'\\'), iconFile.lastIndexOf(u'/'));
    const QString name = iconFile.sliced(slash + 1);
    if (const auto known = m_iconAddresses.constFind(name); known != m_iconAddresses.constEnd())
        return *known;
    const QString path = m_icons.find(dir, iconFile);
    if (path.isEmpty())
        return {};
    const QByteArray bytes = m_icons.readFound(path);
    if (bytes.isEmpty())
        return {};
    QByteArray address = KeptFacts::dataAddress(bytes);
    m_iconAddresses.insert(name, address);
    ++m_made.icons;
    return address;
}

void Exporter::write(const Item &item, int level, QByteArray &out)
{
    const QString &in = m_scan.FolderList().at(item.in);
    switch (item.kind) {
    case Item::Separator:
        appendSeparator(out, level);
        ++m_made.separators;
        return;
    case Item::Shortcut: {
        const Shortcut s = readShortcut(in, item.name);
        if (s.address.isEmpty()) {
            // Nothing a browser could open, or not the whole of it.
            ++(s.pastLimit ? m_made.leftOut.tooLong : m_made.leftOut.noAddress);
            return;
        }
        appendLink(out, level, s.title, s.address, s.added,
                   {s.facts.modified, iconAddress(in, s.facts.iconFile), s.facts.tags});
        ++m_made.bookmarks;
        return;
    }
    case Item::Folder: {
        const QString &path = m_scan.FolderList().at(item.cell);
        KeptFacts::FolderFacts facts;
        std::vector<Item> items = itemsOf(item.cell, facts);
        // A title the name no longer stands for (the folder was renamed) gives way to it.
        const QString shown = FileSystem::shownName(item.name);
        const QString title = facts.title && FavoritesWriter::isNameOf(shown, *facts.title, {}, {})
                                  ? *facts.title
                                  : shown;
        std::optional<qint64> added = facts.added;
        if (!added)
            added = modifiedSeconds(path);
        appendFolderStart(out, level, title, added, facts.modified);
        ++m_made.folders;
        m_stack.push_back({std::move(items), 0, level + 1});
        return;
    }
    }
}

bool Exporter::next(QByteArray &out)
{
    if (!m_headWritten) {
        out.append(head(m_menuAtTop));
        m_headWritten = true;
    }
    const qsizetype until = out.size() + kPiece;
    while (!m_stack.empty() && out.size() < until) {
        Open &open = m_stack.back();
        if (open.next == open.items.size()) {
            if (m_stack.size() > 1)
                appendFolderEnd(out, open.level - 1);
            m_stack.pop_back();
            continue;
        }
        const Item item = open.items[open.next++];
        write(item, open.level, out); // open is stale from here
    }
    if (!m_stack.empty())
        return true;
    out.append("</DL><p>\n");
    return false;
}

} // namespace

IoResult BookmarkFile::exportFolder(const QString &folder, const QString &file,
                                    BookmarkCounts *counts)
{
    if (!FileSystem::isFolder(folder))
        return {false, QCoreApplication::translate("Bookmarks", "No such folder: %1").arg(folder)};
    Exporter exporter(folder);
    IoResult written = FileSystem::writeFileAtomically(file, [&](QByteArray &piece) {
        piece.clear();
        return exporter.next(piece);
    });
    if (counts)
        *counts = exporter.counts();
    return written;
}

bool BookmarkFile::exportPieces(const QString &folder, const PieceSink &write,
                                BookmarkCounts *counts)
{
    Exporter exporter(folder);
    bool more = true;
    bool ok = true;
    while (more && ok) {
        QByteArray piece;
        more = exporter.next(piece);
        ok = write(piece);
    }
    if (counts)
        *counts = exporter.counts();
    return ok;
}

QByteArray BookmarkFile::exportBytes(const QString &folder, BookmarkCounts *counts)
{
    QByteArray out;
    exportPieces(
        folder,
        [&out](const QByteArray &piece) {
            out.append(piece);
            return true;
        },
        counts);
    return out;
}

} // namespace orvanta
