/*
 * Keeps the session video settings, faults, counters and cached pictures shared through
 * DeviceState, and guards every access with one mutex.
 */
#include "tools/simulator/devicehttp/SessionVideo.h"

#include "tools/simulator/devicehttp/PictureHandlers.h"
#include "tools/simulator/media/MediaSource.h"

namespace simulator::devicehttp {

int SessionCounters::attachedNow() const
{
    int n = 0;
    // Sums the open videos over all channels.
    for (const auto& [channel, count] : attached)
        n += count;
    return n;
}

void SessionVideo::setFaults(SessionFaults faults)
{
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

SessionFaults SessionVideo::faults() const
{
    std::lock_guard lock(mutex_);
    return faults_;
}

void SessionVideo::setChannelSize(int channel, QSize size)
{
    std::lock_guard lock(mutex_);
    sizes_[channel] = size;
}

QSize SessionVideo::channelSize(int channel) const
{
    std::lock_guard lock(mutex_);
    auto it = sizes_.find(channel);
    return it == sizes_.end() ? kDefaultSize : it->second;
}

void SessionVideo::setFrameIntervalMs(int ms)
{
    std::lock_guard lock(mutex_);
    // A zero or negative interval falls back to kDefaultFrameIntervalMs.
    frameIntervalMs_ = ms > 0 ? ms : kDefaultFrameIntervalMs;
}

int SessionVideo::frameIntervalMs() const
{
    std::lock_guard lock(mutex_);
    return frameIntervalMs_;
}

SessionCounters SessionVideo::counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

void SessionVideo::sessionOpened()
{
    std::lock_guard lock(mutex_);
    ++counters_.opened;
}

void SessionVideo::sessionClosed()
{
    std::lock_guard lock(mutex_);
    ++counters_.closed;
}

void SessionVideo::videoStarted(int channel)
{
    std::lock_guard lock(mutex_);
    ++counters_.attached[channel];
    ++counters_.attaches[channel];
}

void SessionVideo::videoStopped(int channel)
{
    std::lock_guard lock(mutex_);
    // A channel drops out of attached when its count reaches zero, while attaches keeps the total
    // ever started.
    if (--counters_.attached[channel] <= 0)
        counters_.attached.erase(channel);
}

QByteArray SessionVideo::picture(int channel)
{
    // Read before locking, because channelSize takes the same non-recursive mutex.
    const QSize size = channelSize(channel);
    std::lock_guard lock(mutex_);
    auto& cached = pictures_[channel];
    // The solid JPEG in the channel's colour is rebuilt only when the size changed or nothing is
    // cached yet.
    if (cached.first != size || cached.second.isEmpty()) {
        const media::Rgb c = media::channelColour(channel);
        cached = { size, makeSolidJpeg(size.width(), size.height(), c.r, c.g, c.b) };
    }
    return cached.second;
}

} // namespace simulator::devicehttp
