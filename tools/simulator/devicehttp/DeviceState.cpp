/*
 * Keeps the simulated device's configuration, injected fault, reply settings, handler tables and
 * two capped request logs behind one mutex that every method takes. Getters return copies made
 * under the lock, so the device thread reads the config or runs a handler after the lock is
 * released, and a handler that calls back into this state does not block on it. A setter's change
 * is seen by the next lookup, while a copy already taken keeps the old value.
 */
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QUuid>

namespace simulator::devicehttp {
namespace {
constexpr std::size_t kMaxReceived = 1000; // the log keeps the latest requests only
}

DeviceState::DeviceState(DeviceConfig config)
    : config_(std::move(config))
{
    // The uuid is fixed once here, so every later config() copy reports the same one; a uuid given
    // by the caller is kept as it is.
    if (config_.uuid.isEmpty())
        config_.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

DeviceConfig DeviceState::config() const
{
    std::lock_guard lock(mutex_);
    // A copy: a later setAuthMode or setAccount does not change a config taken earlier.
    return config_;
}

void DeviceState::setAuthMode(AuthMode mode)
{
    std::lock_guard lock(mutex_);
    config_.auth = mode;
}

void DeviceState::setAccount(const QString& user, const QString& password)
{
    std::lock_guard lock(mutex_);
    config_.user = user;
    config_.password = password;
}

void DeviceState::setFault(Fault fault)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

Fault DeviceState::fault() const
{
    std::lock_guard lock(mutex_);
    return fault_;
}

void DeviceState::setHugeReplyBytes(qint64 bytes)
{
    std::lock_guard lock(mutex_);
    hugeReplyBytes_ = bytes;
}

qint64 DeviceState::hugeReplyBytes() const
{
    std::lock_guard lock(mutex_);
    return hugeReplyBytes_;
}

void DeviceState::setReplyDelayMs(int ms)
{
    std::lock_guard lock(mutex_);
    replyDelayMs_ = ms;
}

int DeviceState::replyDelayMs() const
{
    std::lock_guard lock(mutex_);
    return replyDelayMs_;
}

void DeviceState::addAccount(const QString& user, const QString& password)
{
    std::lock_guard lock(mutex_);
    extraAccounts_[user] = password;
}

std::optional<QString> DeviceState::passwordOf(const QString& user) const
{
    std::lock_guard lock(mutex_);
    // The primary account is checked first, so an extra account added under the same name as
    // config().user is never consulted.
    if (user == config_.user)
        return config_.password;
    auto it = extraAccounts_.find(user);
    // An unknown user yields nullopt, which is distinct from a known account whose password is
    // empty.
    return it == extraAccounts_.end() ? std::nullopt : std::optional<QString>(it->second);
}

void DeviceState::setCgiHandler(const QByteArray& path, CgiHandler handler)
{
    std::lock_guard lock(mutex_);
    cgi_[path] = std::move(handler);
}

void DeviceState::setXmlHandler(int commandId, XmlHandler handler)
{
    std::lock_guard lock(mutex_);
    xml_[commandId] = std::move(handler);
}

void DeviceState::setCommandHandler(int commandCode, CommandHandler handler)
{
    std::lock_guard lock(mutex_);
    commands_[commandCode] = std::move(handler);
}

CgiHandler DeviceState::cgiHandler(const QByteArray& path) const
{
    std::lock_guard lock(mutex_);
    auto it = cgi_.find(path);
    // With no handler of its own, the path falls back to the kCatchAllPath entry; with neither,
    // the empty function tells the caller that nothing answers this path.
    if (it == cgi_.end())
        it = cgi_.find(kCatchAllPath);
    return it == cgi_.end() ? CgiHandler() : it->second;
}

XmlHandler DeviceState::xmlHandler(int commandId) const
{
    std::lock_guard lock(mutex_);
    auto it = xml_.find(commandId);
    return it == xml_.end() ? XmlHandler() : it->second;
}

CommandHandler DeviceState::commandHandler(int commandCode) const
{
    std::lock_guard lock(mutex_);
    auto it = commands_.find(commandCode);
    return it == commands_.end() ? CommandHandler() : it->second;
}

void DeviceState::record(ReceivedRequest request)
{
    std::lock_guard lock(mutex_);
    // The oldest entry is dropped before appending, so the log never exceeds kMaxReceived; the
    // 1001st request removes the first.
    if (received_.size() >= kMaxReceived)
        received_.erase(received_.begin());
    received_.push_back(std::move(request));
}

std::vector<ReceivedRequest> DeviceState::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void DeviceState::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    // Both logs are emptied together, which also resets unauthorizedCount.
    requestLog_.clear();
}

void DeviceState::logRequest(LoggedRequest entry)
{
    std::lock_guard lock(mutex_);
    if (requestLog_.size() >= kMaxReceived)
        requestLog_.erase(requestLog_.begin());
    requestLog_.push_back(std::move(entry));
}

std::vector<LoggedRequest> DeviceState::requestLog() const
{
    std::lock_guard lock(mutex_);
    return requestLog_;
}

int DeviceState::unauthorizedCount(const QString& claimedUser) const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const LoggedRequest& r : requestLog_)
        n += r.status == 401 && r.claimedUser == claimedUser ? 1 : 0;
    return n;
}

void DeviceState::setPorts(quint16 http, quint16 session, quint16 ssdp)
{
    std::lock_guard lock(mutex_);
    httpPort_ = http;
    sessionPort_ = session;
    ssdpPort_ = ssdp;
}

quint16 DeviceState::httpPort() const
{
    std::lock_guard lock(mutex_);
    return httpPort_;
}

quint16 DeviceState::sessionPort() const
{
    std::lock_guard lock(mutex_);
    return sessionPort_;
}

quint16 DeviceState::ssdpPort() const
{
    std::lock_guard lock(mutex_);
    return ssdpPort_;
}

void DeviceState::setSnapshotHandler(SnapshotHandler handler)
{
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(handler);
}

SnapshotHandler DeviceState::snapshotHandler() const
{
    std::lock_guard lock(mutex_);
    return snapshot_;
}

void DeviceState::setRawHandler(const QByteArray& path, RawHandler handler)
{
    std::lock_guard lock(mutex_);
    // An empty handler removes the path's entry, which is how a raw handler is taken off.
    if (handler)
        raw_[path] = std::move(handler);
    else
        raw_.erase(path);
}

RawHandler DeviceState::rawHandler(const QByteArray& path) const
{
    std::lock_guard lock(mutex_);
    const auto it = raw_.find(path);
    // Unlike cgiHandler there is no catch-all fallback; only an exact path match returns a
    // handler.
    return it == raw_.end() ? RawHandler {} : it->second;
}

} // namespace simulator::devicehttp
