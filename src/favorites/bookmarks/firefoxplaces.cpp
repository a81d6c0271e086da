#include "firefoxplaces.h"

#include "platform/language.h"
#include "platform/workfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <unordered_map>

namespace orvanta {
namespace {

struct Row
{
    qint64 id = 0;
    int type = 0;
    QString title;
    QString url;
    std::optional<qint64> added;
};

// The driver's own words are English only: a Japanese run leaves them out, the path says
// which file it was.
QString driverDetail(const QSqlError &error)
{
    if (Language::speaksJapanese() || error.text().isEmpty())
        return {};
    return QStringLiteral(" (") + error.text() + u')';
}

// One connection under a name of its own, removed when done.
class Connection
{
public:
    explicit Connection(const QString &file)
        : m_name(QStringLiteral("orvanta-places-") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// What tells a change to the database or its log: the files' stamps (a time may not move
// for writes close together), the change counter of the database, and the salts that a
// log starts over with after a checkpoint.
struct Stamps
{
    FileSystem::FileStamp db, log, index;
    QByteArray dbHead, logHead;
    friend bool operator==(const Stamps &, const Stamps &) = default;

    static std::optional<Stamps> of(const QString &db, const QString &log, const QString &index)
    {
        const auto d = FileSystem::stamp(db);
        const auto l = FileSystem::stamp(log);
        const auto i = FileSystem::stamp(index);
        if (!d || !l || !i)
            return std::nullopt;
        Stamps s{*d, *l, *i, {}, {}};
        if (s.db.regular)
            s.dbHead = FileSystem::readRegularFile(db, 100).data;
        if (s.log.regular)
            s.logHead = FileSystem::readRegularFile(log, 32).data;
        return s;
    }
};

} // namespace

bool FirefoxPlaces::looksLike(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayView("SQLite format 3\0", 16));
}

BookmarkReadResult FirefoxPlaces::read(const QString &path, const FileSystem::StopCheck &stopped,
                                       const BetweenCopies &betweenCopies)
{
    BookmarkReadResult result;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        result.error = QCoreApplication::translate(
            "Bookmarks", "The SQLite driver (libqt6sql6-sqlite) is missing");
        return result;
    }
    // Copies that reads killed midway left go first.
    WorkFolder copyDir(QDir::tempPath(), QStringLiteral("orvanta-places-"));
    if (!copyDir.isValid()) {
        result.error =
            QCoreApplication::translate("Bookmarks", "Cannot make a temporary folder: %1")
                .arg(copyDir.errorString());
        return result;
    }
    const QString copy = FileSystem::childPath(copyDir.path(), QStringLiteral("places.sqlite"));
    const QString log = path + QStringLiteral("-wal");
    const QString logCopy = copy + QStringLiteral("-wal");
    const QString index = path + QStringLiteral("-shm");
    std::optional<Connection> connection;
    // Firefox may write while the files are copied, and a checkpoint between the copy of the
    // database and that of its log tears the snapshot: a copy counts only when neither file
    // changed meanwhile and the copy passes SQLite's own check.
    QString problem;
    bool wasStopped = false;
    const FileSystem::StopCheck stop = [&]() -> std::optional<QString> {
        std::optional<QString> why = stopped ? stopped() : std::nullopt;
        wasStopped = wasStopped || why.has_value();
        return why;
    };
    for (int attempt = 0; attempt < kCopyAttempts && !connection; ++attempt) {
        if (attempt > 0)
            QThread::msleep(20UL * ulong(attempt));
        const auto stampsOf = [&]() { return Stamps::of(path, log, index); };
        const auto before = stampsOf();
        if (!before) {
            result.error =
                QCoreApplication::translate("Bookmarks", "Cannot look at the database: %1")
                    .arg(path);
            return result;
        }
        const FileSystem::FileStamp *files[] = {&before->db, &before->log, &before->index};
        for (size_t i = 0; i < 3; ++i) {
            if (i == 0 ? !files[i]->regular : (files[i]->exists && !files[i]->regular)) {
                result.error = QCoreApplication::translate("Bookmarks", "Not a regular file: %1")
                                   .arg(i == 0 ? path : (i == 1 ? log : index));
                return result;
            }
        }
        for (const QString &old : {copy, logCopy, copy + QStringLiteral("-shm")})
            QFile::remove(old);
        IoResult copied = FileSystem::copyRegularFile(path, copy, stop);
        if (copied.ok && betweenCopies)
            betweenCopies(attempt);
        if (copied.ok && before->log.exists)
            copied = FileSystem::copyRegularFile(log, logCopy, stop);
        if (!copied.ok) {
            if (wasStopped) {
                result.error = copied.error;
                return result;
            }
            if (stampsOf() == before) {
                result.error =
                    QCoreApplication::translate("Bookmarks", "Cannot copy the database: %1")
                        .arg(copied.error);
                return result;
            }
            problem = QCoreApplication::translate("Bookmarks", "it changed while it was copied");
            continue; // the log went away meanwhile, as when Firefox closes
        }
        const auto after = stampsOf();
        if (after != before) {
            problem = QCoreApplication::translate("Bookmarks", "it changed while it was copied");
            continue;
        }
        connection.emplace(copy);
        QSqlDatabase db = connection->db();
        if (!db.open()) {
            result.error =
                QCoreApplication::translate("Bookmarks", "Cannot open the database: %1").arg(path) +
                driverDetail(db.lastError());
            return result;
        }
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            result.error =
                QCoreApplication::translate("Bookmarks", "Cannot read the database: %1").arg(path) +
                driverDetail(check.lastError());
            return result;
        }
        if (!check.next() || check.value(0).toString() != u"ok") {
            problem = QCoreApplication::translate("Bookmarks", "the copy is damaged (quick_check)");
            check = QSqlQuery();
            db = QSqlDatabase();
            connection.reset();
        }
    }
    if (!connection) {
        result.error = QCoreApplication::translate(
                           "Bookmarks", "No consistent copy of the database could be made (%1 "
                                        "tries, %2; close Firefox and try again): %3")
                           .arg(kCopyAttempts)
                           .arg(problem, path);
        return result;
    }
    QSqlDatabase db = connection->db();
    std::unordered_map<qint64, Row> rows;
    std::unordered_map<qint64, std::vector<qint64>> children;
    std::unordered_map<QString, qint64> roots;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(
                QStringLiteral("SELECT b.id, b.type, b.parent, b.title, b.dateAdded, p.url, b.guid "
                               "FROM moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id "
                               "ORDER BY b.parent, b.position, b.id"))) {
            result.error = QCoreApplication::translate("Bookmarks",
                                                       "Not a database of Firefox's bookmarks: %1")
                               .arg(path) +
                           driverDetail(query.lastError());
            return result;
        }
        while (query.next()) {
            Row row;
            row.id = query.value(0).toLongLong();
            row.type = query.value(1).toInt();
            const qint64 parent = query.value(2).toLongLong();
            row.title = query.value(3).toString();
            const qint64 added = query.value(4).toLongLong(); // microseconds since 1970
            if (added > 0)
                row.added = added / 1'000'000;
            row.url = query.value(5).toString();
            const QString guid = query.value(6).toString();
            if (!roots.contains(guid))
                roots.emplace(guid, row.id);
            children[parent].push_back(row.id);
            rows.emplace(row.id, std::move(row));
        }
        if (query.lastError().isValid()) {
            result.error =
                QCoreApplication::translate("Bookmarks", "Cannot read the database: %1").arg(path) +
                driverDetail(query.lastError());
            return result;
        }
    }

    static const struct
    {
        const char16_t *guid;
        const char16_t *name;
    } kRoots[] = {{u"menu________", u"ブックマークメニュー"},
                  {u"toolbar_____", u"ブックマークツールバー"},
                  {u"unfiled_____", u"他のブックマーク"},
                  {u"mobile______", u"モバイルのブックマーク"}};
    BookmarkTree &tree = result.tree;
    std::unordered_map<qint64, bool> seen; // a damaged database may link folders in a ring
    for (const auto &root : kRoots) {
        const auto found = roots.find(QString::fromUtf16(root.guid));
        if (found == roots.end())
            continue;
        const Row &top = rows[found->second];
        if (top.type != 2)
            continue;
        const int folder =
            tree.addFolder(BookmarkTree::kRoot, QString::fromUtf16(root.name), top.added);
        seen[top.id] = true;
        struct Open
        {
            int folder;
            qint64 id;
            size_t next;
        };
        std::vector<Open> stack{{folder, top.id, 0}};
        while (!stack.empty()) {
            Open &open = stack.back();
            const auto kids = children.find(open.id);
            if (kids == children.end() || open.next >= kids->second.size()) {
                stack.pop_back();
                continue;
            }
            const qint64 id = kids->second[open.next++];
            if (seen[id])
                continue;
            seen[id] = true;
            const Row &row = rows[id];
            const int parent = open.folder;
            if (row.type == 1) {
                if (!row.url.startsWith(u"place:", Qt::CaseInsensitive))
                    tree.addBookmark(parent, row.title, row.url, row.added);
            } else if (row.type == 2) {
                const int child = tree.addFolder(parent, row.title, row.added);
                stack.push_back({child, id, 0});
            }
        }
        tree.dropIfEmpty(folder);
    }
    result.ok = true;
    return result;
}

} // namespace orvanta
