#pragma once

#include <QString>
#include <QtGlobal>

namespace orvanta {

// How sections are written. Every field is read at the point the writer needs it, so a
// change made while a command runs applies from there on.
struct PageSettings
{
    // The mark kind is two choices, as the window's option buttons hold it; titles use the
    // image only when the text choice is off and the image choice on.
    bool textChoice = true;
    bool imageChoice = false;
    QString TitleMark = QStringLiteral("■");
    QString SubMark;
    QString TitleImagePath;
    int BothSides = 0;
    qint16 Depth = 0;
    QString LinkTarget;
    bool UseTable = false;
    bool UseRule = false;
    // アイコンを付ける: each link's kept icon before it, as a data address of at most 16 × 16.
    bool linkIcons = false;

    bool imageMode() const { return !textChoice && imageChoice; }

    // Choosing one option button clears the other; clearing one leaves the other alone.
    void setTextChoice(bool on)
    {
        textChoice = on;
        if (on)
            imageChoice = false;
    }
    void setImageChoice(bool on)
    {
        imageChoice = on;
        if (on)
            textChoice = false;
    }
};

} // namespace orvanta
