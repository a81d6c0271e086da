// Imports of a places.sqlite that another process keeps changing as a running Firefox does:
// page size 32 KiB, write-ahead log, an automatic checkpoint each 62 pages of log (2,048,000
// bytes), the log cut back to 4,096,000 bytes, synchronous NORMAL, and the database held under
// the exclusive lock of SQLite's "unix-excl" file system layer (Firefox's default,
// storage.sqlite.exclusiveLock.enabled). Each change is one transaction as Firefox writes a
// bookmark's move: the positions after it shift in both folders, the bookmark gets its new
// place and title, both folders their modification time, and a visit goes into the history.
//
//     bench_busyplaces [--imports N] [--interval MS] [--bookmarks N] [--history N] [--work DIR]
//
// prints one line per figure (key value). An interval of 0 is changes back to back. Every
// import that succeeds is checked: each bookmark in it exactly once, no folder missing.
#include "favorites/bookmarks/bookmarksource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// Two processes of this one executable do the work. The parent fills a new database, closes it,
// starts itself again with --writer, then times BookmarkSource::read on the file while the child
// runs change in a loop. They talk through the child's standard streams: its first output says the
// database is open, and the end of its input tells it to stop. fill, change and wrongIn share one
// numbering: folder f has the id 100 + f, bookmark b the id 1000 + b and a title starting with b
// and its number, by which wrongIn knows it again.
constexpr int kFolders = 100;

// Ends the program when a statement fails, so callers go on without checking.
void exec(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
}

// Runs the prepared statement. Qt starts again at the first placeholder after each run, so loops
// can bind the next row without preparing anew.
void exec(QSqlQuery &query)
{
    if (!query.exec())
        qFatal("%s: %s", qPrintable(query.lastQuery()), qPrintable(query.lastError().text()));
}

// A connection as Firefox's: through unix-excl, with Firefox's settings.
QSqlDatabase firefoxConnection(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"firefox"_s);
    // The vfs parameter is only understood because QSQLITE_OPEN_URI is set below; without it the
    // whole string would be taken as a file name.
    db.setDatabaseName(u"file:"_s + path + u"?vfs=unix-excl"_s);
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=100"_s);
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    // Has to come before WAL is switched on, since SQLite can't change the page size of a database
    // in WAL mode. It shapes the new file in the parent and changes nothing when the writer opens
    // that file later.
    exec(q, u"PRAGMA page_size = 32768"_s);
    exec(q, u"PRAGMA journal_mode = WAL"_s);
    // This and the two settings after it belong to the connection, not to the file, so the writer
    // needs them set again.
    exec(q, u"PRAGMA wal_autocheckpoint = 62"_s);
    exec(q, u"PRAGMA journal_size_limit = 4096000"_s);
    exec(q, u"PRAGMA synchronous = NORMAL"_s);
    return db;
}

QString bookmarkTitle(int bookmark, qint64 generation)
{
    // Bookmark 17 in generation 3 becomes "b17 g3 " and forty x. wrongIn reads the number up to
    // the first blank, so the number must stay in front.
    return u"b%1 g%2 "_s.arg(bookmark).arg(generation) + QString(40, u'x');
}

void createSchema(QSqlQuery &q)
{
    exec(q, u"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
            "LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER "
            "DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 "
            "NOT NULL, last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT "
            "NULL, url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, origin_id INTEGER)"_s);
    exec(q, u"CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, "
            "place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER)"_s);
    exec(q, u"CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER "
            "DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id "
            "INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, "
            "syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT "
            "1)"_s);
    // Made while the tables are empty, so fill keeps them up to date row by row. They also make a
    // change dearer: a shifted position, for one, moves an entry of the index on parent and
    // position.
    for (const char *index :
         {"CREATE UNIQUE INDEX moz_places_url_hashindex ON moz_places (url_hash, url)",
          "CREATE INDEX moz_places_hostindex ON moz_places (rev_host)",
          "CREATE INDEX moz_places_frecencyindex ON moz_places (frecency)",
          "CREATE INDEX moz_places_lastvisitdateindex ON moz_places (last_visit_date)",
          "CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid)",
          "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, "
          "visit_date)",
          "CREATE INDEX moz_historyvisits_dateindex ON moz_historyvisits (visit_date)",
          "CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type)",
          "CREATE INDEX moz_bookmarks_parentindex ON moz_bookmarks (parent, position)",
          "CREATE INDEX moz_bookmarks_itemlastmodifiedindex ON moz_bookmarks (fk, lastModified)",
          "CREATE INDEX moz_bookmarks_dateaddedindex ON moz_bookmarks (dateAdded)",
          "CREATE UNIQUE INDEX moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid)"})
        exec(q, QString::fromLatin1(index));
}

