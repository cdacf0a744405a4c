#pragma once
// The recorder's PTZ side: one PTZ state per camera, fed by the XML commands 12289-12293
// and by command 6's parameters, so tests see what reached the camera: the last action,
// its direction, speed and target, which continuous kinds run until stopped, and how
// many stops came. Replies can be held back to play a slow recorder.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <array>
#include <chrono>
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
    struct Camera {
        std::vector<PtzAction> actions;
        std::array<bool, kPtzKinds> running {};
        int stops = 0;
    };
    // Keyed by the XML channel (1-based) or command 6's camera id.
    Camera camera(int id) const;
    std::vector<PtzAction> actions(int id) const;
    // Held: actions are recorded but never answered.
    void setHold(bool hold);
    bool hold() const;
    void clear();

    void add(int id, PtzAction action);

private:
    mutable std::mutex mutex_;
    std::map<int, Camera> cameras_;
    bool hold_ = false;
};

// Installs the handlers on `state`; command 6 requests without PTZ parameters still reach
// the handler that was there before.
std::shared_ptr<PtzRecord> installPtzHandlers(DeviceState& state);

} // namespace simulator::devicehttp
