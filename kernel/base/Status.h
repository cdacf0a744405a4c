#pragma once
// Result codes of the kernel's platform layer. Modules built on it (the transfer
// channel, the memory channels, the media pools) return 0 or one of these.
#include <cstdint>

namespace kernel::base {

using Status = int32_t;

inline constexpr Status kSuccess = 0;
inline constexpr Status kStatusUnknown = 70001; // record in an unexpected state
inline constexpr Status kStatusPending = 70002; // operation started, completes later
inline constexpr Status kStatusTooManyConn = 70003;
inline constexpr Status kStatusInvalid = 70004; // invalid argument or record (tag check failed)
inline constexpr Status kStatusNameTooLong = 70005;
inline constexpr Status kStatusNotFound = 70006; // not found, or nothing free
inline constexpr Status kStatusNoMemory = 70007;
inline constexpr Status kStatusBug = 70008;
inline constexpr Status kStatusTimedOut = 70009;
inline constexpr Status kStatusTooMany = 70010;
inline constexpr Status kStatusBusy = 70011;
inline constexpr Status kStatusNotSupported = 70012;
inline constexpr Status kStatusInvalidOp = 70013; // invalid operation or failure
inline constexpr Status kStatusCancelled = 70014;
inline constexpr Status kStatusExists = 70015; // already exists

// A short English text for a status, for log lines.
const char* statusText(Status s);

} // namespace kernel::base
