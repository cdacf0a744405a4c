// The live-video messages a device sends: a document is read as a VideoFrame element, any
// other input is decoded as the JPEG itself. A picture comes back only within its bounds.
#include "common/xml/SafeXml.h"
#include "platform/zephyrix/VideoFrame.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace platform::zephyrix;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pugi::xml_document doc;
    const VideoFrameRead read = common::xml::loadSafeXml(doc, text)
        ? readVideoFrame(doc.document_element())
        : decodeJpeg(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (read.picture.isNull() == read.error.isEmpty())
        __builtin_trap(); // a refusal always says why, a picture never carries a reason
    if (!read.picture.isNull()
        && (read.picture.width() > kMaxVideoSide || read.picture.height() > kMaxVideoSide))
        __builtin_trap();
    return 0;
}
