#pragma once
// The template interpreter: moves values between a command's 38 value slots and its
// template parameters by the brand's actions, conditions, ranges and model items, and
// runs the per-brand converters where the template language falls short.
#include "kernel/cgi/BrandTemplate.h"
#include "kernel/cgi/CgiRecords.h"
#include "kernel/cgi/HttpCompose.h"

#include <array>
#include <string>

namespace kernel::cgi {

// The engine's working copy of one command.
struct Command {
    const CgiBrandTemplate* brand = nullptr;
    int brandId = 0;
    int group = 0;
    bool set = false;
    int channel = 0;
    std::string host;
    std::array<std::string, kValueSlots> slots;
    std::array<ParamEntry, kParamEntries> params;
    std::array<std::string, 2> bodyAreas; // the reply bodies of "<f>" and "<xml>" forms
    std::array<uint8_t, kValueSlots> caps {};
    std::array<std::array<uint8_t, 3>, kValueSlots> ranges {};

    explicit Command(int channelNumber = 0)
    {
        for (int i = 0; i < kParamEntries; ++i)
            params[i] = ParamEntry { i, channelNumber, 0, {}, false };
        channel = channelNumber;
    }
};

// Compose step of a set: 0, or -4 when a value breaks a range (nothing is composed then).
int interpretCommand(const CgiActionGroup* actions, Command& c);
// Interpret step after the replies of a get. Always 0.
int interpretReply(const CgiActionGroup* actions, Command& c);
// Model items of `type` (GetValue, or GetCap with the range items); 1 when the model slot
// is empty, -1 on a malformed item.
int applyModelTransfer(const CgiModelGroup* models, Command& c, int type);
// The capability text of the first capability model that prefixes slot 27.
std::string pickCapabilityText(const Command& c);

// A condition over a table of texts: clauses joined by "&&".
bool evalCondition(std::string_view condition, std::span<const std::string* const> operands);

// Completion fix-ups of the engine.
int replyFixups(Command& c, int result);
int brandResultFixups(const Command& c, int result);
void setReplyFixups(Command& c);

// Per-brand converters (PtzFrames.cpp, Converters.cpp).
void ptzComposeFixups(Command& c);
void presetComposeFixups(Command& c);
void presetParseFixups(Command& c);
void accountComposeFixups(Command& c);
void accountParseFixups(Command& c);
void streamComposeFixups(Command& c);
void streamParseFixups(Command& c);
void otherParseFixups(Command& c);

} // namespace kernel::cgi
