#pragma once
// Starts another program of the application folder (the set-up program).
#include <string>

namespace viewer::service {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool Start(const std::string& program) = 0;
};

// Detached, with no arguments.
class DetachedLauncher : public ProgramLauncher {
public:
    bool Start(const std::string& program) override;
};

} // namespace viewer::service
