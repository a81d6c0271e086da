#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvanta {

class Dialogs;
struct PageSettings;

// Title decoration: the mark text and both sides take effect at once, the mark kind on OK.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    Form2(PageSettings &settings, Dialogs &dialogs);

    void chkLRMark_Click();
    void txtImage_Change();
    void Command1_Click();
    void Command2_Click();

    // The picture formats the preview shows; names are matched case-sensitively here.
    static QString imageFilter()
    {
        return QStringLiteral("イメージ画像|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.svg;*.webp;"
                              "*.PNG;*.JPG;*.JPEG;*.GIF;*.BMP;*.SVG;*.WEBP");
    }

private:
    PageSettings &m_settings;
    Dialogs &m_dialogs;
    QString m_cmd1FileName; // the dialog's own, new with every showing
    QRadioButton *m_optText = nullptr;
    QRadioButton *m_optImage = nullptr;
    QLabel *m_image1 = nullptr;
    QCheckBox *m_chkLRMark = nullptr;
    QLineEdit *m_txtImage = nullptr;
};

} // namespace orvanta
