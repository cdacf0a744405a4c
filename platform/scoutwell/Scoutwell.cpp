/*
 * Runs an SSDP device search built from the current mode, targets and MX value, either on a worker
 * thread (`Search`) or blocking (`SearchNow`). Both paths filter the results by the device type
 * that matches the mode and store them in `devices_`. The index-based getters then read that list.
 * `Close` sets `closed_`, which makes a worker that finishes afterwards discard its results and
 * raise no event.
 */
#include "platform/scoutwell/Scoutwell.h"

#include "platform/scoutwell/SsdpMessage.h"

#include <QThread>

namespace platform::scoutwell {
namespace {

QByteArray typeOfMode(int mode)
{
    // Mode 10 selects decoder units, and modes 2 and 8 select recorders; any other mode searches
    // for all devices.
    if (mode == Scoutwell::kModeDecoders)
        return kDecoderType;
    if (mode == 2 || mode == Scoutwell::kModeRecorders)
        return kRecorderType;
    return kSearchAll;
}

} // namespace

Scoutwell::Scoutwell(QObject* parent)
    : QObject(parent)
{
}

Scoutwell::~Scoutwell()
{
    // Waits for a running search thread to end before deleting it, so that no worker outlives the
    // object.
    if (running_) {
        running_->wait();
        delete running_;
    }
}

SearchSettings Scoutwell::settings() const
{
    SearchSettings s;
    s.targets = targets_;
    s.searchTarget = typeOfMode(mode_);
    s.mxSeconds = mxSeconds_;
    return s;
}

std::vector<FoundDevice> Scoutwell::keepWanted(std::vector<FoundDevice> found) const
{
    const QByteArray wanted = typeOfMode(mode_);
    // For the all-devices mode, nothing is filtered.
    if (wanted == kSearchAll)
        return found;
    // Drops devices whose type does not equal the wanted type byte for byte.
    std::erase_if(found, [&](const FoundDevice& d) { return d.deviceType.toUtf8() != wanted; });
    return found;
}

int Scoutwell::Search()
{
    // Only one background search at a time.
    if (running_)
        return -1;
    closed_ = false;
    // Shared between the worker, which fills it, and the finished handler, which reads it, so it
    // lives until both are done.
    auto result = std::make_shared<std::vector<FoundDevice>>();
    const SearchSettings s = settings();
    // The settings are copied into the worker, so changing the mode or targets during a search
    // does not affect it.
    running_ = QThread::create([s, result] { *result = runSearch(s); });
    running_->setObjectName(QStringLiteral("DeviceSearch"));
    // Having `this` as the context makes the handler run on this object's thread, even though
    // `finished` comes from the worker.
    connect(running_, &QThread::finished, this, [this, result] {
        running_->deleteLater();
        running_ = nullptr;
        // A `Close` after the start leaves the previous list cleared and raises no event.
        if (closed_)
            return;
        devices_ = keepWanted(std::move(*result));
        emit ReceiveDevice(static_cast<int>(devices_.size()));
    });
    running_->start();
    return 0;
}

void Scoutwell::PrepareSearch()
{
    devices_.clear();
}

int Scoutwell::SearchNow(int /*reserved*/)
{
    closed_ = false;
    // Blocks for the whole search window and replaces the list with the filtered results.
    devices_ = keepWanted(runSearch(settings()));
    return static_cast<int>(devices_.size());
}

void Scoutwell::Close()
{
    closed_ = true;
    devices_.clear();
}

// Returns null outside 0..count-1, which the getters turn into an empty string or 0.
const FoundDevice* Scoutwell::device(int index) const
{
    return index >= 0 && index < static_cast<int>(devices_.size())
        ? &devices_[static_cast<std::size_t>(index)]
        : nullptr;
}

int Scoutwell::GetDeviceCount(int /*reserved*/) const
{
    return static_cast<int>(devices_.size());
}

QString Scoutwell::GetDeviceAddress(int index) const
{
    const FoundDevice* d = device(index);
    return d ? d->address : QString();
}

QString Scoutwell::GetDeviceName(int index) const
{
    const FoundDevice* d = device(index);
    return d ? d->name : QString();
}

QString Scoutwell::GetDeviceBrand(int index) const
{
    const FoundDevice* d = device(index);
    return d ? d->brand : QString();
}

QString Scoutwell::GetDeviceModel(int index) const
{
    const FoundDevice* d = device(index);
    return d ? d->model : QString();
}

int Scoutwell::GetDeviceHttpPort(int index) const
{
    const FoundDevice* d = device(index);
    return d ? d->httpPort : 0;
}

} // namespace platform::scoutwell
