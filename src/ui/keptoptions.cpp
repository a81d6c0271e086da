/*
 * Restores and records on/off options and the window size in an INI file. keep() first brings an
 * item to its stored state and then writes each later toggle. When no file was given, m_settings
 * stays null, and reads then find nothing while writes do nothing.
 */
#include "keptoptions.h"

#include "uilog.h"

#include <QAbstractButton>
#include <QAction>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace orvanta {

namespace {

// The prefix puts the options into a group of their own, apart from the window's size: "wide" is
// stored as "options/wide".
QString optionKey(const QString &name)
{
    return u"options/"_s + name;
}

const QString kWindowSize = u"window/size"_s;

} // namespace

KeptOptions::KeptOptions(const QString &file) : m_connections(std::make_unique<QObject>())
{
    if (!file.isEmpty())
        m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

KeptOptions::~KeptOptions() = default;

std::optional<bool> KeptOptions::kept(const QString &name) const
{
    // No value means "leave the item as it is", which differs from a stored false.
    if (!m_settings)
        return std::nullopt;
    const QVariant value = m_settings->value(optionKey(name));
    if (!value.isValid())
        return std::nullopt;
    // Anything but the two words written here (a hand-edited file) keeps the default.
    const QString word = value.toString();
    if (word == u"true"_s)
        return true;
    if (word == u"false"_s)
        return false;
    qCWarning(lcUi) << "settings: option" << name << "is neither true nor false:" << word;
    return std::nullopt;
}

void KeptOptions::write(const QString &name, bool on)
{
    if (!m_settings)
        return;
    m_settings->setValue(optionKey(name), on);
    // At once: a program that is killed later keeps what the user chose.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        qCWarning(lcUi) << "settings: not written to" << m_settings->fileName();
}

void KeptOptions::keep(QAction *item, const QString &name)
{
    // Runs before the connection below, so restoring a value does not write it again. trigger() is
    // used because setChecked() would not emit triggered, which handlers may be listening to.
    if (const std::optional<bool> on = kept(name); on && *on != item->isChecked())
        item->trigger();
    QObject::connect(item, &QAction::toggled, m_connections.get(),
                     [this, name](bool on) { write(name, on); });
}

void KeptOptions::keep(QAbstractButton *item, const QString &name)
{
    if (const std::optional<bool> on = kept(name); on && *on != item->isChecked())
        item->click();
    QObject::connect(item, &QAbstractButton::toggled, m_connections.get(),
                     [this, name](bool on) { write(name, on); });
}

std::optional<QSize> KeptOptions::windowSize() const
{
    if (!m_settings)
        return std::nullopt;
    // A missing entry gives an invalid size, and isEmpty() also turns away a zero side such as 0 x
    // 600.
    const QSize size = m_settings->value(kWindowSize).toSize();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

void KeptOptions::setWindowSize(QSize size)
{
    // An unchanged size costs no write. With nothing stored, windowSize() is empty and equals no
    // size, so the first one is written.
    if (!m_settings || windowSize() == size)
        return;
    m_settings->setValue(kWindowSize, size);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        qCWarning(lcUi) << "settings: not written to" << m_settings->fileName();
}

} // namespace orvanta
