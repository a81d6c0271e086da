#include "qtdialogs.h"

#include "platform/buildinfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace orvanta {
namespace {

// Plain message boxes: the application title, and no icon in the box or on its buttons.
QMessageBox::StandardButton plainBox(QWidget *parent, const QString &text,
                                     QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, buildinfo::appTitle(), text, buttons, parent);
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The window a dialog comes over, once it is shown: the questions asked before the main
// window opens (the Favorites folder at the first start) come in the middle of the screen, not
// over the place the hidden window would have, the screen's top left corner.
QWidget *shown(QWidget *parent)
{
    return parent && parent->window()->isVisible() ? parent : nullptr;
}

// A file dialog belongs to the window that asked for it, so that this window, not the main
// one, comes back on top when it closes.
QWidget *askingWindow(QWidget *fallback)
{
    QWidget *active = QApplication::activeWindow();
    return active ? active : shown(fallback);
}

// Qt's own dialog, showing each filter's description as given: the patterns are often part
// of the description already.
constexpr QFileDialog::Options kFileDialogOptions =
    QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;

} // namespace

void QtDialogs::message(const QString &text)
{
    plainBox(shown(m_parent), text, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(const QString &text)
{
    return plainBox(shown(m_parent), text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

Dialogs::Answer QtDialogs::askYesNoCancel(const QString &text)
{
    switch (
        plainBox(shown(m_parent), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtDialogs::inputText(const QString &prompt, const QString &title,
                                            const QString &defaultText)
{
    QInputDialog box(shown(m_parent));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    // Wide enough for its caption beside the frame's icon and buttons, and for a path.
    QFont captionFont = box.font();
    captionFont.setBold(true);
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(title);
    box.resize(
        std::max({box.sizeHint().width(), captionWidth + 8 * box.fontMetrics().height(), 420}),
        box.sizeHint().height());
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString QtDialogs::openFileName(const QString &filter, const QString &currentName)
{
    return fileName(QFileDialog::AcceptOpen, filter, currentName);
}

QString QtDialogs::saveFileName(const QString &filter, const QString &currentName)
{
    return fileName(QFileDialog::AcceptSave, filter, currentName);
}

QString QtDialogs::saveFileNameAs(const QString &title, const QString &filter,
                                  const QString &currentName)
{
    return fileName(QFileDialog::AcceptSave, filter, currentName, title);
}

std::unique_ptr<Dialogs> QtDialogs::ownedBy(QObject *owner)
{
    auto owned = std::make_unique<QtDialogs>(qobject_cast<QWidget *>(owner));
    owned->m_owned = true;
    return owned;
}

QWidget *QtDialogs::asking() const
{
    return m_owned ? shown(m_parent) : askingWindow(m_parent);
}

QString QtDialogs::chooseFolder(const QString &title, const QString &start)
{
    // Our own dialog, as for files; it has the button that makes a new folder in place.
    NamesOnlyIconProvider icons;
    QFileDialog dialog(asking(), title, startingPath(start + u'/'));
    dialog.setOptions(kFileDialogOptions | QFileDialog::DontUseCustomDirectoryIcons |
                      QFileDialog::ShowDirsOnly);
    dialog.setIconProvider(&icons);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString QtDialogs::fileName(int mode, const QString &filter, const QString &currentName,
                            const QString &title)
{
    // The dialog of our own, never the platform's: that one may look into files to choose
    // their icons, and a file of a pseudo file system can block its reader for good.
    NamesOnlyIconProvider icons;
    QFileDialog dialog(asking(), QString(), startingPath(currentName), qtFilter(filter));
    dialog.setOptions(kFileDialogOptions | QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    const bool save = mode == QFileDialog::AcceptSave;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an extension gets the filter's first one, before the dialog asks
    // about replacing a file, so that the file is listed when it is opened again.
    if (save)
        dialog.setDefaultSuffix(defaultSuffix(filter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString QtDialogs::defaultSuffix(const QString &filter)
{
    // "desc|*.html;*.htm": "html". Nothing for a pattern that is not a plain extension.
    const QString first = filter.section(u'|', 1, 1).section(u';', 0, 0).trimmed();
    if (!first.startsWith(QStringLiteral("*.")))
        return {};
    const QString suffix = first.mid(2);
    const bool plain = !suffix.isEmpty() && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'-';
    });
    return plain ? suffix : QString();
}

QIcon NamesOnlyIconProvider::icon(const QFileInfo &info) const
{
    return QFileIconProvider::icon(info.isDir() ? Folder : File);
}

QString NamesOnlyIconProvider::type(const QFileInfo &info) const
{
    if (info.isDir())
        return QStringLiteral("フォルダー");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("ファイル")
                            : suffix.toUpper() + QStringLiteral(" ファイル");
}

bool QtDialogs::isPseudoFileSystem(const QString &folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    for (const char *root : {"/proc", "/sys", "/dev"}) {
        const QString r = QString::fromLatin1(root);
        if (path == r || path.startsWith(r + u'/'))
            return true;
    }
#ifdef Q_OS_LINUX
    struct statfs fs;
    if (path.isEmpty() || ::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case SELINUX_MAGIC:
        return true;
    default:
        break;
    }
#endif
    return false;
}

QString QtDialogs::startingPath(const QString &currentName)
{
    const QFileInfo current(currentName);
    const bool named = !currentName.isEmpty() && !current.isDir();
    const QString folder = currentName.isEmpty() ? QDir::currentPath()
                           : current.isDir()     ? current.absoluteFilePath()
                                                 : current.absolutePath();
    if (QFileInfo(folder).isDir() && !isPseudoFileSystem(folder))
        return currentName.isEmpty() ? folder : currentName;
    // A folder that has gone or cannot be listed safely: the home folder, keeping the name.
    return named ? QDir::home().filePath(current.fileName()) : QDir::homePath();
}

std::optional<int> QtDialogs::chooseItem(const QString &prompt, const QStringList &items)
{
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(shown(m_parent), buildinfo::appTitle(), prompt, items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    return int(items.indexOf(chosen));
}

QString QtDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString patterns = parts.value(i + 1).trimmed();
        patterns.replace(u';', u' ');
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace orvanta
