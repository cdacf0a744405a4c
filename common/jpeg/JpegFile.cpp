/*
 * Encodes a QImage as a JPEG with TurboJPEG at the encoder's quality and writes it through a
 * "<target>.part" file that is then renamed onto the target. The compressor handle and the output
 * buffer are held by unique_ptrs with TurboJPEG deleters, so every early return frees them. Each
 * failure sets `error` and returns false, and removes the temporary file.
 */
#include "common/jpeg/JpegFile.h"

#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

namespace common::jpeg {

namespace {

struct TjHandleFree {
    void operator()(void* h) const { tjDestroy(h); }
};
struct TjBufferFree {
    void operator()(unsigned char* p) const { tjFree(p); }
};

} // namespace

bool TurboJpegEncoder::Encode(const QImage& picture, const std::filesystem::path& target, std::string& error)
{
    if (picture.isNull()) {
        error = "no picture";
        return false;
    }
    // Converted to RGB888 to match TJPF_RGB; bytesPerLine is passed as the pitch because QImage
    // rows may be padded beyond width x 3.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<void, TjHandleFree> handle(tjInitCompress());
    if (!handle) {
        error = tjGetErrorStr();
        return false;
    }
    unsigned char* raw = nullptr;
    unsigned long size = 0;
    const int rc
        = tjCompress2(handle.get(), rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
            rgb.height(), TJPF_RGB, &raw, &size, TJSAMP_420, quality_, TJFLAG_ACCURATEDCT);
    // Taken into ownership before rc is checked, so a buffer allocated by a failed compression is
    // freed as well.
    std::unique_ptr<unsigned char, TjBufferFree> jpeg(raw);
    if (rc != 0) {
        error = tjGetErrorStr2(handle.get());
        return false;
    }
    std::filesystem::path temp = target;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.get()), static_cast<std::streamsize>(size));
        // Closed before the stream is tested, so a failure while flushing the last bytes is caught
        // too.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    // The rename replaces an existing target, so readers see either the old file or the whole new
    // one.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The same error code is reused; a failure to remove the temporary file is not reported.
        std::filesystem::remove(temp, ec);
        error = "cannot rename to " + target.string();
        return false;
    }
    return true;
}

} // namespace common::jpeg
