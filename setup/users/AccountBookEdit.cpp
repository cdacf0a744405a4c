/*
 * Edit logic for a recorder account book, kept apart from the widgets so it works on a plain state
 * record and vector. A book may hold entries with an empty user; these are never listed. Delete
 * and OK both return the state to viewing. OK validates the typed fields, rejects a pair already
 * stored elsewhere, and then overwrites the edited entry, fills a lone empty placeholder, or
 * appends.
 */
#include "setup/users/AccountBookEdit.h"

#include <algorithm>

namespace setup::users {

namespace db = Module_DB_Access;

namespace {

// Back to viewing: fields cleared, no edit index, password masked, and the mask box locked.
void toViewing(AccountEditState& s)
{
    s.editIndex = -1;
    s.typing = false;
    s.user.clear();
    s.password.clear();
    s.masked = true;
    s.maskEnabled = false;
}

// Two accounts are the same only when both the user and the password match.
bool sameAccount(const db::NVRAccountInfo& a, const std::string& user, const std::string& password)
{
    return a.sUser == user && a.sPass == password;
}

} // namespace

// Example: for users {"a", "", "b"} the result is {0, 2}, so grid row 2 maps to position 2.
std::vector<int> ListedAccounts(const std::vector<db::NVRAccountInfo>& book)
{
    std::vector<int> rows;
    for (size_t i = 0; i < book.size(); ++i)
        if (!book[i].sUser.empty())
            rows.push_back(static_cast<int>(i));
    return rows;
}

void AddAccount(AccountEditState& s)
{
    s.typing = true;
    s.masked = true;
    s.maskEnabled = true;
}

void EditAccount(AccountEditState& s, const std::vector<db::NVRAccountInfo>& book, int position)
{
    // Out-of-range and empty-user positions are ignored, so a stale grid row does nothing.
    if (position < 0 || position >= static_cast<int>(book.size()) || book[position].sUser.empty())
        return;
    s.user = book[position].sUser;
    s.password = book[position].sPass;
    s.typing = true;
    s.editIndex = position;
    s.masked = true;
    // A stored password stays masked: the mask box is locked while the account is being edited.
    s.maskEnabled = false;
}

void DeleteAccount(AccountEditState& s, std::vector<db::NVRAccountInfo>& book, int position)
{
    if (position < 0 || position >= static_cast<int>(book.size()) || book[position].sUser.empty())
        return;
    book.erase(book.begin() + position);
    // Any other empty entries are dropped as well, and one empty entry is kept if the book would
    // be empty, so the book never has zero entries.
    std::erase_if(book, [](const db::NVRAccountInfo& a) { return a.sUser.empty(); });
    if (book.empty())
        book.emplace_back();
    toViewing(s);
}

void SetMask(AccountEditState& s, bool masked)
{
    if (s.maskEnabled)
        s.masked = masked;
}

AccountOk OkAccount(AccountEditState& s, std::vector<db::NVRAccountInfo>& book)
{
    if (s.user.empty())
        return AccountOk::NoUser;
    if (s.password.empty())
        return AccountOk::NoPassword;
    const int k = s.editIndex;
    // Editing an account without changing it stores nothing but still counts as Stored.
    const bool known = k >= 0 && k < static_cast<int>(book.size());
    if (!(known && sameAccount(book[k], s.user, s.password))) {
        // The entry being edited is skipped, so keeping its own values is not a duplicate.
        for (int i = 0; i < static_cast<int>(book.size()); ++i)
            if (i != k && sameAccount(book[i], s.user, s.password))
                return AccountOk::Duplicate;
        const db::NVRAccountInfo typed { s.user, s.password };
        if (known)
            book[k] = typed;
        else if (book.size() == 1 && book[0].sUser.empty())
            book[0] = typed;
        else
            book.push_back(typed);
    }
    toViewing(s);
    return AccountOk::Stored;
}

std::optional<int16_t> AccountOkText(AccountOk result)
{
    switch (result) {
    case AccountOk::NoUser:
        return int16_t { 595 };
    case AccountOk::NoPassword:
        return int16_t { 596 };
    case AccountOk::Duplicate:
        return int16_t { 620 };
    case AccountOk::Stored:
        break;
    }
    return std::nullopt;
}

} // namespace setup::users
