/*
 * Stands in for LiveSessionPort and records every call in public vectors for the tests to inspect.
 * Connect hands out ids counting up from nextId unless refuse is set. AttachVideo, when pictures
 * is true, puts a green 704 x 480 image on the drawing control and sets showing. VideoState and
 * VideoSize then read showing. status() forwards a status to whatever listener the page has
 * registered.
 */
#pragma once
// The protocol control as the settings page sees it, for tests without a recorder: sessions
// are numbered from `nextId`, statuses are raised by the test, and an attached channel shows
// a 704 x 480 picture at once.
#include "platform/glimmerpen/Glimmerpen.h"
#include "setup/analytics/LiveSessionPort.h"

#include <QColor>
#include <QImage>

#include <utility>
#include <vector>

namespace setup::analytics::test {

class FakeLiveSession final : public LiveSessionPort {
public:
    int Connect(const QString& address, int port, const QString&, const QString&, const QString& application,
        int flag) override
    {
        connects.push_back({ address, port, application, flag });
        // Post-increment makes the first id nextId; a refused connect returns -1 and uses up no
        // id.
        return refuse ? -1 : nextId++;
    }
    int Disconnect(int id) override
    {
        disconnected.push_back(id);
        return 0;
    }
    int AttachVideo(platform::glimmerpen::Glimmerpen& control, int session, int channel, int) override
    {
        attached.emplace_back(session, channel);
        // Without pictures the attach is still recorded, but it returns -1 and nothing shows.
        if (!pictures)
            return -1;
        QImage picture(704, 480, QImage::Format_RGB32);
        picture.fill(QColor(0, 128, 0));
        control.AttachPicture(picture);
        showing = true;
        return 0;
    }
    void DetachVideo(platform::glimmerpen::Glimmerpen& control) override
    {
        control.DetachPicture();
        showing = false;
    }
    int VideoState(platform::glimmerpen::Glimmerpen&) override { return showing ? 1 : 0; }
    QString VideoSize(platform::glimmerpen::Glimmerpen&) override
    {
        // There is size text only while a picture shows; otherwise it is empty.
        return showing ? QStringLiteral("704,480") : QString();
    }
    void setStatusListener(StatusListener l) override { listener = std::move(l); }

    void status(int id, int value)
    {
        // A status raised before the page sets a listener is dropped.
        if (listener)
            listener(id, value);
    }

    struct Connection {
        QString address;
        int port;
        QString application;
        int flag;
    };
    int nextId = 0;
    bool refuse = false;
    bool pictures = true;
    bool showing = false;
    std::vector<Connection> connects;
    std::vector<int> disconnected;
    std::vector<std::pair<int, int>> attached; // session, channel
    StatusListener listener;
};

} // namespace setup::analytics::test
