#include "pagecommands.h"

#include "commandhost.h"
#include "workspace.h"

#include "favorites/foldernames.h"
#include "page/pagefile.h"
#include "platform/cp932codec.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>

namespace orvanta {

PageCommands::PageCommands(Workspace &workspace, Services services)
    : m_workspace(workspace), m_services(std::move(services)),
      m_writer(workspace.page, workspace.settings, workspace.folderView, workspace.shortcuts,
               m_services.reader, m_services.host),
      m_preview(m_services.previewFile)
{
}

void PageCommands::Form_Load(const QString &favoritesFolder)
{
    Workspace &w = m_workspace;
    w.page.setText(PageText::header());
    m_savedText = w.page.text();
    // Moving the view fills the shortcut list (the workspace follows every change of folder).
    if (w.folderView.setPath(favoritesFolder)) {
        showPreview();
        w.startFolder = w.folderView.path();
        return;
    }
    m_services.dialogs.message(
        QStringLiteral("IEのお気入りの場所が見つかりません。指定してください"));
    // Asked again until the text names a folder; a cancel opens the home folder.
    for (;;) {
        const auto entered =
            m_services.dialogs.inputText(QStringLiteral("IEのお気に入りのパスを指定してください"),
                                         QStringLiteral("パスがみつかりません。"), QString());
        if (!entered) {
            w.folderView.setPath(QDir::homePath());
            break;
        }
        if (w.folderView.setPath(*entered))
            break;
    }
    w.startFolder = w.folderView.path();
}

void PageCommands::DisableCommands()
{
    m_services.host.setBusyPointer(true);
    m_services.host.setCommandsEnabled(false);
}

void PageCommands::EnableCommands()
{
    // The batch keeps the buttons disabled from its start to its end: a click in between
    // would start a second batch over the first one's page.
    if (m_workspace.BatchMode)
        return;
    m_services.host.setBusyPointer(false);
    m_services.host.setCommandsEnabled(true);
}

bool PageCommands::writePreview(const QString &text, const QString &tail)
{
    if (m_services.previewFile.isEmpty())
        return true;
    const PageText &page = m_workspace.page;
    IoResult r;
    // After a batch the page is encoded and written whole, which takes longer than a frame,
    // so that runs aside. No input runs meanwhile, so the page it reads stays as it is.
    if (&text == &page.text()) {
        m_services.host.runAside([&] {
            QByteArray rest = page.encodedRest();
            Cp932Codec::encodeAppend(tail, rest);
            rest.append("\r\n", 2);
            r = m_preview.write(page.encoded(), rest, page.generation());
        });
    } else {
        // Never the page's lineage: the next page preview is written whole.
        const QByteArray bytes = PageFile::bytes(text, tail);
        const quint64 lineage = ~m_otherTexts++;
        m_services.host.runAside([&] { r = m_preview.write(bytes, {}, lineage); });
    }
    if (!r.ok)
        m_services.dialogs.message(QCoreApplication::translate("PageCommands",
                                                               "Could not write the preview "
                                                               "\"%1\".\n%2")
                                       .arg(m_services.previewFile, r.error));
    return r.ok;
}

void PageCommands::showPreview()
{
    if (!m_services.previewFile.isEmpty())
        m_services.host.showPreview(m_services.previewFile);
}

bool PageCommands::Cmd_Click(int index)
{
    Workspace &w = m_workspace;
    CommandHost &host = m_services.host;
    if (index == StartOver && !mayReplacePage())
        return true;
    DisableCommands();
    w.page.putHeaderBack();
    switch (index) {
    case AddTicked: {
        host.setShortcutListVisible(false);
        host.setBusyPointer(true);
        const QString title = FolderNames::GetDirTitle(w.folderView.list(w.folderView.listIndex()));
        if (!m_writer.URLLISTMAKE(title))
            return false;
        host.setBusyPointer(false);
        if (!w.BatchMode)
            host.setShortcutListVisible(true);
        // The preview opens where the new section is, not at the top of the page.
        if (writePreview(w.page.text()) && !m_services.previewFile.isEmpty())
            host.showPreviewOfNewestSection(m_services.previewFile, m_writer.lastSectionLinks());
        else
            showPreview();
        EnableCommands();
        return true;
    }
    case CheckPage: {
        writePreview(w.page.text(), PageText::footer());
        if (m_services.dialogs.askYesNo(QStringLiteral("外部ブラウザで確認しますか？"))) {
            if (!m_services.previewFile.isEmpty() &&
                !m_services.shell.openFile(m_services.previewFile))
                m_services.dialogs.message(browserFailedMessage(m_services.previewFile));
        } else {
            showPreview();
        }
        EnableCommands();
        return true;
    }
    case StartOver:
        w.page.startOver();
        writePreview(w.page.text());
        showPreview();
        EnableCommands();
        return true;
    default:
        EnableCommands();
        return true;
    }
}

bool PageCommands::saveTo(const QString &path)
{
    const QString text = m_workspace.page.text();
    const IoResult r = PageFile::write(path, text, PageText::footer());
    if (!r.ok) {
        m_services.dialogs.message(
            QCoreApplication::translate("PageCommands", "Could not save to \"%1\".\n%2")
                .arg(QDir::toNativeSeparators(path), r.error));
        return false;
    }
    m_savedText = text;
    return true;
}

bool PageCommands::openFrom(const QString &path)
{
    const PageReadResult r = PageFile::read(path);
    if (!r.ok) {
        m_services.dialogs.message(
            QCoreApplication::translate("PageCommands", "Could not open \"%1\".\n%2")
                .arg(QDir::toNativeSeparators(path), r.error));
        return false;
    }
    m_workspace.page.setText(r.text);
    m_savedText = r.text;
    writePreview(m_workspace.page.text());
    showPreview();
    return true;
}

void PageCommands::NEWFILE_Click()
{
    if (!m_workspace.BatchMode)
        Cmd_Click(StartOver);
}

bool PageCommands::filesave_Click()
{
    m_dialogFileName = m_services.dialogs.saveFileName(saveFilter(), m_dialogFileName);
    return !m_dialogFileName.isEmpty() && saveTo(m_dialogFileName);
}

bool PageCommands::mayReplacePage()
{
    if (!hasUnsavedSections())
        return true;
    switch (m_services.dialogs.askYesNoCancel(unsavedQuestion())) {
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
    if (m_workspace.BatchMode || !mayReplacePage())
        return;
    m_dialogFileName = m_services.dialogs.openFileName(openFilter(), m_dialogFileName);
    if (!m_dialogFileName.isEmpty())
        openFrom(m_dialogFileName);
}

bool PageCommands::hasUnsavedSections() const
{
    const QString &text = m_workspace.page.text();
    return text != m_savedText && text != PageText::header() && !text.isEmpty();
}

} // namespace orvanta
