#pragma once
// The logged-in session as windows read it: the user's group and rights, and the monitors
// the session runs on. The defaults are the anonymous user on one monitor.
#include "common/db/Globals.h"

#include <cstdint>
#include <string>

namespace viewer::service {

class Session {
public:
    virtual ~Session() = default;
    // The group name of the logged-in user; empty: "ANONYMOUS".
    virtual std::string LoginGroupName() { return {}; }
    // The logged-in user's group index (0 for the anonymous user); by default the group
    // that bears LoginGroupName.
    virtual int16_t LoggedInGroup()
    {
        const std::string name = LoginGroupName();
        if (name.empty())
            return 0;
        const auto& groups = Module_DB_Access::GroupList();
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].Name == name)
                return static_cast<int16_t>(g);
        return 0;
    }
    virtual bool GroupMayControlDecoders() { return false; }
    virtual int MonitorCount() { return 1; }
};

} // namespace viewer::service
