#pragma once

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QObject;
class QSettings;

namespace orvanta {

// The options this program added to the design's (ウィンドウに合わせて広げる, リンク切れを除いて
// 追加する, …) and the window's grown size, kept across restarts in the program's settings
// file ($XDG_CONFIG_HOME/orvanta/orvanta.conf). The design's own settings (the table, the
// rule, the depth, the target, the title decoration) are never written here: they start from
// their defaults every time.
//
// To keep one more option, one line, after its checkable item exists and its handler is
// connected:
//     options.keep(item, u"theOptionsName"_s);
// item is a checkable QAction (an OPTION item; Form1::keepOptions() lists the main window's)
// or QAbstractButton (a tick in a dialog: keep it where the dialog makes it, with the
// KeptOptions its window passes on). A kept value that differs from the item's goes back
// through the item itself (QAction::trigger(), QAbstractButton::click()), so its handler runs
// as after the user's click; each later change of the item is written at once.
class KeptOptions
{
public:
    // file: the settings file; empty keeps nothing (every start with the defaults).
    explicit KeptOptions(const QString &file);
    ~KeptOptions();
    KeptOptions(const KeptOptions &) = delete;
    KeptOptions &operator=(const KeptOptions &) = delete;

    void keep(QAction *item, const QString &name);
    void keep(QAbstractButton *item, const QString &name);

    // The main window's size when it last closed, if kept.
    std::optional<QSize> windowSize() const;
    void setWindowSize(QSize size);

private:
    std::optional<bool> kept(const QString &name) const;
    void write(const QString &name, bool on);

    std::unique_ptr<QSettings> m_settings;
    // The writes' connections end with this object, whichever of it and the items goes first.
    std::unique_ptr<QObject> m_connections;
};

} // namespace orvanta
