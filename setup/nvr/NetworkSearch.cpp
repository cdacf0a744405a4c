/*
 * Runs one network search for recorders through the device-search control. It copies each reported
 * device's name, address, HTTP port, brand and model into a FoundDevice, in the control's order.
 */
#include "setup/nvr/NetworkSearch.h"

#include "common/lang/LangText.h"
#include "platform/scoutwell/Scoutwell.h"

namespace setup::nvr {

std::vector<FoundDevice> SearchRecorders(platform::scoutwell::Scoutwell& search)
{
    search.setSearchCaption(Module_PublicFunction::GetLangText(170) + QStringLiteral("..."));
    search.setSearchMode(kRecorderSearchMode);
    search.PrepareSearch();
    search.SearchNow(0);
    std::vector<FoundDevice> found;
    // The count is read after SearchNow returns, so the loop covers the devices of this search.
    const int count = search.GetDeviceCount(0);
    for (int i = 0; i < count; ++i)
        found.push_back({ search.GetDeviceName(i).toStdString(), search.GetDeviceAddress(i).toStdString(),
            search.GetDeviceHttpPort(i), search.GetDeviceBrand(i).toStdString(),
            search.GetDeviceModel(i).toStdString() });
    return found;
}

} // namespace setup::nvr
