#pragma once
// A window that shows the current-event list: it registers with the control host and
// redraws on its own timer when its flag was set.
#include <string>

namespace viewer::device {

class EventListWindow {
public:
    virtual ~EventListWindow() = default;
    // The form's name: "Form_MainViewer", "Form_EventMonitor", "Form_PlayBack", "Form_Console".
    virtual std::string formName() const = 0;
    bool bmyEventListUpdate = false;
};

} // namespace viewer::device
