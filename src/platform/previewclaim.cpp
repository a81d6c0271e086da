#include "previewclaim.h"

#include "growingfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace orvanta {

namespace {

// Enough for any number of windows a user opens at once.
constexpr int kMostWindows = 64;

QString numbered(const QFileInfo &usual, int n)
{
    if (n == 1)
        return usual.filePath();
    const QString suffix = usual.suffix();
    const QString stem = suffix.isEmpty() ? usual.fileName() : usual.completeBaseName();
    return usual.path() + u'/' + stem + QString::number(n) +
           (suffix.isEmpty() ? QString() : u'.' + suffix);
}

QString lockPath(const QString &file)
{
    const QFileInfo info(file);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

void removeWithSpare(const QString &file)
{
    QFile::remove(file);
    QFile::remove(GrowingFile(file).sparePath());
}

} // namespace

PreviewClaim::PreviewClaim(const QString &usualPath) : m_path(usualPath)
{
    const QFileInfo usual(usualPath);
    for (int n = 1; n <= kMostWindows; ++n) {
        const QString candidate = numbered(usual, n);
        auto lock = std::make_unique<QLockFile>(lockPath(candidate));
        // Held for the window's whole life: only a holder that has ended gives it up.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_path = candidate;
            m_lock = std::move(lock);
            m_ownFile = n > 1;
            // Left by a window that ended without cleaning up: not this one's to show.
            if (m_ownFile)
                removeWithSpare(m_path);
            return;
        }
        // A folder where no lock can be made (not writable) is shared as it always was;
        // the preview's own write reports what fails.
        if (lock->error() != QLockFile::LockFailedError)
            return;
    }
}

PreviewClaim::~PreviewClaim()
{
    if (m_ownFile)
        removeWithSpare(m_path);
}

} // namespace orvanta
