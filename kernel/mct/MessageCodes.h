#pragma once
// Every message code exchanged between kernel modules. The high byte names the family:
// 0x05 joystick, 0x11 media-pool notices, 0x18 CGI engine, 0x19 video transfer channel,
// 0x20 analytics alarms, 0x22 remote-control notifications, 0x30 joystick PTZ drive,
// 0x40-0x42 control events, 0x90 single I-frame, 0x99 quit. 0 is never a code.
// A receiver that reads a code it does not handle consumes the message and ignores it.
#include <cstdint>
#include <span>
#include <string_view>

namespace kernel::mct {

using MessageCode = uint16_t;

// Quit: ends the message thread of the module it is sent to (and the dispatch thread).
inline constexpr MessageCode MCT_QUIT = 0x9999;

// Joystick and joystick PTZ drive.
inline constexpr MessageCode PTZC_MSG_JOYSTICK_BUTTON = 0x0500;
inline constexpr MessageCode PTZC_MSG_JOYSTICK_ERROR = 0x0501;
inline constexpr MessageCode PTZC_MSG_CONNECT_DEVICE = 0x3010;

// Analytics and motion alarms.
inline constexpr MessageCode ITL_MSG_ALARM = 0x2000;
inline constexpr MessageCode IM_MSG_MOTION_ALARM = 0x4001;
inline constexpr MessageCode IM_MSG_DETECT_START = 0x4002;

// Remote-control client notifications.
inline constexpr MessageCode RCTL_Msg_State_Connected = 0x2201;
inline constexpr MessageCode RCTL_Msg_State_Transferring = 0x2202;
inline constexpr MessageCode RCTL_Msg_State_Disconnected = 0x2203;
inline constexpr MessageCode RCTL_Msg_AudioPost_Fail = 0x2204;
inline constexpr MessageCode RCTL_Msg_RemoteHostEvent = 0x2205;
inline constexpr MessageCode RCTL_Msg_AudioPost_OK = 0x2206;

// Control events: event pictures and remote process modules.
inline constexpr MessageCode GEP_MSG_REQUEST = 0x4101;
inline constexpr MessageCode GEP_MSG_RESULT = 0x4102;
inline constexpr MessageCode RPM_MSG_SNAPSHOT_FILE = 0x4201;
inline constexpr MessageCode RPM_MSG_VIDEO_INFO = 0x4202;
inline constexpr MessageCode RPM_MSG_CODEC_CHANGE = 0x4203;
inline constexpr MessageCode RPM_MSG_AVI_RESULT = 0x4204;
inline constexpr MessageCode RPM_MSG_VIDEO_START = 0x4205;

// Single I-frame retrieval.
inline constexpr MessageCode MCTL_GetSingleIFrame_Request_Msg = 0x900E;
inline constexpr MessageCode MCTL_GetSingleIFrame_Response_Msg = 0x900F;
inline constexpr MessageCode MCTL_GetSingleIFrame_Buffer_Request_Msg = 0x9010;
inline constexpr MessageCode MCTL_GetSingleIFrame_Buffer_Response_Msg = 0x9011;

// Video transfer channel: requests from the remote-control client.
inline constexpr MessageCode VTC_Msg_Connect = 0x1901;
inline constexpr MessageCode VTC_Msg_Disconnect = 0x1902;
inline constexpr MessageCode VTC_Msg_Request = 0x1903;
inline constexpr MessageCode VTC_Msg_OpenChannel = 0x190C;
inline constexpr MessageCode VTC_Msg_StartChannel = 0x190E;
inline constexpr MessageCode VTC_Msg_StopChannel = 0x190F;
inline constexpr MessageCode VTC_Msg_CloseChannel = 0x1910;
inline constexpr MessageCode VTC_Msg_SetOption = 0x191D;
inline constexpr MessageCode VTC_Msg_BufferAnswer = 0x1922;
inline constexpr MessageCode VTC_Msg_Request51 = 0x192B;
// Video transfer channel: answers and notices to the requesting module.
inline constexpr MessageCode VTC_Msg_Response = 0x1908;
inline constexpr MessageCode VTC_Msg_Data = 0x1909;
inline constexpr MessageCode VTC_Msg_OpenChannel_Result = 0x190D;
inline constexpr MessageCode VTC_Msg_StartChannel_Result = 0x1911;
inline constexpr MessageCode VTC_Msg_StopChannel_Result = 0x1912;
inline constexpr MessageCode VTC_Msg_CloseChannel_Result = 0x1913;
inline constexpr MessageCode VTC_Msg_Connect_Result = 0x1915;
inline constexpr MessageCode VTC_Msg_Disconnect_Result = 0x1916;
inline constexpr MessageCode VTC_Msg_Error = 0x1918;
inline constexpr MessageCode VTC_Msg_SetOption_Result = 0x191E;
inline constexpr MessageCode VTC_Msg_BufferAnnounce = 0x1921;
inline constexpr MessageCode VTC_Msg_BufferDone = 0x1923;
inline constexpr MessageCode VTC_Msg_Response51 = 0x1930;
// Video transfer channel: server role (never started in this system).
inline constexpr MessageCode VTC_Msg_ServerResponse = 0x1904;
inline constexpr MessageCode VTC_Msg_ServerData = 0x1905;
inline constexpr MessageCode VTC_Msg_ServerRequest = 0x1907;
inline constexpr MessageCode VTC_Msg_ServerOpenChannel = 0x190A;
inline constexpr MessageCode VTC_Msg_ServerOpenChannel_Result = 0x190B;
inline constexpr MessageCode VTC_Msg_ServerChannelClosed = 0x1914;
inline constexpr MessageCode VTC_Msg_ServerCloseChannel = 0x1919;
inline constexpr MessageCode VTC_Msg_ServerCloseChannel_Result = 0x191A;
inline constexpr MessageCode VTC_Msg_ServerSessionUp = 0x191B;
inline constexpr MessageCode VTC_Msg_ServerSessionDown = 0x191C;
inline constexpr MessageCode VTC_Msg_ServerAnnounce = 0x191F;
inline constexpr MessageCode VTC_Msg_ServerAnnounce_Result = 0x1920;
inline constexpr MessageCode VTC_Msg_ServerResponse2 = 0x192C; // second code of VTC_Msg_ServerResponse
inline constexpr MessageCode VTC_Msg_ServerRequest2 = 0x192F; // second code of VTC_Msg_ServerRequest

// CGI engine and PTZ over CGI. The unnamed codes keep descriptive names of our own.
inline constexpr MessageCode CGI_MSG_REQUEST = 0x1801; // payload: a CgiDeviceRequest's address
inline constexpr MessageCode CGI_MSG_REQUEST_ACCEPT = 0x1802; // CgiReply (52 bytes)
inline constexpr MessageCode CGI_MSG_REQUEST_DONE = 0x1803;
inline constexpr MessageCode CGI_MSG_TRANSMIT_REQUEST = 0x1804; // payload: a CgiTransmitRequest's address
inline constexpr MessageCode CGI_MSG_TRANSMIT_ACCEPT = 0x1805;
inline constexpr MessageCode CGI_MSG_TRANSMIT_DONE = 0x1806;
inline constexpr MessageCode CGI_MSG_QUERY_REQUEST = 0x1807; // CgiQueryRequest (434 bytes)
inline constexpr MessageCode CGI_MSG_QUERY_ACCEPT = 0x1808;
inline constexpr MessageCode CGI_MSG_QUERY_RESULT = 0x1809; // CgiQueryResult (4616 bytes)
inline constexpr MessageCode CGI_MSG_INIT_REQUEST = 0x180A; // CgiInitRequest (438 bytes)
inline constexpr MessageCode CGI_MSG_INIT_ACCEPT = 0x180B;
inline constexpr MessageCode CGI_MSG_INIT_DONE = 0x180C;

// Media-pool notices: the 4-byte payload is the value the module registered with.
inline constexpr MessageCode MPM_MSG_NOTICE_110B = 0x110B; // 0x110B-0x110E: notice types 3 and 4
inline constexpr MessageCode MPM_MSG_NOTICE_110C = 0x110C;
inline constexpr MessageCode MPM_MSG_NOTICE_110D = 0x110D;
inline constexpr MessageCode MPM_MSG_NOTICE_110E = 0x110E;
inline constexpr MessageCode MPM_MSG_FREE_AUDIO_FRAME = 0x110F;
inline constexpr MessageCode MPM_MSG_AUDIO_SLOT_FREE = 0x1110;
inline constexpr MessageCode MPM_MSG_FREE_MEDIA_BUFFER = 0x1111;
inline constexpr MessageCode MPM_MSG_VIDEO_SLOT_FREE = 0x1112;
inline constexpr MessageCode MPM_MSG_AUDIO_FRAME_READY = 0x1113;
inline constexpr MessageCode MPM_MSG_VIDEO_FRAME_READY = 0x1114;
inline constexpr MessageCode MP_MSG_WRITER_SLOT_FREE = 0x111F;
inline constexpr MessageCode MP_MSG_READER_FRAME_READY = 0x1120;
inline constexpr MessageCode MP_MSG_STREAM_1121 = 0x1121;
inline constexpr MessageCode MP_MSG_STREAM_1122 = 0x1122;

// One catalogue entry: the code, its name, and the exact payload length senders pass
// (kVariableLength where it depends on the record, as for ITL_MSG_ALARM).
struct MessageCodeInfo {
    MessageCode code;
    std::string_view name;
    int32_t payloadBytes;
};
inline constexpr int32_t kVariableLength = -1;

// The whole catalogue, sorted by code.
std::span<const MessageCodeInfo> messageCatalogue();
// The entry of a code, or nullptr for a code that no module uses.
const MessageCodeInfo* findMessageCode(MessageCode code);
// The name of a code for log lines; "unknown" for a code outside the catalogue.
std::string_view messageCodeName(MessageCode code);

} // namespace kernel::mct
