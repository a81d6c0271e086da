#pragma once

#include "linkicons.h"

#include "favorites/shortcutreader.h"
#include "page/sectionwriter.h"
#include "platform/growingfile.h"

#include <QString>

namespace orvanta {

class CommandRunner;
class CommandView;
class Dialogs;
class Shell;
class Workspace;

// The page commands of the main window: add, check, start over, save and open, and the
// start-up. The window calls them from its handlers; the command line calls them too.
class PageCommands
{
public:
    struct Services
    {
        CommandView &view;
        CommandRunner &runner;
        Dialogs &dialogs;
        Shell &shell;
        QString previewFile; // empty: there is no preview (the command line)
    };

    PageCommands(Workspace &workspace, Services services);

    // Start-up: the header, written to the preview and shown, the folder view at the
    // Favorites folder, its shortcuts. Asks for the folder when it is not there.
    void Form_Load(const QString &favoritesFolder);

    // The indexes of the command button array.
    enum CmdIndex : int
    {
        AddTicked = 0, // adds the ticked shortcuts
        CheckPage = 1, // checks the page in the preview or the system browser
        StartOver = 2, // starts the page over
    };
    // False when the command was stopped (its window closed) before the end.
    bool Cmd_Click(int index);
    void NEWFILE_Click();
    // Takes back, or redoes, the last command that changed the page (an add, a batch, a
    // start over, an open); the unsaved state follows the text. False where there is none,
    // or while a command runs.
    bool undo();
    bool redo();
    bool mayTakeBack() const;
    // Asks for a file name and saves there; false when cancelled or the save failed.
    bool filesave_Click();
    void mnuOpenFile_Click();

    // Before the page is replaced: when it holds unsaved sections, asks whether to save it
    // first. False when the command must not go on (cancelled, or the save did not happen).
    bool mayReplacePage();

    // Writes the page, then tail, to the preview file; reports a failure. False on failure.
    // The page goes in as it was encoded while it grew, and only what the file lacks is
    // written.
    bool writePagePreview(const QString &tail = {});
    // After a whole page was written: writes it into the preview's spare too, where it is
    // called (aside, from any one thread while nothing else touches the page or the
    // preview), so that the next write of the page writes only what it adds. Reports nothing.
    void catchUpPreview();
    // What the last preview write put into the file, in bytes.
    qint64 previewBytesWritten() const { return m_preview.bytesWritten(); }
    void showPreview();

    // Writes the footed page; false (after a message) when it failed.
    bool saveTo(const QString &path);
    // Replaces the page with a file's text; false (after a message) when it failed, the page
    // then stays as it was.
    bool openFrom(const QString &path);

    bool hasUnsavedSections() const;
    SectionWriter &writer() { return m_writer; }
    Services &services() { return m_services; }

private:
    bool addTicked();
    bool runCommand(int index);
    bool reportPreview(const IoResult &r);
    IoResult writePageNow(const QString &tail);

    Workspace &m_workspace;
    Services m_services;
    LinkIcons m_icons;
    SectionWriter m_writer;
    GrowingFile m_preview;
    QString m_dialogFileName; // shared by open and save, as one file dialog is
    QString m_savedText;      // the page as last saved or opened
};

} // namespace orvanta
