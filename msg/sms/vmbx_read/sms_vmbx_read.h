// smsvmbx_readApplication: carries out what the user chose on a voice
// message indication or a voice mailbox menu item: an options list (call
// the mailbox, show the message), the announcing message in the message
// reader, the call to the mailbox number through Dial GSM Common, editing
// the number, and taking a mailbox number out of the announcing message
// when none is stored. The numbers come from the voice mailbox number
// delegate (smsvmbx_numberApplication).
//
// One instance lives at a time: smsvmbx_readApplication_create gives null
// while one lives. The owner starts it with 0x88A0 and a SmsvmbxReadStart;
// the reader copies what it needs (the message too), so the owner keeps and
// frees its record. The reader sends no answer: it deletes itself when done.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct SmsMessage;

// ---- Events ----
constexpr std::uint16_t SMSVMBX_READ_START = 0x88A0;    // (SmsvmbxReadStart*)
constexpr std::uint16_t SMSVMBX_READ_DELETE = 0x8460;

// Kinds of the start record.
enum : std::uint8_t {
    SMSVMBX_READ_VOICE = 0,          // options list, or the call without the options flag
    SMSVMBX_READ_FAX_SHOW = 1,       // the message shown at once
    SMSVMBX_READ_FAX = 2,            // as voice, mailbox index 4
    SMSVMBX_READ_EMAIL_SHOW = 3,     // the message shown at once
    SMSVMBX_READ_EMAIL = 4,          // as voice, mailbox index 3
    SMSVMBX_READ_OTHER_SHOW = 5,     // the message shown at once
    SMSVMBX_READ_MENU_ITEM = 6,      // a menu item: 0x42 edits the number, others call
    SMSVMBX_READ_CALL = 7,           // call the mailbox
};

// The start record of 0x88A0 (the owner's).
struct SmsvmbxReadStart {
    std::uint8_t options_flag;   // 1: offer the options list (kinds 0, 2, 4)
    std::uint8_t kind;           // SMSVMBX_READ_*
    std::uint16_t location;      // the announcing message in the SMS store (inbox), 0 none
    std::uint8_t mailbox_index;  // 1 to 4, 0 the current line
    std::uint16_t menu_item;     // with SMSVMBX_READ_MENU_ITEM
    const SmsMessage* message;   // the announcing message (copied), or null
};

// The reader for `owner`, registered under `object` (0 takes a free
// number); null while one lives or without memory.
void* smsvmbx_readApplication_create(OocWord object, void* owner);

extern const OocClass smsvmbx_readApplication_Class;
