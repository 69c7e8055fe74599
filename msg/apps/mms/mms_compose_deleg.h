// The MMS compose dialog: writes or edits one MMS message (a UTF-8 text
// part, one image, the subject) in the common text editor and sends, saves
// or previews it.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

class MessageReference;
class MmsMessage;

// Start block of 0x8940 (copied).
struct ComposeStart {
    MessageReference* reference;  // the stored message edited; reported back at start
    MmsMessage* message;          // modes 1 to 3
    const ucs2_char* recipient;   // mode 0, or none
    const ucs2_char* text;        // mode 0, or none
    const ucs2_char* subject;     // mode 0, or none
    std::uint32_t file_id;        // mode 0: a media file to insert at once; 0 none
    std::uint16_t mode;           // 0 new, 1 edit stored, 2 and 3 prepared by the owner
    std::uint8_t close_after_send;
};

constexpr std::uint16_t MMS_COMPOSE_START = 0x8940;
// To the owner: result code, pointer to the MessageReference* slot.
constexpr std::uint16_t MMS_COMPOSE_RESULT = 0x8941;

constexpr std::uint32_t MMS_COMPOSE_MAX_TEXT = 1000;
constexpr std::uint32_t MMS_COMPOSE_MAX_SIZE = 46080;

// None while an instance lives.
void* mms_compose_delegApplication_create(OocWord unused, void* owner);
