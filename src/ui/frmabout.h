#pragma once

#include <QDialog>
#include <QIcon>

namespace orvanta {

// The About box; Enter and Esc both press its OK button.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(const QIcon &icon);
    void cmdOK_Click() { close(); }
    static QString versionText();
};

} // namespace orvanta
