/*
 * Writes a stream module's decoded pictures as a numbered series of BMP files, reporting each file
 * in a fixed-size message, and hands one stretched picture to an image sink. start reserves a base
 * name by creating its first file exclusively, then arms the series. Each onPicture, under
 * writeMutex_, writes the next index and sends one SnapshotFileMessage through sendWithRetries.
 * end disarms, and dropClaim removes the reserved first file if it is still empty. ImageSnapshot
 * keeps its sink and target size under its own mutex, and done_ makes later pictures return at
 * once. Both are reached from the decoder through a static callback that takes the object as its
 * user value.
 */
#include "kernel/stream/pictures/SnapshotSeries.h"

#include "kernel/mct/MessageFramework.h"
#include "kernel/stream/pictures/BmpFile.h"
#include "kernel/stream/pictures/PictureFiles.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace kernel::stream::pictures {
namespace {

// Least significant byte first. encode and decode both depend on this order, so changing one
// without the other breaks the message layout.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

// For example, base "/d/cam1" with index 3 gives "/d/cam1_3.bmp".
std::string indexedName(const std::string& base, int32_t index)
{
    return base + "_" + std::to_string(index) + ".bmp";
}

enum class FileClaim { Claimed, Exists, Failed };

// Creates the file only when it does not exist yet, so two series that start at once on
// one name (two modules of a channel, or two programs) never share it.
FileClaim claimFile(const std::string& file)
{
    // Mode "x" opens the file only when it does not exist yet, and fails with EEXIST otherwise.
    // The file is closed at once and stays empty as the claim.
    std::FILE* f = std::fopen(file.c_str(), "wbx");
    if (f) {
        std::fclose(f);
        return FileClaim::Claimed;
    }
    // errno is read right after the failed fopen. Any error other than EEXIST counts as Failed,
    // which stops the search for a free name.
    return errno == EEXIST ? FileClaim::Exists : FileClaim::Failed;
}

} // namespace

// id, index and last sit at bytes 0, 4 and 8. The module goes in as its low 32 bits at 12 and its
// high 32 bits at 16. The path field fills bytes 20 to 531. A path too long for the field leaves
// it zero, which decodes as "".
std::array<uint8_t, SnapshotFileMessage::kBytes> SnapshotFileMessage::encode() const
{
    std::array<uint8_t, kBytes> out {};
    put32(out.data(), static_cast<uint32_t>(id));
    put32(out.data() + 4, static_cast<uint32_t>(index));
    put32(out.data() + 8, static_cast<uint32_t>(last));
    put32(out.data() + 12, static_cast<uint32_t>(module));
    put32(out.data() + 16, static_cast<uint32_t>(module >> 32));
    putWideField(std::span<uint8_t>(out).subspan(20), path);
    return out;
}

bool SnapshotFileMessage::decode(std::span<const uint8_t> payload, SnapshotFileMessage& out)
{
    // Only a payload of exactly 532 bytes is accepted, so a truncated or padded message is
    // refused.
    if (payload.size() != kBytes)
        return false;
    out.id = static_cast<int32_t>(get32(payload.data()));
    out.index = static_cast<int32_t>(get32(payload.data() + 4));
    out.last = static_cast<int32_t>(get32(payload.data() + 8));
    out.module = uint64_t { get32(payload.data() + 12) } | uint64_t { get32(payload.data() + 16) } << 32;
    out.path = getWideField(payload.subspan(20));
    return true;
}

MessageSender mctSender()
{
    return [](uint16_t destination, uint16_t code, std::span<const uint8_t> payload) {
        return mct::MCT_SendMessage(
            0, code, 0, destination, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()));
    };
}

bool sendWithRetries(
    const MessageSender& sender, uint16_t destination, uint16_t code, std::span<const uint8_t> payload)
{
    // Attempt 0 and 51 retries make 52 sends, with a 10 ms sleep only before each retry, so about
    // 510 ms of waiting at most. Only the low byte of the result is tested for 0.
    for (int attempt = 0; attempt <= 51; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if ((sender(destination, code, payload) & 0xFF) == 0)
            return true;
    }
    return false;
}

SnapshotSeries::SnapshotSeries(uint16_t destinationModule, uint64_t moduleRef, MessageSender sender)
    : destination_(destinationModule)
    , moduleRef_(moduleRef)
    , sender_(std::move(sender))
{
}

std::filesystem::path SnapshotSeries::fileOf(int32_t index) const
{
    return std::filesystem::path(indexedName(base_, index));
}

bool SnapshotSeries::start(int32_t snapshotId, std::string_view folder, std::string_view name,
    int32_t /*fileType*/, int32_t count, int32_t intervalMs)
{
    // A second start while armed is refused, so end must run before a new series.
    if (folder.empty() || count <= 0 || intervalMs <= 0 || armed_.load())
        return false;
    const std::filesystem::path dir = folderPath(folder);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec); // not reported: the files then fail
    const std::string safeName = sanitiseFileName(name);
    std::string base = (dir / safeName).string();
    bool reserved = false;
    // n is the next suffix to try, while the first pass uses the bare name. The length check
    // repeats on every pass because "-n" lengthens the name. It measures index `count`, the
    // longest file name of the series. For example, count 3 and name cam1 check "cam1_3.bmp"
    // against 255 units.
    for (int n = 2;; ++n) {
        // The longest path of the series must fit the message's wide field.
        if (utf16Length(indexedName(base, count)) > SnapshotFileMessage::kPathBytes / 2 - 1)
            return false;
        const FileClaim claim = claimFile(indexedName(base, 1));
        if (claim == FileClaim::Claimed) {
            reserved = true;
            break;
        }
        // Suffixes up to "-999" are tried. When the loop stops without a claim, reserved stays
        // false, so dropClaim never removes a file this series did not create.
        if (claim == FileClaim::Failed || n >= 1000)
            break; // the folder is unusable: the series runs and reports empty paths
        base = (dir / (safeName + "-" + std::to_string(n))).string();
    }
    // State is set under writeMutex_, so a decode thread inside onPicture sees the old or the new
    // series, never a mix. armed_ is stored last.
    std::lock_guard lock(writeMutex_);
    base_ = base;
    claimed_ = reserved;
    requested_ = count;
    snapshotId_ = snapshotId;
    intervalMs_ = intervalMs;
    written_.store(0);
    done_.store(false);
    armed_.store(true);
    return true;
}

