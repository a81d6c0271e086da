#pragma once

#include "filesystem.h"

#include <QByteArrayView>
#include <QString>

namespace orvanta {

// A file rewritten after every change of a text that mostly grows at its end, such as the
// preview. A hidden spare beside it takes each new content and then trades places with it
// in one rename, so a reader never sees a file half written, and a failed write leaves
// the file as it was. The spare holds the content of one write before; while the body
// only grows, only what it lacks is written, not the whole file. Where the file system
// cannot trade two names, every write replaces the file whole.
class GrowingFile
{
public:
    explicit GrowingFile(QString path);

    // Makes the file hold body, then tail. lineage names the body's history: while it stays
    // the same from one write to the next, the earlier body is the start of the new one.
    IoResult write(QByteArrayView body, QByteArrayView tail, quint64 lineage);

    QString sparePath() const { return m_sparePath; }
    // What the last write put into a file, in bytes: all of body and tail when it was
    // written whole.
    qint64 bytesWritten() const { return m_bytesWritten; }

private:
    // What this program last wrote into one of the two files.
    struct Copy
    {
        bool known = false;
        quint64 lineage = 0;
        qsizetype bodySize = 0;
        qint64 size = 0;
        FileId id;
        qint64 modifiedNs = 0;
    };

    IoResult writeWhole(QByteArrayView body, QByteArrayView tail);

    QString m_path;
    QString m_sparePath;
    Copy m_shown;
    Copy m_spare;
    bool m_canTrade = true;
    qint64 m_bytesWritten = 0;
};

} // namespace orvanta
