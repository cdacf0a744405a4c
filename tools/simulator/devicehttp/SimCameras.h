#pragma once
// The cameras on a simulated recorder's own network: what detectcam and 8193 report for each
// video ID, what searchcam and 8194 list. Read from a small text file (`--cameras FILE`):
//
//   [camera]
//   address=10.0.0.50      port=80, user=, password=, brand=1, maker=, model=, mac=
//   videoids=2
//   v1.videoformatlist=256;768;1024        per video ID, any capability key of detectcam:
//   v1.resolutionlist=640x480;640x480;1280x720,640x480   videoformatstate, resolutionstate,
//   v1.fpsrange=1,5,1;1,5,1;0,5,1          qualityrange, fpsrange, bitraterange,
//   v1.extra=v1.speedrange=1,8,1           ratectrlrange, their states, relativeformat;
//                                          extra= adds a line as it stands
//
// Blank lines and lines starting with '#' are skipped.
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace simulator::devicehttp {

struct SimVideoId {
    std::map<QString, QString> keys; // capability key (without "vN.") -> value
    QStringList extraLines;
};

struct SimCamera {
    QString address;
    int port = 80;
    QString user = QStringLiteral("admin"), password;
    int brand = 1;
    QString maker = QStringLiteral("Simulated"), model = QStringLiteral("SIM-CAM"), mac;
    std::vector<SimVideoId> videos = std::vector<SimVideoId>(1);
};

// The standard capabilities of one video ID: MJPEG, MPEG4 and H.264 at two sizes.
SimVideoId StandardVideoId();

// Empty with error set when the file cannot be read or a line is malformed.
std::vector<SimCamera> ReadCameraFile(const QString& path, QString* error);
std::vector<SimCamera> ParseCameras(const QString& text, QString* error);

// The detectcam reply of a camera; unusable gives video ID 1 no frame rate at all.
QByteArray DetectCamReply(const SimCamera& camera, bool unusable);
// One searchcam line: maker, model, MAC, address, port.
QByteArray SearchCamLine(const SimCamera& camera);

// The XML format word of a format code ("256" jpeg, "768" mpeg4, "1024" h264).
QString FormatWord(const QString& code);

} // namespace simulator::devicehttp
