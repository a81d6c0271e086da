#include "commands/addressprefetcher.h"
#include "favorites/shortcutreader.h"
#include "support/treebuilder.h"

#include <QTest>

using namespace orvanta;

class PrefetcherTest : public QObject
{
    Q_OBJECT

private slots:
    // Whatever was read ahead, or not, every address is what reading it now gives.
    void givesWhatADirectReadGives()
    {
        test::TreeBuilder tree;
        QStringList folders;
        QStringList paths;
        for (int f = 0; f < 40; ++f) {
            folders.append(tree.folder(QStringLiteral("F%1").arg(f)));
            for (int i = 0; i < 30; ++i)
                paths.append(tree.shortcut(QStringLiteral("F%1/s%2.url").arg(f).arg(i),
                                           QStringLiteral("http://h/%1/%2").arg(f).arg(i).toLatin1()));
        }
        tree.fifo(QStringLiteral("F0/fifo.url"));
        paths.append(tree.path(QStringLiteral("F0/fifo.url")));
        paths.append(tree.path(QStringLiteral("F0/missing.url")));
        paths.append(tree.path(QStringLiteral("elsewhere/x.url")));

        for (int threads : {1, 2, 4}) {
            AddressPrefetcher prefetcher(threads);
            prefetcher.prefetch(folders.mid(0, 30)); // the last ten are read on demand
            for (const QString &path : paths)
                QCOMPARE(prefetcher.read(path), ShortcutReader::readAddress(path));
            // Asked again, an address is read again.
            QCOMPARE(prefetcher.read(paths.first()), QStringLiteral("http://h/0/0"));
        }
    }

    void stopsWithWorkQueued()
    {
        test::TreeBuilder tree;
        QStringList folders;
        for (int f = 0; f < 200; ++f) {
            folders.append(tree.folder(QStringLiteral("F%1").arg(f)));
            tree.shortcut(QStringLiteral("F%1/s.url").arg(f), "http://h/");
        }
        AddressPrefetcher prefetcher(2);
        prefetcher.prefetch(folders);
        // Destroyed at once: the threads end without finishing the queue.
    }
};

QTEST_GUILESS_MAIN(PrefetcherTest)
#include "tst_prefetcher.moc"
