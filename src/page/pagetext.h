#pragma once

#include <QString>

namespace orvanta {

// The link page being built. It holds the header and the sections; the footer is added
// only to the text that is written out.
class PageText
{
public:
    static QString header();
    static QString footer();

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    void append(QStringView more) { m_text.append(more); }
    void setText(const QString &text) { m_text = text; }
    void clear() { m_text.clear(); }

    void putHeaderBack();
    void startOver();
    QString footed() const { return m_text + footer(); }

private:
    QString m_text;
};

} // namespace orvanta
