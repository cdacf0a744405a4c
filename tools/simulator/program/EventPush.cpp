/*
 * Registers a test CGI handler on the simulated device that turns an HTTP request into an event
 * push. The handler reads channel, code and time from the query and checks their ranges. It then
 * either queues a notify push onto the application's thread for the device's protocol sessions, or
 * calls the recorder's pushEvent directly for its event links. The answer is plain text: 400 on
 * bad input, 200 otherwise.
 */
#include "tools/simulator/program/EventPush.h"

#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/recorder/Recorder.h"

#include <QCoreApplication>
#include <QDateTime>

namespace simulator::program {

void installEventPush(devicehttp::SimulatedDevice& device, recorder::Recorder& recorder)
{
    using devicehttp::HttpRequest;
    using devicehttp::HttpResponse;
    device.state().setCgiHandler("/sim/pushevent.cgi", [&device, &recorder](const HttpRequest& r) {
        // Returns the fallback when the name is absent, leaving its ok flag true; otherwise it
        // parses the value, and toLongLong clears the flag on text that is not a number.
        auto number = [&r](const char* name, qint64 fallback, bool* ok) {
            const auto it = r.query.find(name);
            if (it == r.query.end())
                return fallback;
            return it->second.toLongLong(ok);
        };
        bool okChannel = true;
        bool okCode = true;
        bool okTime = true;
        const qint64 channel = number("channel", 0, &okChannel);
        const qint64 code = number("code", -1, &okCode);
        const qint64 time = number("time", QDateTime::currentSecsSinceEpoch(), &okTime);
        const auto via = r.query.find("via");
        // Only via=session picks the sessions; any other via, including link or none, goes to the
        // recorder's links.
        const bool session = via != r.query.end() && via->second == QLatin1String("session");
        // For example channel=65 fails here, and so does a request without code, because its
        // fallback -1 is below zero, so code is in effect required.
        if (!okChannel || !okCode || !okTime || channel < 1 || channel > 64 || code < 0 || time < 0)
            return HttpResponse { 400, "text/plain", "Error: channel 1-64, code and time expected\n" };
        if (session) {
            // The sessions live on the device's own thread, which answers this request:
            // the push is handed to the program's thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&device, channel, time, code] { device.pushNotifyEvent(int(channel), time, int(code), 0); },
                Qt::QueuedConnection);
            // The 200 goes out before the queued push runs, so it does not confirm delivery, and
            // the captured device must outlive the queued call.
            return HttpResponse { 200, "text/plain", "OK\nsessions\n" };
        }
        const int links = recorder.pushEvent(int(channel), uint32_t(code), uint32_t(time));
        return HttpResponse { 200, "text/plain", "OK\n" + QByteArray::number(links) + "\n" };
    });
}

} // namespace simulator::program
