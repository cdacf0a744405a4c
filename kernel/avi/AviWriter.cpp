/*
 * Records frames into AVI files through one process-wide AviWriter whose slots each hold a
 * recording. open creates the first file and seeks past the header space; writeVideo and
 * writeAudio append chunks and keep their index entries in memory; close, or a continuation after
 * a format change or the size limit, appends idx1 and writes the header from buildAviHeader at
 * offset 0. mutex_ guards the reference count and slot table, and each Slot's mutex its file
 * state, taken in that order. A failed video write or finish deletes the file being written, while
 * earlier files of the recording stay.
 */
#include "kernel/avi/AviWriter.h"

#include "kernel/avi/AviFormat.h"
#include "kernel/mct/MessageFramework.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kernel::avi {

namespace {

// The slot count init uses when it is given 0.
constexpr uint16_t kDefaultSlots = 10;
// A file that cannot be created is retried twice more, half a second apart, so creation can wait
// about a second.
constexpr int kCreateTries = 3;
constexpr auto kCreateRetryDelay = std::chrono::milliseconds(500);
// Index flag marking chunks that hold key frames.
constexpr uint32_t kKeyFrameFlag = 0x10;

// One idx1 entry, written to disk as it lies in memory; offset counts from the movi fourcc.
struct IndexEntry {
    char id[4];
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
};

bool isVideoType(int32_t t)
{
    return t == int32_t(kAviVideoMjpeg) || t == int32_t(kAviVideoMpeg4) || t == int32_t(kAviVideoH264);
}

void le32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Writes every byte of the slices at the file's current position; false on any failure.
bool writeAll(int fd, std::span<iovec> slices)
{
    // Index of the first slice not yet fully written; slices are trimmed in place, so the caller's
    // iovecs change.
    std::size_t first = 0;
    while (first < slices.size()) {
        const ssize_t n
            = ::writev(fd, &slices[first], int(std::min<std::size_t>(slices.size() - first, IOV_MAX)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        auto left = std::size_t(n);
        // A partial write skips the slices it finished and trims the one it stopped in: slices of
        // 8, 100 and 1 bytes with 50 written leave 58 bytes of the second.
        while (first < slices.size() && left >= slices[first].iov_len) {
            left -= slices[first].iov_len;
            ++first;
        }
        if (first < slices.size()) {
            slices[first].iov_base = static_cast<uint8_t*>(slices[first].iov_base) + left;
            slices[first].iov_len -= left;
        }
        // With data still left, zero bytes written would loop forever; zero-length slices were
        // already skipped above.
        if (n == 0)
            return false;
    }
    return true;
}

} // namespace

// One recording; index is -1 while the slot is free and its own position while open, and mutex
// guards the fields once it is open.
struct AviWriter::Slot {
    int fd = -1;
    std::string folder;
    std::string name;
    int32_t fileNumber = 0;
    int32_t index = -1;
    uint32_t sizeLimit = 0;
    uint32_t options = 0;
    int32_t videoType = -1;
    uint32_t frameRate = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t videoChunks = 0;
    uint32_t videoBytes = 0;
    // Set by the first key frame; until then video and audio are skipped. It is kept across
    // continued files.
    bool started = false;
    // hasStart, startSec and startMs are the first video frame's stamp in the current file.
    bool hasStart = false;
    uint32_t startSec = 0;
    uint32_t startMs = 0;
    AviAudioFormat audio;
    uint32_t audioChunks = 0;
    uint32_t audioBytes = 0;
    uint16_t largestAudio = 0;
    // Codec configuration; its first two bytes become the header's extra bytes.
    std::vector<uint8_t> config;
    std::vector<IndexEntry> indexList;
    // Paths of every file of this recording, the last being the one open.
    std::vector<std::string> fileList;
    std::mutex mutex;
    std::array<uint8_t, 65> gsmBlock {};
    // True when gsmBlock holds the first of two frames.
    bool gsmHalf = false;
    std::vector<uint8_t> scratch; // re-packed audio

    uint32_t chunks() const { return videoChunks + audioChunks; }
    // Offset of the next chunk within movi, counted from the movi fourcc: 4 at first, then each
    // chunk's 8-byte header plus the counted bytes.
    uint32_t nextOffset() const { return 4 + videoBytes + audioBytes + 8 * chunks(); }
};

AviWriter::AviWriter() = default;
AviWriter::~AviWriter()
{
    // Releases every reference still held, so files open at exit are finished.
    while (refs_ > 0)
        deinit();
}

namespace {

int createFile(const std::string& path)
{
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        if (attempt + 1 < kCreateTries)
            std::this_thread::sleep_for(kCreateRetryDelay);
    }
    return -1;
}

std::string fileName(const std::string& folder, const std::string& name, int32_t number)
{
    // Number 1 is name.avi, later ones name-2.avi and on; folder is joined as given, so it must
    // end in a separator.
    if (number <= 1)
        return folder + name + ".avi";
    return folder + name + "-" + std::to_string(number) + ".avi";
}

} // namespace

int32_t AviWriter::init(uint16_t slotCount)
{
    std::lock_guard lock(mutex_);
    // refs_ of -1 marks a shutdown in progress.
    if (refs_ < 0 || refs_ == INT16_MAX)
        return -1;
    // Only the first reference builds the slots and starts the message library; later calls only
    // count.
    if (refs_++ == 0) {
        kernel::mct::MCT_InitLibrary();
        const uint16_t n = slotCount ? slotCount : kDefaultSlots;
        slots_.clear();
        for (uint16_t i = 0; i < n; ++i)
            slots_.push_back(std::make_unique<Slot>());
    }
    return 0;
}

int32_t AviWriter::deinit()
{
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        if (refs_ <= 0)
            return 0;
        if (refs_ > 1) {
            --refs_;
            return 0;
        }
        count = slots_.size();
        // close() takes mutex_ itself, so it is released before the slots are closed; -1 meanwhile
        // makes open and init refuse.
        refs_ = -1; // shutting down: new recordings are refused
    }
    for (std::size_t i = 0; i < count; ++i)
        close(int32_t(i));
    std::lock_guard lock(mutex_);
    slots_.clear();
    refs_ = 0;
    kernel::mct::MCT_ShutdownLibrary();
    return 0;
}

AviWriter::Slot* AviWriter::openSlot(int32_t slot) const
{
    // A slot is open only when its recorded index equals its position; the caller holds mutex_.
    if (slot < 0 || std::size_t(slot) >= slots_.size() || slots_[std::size_t(slot)]->index != slot)
        return nullptr;
    return slots_[std::size_t(slot)].get();
}

namespace {

void resetFileCounters(AviWriter::Slot&);

} // namespace

// Finishing, discarding and continuing a file work on a slot whose mutex the caller holds.
namespace detail {

bool finishFile(AviWriter::Slot& s)
{
    // idx1 goes at the current position, right after the last chunk, with 16 bytes per chunk.
    std::vector<uint8_t> head(8);
    std::memcpy(head.data(), "idx1", 4);
    le32(&head[4], 16 * s.chunks());
    std::array<iovec, 2> slices { { { head.data(), head.size() },
        { s.indexList.data(), s.indexList.size() * sizeof(IndexEntry) } } };
    if (!writeAll(s.fd, slices))
        return false;
    AviHeaderValues v;
    v.videoType = isVideoType(s.videoType) ? uint32_t(s.videoType) : 0;
    v.frameRate = s.frameRate;
    v.width = s.width;
    v.height = s.height;
    v.videoChunks = s.videoChunks;
    v.videoBytes = s.videoBytes;
    v.audioChunks = s.audioChunks;
    v.audioBytes = s.audioBytes;
    v.largestAudio = s.largestAudio;
    v.audio = s.audio;
    for (std::size_t i = 0; i < 2 && i < s.config.size(); ++i)
        v.extra[i] = s.config[i];
    const auto header = buildAviHeader(v);
    // pwrite fills the header space at the front without moving the file position.
    return ::pwrite(s.fd, header.data(), header.size(), 0) == ssize_t(header.size());
}

} // namespace detail

