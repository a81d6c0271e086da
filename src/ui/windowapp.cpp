#include "windowapp.h"

#include "form1.h"

#include "commands/commandline.h"
#include "platform/buildinfo.h"
#include "platform/programfolders.h"
#include "platform/ui/browserview.h"
#include "platform/ui/qtdialogs.h"
#include "platform/ui/qtshell.h"

#include <QApplication>
#include <QIcon>

#include <unistd.h>

namespace orvanta {

int WindowApp::run(int &argc, char **argv, const QString &folder)
{
    // The browser engine refuses to start as root with its sandbox on. Only then is it
    // switched off; every other user keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web view comes from a plugin loaded after the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setApplicationDisplayName(buildinfo::appTitle());
    QApplication::setApplicationVersion(buildinfo::version());
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);
    const QIcon icon(QStringLiteral(":/orvanta/orvanta.svg"));
    QApplication::setWindowIcon(icon);

    QtDialogs dialogs;
    QtShell shell;
    Form1 window({dialogs, shell, &makeBrowserView, ProgramFolders::previewFile(),
                  ProgramFolders::dataFile(QStringLiteral("help/index.html"))});
    window.setWindowIcon(icon);
    dialogs.setParent(&window);
    window.Form_Load(folder.isEmpty() ? CommandLine::defaultFavoritesFolder() : folder);
    window.show();
    return app.exec();
}

} // namespace orvanta
