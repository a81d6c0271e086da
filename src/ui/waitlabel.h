#pragma once

#include <QLabel>

namespace orvanta {

// The batch's waiting notice: its large caption wraps within the label, each line whole.
class WaitLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvanta
