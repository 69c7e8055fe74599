// What the MMS save and send delegates show: the wait notes they keep open
// while the message engine works, the text ids of their notes and
// questions, and the note styles they use.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "panel.h"

// The wait notes: the text (command 282, its first argument a text id or
// string) above a cancel soft key (shown by command 257); commands 283 and
// (the send delegate's) 304 set the note's mode and are taken without a
// change. The cancel soft key and the End key notify 0xF4.
extern const PANEL_DEFINITION mms_save_wait_note;
extern const PANEL_DEFINITION mms_send_wait_note;

constexpr std::uint16_t MMS_WAIT_CMD_TEXT = 282;
constexpr std::uint16_t MMS_WAIT_CMD_MODE = 283;
constexpr std::uint16_t MMS_WAIT_CMD_CANCEL_KEY = 257;
constexpr std::uint16_t MMS_WAIT_CMD_SENDING = 304;
constexpr OocWord MMS_WAIT_MODE = 0x800000AA;
// The panel notifications the delegates take: a note ended (its detail 1
// by the End key), the cancel key on the wait note.
constexpr std::uint16_t MMS_NOTIFY_NOTE_ENDED = 0x41;
constexpr std::uint16_t MMS_NOTIFY_CANCEL = 0xF4;
constexpr OocWord MMS_NOTE_BY_END_KEY = 1;

// The note styles: the information note and the error note.
inline const PANEL_DEFINITION* mms_information_note() { return &NOTE_NOTICE; }
inline const PANEL_DEFINITION* mms_error_note() { return &NOTE_WARNING; }

// Text ids.
enum : std::uint16_t {
    MMS_TXT_SAVING = 1141,
    MMS_TXT_SENDING = 894,
    MMS_TXT_SAVE_NEW_QUESTION = 1134,
    MMS_TXT_NO = 2763,
    MMS_TXT_YES = 2795,
    MMS_TXT_SAVED_FORMAT = 1100,
    MMS_TXT_DRAFTS = 463,
    MMS_TXT_NOT_DONE = 2317,
    MMS_TXT_MEMORY_FULL_FORMAT = 613,
    MMS_TXT_KILOBYTES_FORMAT = 593,
    MMS_TXT_BACK = 2731,
    MMS_TXT_CLEAR = 2765,
    MMS_TXT_SENT = 835,
    MMS_TXT_RESENT = 454,
    MMS_TXT_TOO_LARGE_FORMAT = 449,
    MMS_TXT_EMAIL_PROMPT = 2598,
    MMS_TXT_EDIT = 2748,
    MMS_TXT_NUMBER_PROMPT = 2629,
    MMS_TXT_FORWARD_PREFIX = 1136,
    MMS_TXT_REPLY_PREFIX = 1137,
    MMS_TXT_CANCEL_KEY = 2733,
};
