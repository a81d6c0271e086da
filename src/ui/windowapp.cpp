#include "windowapp.h"

#include "form1.h"
#include "uilog.h"

#include "commands/workspace.h"
#include "desktop/browserview.h"
#include "desktop/qtdialogs.h"
#include "desktop/qtshell.h"
#include "linkcheck/checkcache.h"
#include "linkcheck/transport.h"
#include "platform/buildinfo.h"
#include "platform/language.h"
#include "platform/previewclaim.h"
#include "platform/programfolders.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <unistd.h>

namespace orvanta {

int WindowApp::run(int &argc, char **argv, const QString &folder)
{
    // The browser engine refuses to start as root with its sandbox on. Only then is it
    // switched off; every other user keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web view comes from a plugin, loaded once the window has shown its first frame.
    QApplication app(argc, argv);
    setUpApplication(app);
    const QIcon icon = QApplication::windowIcon();

    QtDialogs dialogs;
    QtShell shell;
    const auto browser = [](QWidget *parent, std::function<void(const QUrl &)> onLinkClicked) {
        prepareWindowForWebView(parent);
        return makeLateBrowserView(parent, std::move(onLinkClicked));
    };
    // Outlives the window: its own preview file, if it has one, goes when the window has.
    const PreviewClaim preview(ProgramFolders::previewFile());
    NetworkTransport linkTransport;
    Form1 window({dialogs, shell, browser, preview.path(),
                  ProgramFolders::dataFile(QStringLiteral("help/index.html")), linkTransport,
                  CheckCache::path(), ProgramFolders::settingsFile(), QString()});
    window.setWindowIcon(icon);
    dialogs.setParent(&window);
    window.Form_Load(folder.isEmpty() ? defaultFavoritesFolder() : folder);
    window.show();
    return app.exec();
}

void WindowApp::setUpApplication(QApplication &app)
{
    // The whole interface is Japanese, so Qt's own texts (buttons, file dialogs and their
    // questions) are too, whatever the system's locale.
    auto *qtTexts = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qtTexts->load(QStringLiteral("qtbase_ja"), folder))
        QCoreApplication::installTranslator(qtTexts);
    else
        qCWarning(lcUi, "orvanta: Qt's Japanese texts (qtbase_ja.qm) are not in %s",
                  qPrintable(folder));
    // The program's own texts (the reasons in its messages) likewise.
    installJapaneseTexts(app);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    // No display name: Qt would add it to every title bar, and the captions are exact.
    QApplication::setApplicationVersion(buildinfo::version());
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvanta/orvanta.svg")));
}

} // namespace orvanta