static_assert(sizeof(IndexEntry) == 16, "index entries are 16 bytes on disk");

namespace {

void clearSlot(AviWriter::Slot& s)
{
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.index = -1;
    s.folder.clear();
    s.name.clear();
    s.fileNumber = 0;
    s.sizeLimit = s.options = 0;
    s.videoType = -1;
    s.frameRate = s.width = s.height = 0;
    s.started = false;
    s.audio = AviAudioFormat {};
    s.largestAudio = 0;
    s.config.clear();
    s.fileList.clear();
    s.gsmHalf = false;
    resetFileCounters(s);
    // clear() keeps capacity; shrinking frees the index memory of a long recording.
    s.indexList.shrink_to_fit();
}

void resetFileCounters(AviWriter::Slot& s)
{
    s.hasStart = false;
    s.startSec = s.startMs = 0;
    s.videoChunks = s.videoBytes = 0;
    s.audioChunks = s.audioBytes = 0;
    // Counters and index start over with each file; format, started and the file list carry on.
    s.indexList.clear();
}

// A write failed: the file being written is incomplete and goes. The files finished
// before it are whole recordings of their own and stay.
void discard(AviWriter::Slot& s)
{
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    if (!s.fileList.empty()) {
        std::error_code ec;
        // Only the last path, the file that was open, is removed.
        std::filesystem::remove(s.fileList.back(), ec);
    }
    clearSlot(s);
}

bool positionAtChunks(int fd)
{
    // Chunks start after the header space, which finishFile fills at the end.
    return ::lseek(fd, kAviHeaderBytes, SEEK_SET) == off_t(kAviHeaderBytes);
}

// Finishes the current file and starts the next one with the given formats.
int32_t continueRecording(AviWriter::Slot& s, int32_t videoType, uint32_t width, uint32_t height,
    int32_t audioType, uint16_t channels, uint32_t rate, uint16_t bits)
{
    // The new audio format is checked before anything is finished, so a rejected one leaves the
    // current file open.
    bool accepted = false;
    const AviAudioFormat audio = aviAudioFormatFor(audioType, channels, rate, bits, accepted);
    if (!accepted)
        return kAviBadArguments;
    if (!detail::finishFile(s)) {
        discard(s);
        return kAviWriteFailed;
    }
    ::close(s.fd);
    s.fd = -1;
    // After cam.avi comes cam-2.avi, after cam-2.avi cam-3.avi.
    const std::string path = fileName(s.folder, s.name, s.fileNumber + 1);
    const int fd = createFile(path);
    if (fd < 0) {
        // The finished files are whole; the recording ends here.
        clearSlot(s);
        return kAviFileNotCreated;
    }
    s.fd = fd;
    ++s.fileNumber;
    s.fileList.push_back(path);
    if (!positionAtChunks(fd)) {
        discard(s);
        return kAviWriteFailed;
    }
    // started stays set, so the new file takes frames at once; frame rate, size limit and options
    // carry over.
    resetFileCounters(s);
    s.videoType = videoType;
    s.width = width;
    s.height = height;
    s.audio = audio;
    return 0;
}

} // namespace

