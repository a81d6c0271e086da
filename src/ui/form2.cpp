#include "form2.h"

#include "captionframe.h"
#include "dialogframe.h"
#include "twips.h"

#include "page/pagesettings.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace orvanta {

Form2::Form2(PageSettings &settings, Dialogs &dialogs) : m_settings(settings), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form2"));
    setUpOptionDialog(this, QStringLiteral("タイトルの飾り付け"), twips(4680), twips(1905));

    auto *frame = new CaptionFrame(QStringLiteral("上位ディレクトリの設定"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(twipsRect(240, 120, 2415, 1695));
    m_optText = new QRadioButton(QStringLiteral("文字"), frame);
    m_optText->setObjectName(QStringLiteral("optText"));
    m_optText->setGeometry(twipsRect(120, 600, 735, 255));
    m_optImage = new QRadioButton(QStringLiteral("画像"), frame);
    m_optImage->setObjectName(QStringLiteral("optImage"));
    m_optImage->setGeometry(twipsRect(120, 960, 735, 255));
    m_image1 = new QLabel(frame);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(twipsRect(960, 960, 855, 615));
    m_image1->setScaledContents(true);
    auto *browse = new QPushButton(QStringLiteral(".."), frame);
    browse->setObjectName(QStringLiteral("Command1"));
    browse->setGeometry(twipsRect(1920, 960, 375, 255));

    m_chkLRMark = new QCheckBox(QStringLiteral("両サイド"), this);
    m_chkLRMark->setObjectName(QStringLiteral("chkLRMark"));
    m_chkLRMark->setGeometry(twipsRect(360, 360, 975, 255));
    m_txtImage = new QLineEdit(QStringLiteral("■"), this);
    m_txtImage->setObjectName(QStringLiteral("txtImage"));
    m_txtImage->setGeometry(twipsRect(1440, 720, 975, 270));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command2"));
    ok->setGeometry(twipsRect(2880, 1440, 1335, 375));

    // Load: the kind and both sides come from the settings; the mark box always shows "■".
    m_optText->setChecked(m_settings.textChoice);
    m_optImage->setChecked(m_settings.imageChoice);
    m_chkLRMark->setChecked(m_settings.bothSides == 1);

    connect(m_chkLRMark, &QCheckBox::toggled, this, [this] { chkLRMark_Click(); });
    connect(m_txtImage, &QLineEdit::textChanged, this, [this] { txtImage_Change(); });
    connect(browse, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void Form2::chkLRMark_Click()
{
    m_settings.bothSides = m_chkLRMark->isChecked() ? 1 : 0;
}

void Form2::txtImage_Change()
{
    m_settings.titleMark = m_txtImage->text();
}

void Form2::Command1_Click()
{
    // Failures are passed over: a file that is no picture leaves the preview as it was and
    // is taken as the image all the same; a cancel clears both.
    m_cmd1FileName = m_dialogs.openFileName(imageFilter(), m_cmd1FileName);
    if (m_cmd1FileName.isEmpty()) {
        m_image1->clear();
    } else {
        QImageReader reader(m_cmd1FileName);
        const QImage picture = reader.read();
        if (!picture.isNull())
            m_image1->setPixmap(QPixmap::fromImage(picture));
    }
    m_settings.titleImagePath = m_cmd1FileName;
}

void Form2::Command2_Click()
{
    m_settings.setTextChoice(m_optText->isChecked());
    m_settings.setImageChoice(m_optImage->isChecked());
    close();
}

} // namespace orvanta
