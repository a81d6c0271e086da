#include "pagecommands.h"

#include "commandguard.h"
#include "commandrunner.h"
#include "commandview.h"
#include "messages.h"
#include "workspace.h"

#include "favorites/foldercontents.h"
#include "page/pagefile.h"
#include "platform/cp932codec.h"
#include "platform/dialogs.h"
#include "platform/filesystem.h"
#include "platform/platformlog.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace orvanta {

PageCommands::PageCommands(Workspace &workspace, Services services)
    : m_workspace(workspace), m_services(std::move(services)),
      m_writer(workspace.page, workspace.settings, workspace.FolderView, workspace.shortcuts,
               m_services.runner),
      m_preview(m_services.previewFile)
{
    m_writer.setIconReader(
        [this](const QString &shortcut) { return m_icons.dataAddressOf(shortcut); });
}

void PageCommands::Form_Load(const QString &favoritesFolder)
{
    Workspace &w = m_workspace;
    w.page.setText(PageText::header());
    m_savedText = w.page.text();
    // The preview shows the page the program holds from the start, not what an earlier run
    // left in the file: a user who took that for the page could save over their own. The
    // header is a few hundred bytes, written here at once.
    if (!m_services.previewFile.isEmpty()) {
        reportPreview(writePageNow({}));
        showPreview();
    }
    // Moving the view fills the shortcut list (the workspace follows every change of folder).
    if (w.FolderView.setPath(favoritesFolder)) {
        w.startFolder = w.FolderView.Path();
        return;
    }
    m_services.dialogs.message(messages::favoritesMissing());
    // Asked again until the text names a folder, saying first what was wrong with the last
    // one; a cancel opens the home folder.
    QString prompt = messages::favoritesPathPrompt();
    for (;;) {
        const auto entered =
            m_services.dialogs.inputText(prompt, messages::favoritesPathTitle(), QString());
        if (!entered) {
            w.FolderView.setPath(QDir::homePath());
            break;
        }
        const QString path = FileSystem::withHomeExpanded(*entered, QDir::homePath());
        if (w.FolderView.setPath(path))
            break;
        const QFileInfo info(path);
        const messages::FolderProblem problem =
            entered->trimmed().isEmpty() ? messages::FolderProblem::NoneTyped
            : !info.exists()             ? messages::FolderProblem::Missing
            : !info.isDir()              ? messages::FolderProblem::NotAFolder
                                         : messages::FolderProblem::Unreadable;
        prompt = messages::typedFolderRefused(*entered, problem) + u'\n' +
                 messages::favoritesPathPrompt();
    }
    w.startFolder = w.FolderView.Path();
}

bool PageCommands::writePagePreview(const QString &tail)
{
    if (m_services.previewFile.isEmpty())
        return true;
    IoResult r;
    // After a batch the page is encoded and written whole, which takes longer than a frame,
    // so that runs aside. No input runs meanwhile, so the page it reads stays as it is.
    m_services.runner.runAside([&] { r = writePageNow(tail); });
    return reportPreview(r);
}

IoResult PageCommands::writePageNow(const QString &tail)
{
    const PageText &page = m_workspace.page;
    QByteArray rest = page.encodedRest();
    Cp932Codec::encodeAppend(tail, rest);
    rest.append("\r\n", 2);
    return m_preview.write(page.encoded(), rest, page.generation());
}

void PageCommands::catchUpPreview()
{
    if (m_services.previewFile.isEmpty())
        return;
    // The same page once more: it goes into the spare, which then holds all of it as well.
    // A failure only leaves the next write whole, as it would have been.
    const IoResult r = writePageNow({});
    if (!r.ok)
        qCDebug(lcPlatform) << "preview: the spare was not brought up to date:" << r.error;
}

bool PageCommands::reportPreview(const IoResult &r)
{
    if (!r.ok)
        m_services.dialogs.message(messages::previewNotWritten(m_services.previewFile, r.error));
    return r.ok;
}

void PageCommands::showPreview()
{
    if (!m_services.previewFile.isEmpty())
        m_services.view.showPreview(m_services.previewFile);
}

bool PageCommands::Cmd_Click(int index)
{
    Workspace &w = m_workspace;
    if (index == StartOver && !mayReplacePage())
        return true;
    // The batch counts what it leaves out for all its folders and tells at its end.
    const bool alone = !w.busy.BatchMode();
    if (alone)
        m_writer.takeLeftOut();
    const bool done = runCommand(index);
    // Told once the window is free again.
    if (index == AddTicked && done && alone)
        m_services.view.showLeftOut(m_writer.takeLeftOut());
    return done;
}