int32_t AviWriter::open(const std::string& folder, const std::string& name, int32_t videoType,
    uint32_t frameRate, uint32_t width, uint32_t height, int32_t audioType, uint16_t channels,
    uint32_t sampleRate, uint16_t bits, std::span<const uint8_t> config, uint32_t sizeLimit, uint32_t options)
{
    // videoType -1 leaves the video format to the first frame.
    if (frameRate == 0 || width == 0 || height == 0 || !(isVideoType(videoType) || videoType == -1))
        return kAviBadArguments;
    if (name.empty() || name.find('/') != std::string::npos)
        return kAviBadArguments;
    std::lock_guard lock(mutex_);
    if (refs_ <= 0)
        return kAviBadArguments;
    Slot* s = nullptr;
    int32_t index = -1;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]->index == -1) {
            s = slots_[i].get();
            index = int32_t(i);
            break;
        }
    }
    if (!s)
        return kAviBadArguments;
    bool accepted = false;
    const AviAudioFormat audio = aviAudioFormatFor(audioType, channels, sampleRate, bits, accepted);
    if (!accepted)
        return kAviBadArguments;
    const std::string path = fileName(folder, name, 1);
    // Created while mutex_ is held, so retries hold up every other call that takes it.
    const int fd = createFile(path);
    if (fd < 0)
        return kAviFileNotCreated;
    if (!positionAtChunks(fd)) {
        ::close(fd);
        std::filesystem::remove(path);
        return kAviFileNotCreated;
    }
    // Lock order is mutex_ then the slot mutex, as in close and files.
    std::lock_guard slotLock(s->mutex);
    clearSlot(*s);
    s->fd = fd;
    s->folder = folder;
    s->name = name;
    s->fileNumber = 1;
    s->fileList.push_back(path);
    s->audio = audio;
    s->config.assign(config.begin(), config.end());
    s->videoType = videoType;
    s->frameRate = frameRate;
    s->width = width;
    s->height = height;
    s->sizeLimit = sizeLimit;
    s->options = options;
    s->index = index;
    return index;
}

int32_t AviWriter::writeVideo(int32_t slot, std::span<const uint8_t> data, bool keyFrame, uint32_t sec,
    uint32_t ms, int32_t streamType, uint32_t width, uint32_t height)
{
    Slot* s = nullptr;
    {
        std::lock_guard lock(mutex_);
        s = openSlot(slot);
    }
    if (!s || data.empty())
        return kAviBadArguments;
    std::lock_guard lock(s->mutex);
    // mutex_ was dropped before the slot lock, so the slot may have been closed or reopened in
    // between; the index is checked again.
    if (s->index != slot)
        return kAviBadArguments;
    // Frames stamped before the file's first frame are refused.
    if (s->hasStart && (sec < s->startSec || (sec == s->startSec && ms < s->startMs)))
        return kAviBadArguments;
    // A file begins with a key frame; earlier frames are reported as skipped.
    if (!s->started && !keyFrame)
        return kAviSkipped;

    // Stream types other than the three video types are recorded as -1.
    const int32_t type = isVideoType(streamType) ? streamType : -1;
    if (s->videoType == -1) {
        s->videoType = type;
        s->width = width;
        s->height = height;
    } else if (type != s->videoType || width != s->width || height != s->height) {
        if (s->options & kAviRefuseFormatChange)
            return kAviFormatRefused;
        const int32_t r = continueRecording(
            *s, type, width, height, s->audio.type, s->audio.channels, s->audio.sampleRate, s->audio.bits);
        if (r != 0)
            return r;
    }
    const uint64_t projected
        = uint64_t(kAviHeaderBytes) + s->videoBytes + s->audioBytes + 24ull * s->chunks();
    // projected equals the RIFF size so far; continuing only on a key frame makes every new file
    // start with one.
    if (s->sizeLimit != 0 && projected >= s->sizeLimit && keyFrame) {
        if (s->options & kAviRefuseContinuation)
            return kAviSizeLimitRefused;
        const int32_t r = continueRecording(*s, s->videoType, s->width, s->height, s->audio.type,
            s->audio.channels, s->audio.sampleRate, s->audio.bits);
        if (r != 0)
            return r;
    }

    // Empty chunks keep the file on its nominal frame rate.
    if (s->hasStart) {
        const int64_t p = 1000 / s->frameRate;
        const int64_t e = (int64_t(sec) - s->startSec) * 1000 + (int64_t(ms) - s->startMs);
        if (p > 0) {
            // Empty chunks are added while the count is below (elapsed - period) / period: at 25
            // fps with two chunks written, a frame 200 ms after the start gives (200 - 40) / 40 =
            // 4, so two empty chunks go first. A rate above 1000 gives a period of 0 and no
            // padding.
            while (int64_t(s->videoChunks) < (e - p) / p) {
                uint8_t timing[8] = { '0', '0', 'd', 'c', 0, 0, 0, 0 };
                std::array<iovec, 1> slice { { { timing, 8 } } };
                const uint32_t offset = s->nextOffset();
                if (!writeAll(s->fd, slice)) {
                    discard(*s);
                    return kAviWriteFailed;
                }
                s->indexList.push_back({ { '0', '0', 'd', 'c' }, 0, offset, 0 });
                // An empty chunk adds only its header, which nextOffset already counts per chunk.
                ++s->videoChunks;
            }
        }
    } else {
        s->hasStart = true;
        s->startSec = sec;
        s->startMs = ms;
    }

    const auto size = uint32_t(data.size());
    // The offset is taken before the counters move; the entry's size is the data alone.
    const IndexEntry entry { { '0', '0', 'd', 'c' }, keyFrame ? kKeyFrameFlag : 0u, s->nextOffset(), size };
    if (keyFrame)
        s->started = true;
    uint8_t head[8] = { '0', '0', 'd', 'c' };
    le32(head + 4, size);
    uint8_t pad = 0;
    uint8_t stamp[8];
    le32(stamp, sec);
    le32(stamp + 4, ms);
    // The pad byte keeps chunks at even offsets; the 8-byte stamp of seconds and milliseconds
    // follows outside the chunk's size, so pad and stamp are both counted in videoBytes.
    std::array<iovec, 4> slices { { { head, 8 }, { const_cast<uint8_t*>(data.data()), data.size() },
        { &pad, (size & 1) ? 1u : 0u }, { stamp, 8 } } };
    if (!writeAll(s->fd, slices)) {
        discard(*s);
        return kAviWriteFailed;
    }
    s->indexList.push_back(entry);
    ++s->videoChunks;
    s->videoBytes += size + (size & 1) + 8;
    return 0;
}

