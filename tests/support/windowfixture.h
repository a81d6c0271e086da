#pragma once

#include "fakes.h"
#include "loopbacktransport.h"
#include "treebuilder.h"

#include "ui/form1.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace orvanta::test {

// A main window over a temporary tree, with every dialog, the shell and the browser faked.
struct WindowFixture
{
    TreeBuilder tree;
    FakeDialogs dialogs;
    FakeShell shell;
    LoopbackTransport linkTransport;
    QStringList navigations;
    QList<int> scrolls; // for each navigation: -1 the top, else the newest section's links
    QString preview = tree.path(QStringLiteral("program/temp.html"));
    // The program's own options, kept from one makeWindow() to the next.
    QString settingsFile = tree.path(QStringLiteral("config/orvanta/orvanta.conf"));
    QString fixJournals = tree.path(QStringLiteral("state/orvanta/fixes")); // the fixes' journals
    QList<std::function<void(const QUrl &)>> linkHandlers; // of each browser made, in order
    std::unique_ptr<Form1> window;
    Shell &shellInUse;

    // otherShell: a real shell instead of the fake one.
    explicit WindowFixture(Shell *otherShell = nullptr)
        : shellInUse(otherShell ? *otherShell : shell)
    {
        tree.folder(QStringLiteral("program"));
        makeWindow();
    }

    // A new main window on the same files, as when the program starts again.
    void makeWindow()
    {
        window = std::make_unique<Form1>(Form1::Services{
            dialogs, shellInUse,
            [this](QWidget *parent, std::function<void(const QUrl &)> onLinkClicked) {
                linkHandlers.append(std::move(onLinkClicked));
                return std::make_unique<FakeBrowser>(parent, &navigations, &scrolls);
            },
            preview, tree.path(QStringLiteral("program/help/index.html")), linkTransport,
            tree.path(QStringLiteral("program/linkcheck.tsv")), settingsFile, fixJournals});
    }

    Workspace &ws() { return window->workspace(); }
    QAction *action(const char *name)
    {
        auto *a = window->findChild<QAction *>(QString::fromLatin1(name));
        if (!a)
            qFatal("no such action");
        return a;
    }
    QPushButton *button(const char *name)
    {
        auto *b = window->findChild<QPushButton *>(QString::fromLatin1(name));
        if (!b)
            qFatal("no such button");
        return b;
    }
    bool commandsEnabled()
    {
        return button("Cmd0")->isEnabled() && button("Cmd1")->isEnabled() &&
               button("Cmd2")->isEnabled() && button("Command1")->isEnabled();
    }
    bool commandsDisabled()
    {
        return !button("Cmd0")->isEnabled() && !button("Cmd1")->isEnabled() &&
               !button("Cmd2")->isEnabled() && !button("Command1")->isEnabled();
    }
    void start(const QString &folder)
    {
        window->Form_Load(folder);
        window->show();
    }
    // Saves through the menu to a file and returns its bytes.
    QByteArray saveAs(const QString &path)
    {
        dialogs.fileNames.enqueue(path);
        action("filesave")->trigger();
        return readAll(path);
    }
};

// Favorites: two shortcuts, a subfolder with one, and an empty subfolder.
inline void makeFavorites(TreeBuilder &tree)
{
    tree.shortcut(QStringLiteral("Fav/Search.url"), "http://search.example/?q=a,b");
    tree.shortcut(QStringLiteral("Fav/ニュース.url"), "http://news.example/");
    tree.shortcut(QStringLiteral("Fav/Tools/Editor.url"), "http://editor.example/");
    tree.folder(QStringLiteral("Fav/Empty"));
}

// The main window over the small Favorites tree above, started at its top folder unless
// the test has more to set up first.
struct FavoritesWindow : WindowFixture
{
    enum Start
    {
        Started,
        NotStarted
    };

    QString fav = tree.path(QStringLiteral("Fav"));

    explicit FavoritesWindow(Start when = Started)
    {
        makeFavorites(tree);
        if (when == Started)
            start(fav);
    }
};

} // namespace orvanta::test
