/*
 * Reads the shortcut files of a folder tree for a link check and turns the outcome of the check
 * into a plan of moves and rewrites. The walk gives each shortcut a path relative to the root
 * together with its two addresses; the planner joins such paths to the root again, rereads each
 * file whose address changes and edits it line by line in memory. Nothing here writes to disk: the
 * plan carries the paths and bytes, and its runner does the work. No state is kept between calls.
 */
#include "checkedshortcuts.h"

#include "favorites/bookmarks/favoriteswriter.h"
#include "favorites/folderscan.h"
#include "favorites/shortcutreader.h"

#include <QDir>

#include <algorithm>

namespace orvanta {
namespace {

const QString kSection = QStringLiteral("InternetShortcut");
const QString kWideSection = QStringLiteral("InternetShortcut.W");

// Compares the paths as text, so both have to be normalised alike. The added slash keeps siblings
// apart: "/a/bc" is not inside "/a/b", while "/a/b" itself and "/a/b/c" are.
bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// Reads one shortcut's two addresses.
CheckedShortcuts::Shortcut readShortcut(const QString &path, QString relative)
{
    // The one byte beyond the limit lets the check below notice an address that runs past it; it
    // is cut off again before the values are read.
    ReadResult read = FileSystem::readRegularFile(path, ShortcutReader::kReadLimit + 1);
    QString address;
    QString plain;
    bool pastLimit = false;
    if (read.ok)
        ShortcutReader::addressWithin(read.data, &pastLimit);
    // An address that runs on past the reader's limit is none rather than a cut one.
    if (read.ok && !pastLimit) {
        read.data.truncate(ShortcutReader::kReadLimit);
        const QString wide =
            ShortcutReader::profileValue(read.data, kWideSection, QStringLiteral("URL"), QString());
        plain = ShortcutReader::profileValue(read.data, kSection, QStringLiteral("URL"), QString());
        // The wide value is UTF-7 and wins whenever it is not empty. The plain one is kept beside
        // it, as the two may differ.
        address = wide.isEmpty() ? plain : ShortcutReader::decodeUtf7(wide);
    }
    // A file that could not be read still gives an entry, with both addresses empty.
    return {std::move(relative), address, plain};
}

struct Line
{
    QByteArray text; // without its end
    QByteArray end;  // "\r\n", "\n" or nothing (the last line)
};

// Joining each text with its end gives the input back byte for byte. "a\r\nb\nc" becomes "a" with
// "\r\n", "b" with "\n" and "c" with no end; empty input gives no lines, and a final line break
// adds no empty line after it.
std::vector<Line> splitLines(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({bytes.sliced(start), {}});
            break;
        }
        // An empty line has its "\n" at start, and the byte before that belongs to the line above
        // or lies before the buffer, so it must not be looked at.
        const bool cr = nl > start && bytes[nl - 1] == '\r';
        lines.push_back({bytes.sliced(start, nl - start - (cr ? 1 : 0)), cr ? "\r\n" : "\n"});
        start = nl + 1;
    }
    return lines;
}

// The name in lower case, so that headers match in any letter case; "[ InternetShortcut ] x" gives
// "internetshortcut". Empty means that the line is no header.
QByteArray sectionOf(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return {};
    const qsizetype close = t.indexOf(']');
    return close < 0 ? QByteArray() : t.sliced(1, close - 1).trimmed().toLower();
}

bool isUrlKey(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    return eq >= 0 && line.left(eq).trimmed().toLower() == "url";
}

bool isPlainAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

} // namespace

