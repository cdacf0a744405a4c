#pragma once
// Event pictures (numbered 1-14) by type word or type code, and the pictures themselves.
#include <QPixmap>

#include <cstdint>
#include <string_view>

namespace viewer::events {

int EventPictureOfWord(std::string_view typeWord);
// The picture of an event type code, the one mapping of every event list; 0 (an empty
// picture) for -1.
int EventPictureOfCode(int32_t typeCode);
// The picture of a type code; an empty (transparent) one for -1.
QPixmap EventIcon(int32_t typeCode);
// Picture n (1-14), 16 x 16.
QPixmap EventPicture(int n);

} // namespace viewer::events
