#pragma once
// Opens the e-map window on request (main viewer's menu, default start) and closes it at
// shutdown: each opening reads the tables afresh. The window's context comes from the
// start-up's wiring.
#include "viewer/emap/Form_EMap.h"

#include <functional>
#include <memory>

namespace viewer::emap {

class EMapMonitor {
public:
    explicit EMapMonitor(std::function<EMapContext()> context);
    ~EMapMonitor();
    EMapMonitor(const EMapMonitor&) = delete;
    EMapMonitor& operator=(const EMapMonitor&) = delete;

    // Shows the window (loading it when it is not loaded) and brings it to the front.
    void Open();
    // Closes the window when it is loaded; it releases every connection.
    void Unload();
    Form_EMap* window() const { return window_.get(); }

private:
    std::function<EMapContext()> context_;
    std::unique_ptr<Form_EMap> window_;
    bool closing_ = false;
};

} // namespace viewer::emap
