#include "commands/addressprefetcher.h"
#include "favorites/shortcutreader.h"
#include "platform/filesystem.h"
#include "support/treebuilder.h"

#include <QTest>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace orvanta;

namespace {

std::atomic<int> slowReads{0};

// A reader that takes its time, so that a queue outlasts the test's patience.
AddressRead slowReader(const QString &)
{
    ++slowReads;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return QStringLiteral("http://slow/");
}

} // namespace

class PrefetcherTest : public QObject
{
    Q_OBJECT

private slots:
    // Whatever was read ahead, or not, every address is what reading it now gives.
    void givesWhatADirectReadGives_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("step"); // every step-th folder is asked for, the rest passed over
        QTest::newRow("one thread, every folder") << 1 << 1;
        QTest::newRow("two threads, every folder") << 2 << 1;
        QTest::newRow("eight threads, every folder") << 8 << 1;
        QTest::newRow("four threads, every third folder") << 4 << 3;
    }
    void givesWhatADirectReadGives()
    {
        QFETCH(int, threads);
        QFETCH(int, step);
        test::TreeBuilder tree;
        std::vector<AddressPrefetcher::Folder> folders;
        for (int f = 0; f < 60; ++f) {
            AddressPrefetcher::Folder folder{tree.folder(QStringLiteral("F%1").arg(f)), {}};
            for (int i = 0; i < f % 7 * 9; ++i) {
                const QString name = QStringLiteral("s%1.url").arg(i);
                tree.shortcut(QStringLiteral("F%1/%2").arg(f).arg(name),
                              QStringLiteral("http://h/%1/%2").arg(f).arg(i).toLatin1());
                folder.names.append(name);
            }
            folders.push_back(folder);
        }
        tree.fifo(QStringLiteral("F1/fifo.url"));
        folders[1].names.append(QStringLiteral("fifo.url"));
        folders[1].names.append(QStringLiteral("missing.url"));
        folders.push_back({tree.path(QStringLiteral("elsewhere")), {QStringLiteral("x.url")}});

        AddressPrefetcher prefetcher(threads, &ShortcutReader::listedAddressOf);
        for (int round = 0; round < 2; ++round) { // a second start begins afresh
            prefetcher.start(folders);
            for (int f = 0; f < int(folders.size()); f += step) {
                AddressPrefetcher::Cursor cursor = prefetcher.take(f);
                const std::vector<AddressRead> got = cursor.addresses();
                const AddressPrefetcher::Folder &folder = folders[size_t(f)];
                QCOMPARE(got.size(), size_t(folder.names.size()));
                for (int i = 0; i < int(got.size()); ++i)
                    QCOMPARE(got[size_t(i)],
                             ShortcutReader::addressOf(folder.path + u'/' + folder.names.at(i)));
                // What could not be read says why.
                if (f == 1) {
                    QCOMPARE(got[got.size() - 2], AddressRead::failed(kNotRegularFile));
                    QCOMPARE(got[got.size() - 1], AddressRead::failed(ENOENT));
                }
                // By path, in the queued order, as a section asks: a name behind the last
                // one matched, or of another folder, is not found.
                QCOMPARE(cursor.addressOf(folder.path + QStringLiteral("/none.url")), std::nullopt);
                if (!got.empty())
                    QCOMPARE(
                        cursor.addressOf(folder.path + QStringLiteral("x/") + folder.names.at(0)),
                        std::nullopt);
                for (int i = 0; i < int(got.size()); ++i)
                    QCOMPARE(cursor.addressOf(folder.path + u'/' + folder.names.at(i)),
                             std::optional<AddressRead>(got[size_t(i)]));
                if (!got.empty())
                    QCOMPARE(cursor.addressOf(folder.path + u'/' + folder.names.at(0)),
                             std::nullopt);
            }
        }
        QCOMPARE(prefetcher.take(int(folders.size())).addresses(), std::vector<AddressRead>());
    }

    // Destroyed with work queued, the readers end after the run of folders they hold, long
    // before the queue would be done.
    void stopsWithWorkQueued()
    {
        std::vector<AddressPrefetcher::Folder> folders;
        for (int f = 0; f < 400; ++f)
            folders.push_back({QStringLiteral("/nowhere/F%1").arg(f), {QStringLiteral("s.url")}});
        slowReads = 0;
        auto *prefetcher = new AddressPrefetcher(2, &slowReader);
        prefetcher->start(folders);
        auto stopped = std::make_shared<std::promise<void>>();
        std::future<void> done = stopped->get_future();
        std::thread([prefetcher, stopped] {
            delete prefetcher;
            stopped->set_value();
        }).detach();
        QVERIFY2(done.wait_for(std::chrono::seconds(20)) == std::future_status::ready,
                 "the readers did not stop");
        QVERIFY2(slowReads < 400, "the whole queue was read before stopping");
    }
};

QTEST_GUILESS_MAIN(PrefetcherTest)
#include "tst_prefetcher.moc"