// The roots, kFolders folders under the menu, bookmarks spread over them, and history.
void fill(QSqlDatabase &db, int bookmarks, int history)
{
    QSqlQuery q(db);
    // One transaction around everything; otherwise each insert would be a commit of its own.
    db.transaction();
    createSchema(q);
    exec(q, u"INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES "
            "(1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________'), "
            "(3, 2, 1, 1, 'toolbar', 'toolbar_____'), (5, 2, 1, 3, 'unfiled', "
            "'unfiled_____')"_s);
    q.prepare(u"INSERT INTO moz_bookmarks (id, type, parent, position, title, dateAdded, guid) "
              "VALUES (?, 2, 2, ?, ?, 1700000000000000, ?)"_s);
    // The ids run from 100 to 199, below the first bookmark's 1000. The title's "folder " is what
    // wrongIn counts by, and the roots above don't have it.
    for (int f = 0; f < kFolders; ++f) {
        q.addBindValue(100 + f);
        q.addBindValue(f);
        q.addBindValue(u"folder %1"_s.arg(f));
        q.addBindValue(u"folder%1"_s.arg(f, 6, 10, QChar(u'0')));
        exec(q);
    }
    // The fixed seed gives the same addresses and hashes in each run.
    QRandomGenerator rng(7);
    q.prepare(u"INSERT INTO moz_places (id, url, title, rev_host, visit_count, frecency, "
              "last_visit_date, guid, url_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (int p = 1; p <= history; ++p) {
        const QString host = u"site%1.example"_s.arg(p % 997);
        q.addBindValue(p);
        q.addBindValue(u"https://"_s + host + u"/page/%1?ref=%2"_s.arg(p).arg(rng.generate()));
        q.addBindValue(u"A page of the history, number %1"_s.arg(p));
        QString reversed(host);
        // The host backwards with a dot at its end: site1.example is stored as "elpmaxe.1etis."
        std::reverse(reversed.begin(), reversed.end());
        q.addBindValue(reversed + u'.');
        q.addBindValue(1 + p % 5);
        q.addBindValue(p % 2000);
        q.addBindValue(qint64(1700000000000000) + p);
        q.addBindValue(u"place%1"_s.arg(p, 6, 10, QChar(u'0')));
        // The shift leaves 52 bits, so the hash is never negative as a signed number.
        q.addBindValue(qint64(rng.generate64() >> 12));
        exec(q);
    }
    q.prepare(u"INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) "
              "VALUES (?, ?, 1)"_s);
    // Goes round the history twice, which gives each page two visits.
    for (int v = 0; v < history * 2; ++v) {
        q.addBindValue(1 + v % history);
        q.addBindValue(qint64(1700000000000000) + v);
        exec(q);
    }
    q.prepare(u"INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
              "lastModified, guid) VALUES (?, 1, ?, ?, ?, ?, 1700000000000000, "
              "1700000000000000, ?)"_s);
    // Bookmark 4321 gets the id 5321, page 4322 (with 30000 pages), folder 121 and position 43.
    // Each folder's positions so start at 0 without gaps, which change relies on and keeps up.
    // history is a divisor here and must be at least 1.
    for (int b = 0; b < bookmarks; ++b) {
        q.addBindValue(1000 + b);
        q.addBindValue(1 + b % history);
        q.addBindValue(100 + b % kFolders);
        q.addBindValue(b / kFolders);
        q.addBindValue(bookmarkTitle(b, 0));
        q.addBindValue(u"bkmk%1"_s.arg(b, 8, 10, QChar(u'0')));
        exec(q);
    }
    if (!db.commit())
        qFatal("cannot commit");
}

// One move of a bookmark to another folder and place, with a visit: one transaction.
void change(QSqlDatabase &db, QRandomGenerator &rng, int bookmarks, int history, qint64 generation)
{
    const int bookmark = int(rng.bounded(bookmarks));
    const int to = 100 + int(rng.bounded(kFolders));
    QSqlQuery q(db);
    // Takes the write lock before the first read, so the positions read below still hold when the
    // updates run, and no read has to be raised to a write halfway.
    exec(q, u"BEGIN IMMEDIATE"_s);
    q.prepare(u"SELECT parent, position FROM moz_bookmarks WHERE id = ?"_s);
    q.addBindValue(1000 + bookmark);
    exec(q);
    if (!q.next())
        qFatal("bookmark %d is gone", bookmark);
    const int from = q.value(0).toInt();
    const int fromPosition = q.value(1).toInt();
    q.prepare(u"SELECT count(*) FROM moz_bookmarks WHERE parent = ?"_s);
    q.addBindValue(to);
    exec(q);
    q.next();
    // The place is counted with the bookmark already taken out. In a folder of 50 it is 0 to 49 if
    // the bookmark lives there, else 0 to 50, where 50 puts it at the end. An empty folder gives
    // 0.
    const int toPosition = int(rng.bounded(q.value(0).toInt() + (to == from ? 0 : 1)));
    // Dates follow the generation, not the clock, so they grow by the same step with each change.
    const qint64 now = qint64(1700000000000000) + generation * 1000;
    const auto run = [&](const QString &statement, const QVariantList &values) {
        q.prepare(statement);
        for (const QVariant &v : values)
            q.addBindValue(v);
        exec(q);
    };
    // The gap is closed before the new one is opened, which also makes a move within one folder
    // come out right. Moving B from 1 to 2 in A B C D: C and D drop to 1 and 2, then D goes back
    // to 3, and B takes 2, giving A C B D. The other way round, fromPosition would be out of date
    // by the time it is used.
    run(u"UPDATE moz_bookmarks SET position = position - 1 WHERE parent = ? AND position > ?"_s,
        {from, fromPosition});
    run(u"UPDATE moz_bookmarks SET position = position + 1 WHERE parent = ? AND position >= ?"_s,
        {to, toPosition});
    // Sets the position outright, so it doesn't matter if the shifts above moved this bookmark
    // too.
    run(u"UPDATE moz_bookmarks SET parent = ?, position = ?, title = ?, lastModified = ?, "
        "syncChangeCounter = syncChangeCounter + 1 WHERE id = ?"_s,
        {to, toPosition, bookmarkTitle(bookmark, generation), now, 1000 + bookmark});
    // A move within one folder names the same id twice, but the row is still updated once.
    run(u"UPDATE moz_bookmarks SET lastModified = ?, syncChangeCounter = syncChangeCounter + 1 "
        "WHERE id IN (?, ?)"_s,
        {now, from, to});
    const int place = 1 + int(rng.bounded(history));
    run(u"INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (?, ?, 1)"_s,
        {place, now});
    run(u"UPDATE moz_places SET visit_count = visit_count + 1, last_visit_date = ?, frecency = "
        "frecency + 1 WHERE id = ?"_s,
        {now, place});
    // The commit that fills the log up to the checkpoint limit runs the checkpoint itself, before
    // it returns.
    exec(q, u"COMMIT"_s);
}

