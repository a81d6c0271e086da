#pragma once

#include <QWidget>

class QLineEdit;

namespace orvanta {

struct PageSettings;

// The depth of the add-all batch. Opens with "1", whatever the setting is.
class frmKaisou : public QWidget
{
    Q_OBJECT

public:
    explicit frmKaisou(PageSettings &settings);
    void Command1_Click();

    // The number at the start of the text (0 when there is none), rounded half to even and
    // kept within the 16-bit range.
    static qint16 depthFromText(const QString &text);

private:
    PageSettings &m_settings;
    QLineEdit *m_text1 = nullptr;
};

} // namespace orvanta
