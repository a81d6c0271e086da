#pragma once

#include <QPushButton>

namespace orvanta {

// A push button whose caption wraps onto more lines when it is wider than the button, as the
// captions of the main window's narrow buttons must.
class WrappingButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvanta
