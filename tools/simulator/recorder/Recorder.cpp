// The simulated recorder's public face; its work is done by Recorder::Impl
// (RecorderImpl.h) in RecorderLifecycle, RecorderMessages, RecorderCommands,
// RecorderStreams, RecorderAudioPost and LiveSessionLog.
#include "tools/simulator/recorder/Recorder.h"

#include "kernel/rctl/RctlNotify.h"
#include "tools/simulator/recorder/RecorderImpl.h"

#include <asio/ip/address_v4.hpp>

#include <cstring>

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;

bool isLoopbackAddress(const std::string& address)
{
    asio::error_code ec;
    const auto a = asio::ip::make_address_v4(address, ec);
    return !ec && a.is_loopback();
}

// ---- Recorder ----

Recorder::Recorder(Options options)
    : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
    // The live fault set starts as a copy of the options; setFaults() later replaces only this
    // copy.
    impl_->faults = impl_->options.faults;
}

Recorder::~Recorder()
{
    stop();
}

bool Recorder::start(std::string* error)
{
    // A second start() of the same object is refused here, before Impl::start runs at all.
    if (running()) {
        if (error)
            *error = "already running";
        return false;
    }
    return impl_->start(error);
}

void Recorder::stop()
{
    impl_->stop();
}

bool Recorder::running() const
{
    std::lock_guard lk(impl_->lock);
    return impl_->running;
}

const std::string& Recorder::address() const
{
    return impl_->options.address;
}

uint16_t Recorder::port() const
{
    // Reports 0 while stopped, even though the front still holds the port of an earlier run.
    return running() ? impl_->front.port() : 0;
}

void Recorder::setFaults(const Faults& faults)
{
    {
        std::lock_guard lk(impl_->lock);
        // A fault set is spread over three places, each with its own lock or atomic: the Impl
        // copy, the login check's refuse flag in the shared state, and the front's stall flag.
        // They are set one after another.
        impl_->faults = faults;
    }
    {
        std::lock_guard sl(impl_->shared->lock);
        impl_->shared->refuse = faults.refuseLogins;
    }
    impl_->front.setStalled(faults.stall);
}

Faults Recorder::faults() const
{
    std::lock_guard lk(impl_->lock);
    return impl_->faults;
}

void Recorder::dropConnections()
{
    if (running())
        impl_->front.dropAll();
}

int Recorder::pushEvent(int channel, uint32_t event, uint32_t time)
{
    std::lock_guard lk(impl_->lock);
    if (!impl_->running)
        return 0;
    RCTL_RemoteEvent ev;
    ev.time = time;
    ev.event = event;
    ev.channel = static_cast<uint16_t>(channel);
    // One notification is built once and copied into a separate record per session, and each
    // record takes its own cookie.
    const std::vector<uint8_t> note = rctl_BuildNotify(kNotifyRemoteEvent, ev);
    int pushed = 0;
    for (const auto& [id, session] : impl_->sessions) {
        // Only trusted sessions whose client registered with SetEvent receive the event.
        if (!session.eventLink || !session.trusted)
            continue;
        VTCServerDataRecord d {};
        d.session = id;
        d.length = static_cast<uint16_t>(note.size());
        d.cookie = impl_->nextCookie++;
        std::memcpy(d.data, note.data(), note.size());
        // Only records the message framework accepted are counted, both in the return value and in
        // eventsPushed.
        if (impl_->toVtc(VTC_Msg_ServerData, d))
            ++pushed;
    }
    impl_->stats.eventsPushed += static_cast<uint64_t>(pushed);
    return pushed;
}

std::vector<PostedAudio> Recorder::postedAudio() const
{
    std::lock_guard lk(impl_->lock);
    // Each running post is drained first, so the counts include frames still waiting in its cache.
    for (auto& [handle, s] : impl_->streams)
        if (s.post)
            impl_->drainPost(s);
    return impl_->posted;
}

std::vector<LiveSessionEvent> Recorder::liveSessions() const
{
    std::lock_guard lk(impl_->lock);
    return impl_->liveLog;
}

Stats Recorder::stats() const
{
    std::lock_guard lk(impl_->lock);
    Stats s = impl_->stats;
    // Login counts come from the shared state, which SharedState::check updates on each login
    // attempt, not from the Impl stats.
    s.loginsAccepted = impl_->shared->accepted;
    s.loginsRefused = impl_->shared->refused;
    return s;
}

} // namespace simulator::recorder
