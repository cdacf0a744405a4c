#pragma once
// Reference readings of the tz database taken from an independent reader (Python's
// zoneinfo), and a scoped switch of the process's zone.
#include <cstdint>
#include <string>
#include <vector>

namespace common::time::test {

// Sets TZ for the scope and restores the old value after.
class ScopedZone {
public:
    explicit ScopedZone(const std::string& zone);
    ~ScopedZone();
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

struct LocalReading { // UTC instant -> local clock
    int year, month, day, hour, minute, second;
    bool daylight;
};

struct InstantReading { // local clock -> instants
    int64_t fold0 = 0; // the instant Python picks with fold=0
    std::vector<int64_t> matches; // every instant whose local reading is the local clock
};

struct LocalClock {
    int year, month, day, hour, minute, second;
};

// One run of python3 for a batch; fails the calling test (and returns empty) if it cannot.
std::vector<LocalReading> ReferenceLocal(const std::string& zone, const std::vector<int64_t>& utc);
std::vector<InstantReading> ReferenceInstants(const std::string& zone, const std::vector<LocalClock>& local);

} // namespace common::time::test
