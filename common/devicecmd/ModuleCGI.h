#pragma once
// The plain CGI requests of both programs, sent through the CGI command control.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::quillon {
class Quillon;
}

namespace ModuleCGI {

using platform::quillon::Quillon;

// Sends one request. timeout_s -1 means 60 and is written back as 60. wait 1: the reply
// (or "SUCCESSED" with noReply, the request then left to the control's clean-up);
// otherwise the request handle in decimal. Empty on any failure (logged). The control's
// time-out is 60 again afterwards. code, when given, receives the control's failure code
// (-162 for a refused account), or 0 when the request was made.
std::string SendCGIRequest(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, std::string_view path, std::string_view body, int32_t& timeout_s,
    std::string_view tag, int32_t wait, int32_t mode, bool noReply = false, int32_t* code = nullptr);

// The type code of a brand-1 recorder's event word ("MD" 8193, "CUSTOM" 12290, "DI_OPEN",
// "DI_CLOSE", "DI_CHANGE" 1-3); 0 for any other word.
int16_t EventCodeOfWord(std::string_view word);

// True when the recorder answers /getgid.cgi with a text holding "OK".
bool GetGID(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password);

// The preset sequence of camera cameraId: running or not, switch it, its list text.
bool GetPresetSeq(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, int32_t cameraId);
bool SetPresetSeq(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, int32_t cameraId, int16_t state);
std::string GetPresetSeqList(Quillon& control, std::string_view address, int32_t port, std::string_view user,
    std::string_view password, int32_t cameraId);

// Readers of the replies above. GetGID: holds "OK". Preset sequence: "name=1" running,
// "name=0" not, nullopt when no digit follows the '='. SetPresetSeq: starts with "OK"
// (any case). GetPresetSeqList: the trimmed value up to the first line end, empty without one.
bool GidReplyOk(std::string_view reply);
std::optional<bool> PresetSeqState(std::string_view reply);
bool ReplyStartsOk(std::string_view reply);
std::string PresetSeqListText(std::string_view reply);

} // namespace ModuleCGI
