/*
 * Registers the recorder's event pages and command 11 on a DeviceState, each handler capturing its
 * own copy of the EventSite, so changing the site afterwards has no effect until the pages are
 * installed again. The returned CatchAllLog is shared with the catch-all handler and stays empty
 * when site.catchAll is false.
 */
#include "tools/simulator/devicehttp/EventHandlers.h"

namespace simulator::devicehttp {

void CatchAllLog::add(QByteArray line)
{
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<QByteArray> CatchAllLog::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::shared_ptr<CatchAllLog> installEventHandlers(DeviceState& state, EventSite site)
{
    state.setCgiHandler("/event/cmstrigger.cgi", [site](const HttpRequest& r) {
        const auto action = r.query.find("action");
        // A missing action and any value other than custom or motion both get 400.
        if (action == r.query.end() || (action->second != "custom" && action->second != "motion"))
            return HttpResponse { 400, "text/plain", "Error: action expected\n" };
        const auto userdata = r.query.find("userdata");
        const QByteArray echoed = userdata == r.query.end() ? QByteArray() : userdata->second.toUtf8();
        return HttpResponse { 200, "text/plain",
            "OK\ntime=" + QByteArray::number(site.triggerTime) + "\nuserdata=" + echoed + "\n" };
    });
    state.setCgiHandler("/system/manualrecord.cgi", [](const HttpRequest& r) {
        // Only presence is checked, so an empty uid, camera or action still gets OK.
        if (r.query.count("uid") == 0 || r.query.count("camera") == 0 || r.query.count("action") == 0)
            return HttpResponse { 400, "text/plain", "Error: uid, camera and action expected\n" };
        return HttpResponse { 200, "text/plain", "OK\n" };
    });
    state.setCommandHandler(11, [site](int camera, const std::map<int, QString>&) -> QByteArray {
        // A non-zero camera answers 100 plus its number, e.g. camera 3 gives "OK\n103\n"; only
        // camera 0 reports the account id.
        if (camera != 0)
            return "OK\n" + QByteArray::number(100 + camera) + "\n";
        if (site.accountIdWithoutNumber)
            return "OK\nnone\n";
        return "OK\n" + QByteArray::number(site.accountId) + "\n";
    });
    auto log = std::make_shared<CatchAllLog>();
    if (site.catchAll)
        state.setCgiHandler(kCatchAllPath, [log](const HttpRequest& r) {
            log->add(r.method + " " + r.target);
            return HttpResponse { 200, "text/plain", "OK\n" };
        });
    return log;
}

} // namespace simulator::devicehttp
