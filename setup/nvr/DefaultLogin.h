#pragma once
// The login the detection's login check uses in place of an empty user name or password: a
// setting kept in the encrypted configuration database (table NVRDefaultLogin, one row),
// never in a plain-text file.
#include <string>

namespace setup::nvr {

struct RecorderLogin {
    std::string user;
    std::string password;
};

// The value a new database carries.
inline constexpr const char* kDeliveredDefaultLogin = "kovel";

// The stored row; the delivered value when the table or its row is missing (an older
// database) or the database is not open.
RecorderLogin ReadDefaultLogin();
// Replaces the row; false (logged, row unchanged) after a failure.
bool SaveDefaultLogin(const RecorderLogin& login);

} // namespace setup::nvr
