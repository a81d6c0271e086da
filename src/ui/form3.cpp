/*
 * Offers four preset link targets in an editable combo box and stores the chosen or typed text
 * when OK is pressed. Closing the window in another way leaves LinkTarget unchanged.
 */
#include "form3.h"

#include "twips.h"
#include "windowparts.h"

#include "page/pagesettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace orvanta {

Form3::Form3(PageSettings &settings) : m_settings(settings)
{
    setObjectName(QStringLiteral("Form3"));
    setUpOptionDialog(this, QStringLiteral("Targetの指定"), twips(2535), twips(1155));
    m_combo1 = makeControl<QComboBox>(this, u"Combo1"_s, twipsRect(240, 240, 2175, 300));
    m_combo1->setEditable(true);
    // Without this, Enter in the edit field would add the typed text to the list.
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->addItems({QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_top"),
                        QStringLiteral("_parent")});
    m_combo1->setEditText(QStringLiteral("_blank"));
    auto *ok =
        makeControl<QPushButton>(this, u"Command1"_s, twipsRect(720, 720, 1215, 375), u"OK"_s);
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
    pressedByEnter(ok, m_combo1->lineEdit());
}

void Form3::Command1_Click()
{
    // Takes the edit field's text as it stands, so a typed "main" is stored just like a preset.
    m_settings.LinkTarget = m_combo1->currentText();
    close();
}

} // namespace orvanta
