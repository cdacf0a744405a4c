#pragma once
// What the preset page asks of the kernel control: the channel's live picture in its
// display control, one snapshot of it, the picture's size, and the snapshot event.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::tessaline {
class Tessaline;
}
namespace drumvane_nb {
class _DDrumvane;
}

namespace setup::nvr::presets {

struct PresetVideoSource {
    int32_t channelCode = 0; // server index x 64 + channel index
    std::string address;
    int32_t httpPort = 80, videoPort = 0;
    std::string user, password;
    int32_t cameraId = 0;
    int32_t channelType = 0; // 0 plain-CGI family, 5 the XML families
};

using SnapshotHandler = std::function<void(std::string_view fullFilePath)>;

class PresetVideo {
public:
    virtual ~PresetVideo() = default;
    virtual void Connect(const PresetVideoSource& source, platform::tessaline::Tessaline& video) = 0;
    virtual void Disconnect(platform::tessaline::Tessaline& video) = 0;
    // One picture of `video` as "<folder>/<name>_1.bmp", reported through the handler.
    virtual void SnapshotToFile(
        platform::tessaline::Tessaline& video, std::string_view folder, std::string_view name)
        = 0;
    virtual int32_t VideoWidth(platform::tessaline::Tessaline& video) = 0;
    virtual int32_t VideoHeight(platform::tessaline::Tessaline& video) = 0;
    // The page that receives the snapshot event (one at a time; empty: none).
    virtual void SetSnapshotHandler(SnapshotHandler handler) = 0;
};

// Over the kernel control; `listen` installs the handler on the control host's event.
class KernelPresetVideo final : public PresetVideo {
public:
    KernelPresetVideo(drumvane_nb::_DDrumvane& control, std::function<void(SnapshotHandler)> listen)
        : control_(control)
        , listen_(std::move(listen))
    {
    }
    void Connect(const PresetVideoSource& source, platform::tessaline::Tessaline& video) override;
    void Disconnect(platform::tessaline::Tessaline& video) override;
    void SnapshotToFile(
        platform::tessaline::Tessaline& video, std::string_view folder, std::string_view name) override;
    int32_t VideoWidth(platform::tessaline::Tessaline& video) override;
    int32_t VideoHeight(platform::tessaline::Tessaline& video) override;
    void SetSnapshotHandler(SnapshotHandler handler) override;

private:
    drumvane_nb::_DDrumvane& control_;
    std::function<void(SnapshotHandler)> listen_;
};

} // namespace setup::nvr::presets
