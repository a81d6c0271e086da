/*
 * Asks for a depth in one text box and stores it in PageSettings when OK is pressed. Closing the
 * window in another way leaves Depth as it was.
 */
#include "frmkaisou.h"

#include "twips.h"
#include "windowparts.h"

#include "page/depthtext.h"
#include "page/pagesettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orvanta {

frmKaisou::frmKaisou(PageSettings &settings) : m_settings(settings)
{
    setObjectName(QStringLiteral("frmKaisou"));
    setUpOptionDialog(this, QStringLiteral("階層の指定"), twips(2700), twips(1245));
    m_text1 = makeControl<QLineEdit>(this, u"Text1"_s, twipsRect(240, 225, 615, 270), u"1"_s);
    makeControl<QLabel>(this, u"Label1"_s, twipsRect(1080, 240, 1455, 255), u"階層下まで含める"_s);
    auto *ok =
        makeControl<QPushButton>(this, u"Command1"_s, twipsRect(600, 600, 1575, 495), u"OK"_s);
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
    pressedByEnter(ok, m_text1);
}

void frmKaisou::Command1_Click()
{
    // The text is not checked here: depthFromText() alone decides what number unusual input
    // becomes, and the window closes whatever was typed.
    m_settings.Depth = depthFromText(m_text1->text()).value;
    close();
}

} // namespace orvanta