bool PageCommands::runCommand(int index)
{
    Workspace &w = m_workspace;
    const PageHistory::Step step(w.history, w.page);
    const CommandGuard guard(w.busy, m_services.view);
    w.page.putHeaderBack();
    switch (index) {
    case AddTicked:
        return addTicked();
    case CheckPage:
        writePagePreview(PageText::footer());
        if (m_services.dialogs.askYesNo(messages::checkInBrowserQuestion())) {
            if (!m_services.previewFile.isEmpty() &&
                !m_services.shell.openFile(m_services.previewFile))
                m_services.dialogs.message(messages::browserFailed(m_services.previewFile));
        } else {
            showPreview();
        }
        return true;
    case StartOver:
        w.page.resetToHeader();
        writePagePreview();
        showPreview();
        return true;
    default:
        return true;
    }
}

bool PageCommands::addTicked()
{
    Workspace &w = m_workspace;
    CommandView &view = m_services.view;
    view.setShortcutListVisible(false);
    // The batch keeps the list hidden to its end; a window closed meanwhile gets it back.
    const auto showList = qScopeGuard([&] {
        if (!w.busy.BatchMode())
            view.setShortcutListVisible(true);
    });
    const QString title = FolderContents::GetDirTitle(w.FolderView.List(w.FolderView.ListIndex()));
    if (!m_writer.URLLISTMAKE(title, &ShortcutReader::addressOf))
        return false;
    // The preview opens where the new section is, not at the top of the page.
    if (writePagePreview() && !m_services.previewFile.isEmpty())
        view.showPreviewOfNewestSection(m_services.previewFile, m_writer.lastSectionLinks());
    else
        showPreview();
    return true;
}

bool PageCommands::saveTo(const QString &path)
{
    const QString text = m_workspace.page.text();
    const IoResult r = PageFile::write(path, text, PageText::footer());
    if (!r.ok) {
        m_services.dialogs.message(messages::notSaved(QDir::toNativeSeparators(path), r.error));
        return false;
    }
    m_savedText = text;
    return true;
}

bool PageCommands::openFrom(const QString &path)
{
    const PageReadResult r = PageFile::read(path);
    if (!r.ok) {
        m_services.dialogs.message(messages::notOpened(QDir::toNativeSeparators(path), r.error));
        return false;
    }
    {
        const PageHistory::Step step(m_workspace.history, m_workspace.page);
        m_workspace.page.setText(r.text);
    }
    m_savedText = r.text;
    writePagePreview();
    showPreview();
    return true;
}

bool PageCommands::mayTakeBack() const
{
    // Not while a command works on the page, nor once it is gone with its window.
    return !m_workspace.busy.running();
}

bool PageCommands::undo()
{
    PageHistory &history = m_workspace.history;
    if (!mayTakeBack() || !history.canUndo())
        return false;
    history.undo(m_workspace.page);
    writePagePreview();
    showPreview();
    return true;
}

bool PageCommands::redo()
{
    PageHistory &history = m_workspace.history;
    if (!mayTakeBack() || !history.canRedo())
        return false;
    history.redo(m_workspace.page);
    writePagePreview();
    showPreview();
    return true;
}

void PageCommands::NEWFILE_Click()
{
    if (!m_workspace.busy.BatchMode())
        Cmd_Click(StartOver);
}

bool PageCommands::filesave_Click()
{
    m_dialogFileName = m_services.dialogs.saveFileName(messages::saveFilter(), m_dialogFileName);
    return !m_dialogFileName.isEmpty() && saveTo(m_dialogFileName);
}

bool PageCommands::mayReplacePage()
{
    if (!hasUnsavedSections())
        return true;
    switch (m_services.dialogs.askYesNoCancel(messages::unsavedQuestion())) {
    case Dialogs::Answer::Yes:
        return filesave_Click();
    case Dialogs::Answer::No:
        return true;
    case Dialogs::Answer::Cancel:
        break;
    }
    return false;
}

void PageCommands::mnuOpenFile_Click()
{
    if (m_workspace.busy.BatchMode() || !mayReplacePage())
        return;
    m_dialogFileName = m_services.dialogs.openFileName(messages::openFilter(), m_dialogFileName);
    if (!m_dialogFileName.isEmpty())
        openFrom(m_dialogFileName);
}

bool PageCommands::hasUnsavedSections() const
{
    const QString &text = m_workspace.page.text();
    return text != m_savedText && text != PageText::header() && !text.isEmpty();
}

} // namespace orvanta
