#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanta {

// Reads the shortcuts of folders the batch is about to visit on threads of their own, so
// that the file system's latency overlaps the page work. The batch still asks for each
// address as its loop reaches the item; an address not read ahead is read then.
// For the command line only, where nothing can change the batch's course between reads.
class AddressPrefetcher
{
public:
    explicit AddressPrefetcher(int threads);
    ~AddressPrefetcher();
    AddressPrefetcher(const AddressPrefetcher &) = delete;
    AddressPrefetcher &operator=(const AddressPrefetcher &) = delete;

    // Queues folders, in the order they will be visited.
    void prefetch(const QStringList &folders);
    // The address of a shortcut: the one read ahead, or read now.
    QString read(const QString &shortcutPath);

private:
    enum class State
    {
        Queued,
        Reading,
        Done,
    };
    void work();
    static QString folderOf(const QString &shortcutPath);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_queue;
    QHash<QString, State> m_folders;
    QHash<QString, QString> m_addresses; // by shortcut path, taken when read
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    // The readers stay at most this many addresses ahead of the batch.
    static constexpr qsizetype kMaxAhead = 20000;
};

} // namespace orvanta
