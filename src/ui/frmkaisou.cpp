#include "frmkaisou.h"

#include "dialogframe.h"
#include "twips.h"

#include "page/depthtext.h"
#include "page/pagesettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvanta {

frmKaisou::frmKaisou(PageSettings &settings) : m_settings(settings)
{
    setObjectName(QStringLiteral("frmKaisou"));
    setUpOptionDialog(this, QStringLiteral("階層の指定"), twips(2700), twips(1245));
    m_text1 = new QLineEdit(QStringLiteral("1"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(240, 225, 615, 270));
    auto *label = new QLabel(QStringLiteral("階層下まで含める"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(twipsRect(1080, 240, 1455, 255));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(600, 600, 1575, 495));
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmKaisou::Command1_Click()
{
    m_settings.depth = depthFromText(m_text1->text()).depth;
    close();
}

} // namespace orvanta
