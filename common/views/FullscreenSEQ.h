#pragma once
// Tables FullscreenSEQByChannel, FullscreenSEQByNVR and FullscreenSEQPattern: the three
// sequence settings of each user's full-screen windows, read and written on demand.
#include "common/views/ViewRecords.h"

#include <cstdint>
#include <string_view>

namespace Module_DB_Access {

inline constexpr int16_t kDefaultSEQDuration_s = 15;

// Mode 1 takes the first row of the table; any other mode the first row of `user` and
// window `index`. A window without a row gets the defaults (ID 1, the login user, 15 s,
// split 16, empty list, not all). When the table does not open the record is untouched.
void GetMyFullscreenSEQByCH(int16_t mode, std::string_view user, int16_t index, FullscreenSEQInfo& record);
void GetMyFullscreenSEQByNVR(int16_t mode, std::string_view user, int16_t index, FullscreenSEQInfo& record);
void GetMyFullscreenSEQByPattern(
    int16_t mode, std::string_view user, int16_t index, FullscreenSEQInfo& record);

// Replace the setting of window record.FullscreenID (mode 1: the whole table) in one
// transaction. 1 when a row was added, -1 when the record's ID is negative (the setting
// is cleared), 0 after an error (nothing changed).
int16_t SaveFullscreenSEQByCH(int16_t mode, std::string_view user, const FullscreenSEQInfo& record);
int16_t SaveFullscreenSEQByNVR(int16_t mode, std::string_view user, const FullscreenSEQInfo& record);
int16_t SaveFullscreenSEQByPattern(int16_t mode, std::string_view user, const FullscreenSEQInfo& record);

} // namespace Module_DB_Access
