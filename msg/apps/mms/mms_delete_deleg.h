// The MMS delete dialog: removes one stored message (mode 6) or the
// messages of a folder the user chooses (mode 7) and reports one result to
// its starter.
#pragma once

#include <cstdint>

#include "ooc.h"

class MessageReference;

// Start block of 0x8960 (copied).
struct MmsDeleteStart {
    std::uint8_t mode;            // MMS_DELETE_MODE_*
    MessageReference* message;    // mode 6: the message to remove
};

constexpr std::uint8_t MMS_DELETE_MODE_ONE = 6;
constexpr std::uint8_t MMS_DELETE_MODE_FOLDER = 7;

constexpr std::uint16_t MMS_DELETE_START = 0x8960;
// To the starter: result (MMS_DELETE_*), total removed (16-bit).
constexpr std::uint16_t MMS_DELETE_RESULT = 0x8961;

constexpr OocWord MMS_DELETE_BACK = 1;
constexpr OocWord MMS_DELETE_END = 2;
constexpr OocWord MMS_DELETE_DONE = 3;
constexpr OocWord MMS_DELETE_FAILED = 4;

// Any number of instances; the first argument is not used.
void* mms_delete_delegApplication_create(OocWord unused, void* owner);
