// The MMS dialogs the save and send delegates start: the folder dialog
// (to free memory) and the compose dialog (to edit a prepared reply). They
// sit in the MMS application's library, above this one, and start the
// delegates themselves, so they are reached through this table, which that
// library fills at start-up, and their start blocks and results are
// defined here. Without an entry a start finds no dialog and the delegate
// goes on as for a dialog that could not be created.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

class MessageReference;
class MmsMessage;

using MmsDialogCreate = void* (*)(OocWord unused, void* owner);

void mms_deleg_dialogs_set(MmsDialogCreate folder, MmsDialogCreate compose);

// A new folder or compose dialog owned by `owner`, or none.
void* mms_deleg_folder_create(void* owner);
void* mms_deleg_compose_create(void* owner);

// ---- The folder dialog ----

// Start block of 0x8930 (copied).
struct MmsFolderStart {
    std::uint8_t mode;            // MMS_FOLDER_MODE_*
    std::uint8_t folder;          // folder index 0 to 3 (modes 1, 3, 4)
    MessageReference* preselect;  // mode 4
};

constexpr std::uint16_t MMS_FOLDER_START = 0x8930;
// To the owner: result code, read count.
constexpr std::uint16_t MMS_FOLDER_RESULT = 0x8931;

// Modes: open the folder; let the user choose the folder first (the save
// and send delegates: to free memory); open it with key B labelled 2746;
// open it with a message preselected.
constexpr std::uint8_t MMS_FOLDER_MODE_OPEN = 1;
constexpr std::uint8_t MMS_FOLDER_MODE_CHOOSE = 2;
constexpr std::uint8_t MMS_FOLDER_MODE_OPEN_NEW = 3;
constexpr std::uint8_t MMS_FOLDER_MODE_PRESELECT = 4;

// Results: back with nothing done; exit; a message was deleted (memory
// freed); the folder could not be read; the folder search found a folder
// with messages.
constexpr OocWord MMS_FOLDER_NOTHING = 7;
constexpr OocWord MMS_FOLDER_EXIT = 8;
constexpr OocWord MMS_FOLDER_FREED = 9;
constexpr OocWord MMS_FOLDER_FAILED = 10;
constexpr OocWord MMS_FOLDER_FOUND = 11;

// ---- The compose dialog ----

// Start block of 0x8940 (copied).
struct ComposeStart {
    MessageReference* reference;  // the stored message edited; reported back at start
    MmsMessage* message;          // modes 1 to 3
    const ucs2_char* recipient;   // mode 0, or none
    const ucs2_char* text;        // mode 0, or none
    const ucs2_char* subject;     // mode 0, or none
    std::uint32_t file_id;        // mode 0: a media file to insert at once; 0 none
    std::uint16_t mode;           // MMS_COMPOSE_MODE_*
    std::uint8_t close_after_send;
};

constexpr std::uint16_t MMS_COMPOSE_START = 0x8940;
// To the owner: result code, pointer to the MessageReference* slot.
constexpr std::uint16_t MMS_COMPOSE_RESULT = 0x8941;

// Modes: a new message, a stored message, a message the owner prepared
// (the send delegate's reply), the owner's other case.
constexpr std::uint16_t MMS_COMPOSE_MODE_NEW = 0;
constexpr std::uint16_t MMS_COMPOSE_MODE_STORED = 1;
constexpr std::uint16_t MMS_COMPOSE_MODE_REPLY = 2;
constexpr std::uint16_t MMS_COMPOSE_MODE_PREPARED = 3;
