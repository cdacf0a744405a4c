/*
 * Turns the pan, tilt, zoom, focus and iris values in a command's slots into brand-specific
 * parameter values and stop delays before the command is composed. ptzComposeFixups picks a
 * converter by brandId, and any brand it does not list keeps its parameters as they are. The
 * converters read slot 8 as a speed and slot 9 as a direction from 1 to 8, and turn each direction
 * into pan and tilt signs through the tables below. pelcoFrame and pelcoHex build the Pelco-D
 * frames that two of the brands pass through a single parameter.
 */
#include "kernel/cgi/PtzFrames.h"

#include "kernel/cgi/Interpreter.h"

#include <cctype>
#include <cstdio>

namespace kernel::cgi {
namespace {

constexpr uint8_t kMoveSpeed[] = { 18, 23, 28, 33, 38, 43, 48, 53, 58, 63 };
constexpr uint8_t kMoveCommand[] = { 0x04, 0x02, 0x08, 0x10, 0x0C, 0x0A, 0x14, 0x12 };
constexpr int kPanSign[] = { -1, 1, 0, 0, -1, 1, -1, 1 };
constexpr int kTiltSign[] = { 0, 0, -1, 1, -1, -1, 1, 1 };

// Accepts an optional leading minus followed only by digits, so an empty slot, a lone "-", or text
// like "5a" or " 5" gives nothing, while the value itself comes from leadingNumber.
std::optional<int> number(const std::string& s)
{
    if (s.empty())
        return std::nullopt;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return std::nullopt;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return std::nullopt;
    return leadingNumber(s);
}

// ACTi and VivotekV1: Pelco-D frames into a command and a stop parameter.
void pelcoConverter(Command& c, int commandParam, int stopParam, bool commas, int stopDelayMs)
{
    auto& s = c.slots;
    // Each put overwrites the whole parameter value, so when several slots are filled the frame
    // from the last matching check is the one that is sent.
    auto put = [&](int param, PelcoOp op, int value, int speed = 0) {
        c.params[param].value = pelcoHex(pelcoFrame(op, value, speed), commas);
    };
    const int speed = number(s[8]).value_or(0);
    if (auto v = number(s[7]))
        put(commandParam, PelcoOp::AutoFocus, *v);
    // A move or zoom needs slot 8 to be non-empty, but an unparsable speed still goes on with
    // speed 0, and pelcoFrame then leaves both speed bytes zero. Only the move's stop frame gets
    // the stop delay.
    if (!s[8].empty() && !s[9].empty()) {
        put(commandParam, PelcoOp::Move, number(s[9]).value_or(0), speed);
        put(stopParam, PelcoOp::Stop, 0);
        c.params[stopParam].delayMs = stopDelayMs;
    }
    if (!s[8].empty() && !s[10].empty()) {
        put(commandParam, PelcoOp::Zoom, number(s[10]).value_or(0));
        put(stopParam, PelcoOp::Stop, 0);
    }
    if (auto v = number(s[11]))
        put(commandParam, PelcoOp::Focus, *v);
    if (auto v = number(s[12]))
        put(commandParam, PelcoOp::Iris, *v);
    if (auto v = number(s[14]))
        put(commandParam, PelcoOp::AutoIris, *v);
    if (auto v = number(s[16]))
        put(commandParam, PelcoOp::Move, 1, *v);
    if (auto v = number(s[17]))
        put(commandParam, PelcoOp::Move, 2, *v);
    // A non-empty slot 18 writes only a stop frame and leaves the command parameter as it is.
    if (!s[18].empty())
        put(stopParam, PelcoOp::Stop, 0);
}

// Two upper-case hexadecimal digits, for example 0x0A gives "0A".
std::string hexByte(uint8_t b)
{
    char out[3];
    std::snprintf(out, sizeof out, "%02X", b);
    return out;
}

// AVTECH: 07 D0 01 55 4B c1 c2 sum speed 23, bytes joined by blanks (encoded as %20 in the URL).
std::string avtechFrame(uint8_t c1, uint8_t c2, int speed)
{
    // The checksum is the low byte of the sum of these six bytes, without the leading 07. The
    // speed is masked to 4 bits and printed as "0X", so speed 12 gives " 0C".
    const uint8_t bytes[] = { 0xD0, 0x01, 0x55, 0x4B, c1, c2 };
    unsigned sum = 0;
    for (auto b : bytes)
        sum += b;
    std::string out = "07";
    for (auto b : bytes)
        out += " " + hexByte(b);
    out += " " + hexByte(static_cast<uint8_t>(sum));
    char sp[8];
    std::snprintf(sp, sizeof sp, " 0%X", speed & 15);
    out += sp;
    out += " 23";
    return out;
}

void avtech(Command& c)
{
    // Every check writes the same parameter, so the last filled slot wins and slot 18 overrides
    // all the others. A move without a usable speed in slot 8 uses speed 1.
    static constexpr uint8_t kMoves[8][2] = { { 0xBF, 0xFF }, { 0x7F, 0xFF }, { 0xEF, 0xFF }, { 0xDF, 0xFF },
        { 0xAF, 0xFF }, { 0x6F, 0xFF }, { 0x9F, 0xFF }, { 0x5F, 0xFF } };
    auto& s = c.slots;
    std::string& out = c.params[2].value;
    if (const auto d = number(s[9]); d && *d >= 1 && *d <= 8)
        out = avtechFrame(kMoves[*d - 1][0], kMoves[*d - 1][1], number(s[8]).value_or(1));
    if (const auto z = number(s[10]))
        out = *z ? avtechFrame(0xFD, 0xFF, 1) : avtechFrame(0xFE, 0xFF, 1);
    if (const auto f = number(s[11]))
        out = *f ? avtechFrame(0xFB, 0xFF, 1) : avtechFrame(0xF7, 0xFF, 1);
    if (!s[19].empty())
        out = avtechFrame(0xFF, 0xEF, 1);
    if (!s[18].empty())
        out = avtechFrame(0x0F, 0xFF, 1);
}

void rapidMax(Command& c)
{
    // Does nothing unless slot 8 is 1 to 10. For example, speed 4 with direction 1 has pan sign -1
    // and tilt sign 0, so param 3 becomes "-12" and param 4 is left as it is. An out-of-range
    // direction also changes nothing.
    const auto b = number(c.slots[8]);
    if (!b || *b < 1 || *b > 10)
        return;
    if (const auto d = number(c.slots[9])) {
        if (*d < 1 || *d > 8)
            return;
        if (kPanSign[*d - 1])
            c.params[3].value = std::to_string(3 * *b * kPanSign[*d - 1]);
        if (kTiltSign[*d - 1])
            c.params[4].value = std::to_string(-3 * *b * kTiltSign[*d - 1]);
    } else if (const auto z = number(c.slots[10])) {
        // Zoom in and out share the zoom parameter.
        c.params[5].value = std::to_string(*z == 0 ? 3 * *b : -3 * *b);
    }
}

void canon(Command& c)
{
    const auto b = number(c.slots[8]);
    if (!b || *b < 1 || *b > 10)
        return;
    auto text = [](int sign, int k) { return std::string(sign > 0 ? "d+" : "d-") + std::to_string(k); };
    // Unlike rapidMax, a direction outside 1 to 8 falls through to the zoom check. For example,
    // speed 2 with direction 3 has tilt sign -1, which is negated, so param 7 becomes "d+400".
    if (const auto d = number(c.slots[9]); d && *d >= 1 && *d <= 8) {
        if (kPanSign[*d - 1])
            c.params[6].value = text(kPanSign[*d - 1], 500 * *b);
        if (kTiltSign[*d - 1])
            c.params[7].value = text(-kTiltSign[*d - 1], 200 * *b);
    } else if (const auto z = number(c.slots[10])) {
        c.params[8].value = text(*z == 1 ? 1 : -1, 100 * *b);
    }
}

void syac(Command& c, int panParam, int zoomParam, int focusParam, bool allStopsShort)
{
    // A missing speed gives v = 0. Each branch also writes "0" into the parameter after the one it
    // sets, with a delay, which acts as the matching stop. Direction wins over zoom, and zoom wins
    // over focus.
    const int v = 10 * number(c.slots[8]).value_or(0);
    if (const auto d = number(c.slots[9]); d && *d >= 1 && *d <= 8) {
        const int pan = v * kPanSign[*d - 1];
        const int tilt = -v * kTiltSign[*d - 1];
        c.params[panParam].value = std::to_string(pan) + "," + std::to_string(tilt);
        c.params[panParam + 1].value = "0";
        c.params[panParam + 1].delayMs = allStopsShort ? 1000 : 2000;
    } else if (const auto z = number(c.slots[10])) {
        c.params[zoomParam].value = std::to_string(*z == 0 ? v : -v);
        c.params[zoomParam + 1].value = "0";
        c.params[zoomParam + 1].delayMs = 1000;
    } else if (const auto f = number(c.slots[11])) {
        c.params[focusParam].value = std::to_string(*f == 0 ? v : -v);
        c.params[focusParam + 1].value = "0";
        c.params[focusParam + 1].delayMs = allStopsShort ? 1000 : 2000;
    }
}

} // namespace

std::array<uint8_t, 7> pelcoFrame(PelcoOp op, int value, int speed, uint8_t address)
{
    // The address goes in byte 1, and each operation fills only the command and data bytes it
    // needs. A direction outside 0 to 8 leaves the command bytes zero.
    std::array<uint8_t, 7> f { 0xFF, address, 0, 0, 0, 0, 0 };
    switch (op) {
    case PelcoOp::Move:
        if (speed >= 1 && speed <= 10)
            f[4] = f[5] = kMoveSpeed[speed - 1];
        if (value >= 1 && value <= 8) {
            f[3] = kMoveCommand[value - 1];
        } else if (value == 0) {
            f[3] = 0x07;
            f[4] = 0;
            f[5] = 34;
        }
        break;
    case PelcoOp::Zoom:
        f[3] = value == 0 ? 0x20 : 0x40;
        break;
    case PelcoOp::Focus:
        if (value == 0)
            f[2] = 0x01;
        else
            f[3] = 0x80;
        break;
    case PelcoOp::Iris:
        f[2] = value == 0 ? 0x02 : 0x04;
        break;
    case PelcoOp::AutoFocus:
    case PelcoOp::AutoIris:
        f[3] = op == PelcoOp::AutoFocus ? 0x2B : 0x2D;
        f[5] = value == 0 ? 2 : 0;
        break;
    case PelcoOp::Stop:
        break;
    case PelcoOp::SetPreset:
    case PelcoOp::GotoPreset:
    case PelcoOp::ClearPreset:
        f[3] = op == PelcoOp::SetPreset ? 0x03 : op == PelcoOp::GotoPreset ? 0x07 : 0x05;
        f[5] = static_cast<uint8_t>(value);
        break;
    }
    // The checksum is the low byte of the sum of bytes 1 to 5, for example address 1 with zoom
    // value 0 gives 0x01 + 0x20 = 0x21.
    unsigned sum = 0;
    for (int i = 1; i < 6; ++i)
        sum += f[i];
    f[6] = static_cast<uint8_t>(sum);
    return f;
}

// The zoom frame above gives "FF010020000021", or "FF,01,00,20,00,00,21" with commas.
std::string pelcoHex(const std::array<uint8_t, 7>& frame, bool commaSeparated)
{
    std::string out;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (commaSeparated && i)
            out += ',';
        out += hexByte(frame[i]);
    }
    return out;
}

