#include "form3.h"

#include "dialogframe.h"
#include "twips.h"

#include "page/pagesettings.h"

#include <QComboBox>
#include <QPushButton>

namespace orvanta {

Form3::Form3(PageSettings &settings) : m_settings(settings)
{
    setObjectName(QStringLiteral("Form3"));
    setUpOptionDialog(this, QStringLiteral("Targetの指定"), twips(2535), twips(1155));
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->addItems({QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_top"),
                        QStringLiteral("_parent")});
    m_combo1->setEditText(QStringLiteral("_blank"));
    m_combo1->setGeometry(twipsRect(240, 240, 2175, 300));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twipsRect(720, 720, 1215, 375));
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void Form3::Command1_Click()
{
    m_settings.linkTarget = m_combo1->currentText();
    close();
}

} // namespace orvanta
