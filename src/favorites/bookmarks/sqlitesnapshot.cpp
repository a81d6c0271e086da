#include "sqlitesnapshot.h"

#include "bookmarkslog.h"
#include "platform/language.h"
#include "platform/newfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace orvanta {
namespace {

// The header a log starts each generation with: magic, format, page size, checkpoint count,
// salts and its checksum, written in one piece when the log starts over.
constexpr qint64 kLogHeaderBytes = 32;
// The database's header, with its change counter.
constexpr qint64 kDatabaseHeaderBytes = 100;
// A larger database or log is refused rather than read.
constexpr qint64 kMaxBytes = qint64(512) << 20;

// The driver's own words are English only: a Japanese run leaves them out, the path says
// which file it was.
QString driverDetail(const QSqlError &error)
{
    if (Language::speaksJapanese() || error.text().isEmpty())
        return {};
    return QStringLiteral(" (") + error.text() + u')';
}

QString changedWords()
{
    return QCoreApplication::translate("Bookmarks", "it changed while it was copied");
}

// A log shorter than its header holds no generation yet (one truncated by a checkpoint).
QByteArray logHeader(const QString &log, const FileSystem::FileStamp &stamp)
{
    if (!stamp.regular || stamp.size < kLogHeaderBytes)
        return {};
    QByteArray head = FileSystem::readRegularFile(log, kLogHeaderBytes).data;
    return head.size() == kLogHeaderBytes ? head : QByteArray();
}

} // namespace

struct SqliteSnapshot::Stamps
{
    FileSystem::FileStamp db, log, index;
    QByteArray dbHead, logHead;
};

SqliteSnapshot::SqliteSnapshot(const QString &path) : SqliteSnapshot(path, Options()) {}

SqliteSnapshot::SqliteSnapshot(const QString &path, Options options)
    : m_path(path), m_options(std::move(options))
{
    take();
}

SqliteSnapshot::~SqliteSnapshot()
{
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase SqliteSnapshot::database() const
{
    return isValid() ? QSqlDatabase::database(m_connection, false) : QSqlDatabase();
}

void SqliteSnapshot::fail(Problem problem, const QString &error)
{
    m_problem = problem;
    m_error = error;
    qCDebug(lcBookmarks) << "no snapshot of" << m_path << "after" << m_attempts
                         << "copies:" << error;
}

void SqliteSnapshot::take()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(Problem::NoDriver,
                    QCoreApplication::translate(
                        "Bookmarks", "The SQLite driver (libqt6sql6-sqlite) is missing"));
    // Copies that reads killed midway left go first.
    m_folder = std::make_unique<WorkFolder>(QDir::tempPath(), QStringLiteral("orvanta-places-"));
    if (!m_folder->isValid())
        return fail(Problem::NoWorkFolder,
                    QCoreApplication::translate("Bookmarks", "Cannot make a temporary folder: %1")
                        .arg(m_folder->errorString()));
    m_copy = FileSystem::childPath(m_folder->path(), QFileInfo(m_path).fileName());
    QString why;
    for (int attempt = 0; attempt < m_options.attempts; ++attempt) {
        prepareBuffers();
        const std::optional<Stamps> before = lookAt();
        if (!before)
            return;
        ++m_attempts;
        Outcome outcome = copyOnce(*before, attempt);
        if (outcome == Outcome::Good)
            outcome = openCopy();
        if (outcome == Outcome::Good) {
            qCDebug(lcBookmarks) << "snapshot of" << m_path << "at copy" << m_attempts;
            m_dbBytes = QByteArray();
            m_logBytes = QByteArray();
            return;
        }
        if (outcome == Outcome::Failed)
            return;
        why = outcome == Outcome::Changed
                  ? changedWords()
                  : QCoreApplication::translate("Bookmarks", "the copy is damaged (quick_check)");
    }
    fail(Problem::NoConsistentCopy,
         QCoreApplication::translate("Bookmarks",
                                     "No consistent copy of the database could be made (%1 tries, "
                                     "%2; close %3 and try again): %4")
             .arg(m_attempts)
             .arg(why, m_options.owner, m_path));
}

// Fresh memory costs a page fault for each 4 KiB, which under load made reading a 17 MB
// database take 12 ms instead of 2: the buffers are made and touched before the first look.
void SqliteSnapshot::prepareBuffers()
{
    const auto ready = [](QByteArray &buffer, const QString &path) {
        const auto stamp = FileSystem::stamp(path);
        if (!stamp || !stamp->regular)
            return;
        const qint64 wanted =
            std::min(kMaxBytes + 1, stamp->size + stamp->size / 8 + (qint64(1) << 20));
        if (buffer.capacity() < wanted)
            buffer.fill('\0', wanted);
    };
    ready(m_dbBytes, m_path);
    ready(m_logBytes, m_path + QStringLiteral("-wal"));
}

