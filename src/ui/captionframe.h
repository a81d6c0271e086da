#pragma once

#include <QGroupBox>

namespace orvanta {

// A group box whose frame runs through the middle of its caption, the caption no taller
// than the ideographs' own box: the controls placed just below the caption stay clear of
// both.
class CaptionFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvanta
