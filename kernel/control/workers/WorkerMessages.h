#pragma once
// The event-picture job (GEP_MSG_REQUEST, 608 bytes) and its result (GEP_MSG_RESULT, 524
// bytes) as they travel between GetEventPictureToFile, the picture workers and the
// control's event queue. Little-endian; folder, name and path are UTF-16 wide texts.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kernel::control::workers {

inline constexpr std::size_t kAddressChars = 15;
inline constexpr std::size_t kCredentialChars = 31;
inline constexpr std::size_t kFolderChars = 127;
inline constexpr std::size_t kResultPathChars = 255;

struct GEPRequest {
    static constexpr std::size_t kBytes = 608;
    int32_t id = 0;
    std::string address;
    int32_t videoPort = 0;
    std::string user;
    std::string password;
    int32_t cameraId = 0;
    int32_t timeStamp = 0;
    std::string folder; // UTF-8
    std::string name; // UTF-8, without extension

    // Refuses (false) texts that do not fit their fields instead of cutting them, and a
    // folder and name whose picture path would not fit the result.
    bool valid() const;
    std::array<uint8_t, kBytes> encode() const;
    static bool decode(std::span<const uint8_t> payload, GEPRequest& out);
    // folder / sanitised name + extension (".bmp" or ".jpg").
    std::filesystem::path file(std::string_view extension) const;
};

// Result codes of a job.
inline constexpr int32_t kGepWritten = 1;
inline constexpr int32_t kGepFailed = 2;
inline constexpr int32_t kGepNoConnection = 3;

struct GEPResult {
    static constexpr std::size_t kBytes = 524;
    int32_t id = 0;
    int32_t result = 0;
    std::string path; // UTF-8; cut at a character boundary to 255 wide characters
    int32_t timeStamp = 0;

    std::array<uint8_t, kBytes> encode() const;
    static bool decode(std::span<const uint8_t> payload, GEPResult& out);
};

// PostGEPResult: sends GEP_MSG_RESULT (source 0, key 0, flags 0) to the destination
// module. A failed send is not reported.
void PostGEPResult(int32_t result, int32_t id, int32_t timeStamp, const std::filesystem::path& path,
    uint16_t destinationModule);

} // namespace kernel::control::workers
