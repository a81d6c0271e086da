/*
 * Builds the window that decorates titles and writes what the user picks into the PageSettings it
 * was given. The check box, the mark box and the image picker store their values as they change,
 * whereas the two radio buttons are read only by the OK handler. Closing the window in another way
 * therefore keeps the first three and drops the radio choice. The settings and the Dialogs object
 * are held by reference and must outlive the window.
 */
#include "form2.h"

#include "captionframe.h"
#include "twips.h"
#include "windowparts.h"

#include "page/pagesettings.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace orvanta {

Form2::Form2(PageSettings &settings, Dialogs &dialogs) : m_settings(settings), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form2"));
    setUpOptionDialog(this, QStringLiteral("タイトルの飾り付け"), twips(4680), twips(1905));

    auto *frame = makeControl<CaptionFrame>(this, u"Frame1"_s, twipsRect(240, 120, 2415, 1695),
                                            u"上位ディレクトリの設定"_s);
    m_optText =
        makeControl<QRadioButton>(frame, u"optText"_s, twipsRect(120, 600, 735, 255), u"文字"_s);
    m_optImage =
        makeControl<QRadioButton>(frame, u"optImage"_s, twipsRect(120, 960, 735, 255), u"画像"_s);
    m_image1 = makeControl<QLabel>(frame, u"Image1"_s, twipsRect(960, 960, 855, 615));
    m_image1->setScaledContents(true);
    auto *browse =
        makeControl<QPushButton>(frame, u"Command1"_s, twipsRect(1920, 960, 375, 255), u".."_s);

    // Placed in window coordinates, unlike the radio buttons, yet it lies over the frame, which
    // spans 240 to 2655 across and 120 to 1815 down. It has to be made after the frame, because
    // later siblings are stacked on top.
    m_chkLRMark =
        makeControl<QCheckBox>(this, u"chkLRMark"_s, twipsRect(360, 360, 975, 255), u"両サイド"_s);
    m_txtImage =
        makeControl<QLineEdit>(this, u"txtImage"_s, twipsRect(1440, 720, 975, 270), u"■"_s);
    auto *ok =
        makeControl<QPushButton>(this, u"Command2"_s, twipsRect(2880, 1440, 1335, 375), u"OK"_s);

    // Load: the kind and both sides come from the settings; the mark box always shows "■".
    m_optText->setChecked(m_settings.textChoice);
    // The radio buttons share a parent, so Qt keeps them exclusive: if both settings were true,
    // this later call would win.
    m_optImage->setChecked(m_settings.imageChoice);
    m_chkLRMark->setChecked(m_settings.BothSides == 1);

    // Connected after the loading above, so opening the window writes nothing back: a BothSides of
    // 2 shows as unticked and stays 2 until the box is toggled.
    connect(m_chkLRMark, &QCheckBox::toggled, this, [this] { chkLRMark_Click(); });
    connect(m_txtImage, &QLineEdit::textChanged, this, [this] { txtImage_Change(); });
    connect(browse, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { Command2_Click(); });
    pressedByEnter(ok, m_txtImage);
}

void Form2::chkLRMark_Click()
{
    m_settings.BothSides = m_chkLRMark->isChecked() ? 1 : 0;
}

void Form2::txtImage_Change()
{
    m_settings.TitleMark = m_txtImage->text();
}

void Form2::Command1_Click()
{
    // Failures are passed over: a file that is no picture leaves the preview as it was and
    // is taken as the image all the same; a cancel clears both.
    m_cmd1FileName = m_dialogs.openFileName(imageFilter(), m_cmd1FileName);
    // The cancelled dialog has also emptied m_cmd1FileName, so the next one starts without an
    // earlier file.
    if (m_cmd1FileName.isEmpty()) {
        m_image1->clear();
    } else {
        QImageReader reader(m_cmd1FileName);
        const QImage picture = reader.read();
        if (!picture.isNull())
            m_image1->setPixmap(QPixmap::fromImage(picture));
    }
    m_settings.TitleImagePath = m_cmd1FileName;
}

void Form2::Command2_Click()
{
    m_settings.setTextChoice(m_optText->isChecked());
    m_settings.setImageChoice(m_optImage->isChecked());
    close();
}

} // namespace orvanta
