#pragma once
// Shared helpers of the audio device tests: a media pool per test, bounded waits and
// the audio threads still alive.
#include "kernel/media/MediaFrames.h"
#include "kernel/media/MediaPoolManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>

namespace audio_io_test {

// Polls `ready` until it holds or about ten seconds have passed.
template <typename F> bool waitUntil(F&& ready)
{
    for (int i = 0; i < 2000; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ready();
}

// Threads of this process whose OS name starts with "Audio_".
inline int audioThreads()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("Audio_", 0) == 0)
            ++n;
    }
    return n;
}

// Publishes one audio frame of `type` holding `bytes` on a writer session.
inline void writeFrame(int32_t writer, uint32_t type, std::span<const uint8_t> bytes)
{
    using namespace kernel::media;
    MediaAudioFrame* f = nullptr;
    ASSERT_EQ(MPM_GetAudioFrame(writer, f), 0);
    ASSERT_LE(bytes.size(), kAudioFramePayload);
    std::memcpy(f->m_AF_Payload, bytes.data(), bytes.size());
    f->m_AF_pData = f->m_AF_Payload;
    f->m_AF_ulLength = uint32_t(bytes.size());
    f->m_AF_ulStreamType = type;
    ASSERT_EQ(MPM_PutAudioFrame(writer, f), 0);
}

class MediaPoolFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kernel::media::MPM_Init(4096, 256, 64), 0); }
    void TearDown() override { kernel::media::MPM_Deinit(); }
};

} // namespace audio_io_test
