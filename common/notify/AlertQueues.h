#pragma once
// The three send queues of notifications: one record per mail recipient, FTP server and
// alert server. Records are typed, so a ',' in a password or a text stays where it belongs.
// Each queue is bounded: a flood of events cannot grow it without end.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace common::notify {

struct MailQueueItem {
    std::string systemName;
    std::string recipient;
    std::string text;
    int64_t queuedLocalSeconds = 0; // local date-time as seconds since 1970, not converted to UTC
    bool wait = true;
};

struct FtpQueueItem {
    std::string server;
    int32_t port = 0;
    std::string user, password;
    std::string localFile;
    std::string remoteFolder;
    bool wait = false;
};

struct AlertServerQueueItem {
    std::string host;
    int32_t port = 0;
    std::string user, password;
    std::string path;
};

inline constexpr size_t kSendQueueCap = 1000;

// Refuses records past its cap, with one log record each time the cap is reached.
template <class Item> class SendQueue {
public:
    explicit SendQueue(std::string_view name, size_t cap = kSendQueueCap)
        : name_(name)
        , cap_(cap)
    {
    }
    bool push(Item item);
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const Item& front() const { return items_.front(); }
    Item take()
    {
        Item i = std::move(items_.front());
        items_.pop_front();
        if (items_.size() < cap_)
            full_ = false;
        return i;
    }
    void clear()
    {
        items_.clear();
        full_ = false;
    }

private:
    std::string name_;
    size_t cap_;
    bool full_ = false;
    std::deque<Item> items_;
};

void LogQueueFull(std::string_view queueName, size_t cap);

template <class Item> bool SendQueue<Item>::push(Item item)
{
    if (items_.size() >= cap_) {
        if (!full_)
            LogQueueFull(name_, cap_);
        full_ = true;
        return false;
    }
    items_.push_back(std::move(item));
    return true;
}

struct AlertQueues {
    SendQueue<MailQueueItem> mail { "mail" };
    SendQueue<FtpQueueItem> ftp { "FTP" };
    SendQueue<AlertServerQueueItem> alert { "alert server" };
    size_t total() const { return mail.size() + ftp.size() + alert.size(); }
    void clear()
    {
        mail.clear();
        ftp.clear();
        alert.clear();
    }
};

} // namespace common::notify
