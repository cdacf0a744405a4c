#pragma once
// Objects of the library that are alive (controls, property pages) plus server locks:
// the library may be unloaded only when none is left.
#include <atomic>
#include <cstdint>

namespace kernel::control {

std::atomic<int32_t>& liveObjects();

// Counts one live object for as long as it exists.
class LiveObjectMark {
public:
    LiveObjectMark() { liveObjects().fetch_add(1); }
    ~LiveObjectMark() { liveObjects().fetch_sub(1); }
    LiveObjectMark(const LiveObjectMark&) = delete;
    LiveObjectMark& operator=(const LiveObjectMark&) = delete;
};

} // namespace kernel::control
