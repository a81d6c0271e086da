#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace orvanta {

// The preview file of one window. Two windows running at once must not write one file, so
// a window takes the usual one only while no other holds it, and otherwise one of its own
// beside it ("temp2.html", "temp3.html", …), which it removes when it ends. What a
// window left when it ended without cleaning up (a crash) is taken again by the next.
class PreviewClaim
{
public:
    explicit PreviewClaim(const QString &usualPath);
    ~PreviewClaim();
    PreviewClaim(const PreviewClaim &) = delete;
    PreviewClaim &operator=(const PreviewClaim &) = delete;

    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_ownFile = false; // not the usual one: removed at the end
};

} // namespace orvanta
