// The event-picture worker's notifications as the remote-control client would send them,
// from a recorder that answers anything: connects and disconnects, I-frame answers of
// any size and tag, buffer answers. Passes run on this thread; between inputs the job
// is brought to its end. The input is a list of (selector, 24 payload bytes).
#include "kernel/control/workers/GepWorker.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

using namespace kernel;
using namespace kernel::control::workers;

namespace {

constexpr uint32_t kUserData = 0x5A5A;
constexpr std::size_t kOpBytes = 25;
constexpr std::array<uint16_t, 5> kCodes = { mct::RCTL_Msg_State_Connected, mct::RCTL_Msg_State_Disconnected,
    mct::MCTL_GetSingleIFrame_Response_Msg, mct::MCTL_GetSingleIFrame_Buffer_Response_Msg, 0x2202 };

class Port final : public GepStreamPort {
public:
    bool inUse() const override { return inUse_; }
    int32_t channelCode() const override { return 0; }
    bool matchesTarget(const GEPRequest& job) const override { return inUse_ && job.address == "127.0.0.1"; }
    int connect(const GEPRequest&) override
    {
        inUse_ = !refuseConnect;
        return refuseConnect ? -1 : 0;
    }
    void disconnect() override { inUse_ = false; }
    int requestSingleIFrame(uint16_t, uint32_t, uint32_t) override { return refuseRequest ? -1 : 0; }
    int requestSingleIFrameBuffer(uint32_t refuse, uint8_t* buffer, uint32_t, uint32_t) override
    {
        if (refuse == 0 && !buffer)
            __builtin_trap(); // an accepted frame needs somewhere to go
        return 0;
    }
    uint32_t userData() const override { return kUserData; }
    bool refuseConnect = false;
    bool refuseRequest = false;

private:
    bool inUse_ = false;
};

// Gives a small picture for some codecs, fails for the others.
class Decoder final : public PictureDecoder {
public:
    bool open(int16_t codecType) override { return codecType % 3 != 0; }
    void close() override { }
    bool decode(std::span<uint8_t> frame, std::size_t length, std::vector<uint8_t>& picture, int32_t& width,
        int32_t& height) override
    {
        if (length > frame.size())
            __builtin_trap(); // the worker announced more than its buffer holds
        if (length % 2)
            return false;
        width = 1 + int32_t(length % 7);
        height = 1 + int32_t(length % 5);
        picture.assign(std::size_t(width * height * 3), 0x80);
        return true;
    }
};

struct Rig {
    Rig()
    {
        mct::MCT_InitLibrary();
        mct::MCT_Init();
        control = reg();
        notify = reg();
        request = reg();
        folder = std::filesystem::temp_directory_path() / ("dv-gep-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        worker = std::make_unique<GepWorker>(port, notify, request, control, std::make_unique<Decoder>(),
            GepTimeouts { std::chrono::milliseconds(20), std::chrono::milliseconds(20),
                std::chrono::milliseconds(20) });
        if (!worker->allocate())
            __builtin_trap();
    }
    ~Rig()
    {
        worker.reset();
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    static uint16_t reg() { return uint16_t(mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0)); }

    Port port;
    uint16_t control = 0;
    uint16_t notify = 0;
    uint16_t request = 0;
    std::filesystem::path folder;
    std::unique_ptr<GepWorker> worker;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size == 0)
        return 0;
    rig.port.refuseConnect = data[0] & 1;
    rig.port.refuseRequest = data[0] & 2;
    GEPRequest job;
    job.id = 7;
    job.address = "127.0.0.1";
    job.videoPort = 5000;
    job.user = "u";
    job.password = "p";
    job.cameraId = 1 + data[0] % 4;
    job.timeStamp = 1700000000;
    job.folder = rig.folder.string();
    job.name = "ev";
    const auto bytes = job.encode();
    mct::MCT_SendMessage(0, mct::GEP_MSG_REQUEST, 0, rig.request, 0, 0, bytes.data(), bytes.size());
    rig.worker->pass();
    for (std::size_t pos = 1; pos + kOpBytes <= size && pos < 1 + 16 * kOpBytes; pos += kOpBytes) {
        const uint8_t selector = data[pos];
        std::array<uint8_t, 24> payload {};
        std::memcpy(payload.data(), data + pos + 1, payload.size());
        if ((selector & 0x80) == 0) // mostly from the worker's own link
            std::memcpy(payload.data() + 4, &kUserData, sizeof kUserData);
        // Notices are 12 bytes, I-frame answers 24, buffer answers 8; others are cut too.
        const std::size_t length = 4 + (selector >> 2) % 21;
        mct::MCT_SendMessage(
            0, kCodes[selector % kCodes.size()], 0, rig.notify, 0, 0, payload.data(), uint32_t(length));
        rig.worker->pass();
    }
    // Bring the job to its end: the link goes down and every limit runs out.
    for (int i = 0; i < 200 && rig.worker->busy(); ++i) {
        const std::array<uint32_t, 3> down { 0, kUserData, 0 };
        mct::MCT_SendMessage(
            0, mct::RCTL_Msg_State_Disconnected, 0, rig.notify, 0, 0, down.data(), sizeof down);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rig.worker->pass();
    }
    if (rig.worker->busy())
        __builtin_trap(); // a job that never ends
    for (uint16_t id : { rig.control, rig.notify, rig.request })
        while (mct::MCT_PeekMessage(id, nullptr, nullptr, nullptr) != 0) { }
    return 0;
}
