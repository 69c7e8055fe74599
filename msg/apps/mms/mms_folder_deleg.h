// The MMS folder dialog: the messages of one MMS folder as a list; the
// chosen one opens in the viewer.
#pragma once

#include <cstdint>

#include "ooc.h"

class MessageReference;

// Start block of 0x8930 (copied).
struct MmsFolderStart {
    std::uint8_t mode;            // 1 open, 2 choose the folder first, 3 open (key B 2746), 4 preselect
    std::uint8_t folder;          // folder index 0 to 3 (modes 1, 3, 4)
    MessageReference* preselect;  // mode 4
};

constexpr std::uint16_t MMS_FOLDER_START = 0x8930;
// To the owner: result code, read count.
constexpr std::uint16_t MMS_FOLDER_RESULT = 0x8931;

// Result codes.
constexpr OocWord MMS_FOLDER_NOTHING = 7;
constexpr OocWord MMS_FOLDER_EXIT = 8;
constexpr OocWord MMS_FOLDER_VIEWED = 9;
constexpr OocWord MMS_FOLDER_BACK = 10;
constexpr OocWord MMS_FOLDER_FOUND = 11;

// Any number of instances.
void* mms_folder_delegApplication_create(OocWord unused, void* owner);
