#include "frmabout.h"

#include "twips.h"

#include "platform/buildinfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace orvanta {

QString frmAbout::versionText()
{
    return QStringLiteral("ﾊﾞｰｼﾞｮﾝ %1.%2.%3")
        .arg(buildinfo::versionMajor)
        .arg(buildinfo::versionMinor)
        .arg(buildinfo::versionRevision);
}

frmAbout::frmAbout(const QIcon &icon)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(buildinfo::appTitle() + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    setFixedSize(twips(3765), twips(1830));

    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(twipsRect(240, 240, 540, 540));
    picIcon->setPixmap(icon.pixmap(twips(540), twips(540)));
    auto *label1 = new QLabel(buildinfo::appTitle(), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(twipsRect(1080, 240, 1575, 495));
    auto *lblVersion = new QLabel(versionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(twipsRect(1050, 780, 3885, 225));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twipsRect(2040, 1320, 1310, 345));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

} // namespace orvanta
