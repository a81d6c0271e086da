/*
 * Builds a fixed-size dialog with the program's icon, title and version, whose OK button closes
 * it.
 */
#include "frmabout.h"

#include "twips.h"
#include "windowparts.h"

#include "platform/buildinfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orvanta {

QString frmAbout::versionText()
{
    // Each arg() fills the lowest-numbered marker left, so the order of the calls matters: 1, 4
    // and 2 end as "1.4.2".
    return QStringLiteral("ﾊﾞｰｼﾞｮﾝ %1.%2.%3")
        .arg(buildinfo::versionMajor)
        .arg(buildinfo::versionMinor)
        .arg(buildinfo::versionRevision);
}

frmAbout::frmAbout(const QIcon &icon)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Replaces all the window flags at once, so a title bar button that is not listed here is not
    // asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(buildinfo::appTitle() + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    setFixedSize(twips(3765), twips(1830));

    auto *picIcon = makeControl<QLabel>(this, u"picIcon"_s, twipsRect(240, 240, 540, 540));
    picIcon->setPixmap(icon.pixmap(twips(540), twips(540)));
    makeControl<QLabel>(this, u"Label1"_s, twipsRect(1080, 240, 1575, 495), buildinfo::appTitle());
    makeControl<QLabel>(this, u"lblVersion"_s, twipsRect(1050, 780, 3885, 225), versionText());
    auto *ok =
        makeControl<QPushButton>(this, u"cmdOK"_s, twipsRect(2040, 1320, 1310, 345), u"OK"_s);
    // The default button of a QDialog is the one that Enter presses.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

} // namespace orvanta