int32_t AviWriter::writeAudio(int32_t slot, std::span<const uint8_t> data, int32_t audioType,
    uint16_t channels, uint32_t sampleRate, uint16_t bits, std::span<const uint8_t> config)
{
    Slot* s = nullptr;
    {
        std::lock_guard lock(mutex_);
        s = openSlot(slot);
    }
    if (!s || data.empty())
        return kAviBadArguments;
    std::lock_guard lock(s->mutex);
    if (s->index != slot)
        return kAviBadArguments;
    // Audio before the first video key frame is skipped.
    if (!s->started)
        return kAviSkipped;

    bool accepted = false;
    // When open gave no audio stream, the first audio frame fixes it; tag 0xFF takes this frame's
    // config only when open supplied none.
    if (s->audio.tag == 0) {
        const AviAudioFormat f = aviAudioFormatFor(audioType, channels, sampleRate, bits, accepted);
        if (f.tag == 0 || !accepted)
            return kAviBadArguments;
        s->audio = f;
        if (f.tag == 0xFF && s->config.empty())
            s->config.assign(config.begin(), config.end());
    } else if (audioType != s->audio.type || channels != s->audio.channels
        || sampleRate != s->audio.sampleRate || bits != s->audio.bits) {
        if (s->options & kAviRefuseFormatChange)
            return kAviFormatRefused;
        // Besides what continueRecording checks, a switch to a type without an audio stream is
        // refused here.
        const AviAudioFormat f = aviAudioFormatFor(audioType, channels, sampleRate, bits, accepted);
        if (f.tag == 0 || !accepted)
            return kAviBadArguments;
        const int32_t r
            = continueRecording(*s, s->videoType, s->width, s->height, audioType, channels, sampleRate, bits);
        if (r != 0)
            return r;
    }

    std::span<const uint8_t> stored = data;
    if (s->audio.tag == 0x31) {
        // Two GSM 06.10 frames make one block of the WAVE GSM packing.
        const bool second = s->gsmHalf;
        // A frame failing the check is dropped with 0 and leaves the half-block state alone; the
        // first of a pair waits in gsmBlock and nothing is written until the second arrives.
        if (!gsmFrameToMsBits(data, s->gsmBlock, second ? 260 : 0))
            return 0;
        s->gsmHalf = !second;
        if (!second)
            return 0;
        stored = s->gsmBlock;
    } else if (s->audio.repackG726) {
        s->scratch.resize(data.size());
        repackG726(data, s->audio.bits, s->scratch);
        stored = s->scratch;
    } else if (s->audio.type == 151) {
        // Type 151 loses its first 9 bytes; a frame of 9 bytes or fewer is dropped.
        if (data.size() <= 9)
            return 0;
        stored = data.subspan(9);
    }

    const auto size = uint32_t(stored.size());
    s->indexList.push_back({ { '0', '1', 'w', 'b' }, 0, s->nextOffset(), size });
    uint8_t head[8] = { '0', '1', 'w', 'b' };
    le32(head + 4, size);
    uint8_t pad = 0;
    std::array<iovec, 3> slices { { { head, 8 }, { const_cast<uint8_t*>(stored.data()), stored.size() },
        { &pad, (size & 1) ? 1u : 0u } } };
    // On failure the position goes back to where the chunk began: the movi fourcc sits at byte
    // 340, so chunk offset o is file position 344 + o - 4, and the first chunk, at offset 4,
    // begins at 344.
    if (!writeAll(s->fd, slices)) {
        // The chunk is not in the file: its index entry goes, and the next write finds out
        // whether the file can still be written.
        s->indexList.pop_back();
        ::lseek(s->fd, off_t(kAviHeaderBytes) + s->nextOffset() - 4, SEEK_SET);
        return 0;
    }
    ++s->audioChunks;
    // Audio chunks carry no stamp, so only payload and pad are counted.
    s->audioBytes += size + (size & 1);
    s->largestAudio = uint16_t(std::max<uint32_t>(s->largestAudio, std::min<uint32_t>(size, 0xFFFF)));
    return 0;
}

