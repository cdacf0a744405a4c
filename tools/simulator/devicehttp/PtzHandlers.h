#pragma once
// The recorder's PTZ side: one PTZ state per camera, fed by the XML commands 12289-12293
// and by command 6's parameters, so tests see what reached the camera: the last action,
// its direction, speed and target, which continuous kinds run until stopped, and how
// many stops came. Replies can be held back to play a slow recorder.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simulator::devicehttp {

// Continuous kinds: move, zoom, focus, iris.
inline constexpr int kPtzKinds = 4;

struct PtzAction {
    enum class Route { Xml, Command };
    Route route = Route::Xml;
    int command = 0; // the XML command id, or 6
    int kind = -1; // 0-3, or -1 for home, auto pan and the automatic settings
    int direction = -1;
    int speed = -1;
    int cont = 0; // 0 step, 1 start, 2 stop
    std::string target;
    std::map<int, std::string> params; // command 6's parameters as sent
    std::chrono::steady_clock::time_point at;
};

class PtzRecord {
public:
    // Where the camera looks, in the recorder's units.
    struct Position {
        int pan = 1200, tilt = -300, zoom = 5, focus = 0;
        bool operator==(const Position&) const = default;
    };
    struct Preset {
        int id = 0;
        std::string name;
    };
    struct Camera {
        std::vector<PtzAction> actions;
        std::array<bool, kPtzKinds> running {};
        int stops = 0;
        // Presets in the order the recorder lists them; 1-8 named "Preset n" at first.
        std::vector<Preset> presets;
        // Steps move it at once; a continuous move or zoom runs from its start to its stop at
        // its speed (one unit per speed step and 100 ms).
        Position position;
        std::array<PtzAction, kPtzKinds> started {};
        int wentTo = -1; // the preset of the last go-to
        std::string goSpeed; // its speed as sent
        bool patrol = false;
        std::vector<int> patrolPresets; // the presets of the sequence (12295 or presetseqlist)
        int patrolDwell = 0;
        std::string viewText = "both"; // command 10, a dual-lens camera's view
        int stores = 0; // presets stored or renamed through command 8
    };
    // How command 8 (the preset list, a store, a go-to) is answered instead of normally.
    enum class PresetFault { None, Refuse, Empty };
    // Keyed by the XML channel (1-based) or command 6's camera id.
    Camera camera(int id) const;
    std::vector<PtzAction> actions(int id) const;
    // Held: actions are recorded but never answered.
    void setHold(bool hold);
    bool hold() const;
    void setPresetFault(PresetFault fault);
    PresetFault presetFault() const;
    void clear();

    void add(int id, PtzAction action);
    // Changes one camera (made with its default presets when new).
    void update(int id, const std::function<void(Camera&)>& change);

private:
    mutable std::mutex mutex_;
    std::map<int, Camera> cameras_;
    bool hold_ = false;
    PresetFault presetFault_ = PresetFault::None;
};

// Installs the handlers on `state`: the PTZ commands, the camera's position (12297 answers
// it), the preset list (4101, command 8),
// go-to (12294, command 8 with parameter 3), a store (command 8 with parameter 0 "n,name";
// an empty name deletes preset n), the patrol (12295/12296/12299 and
// 12305/12306/12307, 32858, /param.cgi's presetseq) and command 10's view query (result 1).
// Command 6 requests without PTZ parameters, command 10 with parameters and other
// /param.cgi groups still reach the handlers there before.
std::shared_ptr<PtzRecord> installPtzHandlers(DeviceState& state);

} // namespace simulator::devicehttp
