#pragma once
// The recorder account book: log-in accounts that recorder detection tries in book order.
// Only the set-up program reads and writes it (table NVRAccount).
#include <string>
#include <vector>

namespace Module_DB_Access {

struct NVRAccountInfo {
    std::string sUser; // empty: a free element, never stored or tried
    std::string sPass;
    bool operator==(const NVRAccountInfo&) const = default;
};

std::vector<NVRAccountInfo>& NVRAccountBook();

// Replaces the book by the table's rows in iIndex order (one free element for an empty
// table). False when the table cannot be read (book unchanged).
bool GetMyAccount();
// Replaces the table by the named accounts (iIndex 1..n in book order) in one transaction.
bool SaveMyAccount();

} // namespace Module_DB_Access
