#pragma once
// Event pictures fetched from a recorder's getdbimage.cgi: the request, the reply buffer
// and the writing of the picture file. The reply is an HTTP header block, a second
// header block with the picture's Content-Length and type, the picture bytes and 4
// closing bytes.
//
// The buffer starts at 2,359,296 bytes and grows only on a reply that filled it, to what
// the reply announced, never beyond kMaxPictureBufferBytes: a recorder's Content-Length
// cannot make the kernel allocate without limit.
#include "kernel/cgi/CgiTransmit.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::stream::pictures {

using kernel::cgi::CGI_SendTransmitRequest;
using kernel::cgi::CGI_WaitRequestFree;
using kernel::cgi::CgiReply;
using kernel::cgi::CgiTransmitRequest;

inline constexpr uint32_t kInitialPictureBufferBytes = 0x240000;
inline constexpr uint32_t kMaxPictureBufferBytes = 32u << 20;

// What the reply's second header block says; found = false when it has no end.
struct PictureReplyHead {
    bool found = false;
    std::size_t pictureStart = 0; // first picture byte
    uint64_t announced = 0; // Content-Length, 0 when missing or unreadable
    enum class Kind { Other, Jpeg, Bmp } kind = Kind::Other;
};
PictureReplyHead parsePictureReply(std::span<const uint8_t> received);

// The picture bytes of a reply: from the start up to 4 bytes before its end (empty when
// fewer remain).
std::span<const uint8_t> pictureBytes(std::span<const uint8_t> received, const PictureReplyHead& head);

class HttpPicture {
public:
    HttpPicture();
    ~HttpPicture();
    HttpPicture(const HttpPicture&) = delete;
    HttpPicture& operator=(const HttpPicture&) = delete;

    // CreateForCGIImage: makes the buffer and the request when missing. 0, -1.
    int create();
    // FreePictureBuffer.
    void free();

    // RequestEventPicture: GET /system/getdbimage.cgi?camera=..&timestamp=.. through the
    // engine; the replies go to sourceModule with `requester`. 0 sent, -1.
    int request(uint16_t sourceModule, std::string_view address, uint16_t httpPort, std::string_view user,
        std::string_view password, int camera, int64_t timeStamp, uint64_t requester);

    // SaveHTTPPicture after a finished (0) reply. `file` ends in ".bmp"; a JPEG reply
    // turns it into ".jpg" (isBmp 0), a BMP keeps it (isBmp 1); another type empties it
    // (-1). 0 written; -1 no path, no buffer, other type or file not written; -2 the
    // reply has no picture block.
    int save(std::filesystem::path& file, int& isBmp);

    // GrowPictureBuffer after a reply that filled the buffer: reads the announced size
    // from what arrived. 1 already large enough (or nothing announced, or above the
    // limit); 0 grown; -1 no memory.
    int grow();

    // Puts a reply into the buffer as the engine's transfer does (as much as fits) and
    // records its length, so that tests and the fuzz target play replies without a recorder.
    void playReply(std::span<const uint8_t> reply);

    uint32_t bufferSize() const { return static_cast<uint32_t>(buffer_.size()); }
    uint32_t neededSize() const { return needed_; }
    const CgiTransmitRequest* transmitRequest() const { return request_.get(); }

private:
    void noteAnnounced(std::span<const uint8_t> received);

    std::vector<uint8_t> buffer_;
    std::unique_ptr<CgiTransmitRequest> request_;
    uint32_t needed_ = 0;
};

} // namespace kernel::stream::pictures
