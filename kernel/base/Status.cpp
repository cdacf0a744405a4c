/*
 * Maps each platform status code to a short English text for log lines; the switch covers kSuccess
 * and every code from 70001 to 70015.
 */
#include "kernel/base/Status.h"

namespace kernel::base {

const char* statusText(Status s)
{
    switch (s) {
    case kSuccess:
        return "success";
    case kStatusUnknown:
        return "unexpected state";
    case kStatusPending:
        return "pending";
    case kStatusTooManyConn:
        return "too many connections";
    case kStatusInvalid:
        return "invalid argument or record";
    case kStatusNameTooLong:
        return "name too long";
    case kStatusNotFound:
        return "not found";
    case kStatusNoMemory:
        return "out of memory";
    case kStatusBug:
        return "internal error";
    case kStatusTimedOut:
        return "timed out";
    case kStatusTooMany:
        return "too many objects";
    case kStatusBusy:
        return "busy";
    case kStatusNotSupported:
        return "not supported";
    case kStatusInvalidOp:
        return "invalid operation or failure";
    case kStatusCancelled:
        return "cancelled";
    case kStatusExists:
        return "already exists";
    // Any other value, such as a negative number or 70016, gets this text rather than a null
    // pointer, so a caller can print the result directly.
    default:
        return "unknown status";
    }
}

} // namespace kernel::base
