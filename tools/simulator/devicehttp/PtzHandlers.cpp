/*
 * Records PTZ requests per camera and simulates their effect on position, presets and patrol, so
 * tests can inspect what arrived. installPtzHandlers creates one shared PtzRecord and registers
 * XML commands 12289-12293 and a command 6 handler. These turn requests into PtzAction values for
 * PtzRecord::add, which either steps the position at once or remembers a continuous start and
 * applies the elapsed units at the matching stop. installPresetHandlers then registers preset,
 * go-to, patrol and view handlers on the same record through camera() and update(). Handlers for
 * commands 6 and 10 and for /param.cgi capture the handler installed before them and pass
 * unrelated requests on, so installation order matters.
 */
#include "tools/simulator/devicehttp/PtzHandlers.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <QRegularExpression>

#include <algorithm>

namespace simulator::devicehttp {

namespace {

// Command 6: the action parameters and the continuous parameters of each kind.
constexpr int kParamSpeed = 8, kParamMove = 9, kParamZoom = 10, kParamFocus = 11, kParamIris = 12,
              kParamTarget = 21;
// Indexed by kind (move, zoom, focus, iris). A command 6 request carrying one of these starts that
// kind when its value is "1" and stops it otherwise.
constexpr int kParamContinuous[kPtzKinds] = { 27, 28, 29, 30 };
// The five consecutive ids from kFirstXml give the kind as their offset. The fifth lies outside
// kPtzKinds and gets kind -1.
constexpr int kFirstXml = 12289; // move, zoom, focus, iris, auto pan

int toInt(const QString& text, int fallback)
{
    // Text that is not an integer, including an empty string, gives the fallback; for example
    // toInt("abc", -1) is -1.
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

// Pan and tilt of directions 1-8 (left, right, up, down, then the diagonals); 0 is home.
constexpr int kPanOf[9] = { 0, -1, 1, 0, 0, -1, 1, -1, 1 };
// Each entry is -1, 0 or 1 and is scaled by speed and units in move(). Index 0 is never read
// there, because move() treats direction 0 as home.
constexpr int kTiltOf[9] = { 0, 0, 0, 1, -1, 1, 1, -1, -1 };

// Moves the camera `units` times in the action's direction; home goes back to the start.
void move(PtzRecord::Camera& c, const PtzAction& a, int units)
{
    // The handlers store -1 for a missing speed, and any non-positive speed counts as 1.
    const int speed = a.speed > 0 ? a.speed : 1;
    // Home restores the default pan and tilt of Position but keeps zoom and focus.
    if (a.kind == 0 && a.direction == 0) {
        c.position.pan = PtzRecord::Position {}.pan;
        c.position.tilt = PtzRecord::Position {}.tilt;
    } else if (a.kind == 0 && a.direction >= 1 && a.direction <= 8) {
        // For example, direction 2 at speed 3 for 4 units adds 1*3*4 = 12 to pan and leaves tilt
        // unchanged.
        c.position.pan += kPanOf[a.direction] * speed * units;
        c.position.tilt += kTiltOf[a.direction] * speed * units;
    } else if (a.kind == 1 && (a.direction == 0 || a.direction == 1)) {
        // Direction 0 raises zoom and 1 lowers it, never below 1. For example, zoom 5 with
        // direction 1, speed 3 and 2 units gives max(1, 5 - 6) = 1. Focus, iris and any other
        // direction leave the position untouched.
        c.position.zoom = std::max(1, c.position.zoom + (a.direction == 0 ? 1 : -1) * speed * units);
    }
}

// The units a continuous motion ran between its start and `stop`; at least one.
int unitsRun(const PtzAction& start, const PtzAction& stop)
{
    // Elapsed time is measured between the two actions' steady_clock stamps, not at the moment
    // add() runs.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stop.at - start.at).count();
    // One unit per full 100 ms, rounded down, with a floor of one: 350 ms gives 3 units, and 40 ms
    // still gives 1.
    return std::max<int>(1, static_cast<int>(ms / 100));
}

} // namespace

namespace {

// A camera unknown to the record starts with presets 1-8 named "Preset 1" to "Preset 8" and the
// default Position.
PtzRecord::Camera newCamera()
{
    PtzRecord::Camera c;
    for (int i = 1; i <= 8; ++i)
        c.presets.push_back({ i, "Preset " + std::to_string(i) });
    return c;
}

// "1:Gate,2:Door,3": a preset without a name is its number alone.
std::string presetListText(const PtzRecord::Camera& c)
{
    std::string text;
    for (const auto& p : c.presets) {
        if (!text.empty())
            text += ",";
        text += std::to_string(p.id) + (p.name.empty() ? "" : ":" + p.name);
    }
    return text;
}

// Command 8's store: preset n takes the name (kept in list order); an empty name deletes it.
void storePreset(PtzRecord::Camera& c, const QString& value)
{
    // Only the first comma splits, so a name may contain commas: "4,Back,left" stores preset 4 as
    // "Back,left".
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    // A non-numeric number becomes id 0, which is then stored, renamed or deleted like any other
    // id.
    const int id = toInt(comma < 0 ? value : value.left(comma), 0);
    const std::string name = comma < 0 ? std::string() : value.mid(comma + 1).toStdString();
    auto it = std::find_if(c.presets.begin(), c.presets.end(), [id](const auto& p) { return p.id == id; });
    // A value without a comma, such as "4", has an empty name and so deletes preset 4. Deleting an
    // absent id does nothing.
    if (name.empty()) {
        if (it != c.presets.end())
            c.presets.erase(it);
    } else if (it != c.presets.end()) {
        it->name = name;
    } else {
        // New ids go at the end, so the list keeps insertion order rather than numeric order.
        c.presets.push_back({ id, name });
    }
    // Counted for every call, including deletions and deletions of absent ids.
    ++c.stores;
}

// Joins numbers with commas: {1, 4, 7} gives "1,4,7", and an empty vector gives an empty string.
std::string numbersText(const std::vector<int>& numbers)
{
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

void installPresetHandlers(DeviceState& state, const std::shared_ptr<PtzRecord>& record)
{
    // The channel comes from Param/CH or, failing that, from the first CH under Param/CHList. With
    // neither present it is 0.
    const auto channelOf = [](const pugi::xml_node& cmd) {
        const pugi::xml_node param = cmd.child("Param");
        const pugi::xml_node ch = param.child("CH");
        return ch ? ch.text().as_int(0) : param.child("CHList").child("CH").text().as_int(0);
    };
    // camera() returns a copy, so an unknown channel is answered with the eight default presets
    // without being added to the record.
    state.setXmlHandler(4101, [record, channelOf](const pugi::xml_node& cmd) {
        const auto c = record->camera(channelOf(cmd));
        auto doc = makeResponse(cmd, 0);
        auto list = doc.document_element().append_child("PresetList");
        for (const auto& p : c.presets) {
            auto preset = list.append_child("Preset");
            preset.append_attribute("ID") = p.id;
            preset.append_child("Name").text() = p.name.c_str();
        }
        return documentText(doc);
    });
    state.setXmlHandler(12297, [record, channelOf](const pugi::xml_node& cmd) {
        const int ch = channelOf(cmd);
        const PtzRecord::Position at = record->camera(ch).position;
        auto doc = makeResponse(cmd, 0);
        auto r = doc.document_element();
        r.append_child("CH").text() = ch;
        r.append_child("Pan").text() = at.pan;
        r.append_child("Tilt").text() = at.tilt;
        r.append_child("Zoom").text() = at.zoom;
        r.append_child("Focus").text() = at.focus;
        return documentText(doc);
    });
    state.setXmlHandler(12294, [record, channelOf](const pugi::xml_node& cmd) {
        const pugi::xml_node param = cmd.child("Param");
        record->update(channelOf(cmd), [&](PtzRecord::Camera& c) {
            // A go-to is only recorded: wentTo and goSpeed change but the position does not. A
            // missing Preset gives -1.
            c.wentTo = param.child("Preset").text().as_int(-1);
            c.goSpeed = param.child("Speed").text().get();
        });
        return documentText(makeResponse(cmd, 0));
    });
    state.setXmlHandler(12295, [record, channelOf](const pugi::xml_node& cmd) {
        const pugi::xml_node param = cmd.child("Param");
        record->update(channelOf(cmd), [&](PtzRecord::Camera& c) {
            // Setting a sequence also turns patrol on and replaces the previous preset list
            // entirely. A missing Time or preset number becomes 0.
            c.patrol = true;
            c.patrolDwell = param.child("Time").text().as_int(0);
            c.patrolPresets.clear();
            for (auto p : param.child("PresetList").children("Preset"))
                c.patrolPresets.push_back(p.text().as_int(0));
        });
        return documentText(makeResponse(cmd, 0));
    });
    state.setXmlHandler(12305, [record, channelOf](const pugi::xml_node& cmd) {
        // Resumes patrol with whatever sequence is already stored.
        record->update(channelOf(cmd), [](PtzRecord::Camera& c) { c.patrol = true; });
        return documentText(makeResponse(cmd, 0));
    });
    // Both ids stop the patrol in the same way and keep the stored sequence.
    for (int id : { 12296, 12306 }) {
        state.setXmlHandler(id, [record, channelOf](const pugi::xml_node& cmd) {
            record->update(channelOf(cmd), [](PtzRecord::Camera& c) { c.patrol = false; });
            return documentText(makeResponse(cmd, 0));
        });
    }
    state.setXmlHandler(12299, [record, channelOf](const pugi::xml_node& cmd) {
        auto doc = makeResponse(cmd, 0);
        doc.document_element().append_child("Status").text() = record->camera(channelOf(cmd)).patrol ? 1 : 0;
        return documentText(doc);
    });
    state.setXmlHandler(12307, [record, channelOf](const pugi::xml_node& cmd) {
        const int ch = channelOf(cmd);
        auto doc = makeResponse(cmd, 0);
        auto item = doc.document_element().append_child("CHList").append_child("CH");
        item.append_attribute("No") = ch;
        item.append_child("Status").text() = record->camera(ch).patrol ? 1 : 0;
        return documentText(doc);
    });
    // Every preset in the sequence is reported with the same dwell time, since each camera keeps
    // only one dwell.
    state.setXmlHandler(32858, [record, channelOf](const pugi::xml_node& cmd) {
        const int ch = channelOf(cmd);
        const auto c = record->camera(ch);
        auto doc = makeResponse(cmd, 0);
        auto item = doc.document_element().append_child("CHList").append_child("CH");
        item.append_attribute("No") = ch;
        auto list = item.append_child("SeqList").append_child("Seq").append_child("PresetList");
        for (int n : c.patrolPresets) {
            auto preset = list.append_child("Preset");
            preset.append_attribute("No") = n;
            preset.append_attribute("Time") = c.patrolDwell;
        }
        return documentText(doc);
    });
    // Command 8: the preset list as result 2, a store with parameter 0 "n,name", or a go-to
    // with parameter 3 "p,speed,name".
    state.setCommandHandler(8, [record](int camera, const std::map<int, QString>& params) {
        // The fault is checked before any parameter, so it applies to the list, a store and a
        // go-to alike.
        const PtzRecord::PresetFault fault = record->presetFault();
        if (fault == PtzRecord::PresetFault::Refuse)
            return kCommandRefused; // answered with status 500
        if (fault == PtzRecord::PresetFault::Empty)
            return QByteArray("\n");
        // A store wins when parameters 0 and 3 both arrive.
        if (const auto store = params.find(0); store != params.end()) {
            record->update(camera, [&](PtzRecord::Camera& c) { storePreset(c, store->second); });
            return QByteArray("OK\n");
        }
        const auto go = params.find(3);
        if (go == params.end())
            return "OK\n\n\n" + QByteArray::fromStdString(presetListText(record->camera(camera))) + "\n";
        // For example, "5,fast,Door" sets wentTo 5 and goSpeed "fast" and does not store the name
        // part. A non-numeric preset gives -1.
        const QStringList parts = go->second.split(QLatin1Char(','));
        record->update(camera, [&](PtzRecord::Camera& c) {
            c.wentTo = toInt(parts.value(0), -1);
            c.goSpeed = parts.value(1).toStdString();
        });
        return QByteArray("OK\n");
    });
    // Captured at install time, so only a handler registered before this call is reached for
    // requests with parameters.
    const CommandHandler lensBefore = state.commandHandler(10);
    state.setCommandHandler(10, [record, lensBefore](int camera, const std::map<int, QString>& params) {
        if (!params.empty() && lensBefore)
            return lensBefore(camera, params);
        // With no parameters, or with no earlier handler, the reply is "OK", an empty line, then
        // the view text, "both" by default.
        return "OK\n\n" + QByteArray::fromStdString(record->camera(camera).viewText) + "\n";
    });
    // The patrol of a command recorder's camera: camera_c<id>.ptz.presetseq and presetseqlist.
    const CgiHandler before = state.cgiHandler("/param.cgi");
    state.setCgiHandler("/param.cgi", [record, before](const HttpRequest& request) {
        // Matches names such as camera_c2.ptz.presetseq. Group 1 is the camera id, and group 2
        // tells the on/off flag from the sequence list.
        static const QRegularExpression key(
            QStringLiteral("^camera_c(\\d+)\\.ptz\\.(presetseq|presetseqlist)$"));
        const auto action = request.query.find("action");
        // With action=set the query names are the keys and their values are the new settings;
        // otherwise the keys are read from the query values.
        const bool set = action != request.query.end() && action->second == QLatin1String("set");
        for (const auto& [name, value] : request.query) {
            const QString text = QString::fromUtf8(set ? name : value.toUtf8());
            const auto m = key.match(text);
            if (!m.hasMatch())
                continue;
            const int camera = m.captured(1).toInt();
            const bool list = m.captured(2) == QLatin1String("presetseqlist");
            // Only the on/off flag can be set: "1" turns patrol on and any other value turns it
            // off. The first matching key answers the request.
            if (set && !list) {
                const bool on = value == QLatin1String("1");
                record->update(camera, [on](PtzRecord::Camera& c) { c.patrol = on; });
                return HttpResponse { 200, "text/plain", "OK\n" };
            }
            if (!set) {
                const auto c = record->camera(camera);
                // A get answers the first matching key as "name=value", for example
                // "camera_c2.ptz.presetseqlist=1,4,7".
                const std::string v = list ? numbersText(c.patrolPresets) : (c.patrol ? "1" : "0");
                return HttpResponse { 200, "text/plain",
                    text.toUtf8() + "=" + QByteArray::fromStdString(v) + "\n" };
            }
        }
        // A request with no matching key goes to the earlier handler, or gets 404 when there was
        // none.
        return before ? before(request) : HttpResponse { 404, "text/plain", "Error: no such page\n" };
    });
}

} // namespace

// Returns a copy taken under the lock. An unknown id yields a fresh default camera that is not
// stored.
PtzRecord::Camera PtzRecord::camera(int id) const
{
    std::lock_guard lock(mutex_);
    const auto it = cameras_.find(id);
    return it == cameras_.end() ? newCamera() : it->second;
}

// Creates the camera with defaults if needed and runs change while holding the lock. change must
// not call back into the record, since std::mutex is not recursive.
void PtzRecord::update(int id, const std::function<void(Camera&)>& change)
{
    std::lock_guard lock(mutex_);
    auto it = cameras_.find(id);
    if (it == cameras_.end())
        it = cameras_.emplace(id, newCamera()).first;
    change(it->second);
}

// A copy of the camera's actions in arrival order.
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

void PtzRecord::setPresetFault(PresetFault fault)
{
    std::lock_guard lock(mutex_);
    presetFault_ = fault;
}

PtzRecord::PresetFault PtzRecord::presetFault() const
{
    std::lock_guard lock(mutex_);
    return presetFault_;
}

// Removes every camera but keeps the hold and preset fault settings.
void PtzRecord::clear()
{
    std::lock_guard lock(mutex_);
    cameras_.clear();
}

void PtzRecord::add(int id, PtzAction action)
{
    std::lock_guard lock(mutex_);
    auto found = cameras_.find(id);
    if (found == cameras_.end())
        found = cameras_.emplace(id, newCamera()).first;
    Camera& c = found->second;
    // Starting a kind keeps the whole action, with its kind forced to the started one, so its
    // direction, speed and time are used at the stop. A second start replaces the first without
    // applying it.
    const auto start = [&](int kind) {
        c.running[static_cast<size_t>(kind)] = true;
        c.started[static_cast<size_t>(kind)] = action;
        c.started[static_cast<size_t>(kind)].kind = kind;
    };
    const auto stop = [&](int kind) {
        auto& running = c.running[static_cast<size_t>(kind)];
        // The stored start's direction and speed run for the elapsed units: a direction 2 move at
        // speed 2 stopped after 350 ms adds 2*3 = 6 to pan. A stop with nothing running moves
        // nothing but still counts.
        if (running)
            move(c, c.started[static_cast<size_t>(kind)],
                unitsRun(c.started[static_cast<size_t>(kind)], action));
        running = false;
        ++c.stops;
    };
    // XML actions of kind -1 only join the history.
    if (action.route == PtzAction::Route::Xml && action.kind >= 0) {
        // cont 1 starts and 2 stops. Anything else is a single one-unit step, including home,
        // whose cont the handler forces to 0.
        if (action.cont == 1)
            start(action.kind);
        else if (action.cont == 2)
            stop(action.kind);
        else
            move(c, action, 1);
    } else if (action.route == PtzAction::Route::Command) {
        bool continuous = false;
        for (int k = 0; k < kPtzKinds; ++k) {
            const auto it = action.params.find(kParamContinuous[k]);
            if (it == action.params.end())
                continue;
            continuous = true;
            // For example, parameter 28 set to "1" starts zoom and set to "0" stops it. Several
            // continuous parameters in one request are each applied in kind order.
            if (it->second == "1")
                start(k);
            else
                stop(k);
        }
        // Only a request without any continuous parameter takes a one-unit step, in the kind the
        // handler chose.
        if (!continuous && action.kind >= 0)
            move(c, action, 1);
    }
    // Appended after its effect, so actions() lists every request, including stops and kind -1
    // requests.
    c.actions.push_back(std::move(action));
}

std::shared_ptr<PtzRecord> installPtzHandlers(DeviceState& state)
{
    auto record = std::make_shared<PtzRecord>();
    // The five ids share one handler body; id is captured so each handler knows its own kind.
    for (int id = kFirstXml; id < kFirstXml + 5; ++id) {
        state.setXmlHandler(id, [record, id](const pugi::xml_node& cmd) {
            const pugi::xml_node param = cmd.child("Param");
            PtzAction a;
            a.command = id;
            // 12289-12292 map to kinds 0-3, and 12293 gets -1.
            a.kind = id - kFirstXml < kPtzKinds ? id - kFirstXml : -1;
            a.direction = param.child("Direction").text().as_int(-1);
            a.speed = param.child("Speed").text().as_int(-1);
            // A missing Direction or Speed becomes -1, and a missing Cont becomes 0, a step.
            a.cont = param.child("Cont").text().as_int(0);
            a.target = param.child("Target").text().get();
            a.at = std::chrono::steady_clock::now();
            // Home (move, direction 0) and the automatic focus and iris never run on.
            if (a.kind == 0 && a.direction == 0 && a.cont != 2)
                a.cont = 0;
            // A missing CH records the action under camera 0.
            record->add(param.child("CH").text().as_int(0), a);
            // While held, the action is still recorded but the reply body is empty.
            return record->hold() ? std::string() : documentText(makeResponse(cmd, 0));
        });
    }
    const CommandHandler before = state.commandHandler(6);
    state.setCommandHandler(6, [record, before](int camera, const std::map<int, QString>& params) {
        // Any of these parameters marks a PTZ request. Other command 6 requests go to the previous
        // handler, or get "OK" if none was installed.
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
        // When several kind parameters arrive, the first present of move, zoom, focus and iris
        // decides kind and direction. Without any of them the kind stays -1, as for a request
        // carrying only a speed.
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
        // Speed comes from parameter 8 whatever the kind. An absent or non-numeric value gives -1,
        // which move() treats as 1.
        a.speed = toInt(get(kParamSpeed), -1);
        a.target = get(kParamTarget).toStdString();
        a.at = std::chrono::steady_clock::now();
        record->add(camera, a);
        // Held replies have an empty body while the action is still recorded.
        return record->hold() ? QByteArray() : QByteArray("OK\n");
    });
    // Runs last, so the preset handlers share this record and wrap the handlers installed before.
    installPresetHandlers(state, record);
    return record;
}

} // namespace simulator::devicehttp
