/*
 * Holds one read-only table that describes every message code: its numeric value, its printable
 * name and the payload length its senders pass. The two lookups rely on the table staying sorted
 * by code. findMessageCode binary-searches it, and messageCodeName turns the result into a log
 * string. messageCatalogue hands out the whole table, for example so a test can walk it. Nothing
 * in this file changes at run time, so any thread may call these functions.
 */
#include "kernel/mct/MessageCodes.h"

#include <algorithm>
#include <array>

namespace kernel::mct {
namespace {

// Stringizing the argument makes each entry's name exactly the constant's identifier, so a log
// line shows the same spelling as the source. The size argument passes through unchanged, and
// kVariableLength (-1) marks records whose length is not fixed.
#define DV_CODE(name, bytes)                                                                                 \
    MessageCodeInfo                                                                                          \
    {                                                                                                        \
        name, #name, bytes                                                                                   \
    }

// Sorted by code; the catalogue test checks the order.
constexpr std::array kCatalogue = {
    DV_CODE(PTZC_MSG_JOYSTICK_BUTTON, 8),
    DV_CODE(PTZC_MSG_JOYSTICK_ERROR, 8),
    DV_CODE(MPM_MSG_NOTICE_110B, 4),
    DV_CODE(MPM_MSG_NOTICE_110C, 4),
    DV_CODE(MPM_MSG_NOTICE_110D, 4),
    DV_CODE(MPM_MSG_NOTICE_110E, 4),
    DV_CODE(MPM_MSG_FREE_AUDIO_FRAME, 4),
    DV_CODE(MPM_MSG_AUDIO_SLOT_FREE, 4),
    DV_CODE(MPM_MSG_FREE_MEDIA_BUFFER, 4),
    DV_CODE(MPM_MSG_VIDEO_SLOT_FREE, 4),
    DV_CODE(MPM_MSG_AUDIO_FRAME_READY, 4),
    DV_CODE(MPM_MSG_VIDEO_FRAME_READY, 4),
    DV_CODE(MP_MSG_WRITER_SLOT_FREE, 4),
    DV_CODE(MP_MSG_READER_FRAME_READY, 4),
    DV_CODE(MP_MSG_STREAM_1121, 4),
    DV_CODE(MP_MSG_STREAM_1122, 4),
    DV_CODE(CGI_MSG_REQUEST, 8),
    DV_CODE(CGI_MSG_REQUEST_ACCEPT, 52),
    DV_CODE(CGI_MSG_REQUEST_DONE, 52),
    DV_CODE(CGI_MSG_TRANSMIT_REQUEST, 8),
    DV_CODE(CGI_MSG_TRANSMIT_ACCEPT, 52),
    DV_CODE(CGI_MSG_TRANSMIT_DONE, 52),
    DV_CODE(CGI_MSG_QUERY_REQUEST, 434),
    DV_CODE(CGI_MSG_QUERY_ACCEPT, 52),
    DV_CODE(CGI_MSG_QUERY_RESULT, 4616),
    DV_CODE(CGI_MSG_INIT_REQUEST, 438),
    DV_CODE(CGI_MSG_INIT_ACCEPT, 52),
    DV_CODE(CGI_MSG_INIT_DONE, 52),
    DV_CODE(VTC_Msg_Connect, 524),
    DV_CODE(VTC_Msg_Disconnect, 4),
    DV_CODE(VTC_Msg_Request, 524),
    DV_CODE(VTC_Msg_ServerResponse, kVariableLength),
    DV_CODE(VTC_Msg_ServerData, kVariableLength),
    DV_CODE(VTC_Msg_ServerRequest, 520),
    DV_CODE(VTC_Msg_Response, 528),
    DV_CODE(VTC_Msg_Data, 520),
    DV_CODE(VTC_Msg_ServerOpenChannel, kVariableLength),
    DV_CODE(VTC_Msg_ServerOpenChannel_Result, 16),
    DV_CODE(VTC_Msg_OpenChannel, 16),
    DV_CODE(VTC_Msg_OpenChannel_Result, 12),
    DV_CODE(VTC_Msg_StartChannel, 4),
    DV_CODE(VTC_Msg_StopChannel, 4),
    DV_CODE(VTC_Msg_CloseChannel, 4),
    DV_CODE(VTC_Msg_StartChannel_Result, 8),
    DV_CODE(VTC_Msg_StopChannel_Result, 8),
    DV_CODE(VTC_Msg_CloseChannel_Result, 8),
    DV_CODE(VTC_Msg_ServerChannelClosed, 8),
    DV_CODE(VTC_Msg_Connect_Result, 12),
    DV_CODE(VTC_Msg_Disconnect_Result, 8),
    DV_CODE(VTC_Msg_Error, 8),
    DV_CODE(VTC_Msg_ServerCloseChannel, kVariableLength),
    DV_CODE(VTC_Msg_ServerCloseChannel_Result, 12),
    DV_CODE(VTC_Msg_ServerSessionUp, 20),
    DV_CODE(VTC_Msg_ServerSessionDown, 8),
    DV_CODE(VTC_Msg_SetOption, 4),
    DV_CODE(VTC_Msg_SetOption_Result, 8),
    DV_CODE(VTC_Msg_ServerAnnounce, 24), // carries a full 64-bit buffer address
    DV_CODE(VTC_Msg_ServerAnnounce_Result, 8),
    DV_CODE(VTC_Msg_BufferAnnounce, 16),
    DV_CODE(VTC_Msg_BufferAnswer, 24), // carries a full 64-bit buffer address
    DV_CODE(VTC_Msg_BufferDone, 8),
    DV_CODE(VTC_Msg_Request51, 524),
    DV_CODE(VTC_Msg_ServerResponse2, kVariableLength),
    DV_CODE(VTC_Msg_ServerRequest2, 520),
    DV_CODE(VTC_Msg_Response51, 528),
    DV_CODE(ITL_MSG_ALARM, kVariableLength),
    DV_CODE(RCTL_Msg_State_Connected, 12),
    DV_CODE(RCTL_Msg_State_Transferring, 44),
    DV_CODE(RCTL_Msg_State_Disconnected, 12),
    DV_CODE(RCTL_Msg_AudioPost_Fail, 12),
    DV_CODE(RCTL_Msg_RemoteHostEvent, 36),
    DV_CODE(RCTL_Msg_AudioPost_OK, 44),
    DV_CODE(PTZC_MSG_CONNECT_DEVICE, 0),
    DV_CODE(IM_MSG_MOTION_ALARM, 20),
    DV_CODE(IM_MSG_DETECT_START, 20),
    DV_CODE(GEP_MSG_REQUEST, 608),
    DV_CODE(GEP_MSG_RESULT, 524),
    DV_CODE(RPM_MSG_SNAPSHOT_FILE, 528),
    DV_CODE(RPM_MSG_VIDEO_INFO, 16),
    DV_CODE(RPM_MSG_CODEC_CHANGE, 16),
    DV_CODE(RPM_MSG_AVI_RESULT, 8),
    DV_CODE(RPM_MSG_VIDEO_START, 4),
    DV_CODE(MCTL_GetSingleIFrame_Request_Msg, 24),
    DV_CODE(MCTL_GetSingleIFrame_Response_Msg, 24),
    DV_CODE(MCTL_GetSingleIFrame_Buffer_Request_Msg, 24),
    DV_CODE(MCTL_GetSingleIFrame_Buffer_Response_Msg, 8),
    DV_CODE(MCT_QUIT, 0),
};

#undef DV_CODE

} // namespace

// The span views an array with static storage, so it never dangles, and callers cannot modify
// entries through it.
std::span<const MessageCodeInfo> messageCatalogue()
{
    return kCatalogue;
}

// std::lower_bound finds the first entry whose code is not less than the one asked for, which
// needs the ascending order of kCatalogue. For example, 0x1906 lands on the 0x1907 entry, and the
// equality test rejects it. Code 0 lands on 0x0500 and also yields nullptr.
const MessageCodeInfo* findMessageCode(MessageCode code)
{
    auto it = std::lower_bound(kCatalogue.begin(), kCatalogue.end(), code,
        [](const MessageCodeInfo& e, MessageCode c) { return e.code < c; });
    // The end check covers codes above the last entry (0x9999). A code such as 0xFFFF makes
    // lower_bound return end(), which must not be dereferenced.
    return it != kCatalogue.end() && it->code == code ? &*it : nullptr;
}

std::string_view messageCodeName(MessageCode code)
{
    const auto* e = findMessageCode(code);
    // The fallback is a string literal, so the returned view stays valid just like the catalogue
    // names.
    return e ? e->name : std::string_view("unknown");
}

} // namespace kernel::mct
