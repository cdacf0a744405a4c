#pragma once
// The AVI writer: a process-wide, reference-counted table of recordings, each written to
// one or more AVI files (continued in "<name>-2.avi", "-3.avi", ... at the size limit or
// when the format changes). Compressed frames are written as they come, never re-encoded.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kernel::avi {

// Results.
inline constexpr int32_t kAviSkipped = 1; // no key frame yet
inline constexpr int32_t kAviBadArguments = -1;
inline constexpr int32_t kAviFormatRefused = -2;
inline constexpr int32_t kAviFileNotCreated = -3;
inline constexpr int32_t kAviSizeLimitRefused = -4;
inline constexpr int32_t kAviWriteFailed = -5;

// Options of AVI_Open.
inline constexpr uint32_t kAviRefuseFormatChange = 1;
inline constexpr uint32_t kAviRefuseContinuation = 2;

class AviWriter {
public:
    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    int32_t init(uint16_t slotCount);
    int32_t deinit();
    int32_t open(const std::string& folder, const std::string& name, int32_t videoType, uint32_t frameRate,
        uint32_t width, uint32_t height, int32_t audioType, uint16_t channels, uint32_t sampleRate,
        uint16_t bits, std::span<const uint8_t> config, uint32_t sizeLimit, uint32_t options);
    int32_t writeVideo(int32_t slot, std::span<const uint8_t> data, bool keyFrame, uint32_t sec, uint32_t ms,
        int32_t streamType, uint32_t width, uint32_t height);
    int32_t writeAudio(int32_t slot, std::span<const uint8_t> data, int32_t audioType, uint16_t channels,
        uint32_t sampleRate, uint16_t bits, std::span<const uint8_t> config);
    int32_t close(int32_t slot);

    // The files of an open recording, for the control's messages and tests.
    std::vector<std::string> files(int32_t slot) const;

    struct Slot; // one recording; defined beside the writer's code

private:
    Slot* openSlot(int32_t slot) const;

    mutable std::mutex mutex_;
    int16_t refs_ = 0;
    std::vector<std::unique_ptr<Slot>> slots_;
};

AviWriter& processAviWriter();

int32_t AVI_Init(uint16_t slotCount);
int32_t AVI_Deinit();
int32_t AVI_Open(const std::string& folder, const std::string& name, int32_t videoType, uint32_t frameRate,
    uint32_t width, uint32_t height, int32_t audioType, uint16_t channels, uint32_t sampleRate, uint16_t bits,
    std::span<const uint8_t> config, uint32_t sizeLimit, uint32_t options);
int32_t AVI_WriteVideoFrame(int32_t slot, std::span<const uint8_t> data, bool keyFrame, uint32_t sec,
    uint32_t ms, int32_t streamType, uint32_t width, uint32_t height);
int32_t AVI_WriteAudioFrame(int32_t slot, std::span<const uint8_t> data, int32_t audioType, uint16_t channels,
    uint32_t sampleRate, uint16_t bits, std::span<const uint8_t> config);
int32_t AVI_Close(int32_t slot);

} // namespace kernel::avi
