#pragma once

#include <QByteArray>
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
    void append(QStringView more) { m_text.append(more); }
    void setText(const QString &text);
    void clear();

    // Back to its first length characters, as before what was appended after them.
    void truncate(qsizetype length);
    // While kept, the text as it was before the first replacement is kept aside (moved, not
    // copied), for taking a command back without copying the page at every add.
    void keepReplaced(bool keep);
    bool wasReplaced() const { return m_replacedKept; }
    QString takeReplaced();

    void putHeaderBack();
    void resetToHeader();
    QString footed() const { return m_text + footer(); }

    // The text in code page 932, kept up to date as the page grows: each piece is encoded
    // once, when it is first asked for. A trailing half of a surrogate pair waits for its
    // other half; encodedRest() gives it (empty almost always).
    const QByteArray &encoded() const;
    QByteArray encodedRest() const;
    // Changes whenever the text is replaced rather than appended to: while it stays the
    // same, encoded() only ever grows at its end.
    quint64 generation() const { return m_generation; }

private:
    void aboutToReplace();
    void replaced();

    QString m_text;
    QString m_replaced;
    bool m_keepReplaced = false;
    bool m_replacedKept = false;
    quint64 m_generation = 0;
    mutable QByteArray m_encoded;
    mutable qsizetype m_encodedChars = 0;
};

} // namespace orvanta
