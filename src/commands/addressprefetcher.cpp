#include "addressprefetcher.h"

#include "favorites/foldernames.h"
#include "favorites/shortcutreader.h"
#include "platform/filesystem.h"

namespace orvanta {

AddressPrefetcher::AddressPrefetcher(int threads)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

AddressPrefetcher::~AddressPrefetcher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void AddressPrefetcher::prefetch(const QStringList &folders)
{
    {
        std::lock_guard lock(m_mutex);
        for (const QString &folder : folders) {
            if (m_folders.contains(folder))
                continue;
            m_folders.insert(folder, State::Queued);
            m_queue.push_back(folder);
        }
    }
    m_changed.notify_all();
}

QString AddressPrefetcher::folderOf(const QString &shortcutPath)
{
    return shortcutPath.left(shortcutPath.lastIndexOf(kPathSeparator));
}

QString AddressPrefetcher::read(const QString &shortcutPath)
{
    const QString folder = folderOf(shortcutPath);
    {
        std::unique_lock lock(m_mutex);
        // A folder being read is waited for rather than read twice.
        m_changed.wait(lock, [&] { return m_folders.value(folder, State::Done) != State::Reading; });
        const auto it = m_addresses.find(shortcutPath);
        if (it != m_addresses.end()) {
            QString address = std::move(it.value());
            m_addresses.erase(it);
            m_changed.notify_all();
            return address;
        }
        // Not read ahead (yet): take the folder out of the queue; it is read here.
        if (m_folders.value(folder) == State::Queued)
            m_folders.insert(folder, State::Done);
    }
    return ShortcutReader::readAddress(shortcutPath);
}

void AddressPrefetcher::work()
{
    for (;;) {
        QString folder;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_stopping || (!m_queue.empty() && m_addresses.size() < kMaxAhead);
            });
            if (m_stopping)
                return;
            folder = m_queue.front();
            m_queue.pop_front();
            if (m_folders.value(folder) != State::Queued)
                continue; // taken over by the batch
            m_folders.insert(folder, State::Reading);
        }
        QHash<QString, QString> read;
        for (const QString &name : FolderNames::shortcutFiles(folder)) {
            const QString path = FileSystem::childPath(folder, name);
            read.insert(path, ShortcutReader::readAddress(path));
        }
        {
            std::lock_guard lock(m_mutex);
            m_addresses.insert(read);
            m_folders.insert(folder, State::Done);
        }
        m_changed.notify_all();
    }
}

} // namespace orvanta