void SnapshotSeries::dropClaim()
{
    // The empty first file that held the name, when no picture replaced it.
    if (claimed_ && written_.load() == 0) {
        std::error_code ec;
        const std::filesystem::path first = fileOf(1);
        if (std::filesystem::file_size(first, ec) == 0 && !ec)
            std::filesystem::remove(first, ec);
    }
    claimed_ = false;
}

SnapshotSeries::~SnapshotSeries()
{
    std::lock_guard lock(writeMutex_);
    dropClaim();
}

int SnapshotSeries::onPicture(const uint8_t* picture, int32_t width, int32_t height)
{
    std::lock_guard lock(writeMutex_);
    // Pictures before start, after end or beyond the requested count are dropped, with no message
    // and no file.
    if (!armed_.load() || written_.load() >= requested_)
        return 0;
    // The index is used up before writing, so a failed write still gets a message with an empty
    // path. last is 1 when index equals requested_; with count 3, only the third message has it.
    const int32_t index = written_.load() + 1;
    written_.store(index);
    SnapshotFileMessage message;
    message.id = snapshotId_;
    message.index = index;
    message.last = index == requested_ ? 1 : 0;
    message.module = moduleRef_;
    const std::string file = indexedName(base_, index);
    // The picture is read as width × 3 × height bytes of unpadded BGR rows.
    if (picture && width > 0 && height > 0
        && writeBmpFile(file, std::span<const uint8_t>(picture, static_cast<std::size_t>(width) * 3 * height),
            static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
        message.path = file;
    // done_ is set after the first picture, whether or not its file was written.
    done_.store(true);
    const auto payload = message.encode();
    // The send result is not used: onPicture returns 0 either way.
    sendWithRetries(sender_, destination_, mct::RPM_MSG_SNAPSHOT_FILE, payload);
    return 0;
}

bool SnapshotSeries::end()
{
    std::lock_guard lock(writeMutex_);
    // exchange reports whether a series was armed and clears the flag in one step, so a second end
    // returns false. dropClaim still runs on every call.
    const bool was = armed_.exchange(false);
    dropClaim();
    return was;
}

void SnapshotSeries::callback(const uint8_t* picture, int32_t width, int32_t height, void* user)
{
    static_cast<SnapshotSeries*>(user)->onPicture(picture, width, height);
}

std::vector<uint8_t> stretchPicture(std::span<const uint8_t> picture, int32_t width, int32_t height,
    int32_t targetWidth, int32_t targetHeight)
{
    // Sizes that are zero or negative, targets above 16384 per side, and a source shorter than
    // width × 3 × height all give an empty result instead of a buffer.
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || targetWidth > 16384
        || targetHeight > 16384 || picture.size() < static_cast<std::size_t>(width) * 3 * height)
        return {};
    std::vector<uint8_t> out(static_cast<std::size_t>(targetWidth) * 3 * targetHeight);
    for (int32_t y = 0; y < targetHeight; ++y) {
        // Nearest source row, rounded down. 64-bit arithmetic keeps y × height from overflowing.
        // For example, height 3 stretched to 6 maps rows 0 to 5 onto 0, 0, 1, 1, 2, 2.
        const int64_t sy = int64_t { y } * height / targetHeight;
        for (int32_t x = 0; x < targetWidth; ++x) {
            const int64_t sx = int64_t { x } * width / targetWidth;
            std::memcpy(&out[(static_cast<std::size_t>(y) * targetWidth + x) * 3],
                &picture[(static_cast<std::size_t>(sy) * width + sx) * 3], 3);
        }
    }
    return out;
}

void ImageSnapshot::arm(Sink sink, int32_t targetWidth, int32_t targetHeight)
{
    std::lock_guard lock(mutex_);
    // arm also clears done_, so one ImageSnapshot can take a new picture after an earlier one.
    sink_ = std::move(sink);
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
    done_.store(false);
}

int ImageSnapshot::onPicture(const uint8_t* picture, int32_t width, int32_t height)
{
    // Once done, pictures return 0 without taking the mutex.
    if (done_.load())
        return 0;
    std::lock_guard lock(mutex_);
    // With no sink armed or no picture the result is -1. done_ stays false, so the next picture is
    // tried.
    if (!sink_ || !picture)
        return -1;
    const auto stretched
        = stretchPicture(std::span<const uint8_t>(picture,
                             width > 0 && height > 0 ? static_cast<std::size_t>(width) * 3 * height : 0),
            width, height, targetWidth_, targetHeight_);
    if (stretched.empty() || !sink_(stretched, targetWidth_, targetHeight_))
        return -1;
    // The picture counts as done only after the sink has accepted it.
    done_.store(true);
    return 0;
}

bool ImageSnapshot::waitDone(int checks, int stepMs) const
{
    // Sleeps at most `checks` times. checks <= 0 returns the current state at once.
    for (int i = 0; i < checks && !done_.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    return done_.load();
}

void ImageSnapshot::callback(const uint8_t* picture, int32_t width, int32_t height, void* user)
{
    static_cast<ImageSnapshot*>(user)->onPicture(picture, width, height);
}

} // namespace kernel::stream::pictures
