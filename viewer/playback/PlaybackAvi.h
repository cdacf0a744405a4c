#pragma once
// AVI output of the playback window without widgets: the back-up of a recorded stretch of one
// channel (folder, file-name prefix, durations, the start check), the pane recordings' icon
// frames, and what a kernel AVI result ends and shows.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::playback {

inline constexpr std::array<std::string_view, 7> kAviDurations { "1m", "2m", "3m", "4m", "5m", "10m", "15m" };
inline constexpr int kDefaultAviDuration = 4; // "5m"
inline constexpr int32_t kAviMaxFileMB = 1000;
inline constexpr int32_t kPaneRecordingMaxMB = 650;
inline constexpr int kTextConverting = 229;
inline constexpr int kTextStopConversion = 227;
inline constexpr int kTextAviStart = 117;
inline constexpr int kTextAviStop = 118;
inline constexpr int kTextAviComplete = 228;
inline constexpr int kTextAviFailed = 230;
inline constexpr std::string_view kConvertError = "Convert Error !";

struct AviState {
    bool bAVIStart = false; // a back-up runs
    int16_t iAVIChannel = -1; // channel number 1-64
    int64_t lAVIStartTime = 0;
    int32_t lAVIConverterID = -1;
    std::array<bool, 4> bAVIRecord {}; // the pane records what it plays
    std::array<int16_t, 4> iAVIIconFrame {};
};

// Seconds of a duration entry ("10m" -> 600); nullopt for an entry that is no such text.
std::optional<int> DurationSeconds(std::string_view entry);
// <app>/AVI/KDT<recorder number>/CH<channel>/, shared by the back-up and pane recordings.
std::filesystem::path AviFolder(const std::filesystem::path& appFolder, int16_t nvrIndex, int16_t channel);
// "CH<channel>_yyyymmdd_hhmmss-Created_" of the start's local time.
std::string BackupPrefix(int16_t channel, int64_t startTime);
// "Rec_KDT<recorder number>_CH<channel>", a pane recording's name; the kernel numbers the parts.
std::string PaneRecordingName(int16_t nvrIndex, int16_t channel);
// A back-up asks for a stretch from 2000 on (a stopped window's start is 0).
bool BackupStartAllowed(int64_t startTime);
// A button caption: longer than seven characters keeps six and "..".
std::string CutCaption(const std::string& text);

// The icon of pane i on a 500 ms tick: picture 36..39 cycling while it records, else 36.
int AviIconTick(AviState& s, int pane);

// What a kernel AVI result does. Only the back-up's own result (or any while none runs)
// ends the back-up; every result shows its message.
struct AviResultEffect {
    bool endsBackup = false;
    bool fillBar = false;
    int text = 0; // a language text, or 0 when `fixed` holds the message
    std::string fixed; // fixed English
    bool lineBreak = false;
};
AviResultEffect AviResult(const AviState& s, int32_t converterId, int32_t result);

} // namespace viewer::playback
