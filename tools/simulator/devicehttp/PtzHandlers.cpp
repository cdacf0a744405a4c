#include "tools/simulator/devicehttp/PtzHandlers.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"

namespace simulator::devicehttp {

namespace {

// Command 6: the action parameters and the continuous parameters of each kind.
constexpr int kParamSpeed = 8, kParamMove = 9, kParamZoom = 10, kParamFocus = 11, kParamIris = 12,
              kParamTarget = 21;
constexpr int kParamContinuous[kPtzKinds] = { 27, 28, 29, 30 };
constexpr int kFirstXml = 12289; // move, zoom, focus, iris, auto pan

int toInt(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

PtzRecord::Camera PtzRecord::camera(int id) const
{
    std::lock_guard lock(mutex_);
    const auto it = cameras_.find(id);
    return it == cameras_.end() ? Camera {} : it->second;
}

std::vector<PtzAction> PtzRecord::actions(int id) const
{
    return camera(id).actions;
}

void PtzRecord::setHold(bool hold)
{
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

bool PtzRecord::hold() const
{
    std::lock_guard lock(mutex_);
    return hold_;
}

void PtzRecord::clear()
{
    std::lock_guard lock(mutex_);
    cameras_.clear();
}

void PtzRecord::add(int id, PtzAction action)
{
    std::lock_guard lock(mutex_);
    Camera& c = cameras_[id];
    if (action.route == PtzAction::Route::Xml && action.kind >= 0) {
        auto& running = c.running[static_cast<size_t>(action.kind)];
        if (action.cont == 1)
            running = true;
        if (action.cont == 2) {
            running = false;
            ++c.stops;
        }
    } else if (action.route == PtzAction::Route::Command) {
        for (int k = 0; k < kPtzKinds; ++k) {
            const auto it = action.params.find(kParamContinuous[k]);
            if (it == action.params.end())
                continue;
            if (it->second == "1") {
                c.running[static_cast<size_t>(k)] = true;
            } else {
                c.running[static_cast<size_t>(k)] = false;
                ++c.stops;
            }
        }
    }
    c.actions.push_back(std::move(action));
}

std::shared_ptr<PtzRecord> installPtzHandlers(DeviceState& state)
{
    auto record = std::make_shared<PtzRecord>();
    for (int id = kFirstXml; id < kFirstXml + 5; ++id) {
        state.setXmlHandler(id, [record, id](const pugi::xml_node& cmd) {
            const pugi::xml_node param = cmd.child("Param");
            PtzAction a;
            a.command = id;
            a.kind = id - kFirstXml < kPtzKinds ? id - kFirstXml : -1;
            a.direction = param.child("Direction").text().as_int(-1);
            a.speed = param.child("Speed").text().as_int(-1);
            a.cont = param.child("Cont").text().as_int(0);
            a.target = param.child("Target").text().get();
            a.at = std::chrono::steady_clock::now();
            // Home (move, direction 0) and the automatic focus and iris never run on.
            if (a.kind == 0 && a.direction == 0 && a.cont != 2)
                a.cont = 0;
            record->add(param.child("CH").text().as_int(0), a);
            return record->hold() ? std::string() : documentText(makeResponse(cmd, 0));
        });
    }
    const CommandHandler before = state.commandHandler(6);
    state.setCommandHandler(6, [record, before](int camera, const std::map<int, QString>& params) {
        const bool ptz = params.count(kParamSpeed) || params.count(kParamMove) || params.count(kParamZoom)
            || params.count(kParamFocus) || params.count(kParamIris) || params.count(kParamContinuous[0])
            || params.count(kParamContinuous[1]) || params.count(kParamContinuous[2])
            || params.count(kParamContinuous[3]) || params.count(16) || params.count(17) || params.count(18)
            || params.count(7) || params.count(14);
        if (!ptz)
            return before ? before(camera, params) : QByteArray("OK\n");
        PtzAction a;
        a.route = PtzAction::Route::Command;
        a.command = 6;
        for (const auto& [k, v] : params)
            a.params[k] = v.toStdString();
        const auto get = [&](int k) { return params.count(k) ? params.at(k) : QString(); };
        if (params.count(kParamMove)) {
            a.kind = 0;
            a.direction = toInt(get(kParamMove), -1);
        } else if (params.count(kParamZoom)) {
            a.kind = 1;
            a.direction = toInt(get(kParamZoom), -1);
        } else if (params.count(kParamFocus)) {
            a.kind = 2;
            a.direction = toInt(get(kParamFocus), -1);
        } else if (params.count(kParamIris)) {
            a.kind = 3;
            a.direction = toInt(get(kParamIris), -1);
        }
        a.speed = toInt(get(kParamSpeed), -1);
        a.target = get(kParamTarget).toStdString();
        a.at = std::chrono::steady_clock::now();
        record->add(camera, a);
        return record->hold() ? QByteArray() : QByteArray("OK\n");
    });
    return record;
}

} // namespace simulator::devicehttp
