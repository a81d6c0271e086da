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

private:
    PageSettings &m_settings;
    QLineEdit *m_text1 = nullptr;
};

} // namespace orvanta
