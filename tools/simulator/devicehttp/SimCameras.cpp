/*
 * Parses the camera file into SimCamera records and renders what a recorder reports about them.
 * ParseCameras reads the text line by line: each "[camera]" header appends a camera holding one
 * standard video ID, and the key lines after it fill in that camera. ReadCameraFile adds only the
 * file read. DetectCamReply and SearchCamLine turn a parsed camera into a detectcam body or a
 * searchcam line, and FormatWord maps a format code to its XML word.
 */
#include "tools/simulator/devicehttp/SimCameras.h"

#include <QFile>

namespace simulator::devicehttp {

SimVideoId StandardVideoId()
{
    // Each list value has three semicolon-separated entries, one for each of the three codes in
    // videoformatlist.
    SimVideoId v;
    v.keys = { { QStringLiteral("videoformatlist"), QStringLiteral("256;768;1024") },
        { QStringLiteral("videoformatstate"), QStringLiteral("1024") },
        { QStringLiteral("resolutionlist"),
            QStringLiteral("640x480,320x240;640x480,320x240;1280x720||1280x960,640x480") },
        { QStringLiteral("resolutionstate"), QStringLiteral("640x480;640x480;1280x720||1280x960") },
        { QStringLiteral("qualityrange"), QStringLiteral("1,10,1;1,10,1;1,10,1") },
        { QStringLiteral("qualitystate"), QStringLiteral("5;5;5") },
        { QStringLiteral("fpsrange"), QStringLiteral("1,5,1;1,5,1;0,5,1") },
        { QStringLiteral("fpsstate"), QStringLiteral("3;3;4") },
        { QStringLiteral("bitraterange"), QStringLiteral("1,8,1;1,8,1;1,8,1") },
        { QStringLiteral("bitratestate"), QStringLiteral("4;4;6") },
        { QStringLiteral("ratectrlrange"), QStringLiteral("0,1,1;0,1,1;0,1,1") },
        { QStringLiteral("ratectrlstate"), QStringLiteral("0;0;1") },
        { QStringLiteral("relativeformat"), QStringLiteral("{}{}{}") } };
    return v;
}

std::vector<SimCamera> ParseCameras(const QString& text, QString* error)
{
    std::vector<SimCamera> cameras;
    int lineNo = 0;
    // Stores the line number and the reason, then returns an empty vector, so one bad line
    // discards every camera already parsed; with a null error, the empty result is the only sign
    // of failure.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
        return std::vector<SimCamera> {};
    };
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        // trimmed() also drops a trailing '\r', so files with CRLF line ends parse the same way.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line == QLatin1String("[camera]")) {
            SimCamera c;
            c.videos = { StandardVideoId() };
            cameras.push_back(std::move(c));
            continue;
        }
        const auto eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 rejects a line without '=' and a line with an empty key, but an empty value is
        // allowed, as in "password=". A key line before the first header also fails here.
        if (cameras.empty() || eq <= 0)
            return fail(QStringLiteral("expected [camera] or key=value"));
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        SimCamera& c = cameras.back();
        bool ok = true;
        if (key == QLatin1String("address")) {
            c.address = value;
        } else if (key == QLatin1String("port")) {
            c.port = value.toInt(&ok);
        } else if (key == QLatin1String("user")) {
            c.user = value;
        } else if (key == QLatin1String("password")) {
            c.password = value;
        } else if (key == QLatin1String("brand")) {
            c.brand = value.toInt(&ok);
        } else if (key == QLatin1String("maker")) {
            c.maker = value;
        } else if (key == QLatin1String("model")) {
            c.model = value;
        } else if (key == QLatin1String("mac")) {
            c.mac = value;
        } else if (key == QLatin1String("videoids")) {
            const int n = value.toInt(&ok);
            if (!ok || n < 1 || n > 64)
                return fail(QStringLiteral("videoids must be 1-64"));
            // resize keeps the existing video IDs with their keys, adds standard ones and drops
            // any above n, so "videoids" must come before the vN keys it makes valid.
            c.videos.resize(static_cast<size_t>(n), StandardVideoId());
        } else if (key.startsWith(QLatin1Char('v')) && key.contains(QLatin1Char('.'))) {
            // For "v2.fpsstate=3" on a camera with two video IDs, n is 2 and
            // videos[1].keys["fpsstate"] becomes "3"; "v2.extra" instead appends its value as a
            // line as it stands.
            const int n = key.mid(1, key.indexOf(QLatin1Char('.')) - 1).toInt(&ok);
            if (!ok || n < 1 || n > static_cast<int>(c.videos.size()))
                return fail(QStringLiteral("no such video ID"));
            const QString name = key.mid(key.indexOf(QLatin1Char('.')) + 1);
            if (name == QLatin1String("extra"))
                c.videos[static_cast<size_t>(n - 1)].extraLines << value;
            else
                c.videos[static_cast<size_t>(n - 1)].keys[name] = value;
        } else {
            return fail(QStringLiteral("unknown key ") + key);
        }
        // Only a port or brand that fails to parse reaches this point with ok false; the other
        // numbers have already returned.
        if (!ok)
            return fail(QStringLiteral("not a number: ") + value);
    }
    return cameras;
}

std::vector<SimCamera> ReadCameraFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read ") + path;
        return {};
    }
    return ParseCameras(QString::fromUtf8(file.readAll()), error);
}

QByteArray DetectCamReply(const SimCamera& camera, bool unusable)
{
    // Video IDs are numbered from 1. Each one gets a brand line, then its keys in the map's sorted
    // order with the vN. prefix, then its extra lines with no prefix.
    QByteArray body = "OK\nmaxvideochan=" + QByteArray::number(static_cast<int>(camera.videos.size())) + "\n";
    for (size_t i = 0; i < camera.videos.size(); ++i) {
        const QByteArray prefix = "v" + QByteArray::number(static_cast<int>(i) + 1) + ".";
        body += prefix + "brand=" + QByteArray::number(camera.brand) + "\n";
        for (const auto& [key, value] : camera.videos[i].keys) {
            QString v = value;
            // Only video ID 1's fpsrange is replaced, so if that ID has no fpsrange key, unusable
            // changes nothing.
            if (unusable && i == 0 && key == QLatin1String("fpsrange"))
                v = QStringLiteral("0,0,0;0,0,0;0,0,0");
            body += prefix + key.toUtf8() + "=" + v.toUtf8() + "\n";
        }
        for (const QString& extra : camera.videos[i].extraLines)
            body += extra.toUtf8() + "\n";
    }
    return body;
}

QByteArray SearchCamLine(const SimCamera& c)
{
    return (c.maker + "," + c.model + "," + c.mac + "," + c.address + "," + QString::number(c.port)).toUtf8();
}

QString FormatWord(const QString& code)
{
    // Any other code, whether "1024", unknown or empty, gives h264.
    if (code == QLatin1String("256"))
        return QStringLiteral("jpeg");
    if (code == QLatin1String("768"))
        return QStringLiteral("mpeg4");
    return QStringLiteral("h264");
}

} // namespace simulator::devicehttp
