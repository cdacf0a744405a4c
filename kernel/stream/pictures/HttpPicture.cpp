/*
 * Fetches a recorded picture with a getdbimage.cgi request through the CGI engine into one buffer,
 * then parses the received HTTP reply and writes the picture bytes to a JPEG or BMP file. The
 * buffer starts at kInitialPictureBufferBytes. When a reply announces a larger Content-Length,
 * noteAnnounced records the size needed, and grow reallocates to it so that a repeated request can
 * receive the whole picture. The engine owns the request and the buffer between request and its
 * final reply, so request and free check with CGI_WaitRequestFree first.
 */
#include "kernel/stream/pictures/HttpPicture.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <new>
#include <system_error>

namespace kernel::stream::pictures {
namespace {

std::string_view textOf(std::span<const uint8_t> bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

} // namespace

PictureReplyHead parsePictureReply(std::span<const uint8_t> received)
{
    PictureReplyHead head;
    const std::string_view text = textOf(received);
    // The reply holds two header blocks: the picture follows the second blank line, and
    // Content-Length is searched only between the first blank line and the second. Example:
    // "...\r\n\r\nContent-Type: image/jpeg\r\nContent-Length: 1234\r\n\r\n<jpeg>" gives 1234 and
    // Jpeg.
    const std::size_t b = text.find("\r\n\r\n");
    if (b == std::string_view::npos)
        return head;
    const std::size_t f = text.find("\r\n\r\n", b + 1);
    // The headers are what precedes the picture; the picture bytes are never searched.
    const std::string_view headers = text.substr(0, f == std::string_view::npos ? text.size() : f);
    const std::size_t cl = headers.find("Content-Length:", b);
    if (cl != std::string_view::npos) {
        const std::size_t from = cl + 15;
        const std::size_t end = headers.find("\r\n", from);
        std::string_view number
            = headers.substr(from, end == std::string_view::npos ? headers.size() - from : end - from);
        while (!number.empty() && number.front() == ' ')
            number.remove_prefix(1);
        uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (ec == std::errc {} && ptr != number.data())
            head.announced = value;
    }
    // announced is kept even without the second block, so a truncated reply still tells the size
    // needed.
    if (f == std::string_view::npos)
        return head;
    head.found = true;
    head.pictureStart = f + 4;
    if (headers.find("image/jpeg") != std::string_view::npos)
        head.kind = PictureReplyHead::Kind::Jpeg;
    else if (headers.find("image/bmp") != std::string_view::npos)
        head.kind = PictureReplyHead::Kind::Bmp;
    return head;
}

std::span<const uint8_t> pictureBytes(std::span<const uint8_t> received, const PictureReplyHead& head)
{
    // The last 4 bytes are closing bytes and are dropped: pictureStart 80 and 1084 received give
    // 1000 bytes from 80.
    if (!head.found || received.size() < head.pictureStart + 4)
        return {};
    return received.subspan(head.pictureStart, received.size() - 4 - head.pictureStart);
}

HttpPicture::HttpPicture() = default;
HttpPicture::~HttpPicture()
{
    free();
}

int HttpPicture::create()
{
    try {
        if (buffer_.empty())
            buffer_.resize(kInitialPictureBufferBytes);
        if (!request_)
            request_ = std::make_unique<CgiTransmitRequest>();
    } catch (const std::bad_alloc&) {
        // The request may remain after a failure; a later create allocates only what is missing.
        buffer_.clear();
        return -1;
    }
    return 0;
}

void HttpPicture::free()
{
    if (request_)
        CGI_WaitRequestFree(request_.get());
    request_.reset();
    std::vector<uint8_t>().swap(buffer_);
}

int HttpPicture::request(uint16_t sourceModule, std::string_view address, uint16_t httpPort,
    std::string_view user, std::string_view password, int camera, int64_t timeStamp, uint64_t requester)
{
    // A busy engine is refused with -1, not waited for.
    if (buffer_.empty() || !request_ || !CGI_WaitRequestFree(request_.get(), 0))
        return -1;
    // The timestamp is cut to a signed 32-bit value and the path to 127 characters.
    const std::string path = "/system/getdbimage.cgi?camera=" + std::to_string(camera)
        + "&timestamp=" + std::to_string(static_cast<int32_t>(timeStamp));
    return CGI_SendTransmitRequest(*request_, sourceModule, address, httpPort, user, password,
               path.substr(0, 127), buffer_.data(), static_cast<uint32_t>(buffer_.size()), requester)
            == 0
        ? 0
        : -1;
}

void HttpPicture::noteAnnounced(std::span<const uint8_t> received)
{
    const PictureReplyHead head = parsePictureReply(received);
    if (head.announced == 0)
        return;
    // Room for the headers that precede the picture and the closing bytes as well.
    const std::size_t headers = head.found ? head.pictureStart : received.size();
    const uint64_t need = head.announced + headers + 4;
    if (need > buffer_.size() && need <= kMaxPictureBufferBytes)
        needed_ = static_cast<uint32_t>(need);
}

int HttpPicture::save(std::filesystem::path& file, int& isBmp)
{
    if (file.empty() || buffer_.empty() || !request_)
        return -1;
    const uint32_t count = std::min<uint32_t>(request_->bufferSize, static_cast<uint32_t>(buffer_.size()));
    const std::span<const uint8_t> received(buffer_.data(), count);
    // The size is noted before parsing, so grow can use it even when save returns -2.
    noteAnnounced(received);
    const PictureReplyHead head = parsePictureReply(received);
    if (!head.found)
        return -2;
    switch (head.kind) {
    case PictureReplyHead::Kind::Jpeg: {
        std::string name = file.filename().string();
        // Every ".bmp" in the name becomes ".jpg" ("cam1.bmp" gives "cam1.jpg"), and the caller's
        // path is updated to the name actually written.
        for (std::size_t at = name.find(".bmp"); at != std::string::npos; at = name.find(".bmp", at + 4))
            name.replace(at, 4, ".jpg");
        file.replace_filename(name);
        isBmp = 0;
        break;
    }
    case PictureReplyHead::Kind::Bmp:
        isBmp = 1;
        break;
    default:
        // An unknown type clears the caller's path and writes nothing.
        file.clear();
        return -1;
    }
    const std::span<const uint8_t> picture = pictureBytes(received, head);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            return -1;
        out.write(
            reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
        if (out.flush())
            return 0;
    }
    // The stream is closed at the end of its scope, so the partial file can be removed.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return -1;
}

void HttpPicture::playReply(std::span<const uint8_t> reply)
{
    if (buffer_.empty() || !request_)
        return;
    // Fills the buffer and bufferSize as a completed engine reply would, so that save and grow
    // work on given bytes; bytes beyond the buffer are dropped.
    const std::size_t n = std::min(reply.size(), buffer_.size());
    std::copy_n(reply.begin(), n, buffer_.begin());
    request_->bufferSize = static_cast<uint32_t>(n);
}

int HttpPicture::grow()
{
    if (request_ && !buffer_.empty())
        noteAnnounced(std::span<const uint8_t>(buffer_.data(), buffer_.size()));
    // Returns 1 when no larger buffer is needed and 0 when the buffer grew; the old contents are
    // discarded. On failure it returns -1 with an empty buffer, which create fills again.
    if (needed_ <= buffer_.size())
        return 1;
    try {
        std::vector<uint8_t>().swap(buffer_);
        buffer_.resize(needed_);
    } catch (const std::bad_alloc&) {
        buffer_.clear();
        return -1;
    }
    return 0;
}

} // namespace kernel::stream::pictures
