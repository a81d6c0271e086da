// Random names, addresses, marks and settings through the section writer. Parsing each link
// back gives the address and the title that went in, and no "<" from a name, an address or
// the target reaches the page raw. With flag 16 the names are bytes (one per UTF-16 unit, its
// low byte), as a listing gives them, UTF-8 or not: each opens again by its bytes, and its
// title is its name as shown, with no odd byte left.
#include "favorites/folderview.h"
#include "favorites/shortcutlist.h"
#include "page/pagesettings.h"
#include "page/pagetext.h"
#include "page/sectionwriter.h"
#include "platform/filesystem.h"
#include "platform/yielder.h"
#include "support/htmltext.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    if (size < 1)
        return 0;
    const quint8 flags = data[0];
    // The rest is UTF-16 text split at U+0001 into: title, mark, image path, target, then
    // pairs of file name and address.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), qsizetype((size - 1) / 2));
    const QStringList parts = text.split(QChar(1));
    static FolderViewModel view;
    if (view.Path().isEmpty())
        view.setPath(QDir::tempPath());

    PageText page;
    PageSettings settings;
    settings.UseTable = flags & 1;
    settings.UseRule = flags & 2;
    settings.BothSides = (flags & 4) ? 1 : 0;
    settings.setImageChoice(flags & 8);
    const QString title = parts.value(0);
    settings.TitleMark = parts.value(1);
    settings.TitleImagePath = parts.value(2);
    settings.LinkTarget = parts.value(3);
    ShortcutList list;
    QHash<QString, QString> addresses;
    QStringList fileNames;
    const bool byteNames = flags & 16;
    for (qsizetype i = 4; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i) + QStringLiteral(".url");
        if (byteNames) {
            QByteArray bytes;
            for (const QChar c : parts.at(i))
                bytes.append(char(c.unicode() & 0xFF));
            bytes.append(".url");
            name = FileSystem::decodeName(bytes);
            check(FileSystem::encodeName(name) == bytes);
        }
        if (addresses.contains(name))
            continue;
        fileNames.append(name);
        addresses.insert(name, parts.at(i + 1));
        list.append(name, true);
    }
    NoYield yielder;
    SectionWriter writer(page, settings, view, list, yielder);
    check(writer.URLLISTMAKE(title, [&](const QString &path) {
        return addresses.value(path.mid(view.Path().size() + 1));
    }));
    const QString &out = page.text();

    // The title line: the mark (or image) as given, then the escaped title.
    const QString head = settings.imageMode() ? QStringLiteral("<img src='") +
                                                    settings.TitleImagePath.toHtmlEscaped()
                                              : settings.TitleMark;
    check(out.startsWith(settings.imageMode() ? QStringLiteral("<img src='") : head));

    qsizetype at = 0;
    for (const QString &name : fileNames) {
        const QString open = QStringLiteral("<a href='");
        at = out.indexOf(open, at);
        check(at >= 0);
        const qsizetype hrefEnd = out.indexOf(u'\'', at + open.size());
        check(hrefEnd > 0);
        const QString rawAddress = out.mid(at + open.size(), hrefEnd - at - open.size());
        check(!rawAddress.contains(u'<'));
        check(test::unescapeHtml(rawAddress) == addresses.value(name));
        const QString targetOpen = QStringLiteral("\u3000target='");
        check(out.mid(hrefEnd + 1, targetOpen.size()) == targetOpen);
        const qsizetype targetEnd =
            out.indexOf(QStringLiteral("'>\r\n"), hrefEnd + 1 + targetOpen.size());
        check(targetEnd > 0);
        const QString rawTarget =
            out.mid(hrefEnd + 1 + targetOpen.size(), targetEnd - hrefEnd - 1 - targetOpen.size());
        check(!rawTarget.contains(u'<') && test::unescapeHtml(rawTarget) == settings.LinkTarget);
        const qsizetype titleStart = targetEnd + 4;
        const qsizetype titleEnd = out.indexOf(QStringLiteral("\r\n</a>\r\n"), titleStart);
        check(titleEnd >= titleStart);
        const QString rawTitle = out.mid(titleStart, titleEnd - titleStart);
        check(!rawTitle.contains(u'<'));
        const QString shown = FileSystem::shownName(name);
        check(!FileSystem::hasOddBytes(shown));
        check(test::unescapeHtml(rawTitle) == (name.size() > 4 ? shown.chopped(4) : shown));
        at = titleEnd;
    }
    check(out.indexOf(QStringLiteral("<a href='"), at) < 0);
    return 0;
}