int runWriter(const QString &path, int intervalMs, int bookmarks, int history)
{
    QSqlDatabase db = firefoxConnection(path);
    QRandomGenerator rng(11);
    // Printed only once the database is open. The flush is needed because output to a pipe is held
    // back, and the parent would wait in vain.
    std::printf("ready\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    // Until the parent closes standard input (or goes away).
    std::atomic<bool> stop = false;
    // The blocking read has a thread of its own, so the loop below only looks at a flag, which is
    // atomic because both threads use it.
    QThread *watcher = QThread::create([&] {
        char c;
        while (std::fread(&c, 1, 1, stdin) == 1) {
        }
        stop = true;
    });
    watcher->start();
    qint64 changes = 0;
    while (!stop) {
        change(db, rng, bookmarks, history, ++changes);
        if (intervalMs > 0) {
            // Due times count from the start, not from the last change, so a slow change is caught
            // up. At 15 ms the third is due at 45: done at 40 it waits 5, done at 50 it goes
            // straight on.
            const qint64 next = changes * intervalMs;
            const qint64 wait = next - clock.elapsed();
            if (wait > 0)
                QThread::msleep(ulong(wait));
        }
    }
    // The loop ends only after the watcher has set stop, its last act, so this wait is short.
    watcher->wait();
    delete watcher;
    // Goes to standard error, which the parent passes through; it doesn't read or print the
    // writer's standard output.
    std::fprintf(stderr, "changes %lld in %lld ms\n", static_cast<long long>(changes),
                 static_cast<long long>(clock.elapsed()));
    return 0;
}

// Empty when the tree holds each bookmark once in one of the folders, else what is wrong.
QString wrongIn(const BookmarkTree &tree, int bookmarks)
{
    std::vector<int> seen(size_t(bookmarks), 0);
    int folders = 0;
    for (int i = 1; i < tree.size(); ++i) {
        const BookmarkTree::Item &item = tree.item(i);
        if (item.isFolder) {
            // Folders with other titles, such as the roots, are passed over without an error.
            folders += item.title.startsWith(u"folder ") ? 1 : 0;
            continue;
        }
        bool ok = false;
        // "b17 g3 xxx" is cut to "b17", then to "17". A title that doesn't give a number in range
        // is reported as a stranger.
        const int b = item.title.section(u' ', 0, 0).mid(1).toInt(&ok);
        if (!ok || b < 0 || b >= bookmarks)
            return u"a stranger: "_s + item.title;
        ++seen[size_t(b)];
    }
    if (folders != kFolders)
        return u"%1 folders"_s.arg(folders);
    // A count of 0 is a bookmark lost between its old and new place, 2 one found in both.
    for (int b = 0; b < bookmarks; ++b)
        if (seen[size_t(b)] != 1)
            return u"bookmark %1 %2 times"_s.arg(b).arg(seen[size_t(b)]);
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{u"writer"_s, u"be the writer of DB"_s, u"DB"_s},
                       {u"imports"_s, u"imports"_s, u"N"_s, u"100"_s},
                       {u"interval"_s, u"ms between changes, 0 back to back"_s, u"MS"_s, u"15"_s},
                       {u"bookmarks"_s, u"bookmarks"_s, u"N"_s, u"5000"_s},
                       {u"history"_s, u"pages in the history"_s, u"N"_s, u"30000"_s},
                       {u"work"_s, u"folder for the database"_s, u"DIR"_s, QDir::tempPath()}});
    parser.process(app);
    const int interval = parser.value(u"interval"_s).toInt();
    const int bookmarks = parser.value(u"bookmarks"_s).toInt();
    const int history = parser.value(u"history"_s).toInt();
    // Has to come before the folder is cleared below, or the writer would delete the database it
    // was started for.
    if (parser.isSet(u"writer"_s))
        return runWriter(parser.value(u"writer"_s), interval, bookmarks, history);

    // A folder of its own, so that removing it leaves the rest of the work folder alone.
    const QString folder = parser.value(u"work"_s) + u"/busyplaces"_s;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + u"/places.sqlite"_s;
    {
        // The block ends the handle's life before removeDatabase, which Qt wants unused, and
        // closing gives up the exclusive lock so that the writer can open the file.
        QSqlDatabase db = firefoxConnection(path);
        fill(db, bookmarks, history);
        // Moves the log into the database file, so the size printed below covers all the data.
        QSqlQuery(db).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"firefox"_s);
    std::printf("database_bytes %lld\n", static_cast<long long>(QFileInfo(path).size()));

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The writer gets the same counts as fill, since it picks its ids from them.
    writer.start(QCoreApplication::applicationFilePath(),
                 {u"--writer"_s, path, u"--interval"_s, QString::number(interval), u"--bookmarks"_s,
                  QString::number(bookmarks), u"--history"_s, QString::number(history)});
    if (!writer.waitForReadyRead(30000))
        qFatal("the writer did not start");
    QThread::msleep(300); // let the log fill and the checkpoints start

    const int imports = parser.value(u"imports"_s).toInt();
    int good = 0;
    int torn = 0;
    std::vector<double> times;
    QStringList failures;
    for (int i = 0; i < imports; ++i) {
        QElapsedTimer clock;
        clock.start();
        const BookmarkReadResult read = BookmarkSource::read(path);
        // Taken before the result is looked at: failed imports count in the median too, and the
        // check's own time doesn't.
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        if (!read.ok) {
            failures.append(read.error);
            continue;
        }
        const QString wrong = wrongIn(read.tree, bookmarks);
        if (!wrong.isEmpty()) {
            ++torn;
            std::fprintf(stderr, "torn: %s\n", qPrintable(wrong));
        } else if (ms <= 3000) {
            // A correct import slower than 3 s is neither good, torn nor failed, so the three
            // figures can add up to less than the imports.
            ++good;
        }
    }
    // The writer sees the end of its input, finishes its current change and leaves.
    writer.closeWriteChannel();
    if (!writer.waitForFinished(30000))
        writer.kill();
    std::sort(times.begin(), times.end());
    std::printf("imports %d\ngood %d\ntorn %d\nfailed %lld\n", imports, good, torn,
                static_cast<long long>(failures.size()));
    // With an even number of imports this is the upper of the two middle times: index 50 of 100.
    std::printf("median_ms %.1f\nslowest_ms %.1f\n", times[times.size() / 2], times.back());
    for (const QString &f : failures.mid(0, 3))
        std::fprintf(stderr, "failure: %s\n", qPrintable(f));
    QDir(folder).removeRecursively();
    // Only torn imports fail the run; failed or slow ones show in the figures alone.
    return torn == 0 ? 0 : 1;
}
