#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace orvanta {

struct DirEntry;

// What a Favorites tree keeps beside its file names, for a round trip to a browser that
// loses nothing: the program's own hidden files, which every listing passes over. Values are
// UTF-8 with '%', control characters, quotes, commas, semicolons and blanks at either end
// percent-encoded, so that no editor's trimming or line ending changes them; in a shortcut,
// whose file is in code page 932, what is not ASCII is percent-encoded too. Paths are
// relative, with '\' as Windows writes them.
namespace KeptFacts {

// One in each folder an import made: the folder's own facts (its title, dates) and the
// order of its entries, separators included.
inline constexpr QStringView kFolderFile = u".orvanta.ini";
// One at the top of an imported tree: the icons, one file per distinct icon.
inline constexpr QStringView kIconFolder = u".orvanta-icons";
// The section of a shortcut that holds what its name and its file cannot.
inline constexpr QStringView kShortcutSection = u"Orvanta";

// True for a name, in any folder, that is one of the program's own hidden files or folders
// (letter case ignored, as on Windows): a folder holding nothing else holds nothing of the
// user's.
bool isOwnHiddenName(QStringView name);

enum class Form
{
    Utf8,  // what is not ASCII as UTF-8
    Ascii, // what is not ASCII percent-encoded
};
QByteArray encoded(QStringView text, Form form = Form::Utf8);
QString decoded(QByteArrayView text);

// ".orvanta.ini":
//   [Folder]            the folder's own facts, each only where known
//   Title=...           its title, where the folder's name is not that title
//   Added=1700000000    seconds since 1970
//   Modified=1700000001
//   [Order]             its entries in the browser's order, one a line
//   Entry=name.url      a shortcut or a subfolder, by its file name
//   Separator
struct FolderFacts
{
    std::optional<QString> title;
    std::optional<qint64> added;
    std::optional<qint64> modified;
    struct Entry
    {
        bool separator = false;
        QString name; // empty for a separator
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    std::vector<Entry> order;

    bool isEmpty() const { return !title && !added && !modified && order.empty(); }
    friend bool operator==(const FolderFacts &, const FolderFacts &) = default;
};

// Never fails: lines it does not know are passed over, and what it cannot read is left out.
FolderFacts parseFolderFile(QByteArrayView bytes);
QByteArray folderFileBytes(const FolderFacts &facts);
// The facts of a folder, none when it has no such file or it cannot be read.
FolderFacts readFolderFacts(const QString &folder);

// A shortcut's own facts: in "[InternetShortcut]" the icon as Windows keeps one
// ("IconFile=" relative to the shortcut's folder, "IconIndex=0"), and in "[Orvanta]"
//   Title=...       its title, where the file's name is not that title
//   Tags=a,b        Firefox's tags
//   Modified=...    seconds since 1970 (the file's own time is the date added)
struct ShortcutFacts
{
    std::optional<QString> title;
    QStringList tags;
    std::optional<qint64> modified;
    QString iconFile; // as written, '\' between the parts

    bool isEmpty() const { return !title && tags.isEmpty() && !modified && iconFile.isEmpty(); }
    friend bool operator==(const ShortcutFacts &, const ShortcutFacts &) = default;
};

ShortcutFacts parseShortcut(const QByteArray &bytes);
// The lines that go into "[InternetShortcut]" (the icon's), and the section of ours; either
// empty when there is nothing for it.
QByteArray shortcutIconLines(const ShortcutFacts &facts);
QByteArray shortcutSection(const ShortcutFacts &facts);

// The entries of a listing put in the kept order: those the order names first, in its order,
// then the rest as the listing gave them. Names no entry has are passed over.
void putInOrder(std::vector<DirEntry> &entries, const FolderFacts &facts);
// The same for names alone.
QStringList inOrder(const QStringList &names, const FolderFacts &facts);
// A folder's listing in the order its .orvanta.ini keeps, when the listing holds one; as it
// was otherwise.
void putInKeptOrder(const QString &folder, std::vector<DirEntry> &entries);

// Icons. Kept as given when they are PNG or ICO (Windows' own icon file), by the first 128
// bits of their SHA-256 in hexadecimal, with ".png" or ".ico"; anything else is not kept.
enum class IconKind
{
    None,
    Png,
    Ico
};
inline constexpr qsizetype kMaxIconBytes = qsizetype(256) * 1024;
IconKind iconKind(QByteArrayView bytes);
QString iconFileName(QByteArrayView bytes); // empty for what is not kept
// "..\..\.orvanta-icons\NAME" from a folder that many levels below the icons' folder.
QString iconReference(int levelsBelowTop, const QString &iconName);
// The data address of an icon, as browsers read them: "data:image/png;base64,...".
QByteArray dataAddress(QByteArrayView bytes);
// An icon of at most 16 × 16 where the icon holds one: a PNG as it is, an ICO cut to its
// entry nearest 16 × 16.
QByteArray smallIcon(const QByteArray &bytes);
// The bytes a base64 data address holds, whatever their kind; empty for anything else.
QByteArray iconOfDataAddress(QStringView address);

// Finds and reads the icons of shortcuts, each file once. A reference is followed only to a
// file of the icons' folder named as the program names them, holding what its name says: a
// hand-edited shortcut cannot make the export embed some other file. When the reference no
// longer leads there (the shortcut was moved), the same name is looked for in the icons'
// folder of its folder and of each folder above it, up to the top given.
class IconStore
{
public:
    explicit IconStore(QString top = QString()) : m_top(std::move(top)) {}
    // The icon file for a shortcut in folder; empty when there is none.
    QString find(const QString &folder, const QString &iconFile);
    // Its bytes, empty when there is none.
    QByteArray read(const QString &folder, const QString &iconFile);
    // The icon file of the shortcut at that path, as its IconFile gives it; empty for none.
    QString findFor(const QString &shortcutPath);
    // The bytes of an icon file that find() gave, empty when it holds no icon of that name.
    QByteArray readFound(const QString &iconPath);

private:
    // Whether that icons' folder holds a regular file of the name: each folder listed once.
    bool holds(const QString &iconFolder, const QString &name);

    QString m_top;
    QHash<QString, QByteArray> m_read;      // by the icon's path
    QHash<QString, QSet<QString>> m_listed; // the names in each icons' folder looked at
};

} // namespace KeptFacts

} // namespace orvanta