// The files' state, refusing what is not a regular file (never waited on).
std::optional<SqliteSnapshot::Stamps> SqliteSnapshot::lookAt()
{
    const QString log = m_path + QStringLiteral("-wal");
    const QString index = m_path + QStringLiteral("-shm");
    const auto d = FileSystem::stamp(m_path);
    const auto l = FileSystem::stamp(log);
    const auto i = FileSystem::stamp(index);
    if (!d || !l || !i) {
        fail(Problem::CannotLookAt,
             QCoreApplication::translate("Bookmarks", "Cannot look at the database: %1")
                 .arg(m_path));
        return std::nullopt;
    }
    if (!d->exists) {
        fail(Problem::Missing,
             QCoreApplication::translate("Bookmarks", "No such file: %1").arg(m_path));
        return std::nullopt;
    }
    const std::pair<const FileSystem::FileStamp *, const QString *> files[] = {
        {&*d, &m_path}, {&*l, &log}, {&*i, &index}};
    for (const auto &[stamp, name] : files) {
        if (stamp->exists && !stamp->regular) {
            fail(Problem::NotRegular,
                 QCoreApplication::translate("Bookmarks", "Not a regular file: %1").arg(*name));
            return std::nullopt;
        }
    }
    Stamps s{*d, *l, *i, FileSystem::readRegularFile(m_path, kDatabaseHeaderBytes).data,
             logHeader(log, *l)};
    return s;
}

// Reads the database and then its log, each whole, and whether the two went together; then
// writes them into the copy. Reading into memory keeps the time between the first and the
// last look short: the log must not start over within it.
SqliteSnapshot::Outcome SqliteSnapshot::copyOnce(const Stamps &before, int attempt)
{
    const FileSystem::StopCheck stop = [this]() -> std::optional<QString> {
        std::optional<QString> why = m_options.stopped ? m_options.stopped() : std::nullopt;
        m_stopped = m_stopped || why.has_value();
        return why;
    };
    const QString log = m_path + QStringLiteral("-wal");
    IoResult db = FileSystem::readRegularFileInto(m_path, m_dbBytes, kMaxBytes + 1, stop);
    if (db.ok && m_options.betweenCopies)
        m_options.betweenCopies(attempt);
    IoResult logRead{true, {}};
    m_logBytes.resize(0);
    if (db.ok && before.log.exists)
        logRead = FileSystem::readRegularFileInto(log, m_logBytes, kMaxBytes + 1, stop);
    if (m_stopped) {
        fail(Problem::Stopped, db.ok ? logRead.error : db.error);
        return Outcome::Failed;
    }
    const std::optional<Stamps> after = lookAt();
    if (!after)
        return Outcome::Failed;
    if (!unchangedBetween(before, *after))
        return Outcome::Changed; // the log may have gone away, as when Firefox closes
    if (!db.ok || !logRead.ok) {
        fail(Problem::CannotCopy,
             QCoreApplication::translate("Bookmarks", "Cannot copy the database: %1")
                 .arg((db.ok ? logRead.error : db.error) + QStringLiteral(": ") +
                      (db.ok ? log : m_path)));
        return Outcome::Failed;
    }
    if (m_dbBytes.size() > kMaxBytes || m_logBytes.size() > kMaxBytes) {
        fail(Problem::TooLarge,
             QCoreApplication::translate("Bookmarks", "File too large: %1").arg(m_path));
        return Outcome::Failed;
    }
    if (!before.logHead.isEmpty() && !m_logBytes.startsWith(before.logHead))
        return Outcome::Changed;
    return writeCopy(m_dbBytes, before.log.exists ? &m_logBytes : nullptr);
}

bool SqliteSnapshot::unchangedBetween(const Stamps &before, const Stamps &after)
{
    const bool sameLog = before.logHead == after.logHead && before.log.id == after.log.id &&
                         before.log.exists == after.log.exists && before.db.id == after.db.id;
    // Without a log generation, nothing may have touched the database.
    const bool sameDatabase = before.db == after.db && before.dbHead == after.dbHead;
    return sameLog && (!before.logHead.isEmpty() || sameDatabase);
}

SqliteSnapshot::Outcome SqliteSnapshot::writeCopy(const QByteArray &db, const QByteArray *log)
{
    const QString logCopy = m_copy + QStringLiteral("-wal");
    for (const QString &old : {m_copy, logCopy, m_copy + QStringLiteral("-shm")})
        QFile::remove(old);
    IoResult written = NewFiles::writeFile(m_copy, db);
    if (written.ok && log)
        written = NewFiles::writeFile(logCopy, *log);
    if (written.ok)
        return Outcome::Good;
    fail(Problem::CannotCopy,
         QCoreApplication::translate("Bookmarks", "Cannot copy the database: %1")
             .arg(written.error));
    return Outcome::Failed;
}

// Opens the copy and lets SQLite check it.
SqliteSnapshot::Outcome SqliteSnapshot::openCopy()
{
    m_connection =
        QStringLiteral("orvanta-snapshot-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_copy);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    const auto drop = [&](Outcome outcome) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
        return outcome;
    };
    if (!db.open()) {
        fail(Problem::CannotOpen,
             QCoreApplication::translate("Bookmarks", "Cannot open the database: %1").arg(m_path) +
                 driverDetail(db.lastError()));
        return drop(Outcome::Failed);
    }
    Outcome outcome = Outcome::Good;
    {
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            fail(Problem::CannotRead,
                 QCoreApplication::translate("Bookmarks", "Cannot read the database: %1")
                         .arg(m_path) +
                     driverDetail(check.lastError()));
            outcome = Outcome::Failed;
        } else if (!check.next() || check.value(0).toString() != u"ok") {
            outcome = Outcome::Damaged;
        }
    }
    if (outcome == Outcome::Good)
        return outcome;
    db.close();
    return drop(outcome);
}

} // namespace orvanta
