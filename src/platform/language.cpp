/*
 * Chooses between English and Japanese from the environment, and loads and detects the Japanese
 * translation.
 */
#include "language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace orvanta {

bool Language::isJapaneseLocale(const QByteArray &lcAll, const QByteArray &lcMessages,
                                const QByteArray &lang)
{
    // With LC_ALL empty, LC_MESSAGES "en_US.UTF-8" and LANG "ja_JP.UTF-8" the answer is false:
    // LC_MESSAGES decides and LANG is not reached.
    for (const QByteArray *name : {&lcAll, &lcMessages, &lang})
        if (!name->isEmpty())
            return name->startsWith("ja");
    return false;
}

bool Language::environmentIsJapanese()
{
    return isJapaneseLocale(qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG"));
}

bool Language::speaksJapanese()
{
    // Without a translation translate() returns its source text, so a differing result shows that
    // one is installed.
    return QCoreApplication::translate("Language", "English",
                                       "the name of the language these texts are in") !=
           QLatin1StringView("English");
}

bool installJapaneseTexts(QCoreApplication &app)
{
    // Built in as a resource: an installed program needs no file for it.
    auto *texts = new QTranslator(&app);
    if (texts->load(QStringLiteral(":/orvanta/translations/orvanta_ja.qm")) &&
        QCoreApplication::installTranslator(texts))
        return true;
    delete texts;
    qWarning("orvanta: the program's Japanese texts cannot be loaded");
    return false;
}

} // namespace orvanta
