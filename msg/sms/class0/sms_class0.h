// smsclass0Application: shows class-0 ("flash") short messages the moment
// they arrive. The SMS server does not store them; it reports them with its
// received-message indication 0x04, which this application takes: it
// announces the message (an information note, a soft notification, its own
// panel and a light request), lets the user read it, discard it, save it
// into a folder of the SMS memory or take numbers and addresses out of it
// with use details. While one message is being handled a newer one replaces
// the one waiting, and is announced again once the running flow ends.
//
// One static instance lives in the UI task from start-up (start table,
// object SMSCLASS0_OBJECT, flags 0); it is never deleted.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct PANEL_DEFINITION;

constexpr std::uint16_t SMSCLASS0_OBJECT = 0xDC;

// ---- Events ----
constexpr std::uint16_t SMSCLASS0_START = 0xC012;
constexpr std::uint16_t SMSCLASS0_RECEIVED = 0x846D;  // (indication, its length)

// Panel notifications the application acts on.
constexpr std::uint16_t SMSCLASS0_NTF_LEFT = 60;     // left soft key on the soft notification
constexpr std::uint16_t SMSCLASS0_NTF_SELECT = 61;   // select on the soft notification
constexpr std::uint16_t SMSCLASS0_NTF_RIGHT = 62;    // right soft key on the soft notification
constexpr std::uint16_t SMSCLASS0_NTF_STOP_TONE = 342;

// ---- Wait kinds ----
enum : std::uint8_t {
    SMSCLASS0_W_CONSTRUCTED = 0,
    SMSCLASS0_W_IDLE,
    SMSCLASS0_W_ANNOUNCED,
    SMSCLASS0_W_READING,
    SMSCLASS0_W_OPTIONS,
    SMSCLASS0_W_FOLDER_LIST,
    SMSCLASS0_W_FOLDER_LIST_CLOSING,
    SMSCLASS0_W_SAVING,
    SMSCLASS0_W_USE_DETAILS,
    SMSCLASS0_W_RETRYING,
};

// ---- Texts ----
constexpr std::uint16_t SMSCLASS0_TXT_ANNOUNCEMENT = 0x0A88;  // %U the message text
constexpr std::uint16_t SMSCLASS0_TXT_SAVE = 0x0A59;
constexpr std::uint16_t SMSCLASS0_TXT_USE_DETAILS = 0x0411;
constexpr std::uint16_t SMSCLASS0_TXT_SAVED_IN = 0x044C;      // %U the folder name
constexpr std::uint16_t SMSCLASS0_TXT_NOT_SAVED = 0x08C7;
constexpr std::uint16_t SMSCLASS0_TXT_SELECT = 0x0AD8;
constexpr std::uint16_t SMSCLASS0_TXT_SAVE_TO = 0x0456;

// Codes of the options list's rows, by index.
constexpr std::uint8_t SMSCLASS0_OPT_SAVE = 2;
constexpr std::uint8_t SMSCLASS0_OPT_USE_DETAILS = 17;

// Reader result types (the type byte of its 0x8846 answer).
constexpr std::uint8_t SMSCLASS0_READ_OPTIONS = 1;
constexpr std::uint8_t SMSCLASS0_READ_USE_DETAILS = 4;
constexpr std::uint8_t SMSCLASS0_READ_SAVE = 5;

// The folder-choice view of the message list, and the memory saved into.
constexpr std::uint16_t SMSCLASS0_VIEW_SAVE = 264;
constexpr std::uint8_t SMSCLASS0_SAVE_MEMORY = 2;

// Limits (characters, terminator not counted).
constexpr std::uint16_t SMSCLASS0_ANNOUNCEMENT_MAX = 160;
constexpr std::uint16_t SMSCLASS0_NAME_MAX = 40;
constexpr std::uint16_t SMSCLASS0_SAVE_NOTE_MAX = 100;
constexpr std::uint16_t SMSCLASS0_RETRY_TICKS = 2;

extern const OocClass smsclass0Application_Class;

// The application's panel (shown while a message is announced) and its
// soft notification (select 61, left soft key 60, right soft key 62).
extern const PANEL_DEFINITION smsclass0_panel;
extern const PANEL_DEFINITION smsclass0_soft_notification;
constexpr std::uint8_t SMSCLASS0_SOFT_PRIORITY = 7;
constexpr std::uint16_t SMSCLASS0_PANEL_PARENT = 3;

// Creates the one instance under `object` (once; later calls do nothing)
// and returns it.
void* smsclass0Application_create(std::uint16_t object);
// The UI task's start-table entry.
void smsclass0Application_start_entry(std::uint16_t object);

// Reads one received-message indication of `length` bytes as the
// application does (logged and dropped when it is not one class-0 deliver
// sub-block): the copy of its sub-block, a new buffer the caller frees with
// sms_buf_free, or null.
std::uint8_t* smsclass0_class0_subblock(const std::uint8_t* ind, std::uint32_t length);
// The status of an SMS memory write answer of `length` bytes; false for an
// answer too short to carry one.
bool smsclass0_write_status(const std::uint8_t* answer, std::uint32_t length, std::uint8_t* status);

// ---- What tests read (the UI task's) ----
void* smsclass0_instance();
std::uint8_t smsclass0_wait();
std::uint8_t smsclass0_flags();  // bit 0: the soft notification is shown
constexpr std::uint8_t SMSCLASS0_FLAG_SOFT_SHOWN = 0x01;
std::uint8_t smsclass0_panel_state();
std::uint8_t smsclass0_depth();
// The pending and the current sub-block (null when none) and their lengths.
const std::uint8_t* smsclass0_pending(std::uint16_t* length);
const std::uint8_t* smsclass0_current(std::uint16_t* length);
const ucs2_char* smsclass0_announcement();
const ucs2_char* smsclass0_sender_name();
const ucs2_char* smsclass0_save_note();
std::uint8_t smsclass0_chosen_folder();
std::uint8_t smsclass0_options_choice();
void* smsclass0_delegate(std::uint8_t which);
enum : std::uint8_t { SMSCLASS0_DELEG_OPTIONS = 1, SMSCLASS0_DELEG_READER, SMSCLASS0_DELEG_LIST, SMSCLASS0_DELEG_UDD };
