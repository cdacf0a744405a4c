#pragma once
// JPEG files from pictures in memory, through libjpeg-turbo. The file appears whole or not at
// all: the picture is encoded to a temporary file beside the target and renamed over it.
#include <QImage>

#include <filesystem>
#include <string>

namespace common::jpeg {

class JpegEncoder {
public:
    virtual ~JpegEncoder() = default;
    // Writes `picture` to `target`; false with `error` set on failure.
    virtual bool Encode(const QImage& picture, const std::filesystem::path& target, std::string& error) = 0;
};

class TurboJpegEncoder final : public JpegEncoder {
public:
    explicit TurboJpegEncoder(int quality = 90)
        : quality_(quality)
    {
    }
    bool Encode(const QImage& picture, const std::filesystem::path& target, std::string& error) override;

private:
    int quality_;
};

} // namespace common::jpeg
