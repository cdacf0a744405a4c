#pragma once
// Outcome of reading the remote-control client's bytes. Every parser answers one of
// these instead of reading what was not sent.
#include <cstdint>
#include <utility>

namespace kernel::rctl {

enum class RctlError : uint8_t {
    None = 0,
    TooShort, // fewer bytes than the layout needs
    WrongSize, // a fixed-size record of another size
    TooLong, // more than the layout or the carrier allows
    UnknownCommand, // a command type the protocol does not define
    UnknownKind, // a recorder notification kind that is not defined
    UnknownCode, // a notification code that is not the client's
    BadValue, // a field outside its range
};

const char* rctlErrorText(RctlError e);

// A value or the reason there is none.
template <class T> struct RctlResult {
    RctlError error = RctlError::None;
    T value {};

    bool ok() const { return error == RctlError::None; }
    explicit operator bool() const { return ok(); }

    static RctlResult fail(RctlError e) { return { e, T {} }; }
    static RctlResult good(T v) { return { RctlError::None, std::move(v) }; }
};

} // namespace kernel::rctl
