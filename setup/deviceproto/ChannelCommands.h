#pragma once
// Setting and freeing a recorder channel (24581), asking its channel details (24582) and
// reading a camera search (8194) of a recorder of the XML families.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Module_XML {

struct ChannelAddInfo {
    int16_t iCH = 0;
    std::string sName, sIP;
    int32_t lHTTPPort = 0;
    std::string sUserName, sPassword;
    int16_t iVideoNumber = 0, iBrandCode = 0;
    int32_t lStartConfig = 0;
    std::string sMACAddress, sModel;
    int32_t lRtspPort = 0;
    std::string sAudioFMT, sSize, sFMT;
    int16_t iFPS = -1, iQuality = -1, iRateControl = -1, iBitrate = -1, iGOP = 0;
    std::string sLensMode, sLeftDisplayMode, sRightDisplayMode;
};

struct CamSearchEntry {
    std::string sIP;
    int32_t lHTTPPort = 0;
    std::string sManufacturer, sModel;
    int16_t iDeviceType = 0;
    std::string sDeviceName, sMACAddress, sNetMask;
};

// The camera name travels in the escape encoding; every text is escaped for XML.
std::string Get_Channel_ADD_XML(const ChannelAddInfo& info);
std::string Get_Channel_Remove_XML(int16_t channel);
// single true: the list holds that channel alone; otherwise channels 1..number.
std::string Get_Init_ChannelDetail_XML(bool single, int16_t number);
std::string Get_SearchCamera_XML();

// Replaces list with one entry per child of RESPONSE (entry i empty unless child i is a
// Device); 1 when read, 0 when the text is no document (list unchanged).
int32_t Load_SearchCAMList_XML(std::string_view reply, std::vector<CamSearchEntry>& list);

} // namespace Module_XML
