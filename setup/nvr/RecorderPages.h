#pragma once
// What the recorder family needs from the program, and the hook through which further
// pages join the recorder form.
//
// A hosted page (channels, camera search, video profiles, presets) is a RecorderPageEntry:
// its page number on the form (4 and above), its title text and a factory. The form builds
// each page once, on its page stack, with a RecorderPageContext for the recorder being
// edited on the detail page; the page edits context.edit.current / currentPro, calls
// context.commit() after it applied something (the edit is committed into the working
// copies and saved, as the detail page's OK does), context.redraw() to refresh the detail
// page's channel grid, and context.show(n) to switch pages (3 is the detail page).
#include "common/login/MessageBoxSink.h"
#include "setup/nvr/RecorderCommit.h"
#include "setup/nvr/WizardState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace platform::quillon {
class Quillon;
}

namespace setup::nvr {

struct RecorderPageContext {
    RecorderEdit& edit;
    std::function<bool()> commit; // false: nothing committed (the operator declined)
    std::function<void()> redraw;
    std::function<void(int page)> show;
    platform::quillon::Quillon* control = nullptr; // none while the control host is not up
    // Set by the channel page: a left click on the detail page's channel grid (channel, column).
    std::function<void(int ch, int column)> channelGridClick {};
    int channel = -1; // the channel page's channel, set before it opens the preset pages
};

using RecorderPageFactory = std::function<QWidget*(QWidget* parent, RecorderPageContext& context)>;

struct RecorderPageEntry {
    int page = 4;
    int16_t titleText = 0;
    RecorderPageFactory make;
};

struct NvrPorts {
    common::login::MessageBoxSink* messages = nullptr;
    std::function<platform::quillon::Quillon*()> control = [] { return nullptr; };
    std::function<std::vector<FoundDevice>()> search = [] { return std::vector<FoundDevice> {}; };
    std::function<void()> saveCheck = [] {};
    std::function<void(QWidget* parent)> editAccountBook = [](QWidget*) {};
    std::vector<RecorderPageEntry> pages; // hosted by the recorder form
};

} // namespace setup::nvr
