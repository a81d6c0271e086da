#include "firefoxplaces.h"

#include "platform/language.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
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

} // namespace

bool FirefoxPlaces::looksLike(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayView("SQLite format 3\0", 16));
}

BookmarkReadResult FirefoxPlaces::read(const QString &path)
{
    BookmarkReadResult result;
    QTemporaryDir copyDir;
    const QString copy = copyDir.filePath(QStringLiteral("places.sqlite"));
    if (!copyDir.isValid() || !QFile::copy(path, copy)) {
        result.error =
            QCoreApplication::translate("Bookmarks", "Cannot copy the database: %1").arg(path);
        return result;
    }
    for (const char *suffix : {"-wal"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFile::exists(side) && !QFile::copy(side, copy + QLatin1String(suffix))) {
            result.error =
                QCoreApplication::translate("Bookmarks", "Cannot copy the database's log: %1")
                    .arg(side);
            return result;
        }
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        result.error = QCoreApplication::translate(
            "Bookmarks", "The SQLite driver (libqt6sql6-sqlite) is missing");
        return result;
    }
    Connection connection(copy);
    QSqlDatabase db = connection.db();
    if (!db.open()) {
        result.error =
            QCoreApplication::translate("Bookmarks", "Cannot open the database: %1").arg(path) +
            driverDetail(db.lastError());
        return result;
    }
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
