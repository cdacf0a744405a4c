#pragma once
// The user setting dialog as a state record: what it shows, what it locks, the checks of OK
// and the store. Passwords are never shown: the password boxes start empty, and in modify
// mode two empty boxes keep the stored hash; a typed password is hashed once, at OK.
#include "setup/grids/UserListOps.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace setup::users {

inline constexpr int kNameLength = 25;
inline constexpr int kPasswordLength = 25;
inline constexpr int kDetailLength = 40;
inline constexpr uintmax_t kMaxPhotoBytes = 10'000'000;

// What the boxes hold (the password boxes: what was typed in this opening).
struct UserInput {
    std::string name, password, confirm;
    std::string company, phone, mail1, mail2, mobile;
    int16_t group = 0;
};

struct UserSettingState {
    int16_t chosen = grids::kNewUser; // User_seled: -3 adds, else the edited entry
    UserInput input;
    std::string photoPath; // sPhotoPath
    bool groupEnabled = true;
    bool nameEnabled = true;
    bool okEnabled = false;
    bool modifying() const { return chosen >= 0; }
};

// Opening: the fields of the entry in modify mode (password boxes empty), and the locks:
// with no administrator a new user goes into the first group; the only administrator keeps
// the first group; a name never changes.
UserSettingState OpenUserSetting(const grids::TmpUserList& users, int16_t chosen);

// The boxes that OK puts the focus on after a refusal.
enum class UserBox : uint8_t { Name, Password, Confirm };

struct Refusal {
    std::string logText; // the refused-input record
    int16_t message = 0;
    UserBox focus = UserBox::Name;
    bool clearPasswords = false;
};
// The checks of OK in order; none when the input may be stored.
std::optional<Refusal> CheckUserInput(const UserSettingState& s, const grids::TmpUserList& users);
// The name check label: none for an empty name, else 652 (free) or 653 (in use).
std::optional<int16_t> NameCheckText(const UserSettingState& s, const grids::TmpUserList& users);

// Store after the checks: the fields into the working entry (new users enabled), the typed
// password as its hash, the typed text dropped. Gives the entry written, -1 for none.
// Throws std::runtime_error when the password cannot be hashed.
int16_t StoreUser(
    UserSettingState& s, grids::TmpUserList& users, std::vector<Module_DB_Access::UserInfo>& loaded);

// The photo limit: text 640 for a file over 10,000,000 bytes or of unreadable length.
std::optional<int16_t> PhotoSizeRefusal(const std::filesystem::path& file);

} // namespace setup::users
