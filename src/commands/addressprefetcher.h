#pragma once

#include "favorites/shortcutreader.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvanta {

// Reads the shortcuts of the folders the batch is about to visit on threads of their own, so
// that the file system's latency overlaps the page work and spreads over the cores. Work is
// handed over a run of folders at a time, and the readers stay a bounded number of files
// ahead of the batch. Nothing here touches the batch's state: it only reads files.
class AddressPrefetcher
{
    struct Set;

public:
    using Reader = AddressRead (*)(const QString &shortcutPath);
    struct Folder
    {
        QString path;
        QStringList names; // the shortcut files, in the order their addresses are wanted
    };

    // What was read ahead for one folder, for as long as the cursor is held: the addresses
    // stay where their readers made them, and the read-ahead takes no other folder and
    // starts nothing new meanwhile. An empty cursor has nothing.
    class Cursor
    {
    public:
        Cursor() = default;
        Cursor(Cursor &&other) noexcept;
        Cursor &operator=(Cursor &&other) noexcept;
        ~Cursor();

        // The address of the shortcut file at shortcutPath (or why it could not be read), as
        // a string of the caller's own, when it was read ahead: the names are matched in
        // their queued order, on from the last one matched.
        std::optional<AddressRead> addressOf(QStringView shortcutPath);
        // Every address, one per queued name.
        std::vector<AddressRead> addresses() const;

    private:
        friend class AddressPrefetcher;
        void release();

        AddressPrefetcher *m_owner = nullptr;
        std::shared_ptr<Set> m_set;
        int m_folder = -1;
        qsizetype m_next = 0;
    };

    explicit AddressPrefetcher(int threads, Reader reader);
    ~AddressPrefetcher();
    AddressPrefetcher(const AddressPrefetcher &) = delete;
    AddressPrefetcher &operator=(const AddressPrefetcher &) = delete;

    // Starts on these folders, in the order they will be asked for (from any thread, but not
    // while take() runs). What an earlier start left unread is dropped; its readers finish
    // the run they hold, without being waited for.
    void start(std::vector<Folder> folders);
    // The addresses of folder i of the last start. Waits for a reader that has begun the
    // folder; reads it here when none has. Folders are asked for in rising order, each
    // cursor let go before the next is taken; those passed over are never read.
    Cursor take(int i);

    static int defaultThreads();

private:
    // The folders of one start, shared by the readers that work on them.
    struct Set
    {
        std::vector<Folder> folders;
        std::vector<qsizetype> filesBefore; // files in folders 0 .. i - 1
        std::unique_ptr<std::atomic<bool>[]> done;
        std::vector<std::vector<AddressRead>> results;
        int count = 0;
        std::atomic<int> next{0};        // the first folder no reader has claimed
        std::atomic<int> consumed{0};    // the folders before it are done with
        std::atomic<int> waitingFor{-1}; // the folder the batch waits for
        std::atomic<bool> dropped{false};
        std::atomic<bool> roomWanted{false}; // a reader sleeps until the batch catches up
        bool claimable() const;
        bool claim(int &first, int &last);
    };
    using Runs = std::deque<std::pair<int, int>>;
    void work();
    // Until folder i of set is read, by a reader or here.
    void wait(Set &set, int i);
    std::vector<AddressRead> readFolder(const Set &set, int i) const;
    static void retire(Set &set, Runs &runs, int before);

    const Reader m_reader;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // readers: work or room has come
    std::condition_variable m_ready; // the batch: a folder it waits for is done
    std::shared_ptr<Set> m_set;      // replaced under the mutex, never while take() runs
    Runs m_mine;                     // runs the batch read itself, not yet freed
    bool m_stopping = false;
    bool m_cursorHeld = false;
    // Threads of its own, not the window's pool: the readers wait on the batch for its whole
    // length (a pool's threads would be held all that while) and run at a lower priority
    // than the thread that turns the event loop. Not measured against a pool of readers.
    std::vector<std::thread> m_threads;

    static constexpr qsizetype kMaxAhead = 8192;   // files read and not yet taken
    static constexpr qsizetype kRun = 128;         // files handed over at once
    static constexpr int kSpinMicroseconds = 1000; // the batch's wait before it sleeps
};

} // namespace orvanta