int32_t AviWriter::close(int32_t slot)
{
    // mutex_ is held through the finish, so close cannot run alongside open or files.
    std::lock_guard lock(mutex_);
    Slot* s = openSlot(slot);
    if (!s)
        return kAviBadArguments;
    std::lock_guard slotLock(s->mutex);
    if (!detail::finishFile(*s)) {
        discard(*s);
        return kAviWriteFailed;
    }
    clearSlot(*s);
    return 0;
}

std::vector<std::string> AviWriter::files(int32_t slot) const
{
    std::lock_guard lock(mutex_);
    Slot* s = openSlot(slot);
    if (!s)
        return {};
    std::lock_guard slotLock(s->mutex);
    // A copy taken under the slot lock; a closed slot gives an empty list.
    return s->fileList;
}

AviWriter& processAviWriter()
{
    // One writer per process, built on first use; its destructor deinits at exit.
    static AviWriter writer;
    return writer;
}

int32_t AVI_Init(uint16_t slotCount)
{
    return processAviWriter().init(slotCount);
}
int32_t AVI_Deinit()
{
    return processAviWriter().deinit();
}
int32_t AVI_Open(const std::string& folder, const std::string& name, int32_t videoType, uint32_t frameRate,
    uint32_t width, uint32_t height, int32_t audioType, uint16_t channels, uint32_t sampleRate, uint16_t bits,
    std::span<const uint8_t> config, uint32_t sizeLimit, uint32_t options)
{
    return processAviWriter().open(folder, name, videoType, frameRate, width, height, audioType, channels,
        sampleRate, bits, config, sizeLimit, options);
}
int32_t AVI_WriteVideoFrame(int32_t slot, std::span<const uint8_t> data, bool keyFrame, uint32_t sec,
    uint32_t ms, int32_t streamType, uint32_t width, uint32_t height)
{
    return processAviWriter().writeVideo(slot, data, keyFrame, sec, ms, streamType, width, height);
}
int32_t AVI_WriteAudioFrame(int32_t slot, std::span<const uint8_t> data, int32_t audioType, uint16_t channels,
    uint32_t sampleRate, uint16_t bits, std::span<const uint8_t> config)
{
    return processAviWriter().writeAudio(slot, data, audioType, channels, sampleRate, bits, config);
}
int32_t AVI_Close(int32_t slot)
{
    return processAviWriter().close(slot);
}

} // namespace kernel::avi
