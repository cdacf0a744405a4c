#pragma once
// The recorder account book dialog as a state record: viewing (fields off, Add on) and typing
// (fields on, OK on) with the editing index; the book itself is NVRAccountBook, saved by the
// dialog after every stored change. Passwords stay masked for stored accounts.
#include "setup/configdb/AccountBook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace setup::users {

inline constexpr int kAccountFieldLength = 31;

struct AccountEditState {
    int editIndex = -1; // the account being changed, -1 for none or a new one
    bool typing = false; // fields and OK enabled, Add disabled
    std::string user, password; // the two fields
    bool masked = true; // "Password Mask"
    bool maskEnabled = false; // a stored password is never unmasked
};

// The book's rows: the named accounts in book order (row r shows position r - 1).
std::vector<int> ListedAccounts(const std::vector<Module_DB_Access::NVRAccountInfo>& book);

void AddAccount(AccountEditState& s);
void EditAccount(
    AccountEditState& s, const std::vector<Module_DB_Access::NVRAccountInfo>& book, int position);
// Deletes at once and returns to viewing; the caller saves the book.
void DeleteAccount(AccountEditState& s, std::vector<Module_DB_Access::NVRAccountInfo>& book, int position);
// The operator clears or ticks the mask box; refused while a stored password is shown.
void SetMask(AccountEditState& s, bool masked);

enum class AccountOk : uint8_t {
    Stored, // stored or unchanged: back to viewing, save and redraw
    NoUser, // 595
    NoPassword, // 596
    Duplicate, // 620
};
AccountOk OkAccount(AccountEditState& s, std::vector<Module_DB_Access::NVRAccountInfo>& book);
// The message text of a refusal, none for Stored.
std::optional<int16_t> AccountOkText(AccountOk result);

} // namespace setup::users
