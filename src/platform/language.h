#pragma once

#include <QByteArray>
#include <QCoreApplication>

namespace orvanta {

// The language of the program's own texts. They are written in English and translated with
// Qt's tools (translations/orvanta_ja.ts, built into the program). The window speaks Japanese
// whatever the locale; the command line speaks Japanese under a Japanese locale and English
// under any other. The texts of the design, pages, shortcuts and reports never change.
namespace Language {

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides, as it does for
// the C library's messages: Japanese when it begins with "ja".
bool isJapaneseLocale(const QByteArray &lcAll, const QByteArray &lcMessages,
                      const QByteArray &lang);
bool environmentIsJapanese();

// Whether the running application has the Japanese texts installed.
bool speaksJapanese();

} // namespace Language

// Installs the program's Japanese texts into the application object for as long as it lives.
// False (with a warning) when they cannot be loaded.
bool installJapaneseTexts(QCoreApplication &app);

} // namespace orvanta
