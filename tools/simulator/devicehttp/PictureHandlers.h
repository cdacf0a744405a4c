#pragma once
// The recorder's event-picture and back-up pages: /system/getdbimage.cgi answers a
// picture of the recording (a header block, the picture's own header block with its
// type and Content-Length, the picture, 4 closing bytes); /system/getuid.cgi gives the
// user id a back-up runs under; /system/backupdb.cgi accepts a back-up range.
// Faults for tests: a Content-Length that lies (huge), refusals; a stall is the device's
// Fault::Stall.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QByteArray>

#include <cstdint>

namespace simulator::devicehttp {

struct PictureSite {
    QByteArray picture; // empty: a 64 x 48 JPEG of pictureColour
    QByteArray pictureType = "image/jpeg";
    uint8_t colour[3] = { 200, 40, 30 }; // red, green, blue of the made picture
    qint64 announcedLength = -1; // -1: the picture's real length
    int userId = 7;
    bool uidWithoutValue = false; // "OK" without "uid="
    bool refuseBackup = false; // backupdb answers an error
};

// Installs (or replaces) the three pages.
void installPictureHandlers(DeviceState& state, PictureSite site = {});

// A baseline JPEG of one colour, made with libjpeg-turbo.
QByteArray makeSolidJpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

} // namespace simulator::devicehttp
