#pragma once

#include "platform/dialogs.h"

#include <QFileIconProvider>
#include <QPointer>
#include <QWidget>

namespace orvanta {

// Icons and type names from a file's name and kind alone: it never opens a file.
class NamesOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

class QtDialogs : public Dialogs
{
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text) override;
    bool askYesNo(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override;
    QString openFileName(const QString &filter, const QString &currentName) override;
    QString saveFileName(const QString &filter, const QString &currentName) override;
    QString saveFileNameAs(const QString &title, const QString &filter,
                           const QString &currentName) override;
    QString chooseFolder(const QString &title, const QString &start) override;
    std::optional<int> chooseItem(const QString &prompt, const QStringList &items) override;
    // Dialogs whose every box and file dialog has owner as its parent.
    std::unique_ptr<Dialogs> ownedBy(QObject *owner) override;

    // "desc|*.a;*.b|desc2|*.c" -> "desc (*.a *.b);;desc2 (*.c)"
    static QString qtFilter(const QString &filter);
    // What a save dialog adds to a name typed without an extension: the filter's first
    // pattern's, "html" for "desc|*.html;*.htm"; empty where that is no plain "*.ext".
    static QString defaultSuffix(const QString &filter);

    // Where a file dialog given currentName starts: there, unless its folder has gone or lies
    // on a pseudo file system (/proc, /sys, /dev and the like); then in the home folder.
    static QString startingPath(const QString &currentName);
    static bool isPseudoFileSystem(const QString &folder);

private:
    QString fileName(int mode, const QString &filter, const QString &currentName,
                     const QString &title = {});

    QWidget *asking() const;

    QPointer<QWidget> m_parent;
    bool m_owned = false; // the parent is the owner of every dialog, whatever window is active
};

} // namespace orvanta
