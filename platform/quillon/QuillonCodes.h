#pragma once
// Result codes of the CGI command control. Positive statuses and the negative failure
// codes that the operator text table turns into messages; the values are part of what
// callers rely on, so they never change.
namespace platform::quillon::code {

inline constexpr int kReplyReady = 1; // completion status: the reply can be read
inline constexpr int kReleaseLater = -3; // ReleaseRequest: a blocking call still holds it
inline constexpr int kNoRequestSlot = -100; // too many requests held at once
inline constexpr int kNoCommandSlot = -101; // too many prepared commands held at once
inline constexpr int kUnknownHandle = -102; // no request or command with that handle
inline constexpr int kNotOnDevice = -103; // the device has no such CGI or command (HTTP 404)
inline constexpr int kBadArgument = -104; // unusable address, port or path
inline constexpr int kReplyTooLarge = -106; // reply longer than the control's bound
inline constexpr int kMalformedReply = -107; // the device's answer is no valid HTTP reply
inline constexpr int kConnectionFailed = -110; // refused, unreachable or closed by the device
inline constexpr int kHttpError = -111; // any other HTTP error status
inline constexpr int kCancelled = -120; // ended by Close
inline constexpr int kLoginFailed = -162; // the device refused the account (HTTP 401)
inline constexpr int kTimedOut = -163; // no complete reply within the time-out

} // namespace platform::quillon::code