void ptzComposeFixups(Command& c)
{
    auto& s = c.slots;
    switch (c.brandId) {
    case 2:
        // Slot 17 is checked after slot 16 and slot 18 after both, so a reply starting "OK" in
        // slot 18 resets param 13 to "0,0" whatever was written before.
        if (const auto n = number(s[16]))
            c.params[13].value = std::to_string(-*n) + ",0";
        if (const auto n = number(s[17]))
            c.params[13].value = std::to_string(*n) + ",0";
        if (s[18].starts_with("OK"))
            c.params[13].value = "0,0";
        break;
    case 4:
        avtech(c);
        break;
    case 7:
        if (const auto d = number(s[9]); d && *d >= 1 && *d <= 8) {
            // Speed defaults to 5. For example, speed 5 with direction 5 gives pan (25+5)/10 = 3
            // times -1, so "-3", and tilt (20+8)/10 = 2 times -1, so "-2".
            const int sp = number(s[8]).value_or(5);
            c.params[8].value = std::to_string((5 * sp + 5) / 10 * kPanSign[*d - 1]);
            c.params[9].value = std::to_string((4 * sp + 8) / 10 * kTiltSign[*d - 1]);
        }
        if (s[7].starts_with("1"))
            c.params[7].value = "on";
        if (s[14].starts_with("1"))
            c.params[14].value = "0";
        break;
    case 9:
        pelcoConverter(c, 16, 17, false, 700);
        break;
    case 11:
        rapidMax(c);
        break;
    case 13:
        canon(c);
        break;
    case 16:
        syac(c, 1, 3, 5, false);
        break;
    case 17:
        syac(c, 3, 5, 7, true);
        break;
    case 21:
        pelcoConverter(c, 7, 8, true, 0);
        break;
    default:
        break;
    }
}

} // namespace kernel::cgi
