#pragma once

#include <QWidget>

class QComboBox;

namespace orvanta {

struct PageSettings;

// The target attribute of every link, typed or chosen. Opens with "_blank".
class Form3 : public QWidget
{
    Q_OBJECT

public:
    explicit Form3(PageSettings &settings);
    void Command1_Click();

private:
    PageSettings &m_settings;
    QComboBox *m_combo1 = nullptr;
};

} // namespace orvanta
