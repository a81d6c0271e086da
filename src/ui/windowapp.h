#pragma once

#include <QString>

class QApplication;

namespace orvanta {

// Starts the windows: the application object, the real services and the main window.
namespace WindowApp {

int run(int &argc, char **argv, const QString &folder);
// What every window of the program relies on: names, font, icon and Qt's own texts in
// Japanese. Tests that look at the real windows set their application up the same way.
void setUpApplication(QApplication &app);

} // namespace WindowApp

} // namespace orvanta
