// Stand-in for the MMS folder dialog of the MMS application (the real one
// comes with that application): a caller creates it for itself and starts
// it with 0x8930 and its request (mode 2: let the user delete messages to
// free memory). It answers the caller once with 0x8931 and the code a test
// has set (7 by default: nothing deleted) and frees itself. When the test
// names a folder, the dialog first deletes the oldest message of that
// folder through the message engine, as a user freeing memory would, and
// answers when the store has deleted it (a failed delete answers 7).
#pragma once

#include <cstdint>

#include "ooc.h"

// The request of 0x8930 (the caller's, read at the start).
struct MmsFolderRequest {
    std::uint8_t mode;  // 2: free memory
    std::uint8_t reserved[7];
};
static_assert(sizeof(MmsFolderRequest) == 8);

constexpr std::uint16_t MMS_FOLDER_DELEG_START = 0x8930;
constexpr std::uint16_t MMS_FOLDER_DELEG_ANSWER = 0x8931;
constexpr std::uint8_t MMS_FOLDER_MODE_FREE_MEMORY = 2;
// Answers: nothing freed, cancelled, memory freed, the folder could not be used.
constexpr OocWord MMS_FOLDER_NOTHING_FREED = 7;
constexpr OocWord MMS_FOLDER_CANCELLED = 8;
constexpr OocWord MMS_FOLDER_FREED = 9;
constexpr OocWord MMS_FOLDER_FAILED = 10;

void* mms_folder_delegApplication_create(OocWord unused, void* caller);

// The answer of the next dialogs; with `delete_from` (a message store
// folder id, 2 inbox to 5 drafts) the dialog deletes that folder's oldest
// message before it answers. Both stay until changed or reset.
void mms_folder_deleg_script(OocWord answer, std::uint8_t delete_from = 0);
// How many dialogs were started, the mode of the last start, how many
// messages the dialogs deleted, dialogs alive.
int mms_folder_deleg_started();
std::uint8_t mms_folder_deleg_last_mode();
int mms_folder_deleg_deleted();
int mms_folder_deleg_alive();
void mms_folder_deleg_reset();
