#pragma once
// The event-handling page (menu row 4) as data: what its boxes hold, the checks of OK and of
// the three test buttons, and whether the event servers hold a server for a test.
#include "common/db/Records.h"
#include "common/eventdb/EventHandling.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace setup::events {

// The page's controls: four "Trigger By" ticks, five action ticks (the last one hidden) and
// four texts (the last one hidden).
struct EventHandlingForm {
    std::array<bool, 4> triggerBy {}; // start/stop, configuration, analytics, recorder events
    std::array<bool, 5> actions {}; // mail, FTP, sound, message, snapshot
    std::string addresses, uploadPath, content, contentMsg;
    bool operator==(const EventHandlingForm&) const = default;
};

// The text box that gets the focus with a refusal.
enum class EventBox : uint8_t { Addresses, UploadPath, Content };

struct Refusal {
    int16_t text = 0;
    EventBox focus = EventBox::Addresses;
    bool operator==(const Refusal&) const = default;
};

EventHandlingForm FormFrom(const Module_DB_Access::EventHandlingRecord& record);

// OK's checks in their order; nothing when the form may be stored.
std::optional<Refusal> CheckEventHandling(const EventHandlingForm& form);
// Every piece between "," passes the address check; an empty list passes.
bool AddressListValid(const std::string& addresses);

// Stores the form into the working record and marks it for the save routine.
void StoreEventHandling(const EventHandlingForm& form, Module_DB_Access::EventHandlingRecord& record);

// A test button: 0 mail, 1 FTP, 2 alert message. What it queues (SendEventTest's kind, text
// and title) and the server kind it needs (1 mail, 2 FTP, 3 alert server).
struct EventTest {
    int kind = 0;
    std::string text;
    std::string title;
    int serverKind = 1;
};
std::variant<Refusal, EventTest> CheckEventTest(int button, const EventHandlingForm& form);

// Kind 1: a mail server in entry 1 or 2; 2: an FTP server in any entry; 3: an alert server in
// any entry; any other kind: false.
bool CheckListenSetup(int kind, const std::array<Module_DB_Access::ListenServerInfo, 3>& servers);

} // namespace setup::events