std::vector<CheckedShortcuts::Shortcut> CheckedShortcuts::collect(const QString &root,
                                                                  const std::atomic<bool> *stop,
                                                                  const QStringList &leaveOut)
{
    // The walk of the page and the export: folders in the folder view's order, each folder's
    // shortcuts in the list's order, each real folder once.
    std::vector<Shortcut> out;
    const QString top = FileSystem::absoluteNormalised(root);
    FolderScan scan;
    scan.setStop(stop);
    const int last = scan.ScanFolderTree(top);
    const auto leftOut = [&leaveOut](const QString &folder) {
        return std::any_of(leaveOut.begin(), leaveOut.end(),
                           [&](const QString &left) { return isInside(folder, left); });
    };
    for (int i = 0; i <= last; ++i) {
        const QString &folder = scan.FolderList().at(i);
        // The folder list is flat, so each folder is tested by itself; those below a left-out
        // folder drop out by their own paths.
        if (!leaveOut.isEmpty() && leftOut(folder))
            continue;
        // Cuts the root and its slash: below "/a/b", the folder "/a/b/c/d" gives "c/d". The root
        // "/" already ends with the slash, so only that one character goes.
        const QString below =
            i == 0 ? QString() : folder.mid(top.size() + (top.endsWith(u'/') ? 0 : 1));
        for (const QString &name : scan.shortcutsOf(i))
            out.push_back(readShortcut(FileSystem::childPath(folder, name),
                                       below.isEmpty() ? name : below + u'/' + name));
    }
    return out;
}

namespace {

// Where a shortcut's sections and their first URL lines are, -1 for none.
struct UrlPlace
{
    qsizetype header = -1;
    qsizetype url = -1;
};
struct UrlPlaces
{
    UrlPlace plain; // [InternetShortcut]
    UrlPlace wide;  // [InternetShortcut.W]
};

// One pass that remembers the section it is in; lines before the first header belong to none. The
// places are indexes into lines and go stale as soon as a line is inserted before them.
UrlPlaces findUrls(const std::vector<Line> &lines)
{
    UrlPlaces at;
    QByteArray section;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QByteArray s = sectionOf(lines[size_t(i)].text);
        if (!s.isEmpty()) {
            section = s;
            if (s == "internetshortcut" && at.plain.header < 0)
                at.plain.header = i;
            if (s == "internetshortcut.w" && at.wide.header < 0)
                at.wide.header = i;
            continue;
        }
        // The profile reader takes the first URL of the first such section.
        if (section == "internetshortcut" && at.plain.url < 0 && isUrlKey(lines[size_t(i)].text))
            at.plain.url = i;
        if (section == "internetshortcut.w" && at.wide.url < 0 && isUrlKey(lines[size_t(i)].text))
            at.wide.url = i;
    }
    return at;
}

// The section's URL line becomes URL=value: in place, else first in the section, else in a
// new section at the end.
void setUrl(std::vector<Line> &lines, const UrlPlace &at, const QByteArray &value,
            const QByteArray &header, const QByteArray &end)
{
    // The whole line is replaced, the key's own spelling and blanks included, but a line changed
    // in place keeps its old end.
    const QByteArray line = "URL=" + value;
    if (at.url >= 0) {
        lines[size_t(at.url)].text = line;
    } else if (at.header >= 0) {
        lines.insert(lines.begin() + at.header + 1, Line{line, end});
    } else {
        lines.push_back({"[" + header + "]", end});
        lines.push_back({line, end});
    }
}

// The plain section's URL, and the wide section's places moved by what that inserted.
void setPlainUrl(std::vector<Line> &lines, UrlPlaces &at, const QByteArray &plain,
                 const QByteArray &end)
{
    if (at.plain.header < 0) {
        // No section yet: it goes first, where the import puts it.
        lines.insert(lines.begin(), {Line{"[InternetShortcut]", end}, Line{"URL=" + plain, end}});
        // Two lines now stand in front, so a header at 0 is at 2. A place of -1 means none and
        // must stay -1.
        if (at.wide.header >= 0)
            at.wide.header += 2;
        if (at.wide.url >= 0)
            at.wide.url += 2;
        return;
    }
    setUrl(lines, at.plain, plain, "InternetShortcut", end);
    // The places were not touched by the call above, so -1 still tells that it inserted a line
    // after the plain header. Only what lies below moves: with the plain header at 0, a wide
    // header at 1 and its URL at 2 go to 2 and 3.
    if (at.plain.url < 0) {
        if (at.wide.header > at.plain.header)
            ++at.wide.header;
        if (at.wide.url > at.plain.header)
            ++at.wide.url;
    }
}

