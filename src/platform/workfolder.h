#pragma once

#include <QString>

namespace orvanta {

// A temporary folder that a later run can tell was abandoned: beside it, NAME.lock stays
// locked for as long as the process that made it lives, killed or not. Making one first
// removes the abandoned folders of the same prefix in the same place.
class WorkFolder
{
public:
    // Makes PARENT/PREFIX plus six random characters, readable by the owner only.
    WorkFolder(const QString &parent, const QString &prefix);
    // Removes the folder with all it holds (unless released), then its lock file.
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return m_lock >= 0; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // The folder has been moved away: only the lock file goes.
    void release() { m_released = true; }

    // Removes what processes that are gone left of PREFIX in PARENT; returns how many.
    static int removeAbandoned(const QString &parent, const QString &prefix);

private:
    QString m_path;
    QString m_error;
    int m_lock = -1;
    bool m_released = false;
};

} // namespace orvanta
