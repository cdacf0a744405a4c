/*
 * Installs three recorder pages on a DeviceState, each capturing a copy of the PictureSite. When
 * no picture is given, one solid JPEG is made once at install time and served on every request.
 */
#include "tools/simulator/devicehttp/PictureHandlers.h"

#include <turbojpeg.h>

#include <vector>

namespace simulator::devicehttp {

QByteArray makeSolidJpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    if (width <= 0 || height <= 0)
        return {};
    // The size is computed in size_t, so width times height times 3 is not multiplied in int.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = red;
        rgb[i + 1] = green;
        rgb[i + 2] = blue;
    }
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray jpeg;
    // Pitch 0 lets libjpeg-turbo take width times 3 as the row length; 4:4:4 sampling at quality
    // 95 keeps the colour flat. If compression fails, the result stays empty.
    if (tjCompress2(
            handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 95, TJFLAG_ACCURATEDCT)
        == 0)
        jpeg = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

void installPictureHandlers(DeviceState& state, PictureSite site)
{
    if (site.picture.isEmpty())
        site.picture = makeSolidJpeg(64, 48, site.colour[0], site.colour[1], site.colour[2]);
    state.setCgiHandler("/system/getdbimage.cgi", [site](const HttpRequest& request) {
        if (!request.query.count("camera") || !request.query.count("timestamp"))
            return HttpResponse { 400, "text/plain", "Error: camera and timestamp expected\n" };
        // A non-negative announcedLength replaces only the header value; the body still carries
        // the real picture bytes.
        const qint64 length = site.announcedLength >= 0 ? site.announcedLength : site.picture.size();
        QByteArray body = "--dvpicture\r\nContent-Type: " + site.pictureType
            + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
        body += site.picture;
        body += "\r\n--";
        return HttpResponse { 200, "multipart/x-mixed-replace; boundary=dvpicture", body };
    });
    state.setCgiHandler("/system/getuid.cgi", [site](const HttpRequest&) {
        if (site.uidWithoutValue)
            return HttpResponse { 200, "text/plain", "OK\n" };
        return HttpResponse { 200, "text/plain", "OK\nuid=" + QByteArray::number(site.userId) + "\n" };
    });
    state.setCgiHandler("/system/backupdb.cgi", [site](const HttpRequest& request) {
        for (const char* name : { "starttime", "endtime", "uid" }) {
            if (!request.query.count(name))
                return HttpResponse { 400, "text/plain", "Error: range expected\n" };
        }
        // A non-numeric uid reads as 0 and does not match; refusals come back as status 200 with
        // ERROR, while missing parameters get 400.
        if (site.refuseBackup || request.query.at("uid").toInt() != site.userId)
            return HttpResponse { 200, "text/plain", "ERROR\n" };
        return HttpResponse { 200, "text/plain", "OK\n" };
    });
}

} // namespace simulator::devicehttp
