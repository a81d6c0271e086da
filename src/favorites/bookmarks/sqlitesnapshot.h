#pragma once

#include "platform/filesystem.h"
#include "platform/workfolder.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// A consistent copy of an SQLite database that a running browser may be writing meanwhile,
// opened read-only. The live files are only ever read as files: no SQLite connection is
// opened on them, so no lock is taken, nothing is written there and no checkpoint is run
// (Firefox holds its databases under an exclusive lock; a reader's lock would make a
// starting Firefox fail to open them). The database and then its write-ahead log ("-wal")
// are read whole into memory (which keeps the time between the first look and the last one
// short) and written to a private temporary folder; the copy counts only when
//   - the log is the same generation (its 32-byte header: checkpoint count and salts) before
//     the database is read, in the copy and after the log is read: a checkpoint writes
//     into the database only pages the log holds, and the log of one generation only grows,
//     so the copied log restores every page a checkpoint may have changed under the copy;
//   - without a log (a database in rollback mode, or one that was closed), the database is
//     the same file with the same size, times and header (its change counter) before and
//     after;
//   - and the copy passes "PRAGMA quick_check".
// Otherwise it is tried again, attempts times at most.
//
// Use it for any database a browser keeps (places.sqlite, favicons.sqlite, Favicons, ...):
//
//     SqliteSnapshot snapshot(path, {.stopped = stopped});
//     if (!snapshot.isValid())
//         return snapshot.errorString(); // one line, in the run's language
//     QSqlQuery query(snapshot.database());
//     query.exec(...);
//
// The copy and its folder are removed when the snapshot is destroyed: let every QSqlQuery and
// QSqlDatabase taken from it go first. A snapshot is used on the thread that made it.
class SqliteSnapshot
{
public:
    static constexpr int kAttempts = 5;

    enum class Problem
    {
        None,
        NoDriver,         // Qt's SQLite driver is not installed
        NoWorkFolder,     // the temporary folder could not be made
        Missing,          // there is no database at path
        CannotLookAt,     // its status could not be read
        NotRegular,       // the database, its -wal or its -shm is a FIFO, a device, a folder
        CannotCopy,       // reading or writing the copy failed (a full disk, say)
        TooLarge,         // the database or its log is over 512 MiB
        Stopped,          // options.stopped said so
        NoConsistentCopy, // it kept changing, or each copy was damaged
        CannotOpen,       // SQLite cannot open the copy
        CannotRead,       // nor check it
    };

    struct Options
    {
        // Asked before each piece of a copy; a reason ends the snapshot with it (Stopped).
        FileSystem::StopCheck stopped;
        // Called between the copy of the database and that of its log, with the attempt
        // from 0: where tests change the database.
        std::function<void(int attempt)> betweenCopies;
        int attempts = kAttempts;
        // Who to close, in the message of NoConsistentCopy.
        QString owner = QStringLiteral("Firefox");
    };

    explicit SqliteSnapshot(const QString &path);
    SqliteSnapshot(const QString &path, Options options);
    ~SqliteSnapshot();
    SqliteSnapshot(const SqliteSnapshot &) = delete;
    SqliteSnapshot &operator=(const SqliteSnapshot &) = delete;

    bool isValid() const { return m_problem == Problem::None; }
    Problem problem() const { return m_problem; }
    QString errorString() const { return m_error; }
    // How many copies were made, the good one included.
    int attemptsMade() const { return m_attempts; }
    // The copy, open read-only; invalid unless isValid().
    QSqlDatabase database() const;

private:
    struct Stamps;
    enum class Outcome
    {
        Good,
        Changed,
        Damaged,
        Failed
    };
    void take();
    void prepareBuffers();
    std::optional<Stamps> lookAt();
    Outcome copyOnce(const Stamps &before, int attempt);
    static bool unchangedBetween(const Stamps &before, const Stamps &after);
    Outcome writeCopy(const QByteArray &db, const QByteArray *log);
    Outcome openCopy();
    void fail(Problem problem, const QString &error);

    QString m_path;
    Options m_options;
    std::unique_ptr<WorkFolder> m_folder;
    QString m_copy;
    QByteArray m_dbBytes, m_logBytes;
    QString m_connection;
    Problem m_problem = Problem::None;
    QString m_error;
    int m_attempts = 0;
    bool m_stopped = false;
};

} // namespace orvanta