// The plain value exactly as the import writes it.
QByteArray plainUrlValue(const QString &address)
{
    // Taken from the bytes the import would write, between "URL=" and the line's end, so that both
    // share one encoding.
    const QByteArray written = FavoritesWriter::shortcutBytes(address);
    const qsizetype valueStart = written.indexOf("URL=") + 4;
    return written.sliced(valueStart, written.indexOf("\r\n", valueStart) - valueStart);
}

} // namespace

QByteArray CheckedShortcuts::withAddress(const QByteArray &bytes, const QString &address)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
        bytes.startsWith("\xFE\xFF"))
        return {};
    const QByteArray plain = plainUrlValue(address);
    const QByteArray wide = FavoritesWriter::encodeUtf7(address).toLatin1();

    std::vector<Line> lines = splitLines(bytes);
    // A single "\r\n" decides for the added lines, and so does a file without any line break; "\n"
    // is used only where it is the only kind.
    const QByteArray end = bytes.contains("\r\n") || !bytes.contains('\n') ? "\r\n" : "\n";
    // A last line without an end gets one, or a section added at the end would run on in the same
    // line.
    if (!lines.empty() && lines.back().end.isEmpty() && !lines.back().text.isEmpty())
        lines.back().end = end;
    else if (!lines.empty() && lines.back().end.isEmpty())
        lines.pop_back();

    UrlPlaces at = findUrls(lines);
    setPlainUrl(lines, at, plain, end);
    // An old wide URL is rewritten even for a plain ASCII address: the reader prefers it, so the
    // old address would go on winning. This comes after the plain URL, whose insertion has
    // corrected the wide places.
    if (!isPlainAscii(address) || at.wide.url >= 0)
        setUrl(lines, at.wide, wide, "InternetShortcut.W", end);

    QByteArray out;
    out.reserve(bytes.size() + plain.size() + wide.size() + 64);
    for (const Line &l : lines)
        out += l.text + l.end;
    return out;
}

// Works through the changes in their order: an empty address asks for a move, any other for a
// rewrite. Steps and source grow together, so source[k] is the index of the change behind step k.
CheckedShortcuts::Planned CheckedShortcuts::planFixes(const QString &root,
                                                      const std::vector<Change> &changes,
                                                      const QString &deadFolder)
{
    const QString from = FileSystem::absoluteNormalised(root);
    const QString dead =
        deadFolder.isEmpty() ? QString() : FileSystem::absoluteNormalised(deadFolder);
    Planned out;
    out.plan.root = from;
    out.plan.kind = FixKind::RewriteMoved;
    for (size_t i = 0; i < changes.size(); ++i) {
        const Change &c = changes[i];
        // A shortcut moved out of the tree before is named by its whole path.
        const bool outside = QDir::isAbsolutePath(c.relative);
        const QString path = outside ? c.relative : from + u'/' + c.relative;
        if (c.address.isEmpty()) {
            if (dead.isEmpty() || outside || isInside(path, dead))
                continue;
            // The kind holds for the whole plan: one move is enough to make it MoveDead, even with
            // rewrites beside it.
            out.plan.kind = FixKind::MoveDead;
            // Keeps the path below the root: with root "/f" and dead folder "/f/Dead", "a/x.url"
            // goes to "/f/Dead/a/x.url".
            out.plan.steps.push_back(
                {FixStep::Action::Move, path, dead + u'/' + c.relative, {}, {}});
            out.source.push_back(i);
            continue;
        }
        const ReadResult read = FileSystem::readRegularFile(path, ShortcutReader::kReadLimit);
        const QByteArray bytes = read.ok ? withAddress(read.data, c.address) : QByteArray();
        if (bytes.isEmpty()) {
            // Empty bytes after a good read mean that withAddress refused the file for its
            // byte-order mark.
            out.notPlanned.emplace_back(i, read.ok ? FixProblem::NotRegular : FixProblem::Missing);
            continue;
        }
        out.plan.steps.push_back({FixStep::Action::Rewrite, path, {}, bytes, read.data});
        out.source.push_back(i);
    }
    return out;
}

} // namespace orvanta
