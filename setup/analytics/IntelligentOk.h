#pragma once
// OK's pushes to the recorder: the analytics change (custom events) and the camera-event
// change, by family, after the states the pushes start from were read.
#include "setup/analytics/settings/IntelligentForm.h"
#include "setup/deviceproto/EventTrigger.h"

namespace setup::analytics {

// Brings the form's event data up to date and sends what changed. True when everything
// needed went out; false after the failure was shown (text 9 naming the recorder, or the
// CGI sender's own message), and then nothing may be written back.
bool SendOk(platform::quillon::Quillon* control, const Module_GridProcess::NoticeSink& notice,
    IntelligentFormState& state, const KDTInfo& saved, const IntelligentSettingInfo& savedSettings);

} // namespace setup::analytics
