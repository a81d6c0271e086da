#pragma once

#include "fixfiles.h"
#include "fixplan.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QJsonObject;
class QLockFile;

namespace orvanta {

// One step of a fix run as its journal tells it.
struct FixRecord
{
    enum class State
    {
        Begun,      // written before the step changed anything; it may have been cut short
        Done,       // the step is whole
        LeftAlone,  // nothing was changed (the problem says why)
        Undone,     // taken back
        RolledBack, // cut short, and what it had begun was taken away again
    };
    size_t step = 0;
    FixStep::Action action = FixStep::Action::Move;
    State state = State::Begun;
    QString path;        // where the file was
    QString now;         // where it went: the name a move took, the place in the trash
    QString temp;        // a temporary name the step may have used
    QStringList made;    // the folders a move made, outermost first
    FileLook before;     // the file as it was
    QByteArray after;    // the hash of what the step left
    QByteArray oldBytes; // Rewrite: the bytes it replaced
    FixProblem problem = FixProblem::None;
};

// The journal of one fix run, "$XDG_STATE_HOME/orvanta/fixes/<start time>-<pid>.journal"
// (~/.local/state when the variable is unset): one JSON object a line, appended as the run
// goes, each step written down before it starts and marked when it has ended, and the undo
// marked in it too. A line cut short by the process's end is not read.
class FixJournal
{
public:
    static QString defaultFolder();
    // Holds the folder for one fix or undo at a time (one that died lets go); nullptr while
    // another holds it.
    static std::unique_ptr<QLockFile> lock(const QString &folder);

    // A new run's journal with its plan's head written; nullptr where it cannot be written.
    static std::unique_ptr<FixJournal> create(const QString &folder, const FixPlan &plan,
                                              FixProblem &problem);
    // The newest run that was not taken back whole; nullptr when there is none.
    static std::unique_ptr<FixJournal> newest(const QString &folder);

    ~FixJournal();
    FixJournal(const FixJournal &) = delete;
    FixJournal &operator=(const FixJournal &) = delete;

    const QString &file() const { return m_file; }
    FixKind kind() const { return m_kind; }
    const QString &root() const { return m_root; }
    // Per step, in the order the run began them.
    std::vector<FixRecord> &records() { return m_records; }
    FixRecord *record(size_t step);
    bool ended() const { return m_ended; }
    bool undone() const { return m_undone; }

    // Writes the record's state (with what that state needs) and keeps it; sync puts it on
    // disk before returning, for a step that is about to replace bytes.
    FixProblem write(const FixRecord &record, bool sync = false);
    FixProblem writeEnd(const QString &how);
    FixProblem writeUndoEnd();

private:
    FixJournal() = default;
    FixProblem append(const QJsonObject &line, bool sync);
    void read(const QByteArray &bytes);
    void readLine(const QJsonObject &line);

    QString m_file;
    int m_fd = -1;
    FixKind m_kind = FixKind::MoveDead;
    QString m_root;
    std::vector<FixRecord> m_records;
    QHash<size_t, size_t> m_index; // step to its place in m_records
    bool m_ended = false;
    bool m_undone = false;
};

} // namespace orvanta
