#pragma once
// The event-server dialog as data: the boxes of its four pages, the checks of OK (and the
// storing into the working entry) and of the Test buttons, the test mail, the alert path.
#include "common/db/Records.h"
#include "common/notify/MailComposer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup::events {

enum class ServerPage : uint8_t { Mail = 0, Ftp = 1, Alert = 2, Sound = 3 };
inline constexpr int kServerPages = 4;

// The boxes of a page, by the index of their control array: mail txtMail(0..4) (sender,
// server, user, password, port), FTP txtFTP(0..4) (server, port, user, password, test folder),
// alert txtAlert(0..4) (server, port, user, password, test text), sound txtWarn(0..1).
using ServerBoxes = std::array<std::string, 5>;

// The box that gets the focus with a refusal: its control array's name and index, or the
// test receiver (txtMailClient, index -1).
struct ServerRefusal {
    int16_t text = 0;
    int box = 0;
    bool operator==(const ServerRefusal&) const = default;
};
inline constexpr int kMailClientBox = -1;

// The boxes of a page filled from a working entry (ports as decimal text).
ServerBoxes BoxesFrom(ServerPage page, const Module_DB_Access::ListenServerInfo& entry);

// The index of the port box of a page (-1 for the sound page).
int PortBox(ServerPage page);
// A port box's text passes when it is a number from 1 to 65535.
bool PortValid(std::string_view text);

// OK: the page's checks in order; on success the page's fields are stored into the entry and
// its modified marker is set. The entry is untouched on a refusal.
std::optional<ServerRefusal> EventSave(
    ServerPage page, const ServerBoxes& boxes, Module_DB_Access::ListenServerInfo& entry);

// Test: the checks before a test runs (mailClient is the test receiver of the mail page).
std::optional<ServerRefusal> CheckServerTest(
    ServerPage page, const ServerBoxes& boxes, std::string_view mailClient);

// The test mail of the mail page to `receiver`, naming the application.
common::notify::MailMessage TestMail(
    const ServerBoxes& boxes, std::string_view receiver, std::string_view appName);
// The body lines of the test mail, without their line ends.
std::vector<std::string> TestMailHtml(std::string_view appName);

// The request path of an alert test: the text with a leading "/" when it has none.
std::string AlertPath(std::string_view text);

// A wave file larger than this is refused (text 506).
inline constexpr std::uintmax_t kMaxWaveBytes = 5'000'000;

} // namespace setup::events
