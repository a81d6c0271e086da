#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace orvanta::test {

// A small tmpfs of the test's own: another file system than the test's folders, and a disk
// that really fills up. It is mounted in a mount namespace of the calling thread's own
// (children started from it see it too), so nothing outside the test ever sees it and it
// goes with the test. Needs root; `why` says what is missing where it cannot be had.
class ScratchMount
{
public:
    explicit ScratchMount(qint64 bytes)
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        if (!privateNamespace()) {
            m_why = QStringLiteral("no mount namespace of its own: ") +
                    QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
        if (!m_dir.isValid() || ::mount("orvanta-test", QFile::encodeName(m_dir.path()).constData(),
                                        "tmpfs", 0, options.constData()) != 0) {
            m_why = QStringLiteral("tmpfs not mounted: ") +
                    QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &why() const { return m_why; }
    QString path() const { return QDir::cleanPath(m_dir.path()); }

private:
    static bool privateNamespace()
    {
        static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return done;
    }

    QTemporaryDir m_dir;
    QString m_why;
    bool m_mounted = false;
};

} // namespace orvanta::test
