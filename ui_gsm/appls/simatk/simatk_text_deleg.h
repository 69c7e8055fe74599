// The SIM toolkit's text display delegate: a small panel application that
// shows an alpha text of the toolkit server, with an optional phone image or
// card icon and up to two soft keys, for a given time, and tells its owner
// how the display ended.
//
// The owner creates it (simatk_text_deleg_create), starts it with
// SIMATK_TEXT_DELEG_START and a parameter record (built from the toolkit
// server's alpha notification by simatk_text_deleg_params_new), hears one
// SIMATK_TEXT_DELEG_REPORT (outcome, transaction id) and closes it with
// SIMATK_TEXT_DELEG_CLOSE; the delegate deletes itself once the panel
// server reports its panel closed.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "panel.h"
#include "panel_app.h"
#include "srv_simatk_msg.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t SIMATK_TEXT_DELEG_START = 0x6110;   // (parameters): copied, the panel opens
constexpr std::uint16_t SIMATK_TEXT_DELEG_CLOSE = 0x6111;   // timers deleted, the panel closes
constexpr std::uint16_t SIMATK_TEXT_DELEG_REPORT = 0x6112;  // to the owner: (outcome, transaction id)

// ---- Outcomes of the report ----
constexpr std::uint8_t SIMATK_TEXT_OUTCOME_LEFT = 1;      // code 1: the left soft key
constexpr std::uint8_t SIMATK_TEXT_OUTCOME_RIGHT = 2;     // code 3: the right soft key
constexpr std::uint8_t SIMATK_TEXT_OUTCOME_END = 3;       // code 4: the end key
constexpr std::uint8_t SIMATK_TEXT_OUTCOME_BACK = 4;      // code 2: the back key
constexpr std::uint8_t SIMATK_TEXT_OUTCOME_TIMEOUT = 5;   // code 0: the display time ran out
constexpr std::uint8_t SIMATK_TEXT_OUTCOME_OTHER = 6;     // any other code

// ---- Notification codes of the delegate's panel ----
constexpr std::uint16_t SIMATK_TEXT_CODE_TIMEOUT = 0;
constexpr std::uint16_t SIMATK_TEXT_CODE_LEFT = 1;
constexpr std::uint16_t SIMATK_TEXT_CODE_BACK = 2;
constexpr std::uint16_t SIMATK_TEXT_CODE_RIGHT = 3;
constexpr std::uint16_t SIMATK_TEXT_CODE_END = 4;
constexpr std::uint16_t SIMATK_TEXT_CODE_KEY = 11;  // any other key: restarts the display timer

// ---- Panel commands of the delegate's panel ----
constexpr std::uint16_t SIMATK_TEXT_CMD_TEXT = 7;   // (text)
constexpr std::uint16_t SIMATK_TEXT_CMD_RIGHT = 8;  // (text) shows the right soft key
constexpr std::uint16_t SIMATK_TEXT_CMD_LEFT = 9;   // (text) shows the left soft key
constexpr std::uint16_t SIMATK_TEXT_CMD_IMAGE = 10; // (phone image id)

// Widget ids of the panel.
constexpr std::uint16_t SIMATK_TEXT_CHILD_TEXT = 1;
constexpr std::uint16_t SIMATK_TEXT_CHILD_LEFT = 2;
constexpr std::uint16_t SIMATK_TEXT_CHILD_RIGHT = 3;
constexpr std::uint16_t SIMATK_TEXT_CHILD_IMAGE = 4;

// ---- Parameters ----

// Soft key item kinds.
constexpr std::uint8_t SIMATK_TEXT_KEY_LEFT = 1;
constexpr std::uint8_t SIMATK_TEXT_KEY_RIGHT = 2;
constexpr std::uint8_t SIMATK_TEXT_KEY_NONE_3 = 3;
constexpr std::uint8_t SIMATK_TEXT_KEY_NONE_4 = 4;
constexpr unsigned SIMATK_TEXT_KEYS = 4;

// Image kinds.
constexpr std::uint8_t SIMATK_TEXT_IMAGE_NONE = 0;
constexpr std::uint8_t SIMATK_TEXT_IMAGE_CARD_ICON = 9;
constexpr std::uint8_t SIMATK_TEXT_IMAGE_PHONE = 10;

// The phone images of the alpha usages 1, 2 and 3, and 4.
constexpr std::uint32_t SIMATK_IMAGE_USAGE_1 = 0x800000B9;
constexpr std::uint32_t SIMATK_IMAGE_USAGE_2_3 = 0x800000C0;
constexpr std::uint32_t SIMATK_IMAGE_USAGE_4 = 0x800000B8;

// Display times of the duration kinds, in milliseconds.
constexpr std::uint32_t SIMATK_TEXT_SHORT_MS = 3000;
constexpr std::uint32_t SIMATK_TEXT_LONG_MS = 60000;

struct SimatkTextSoftkey {
    std::uint8_t kind;          // SIMATK_TEXT_KEY_*
    std::uint8_t ends_display;  // 1: the key reports; 0: it restarts the display timer
    std::uint32_t value;        // 0
    OocWord text;               // a text id (TEXT_ID) or a UCS-2 text; 0 for kinds 3 and 4
};

// The delegate's parameters, built by the owner and copied by the delegate
// at its start. The text and, with the card's icon, the icon record are
// memory blocks that the delegate takes over with the copy.
struct SimatkTextDelegParams {
    std::uint8_t transaction;     // of the notification; returned in the report
    std::uint8_t mode;            // 2 when the notification's byte 4 is 1, otherwise 1
    std::uint8_t softkey_count;   // items used: 0, 2, 3 or 4
    std::uint8_t text_present;    // 1 with a text
    ucs2_char* text;              // host order, terminated
    std::uint8_t display_mode;    // 0, 1 or 2
    std::uint8_t restart_on_key;  // 1: a key restarts the display timer
    std::uint32_t duration;       // milliseconds; 0: no time-out
    std::uint8_t card_icon;       // 1: `image` points to the card's icon record
    std::uint8_t image_kind;      // SIMATK_TEXT_IMAGE_*
    OocWord image;                // the phone image id, or a SimatkIconInfo block
    SimatkTextSoftkey softkeys[SIMATK_TEXT_KEYS];
};

// The parameters of an alpha notification: a new zeroed memory block
// filled from the record (soft keys by its soft key set, the image by its
// alpha usage, display mode and time by its duration kind, a copy of its
// text in host order). Null when no memory could be had (nothing is kept
// then). The record stays the caller's.
SimatkTextDelegParams* simatk_text_deleg_params_new(const SimatkAlphaNtf* alpha);
// Frees the block with its text and icon record: for parameters that no
// delegate took over.
void simatk_text_deleg_params_free(SimatkTextDelegParams* params);

// ---- The delegate ----

enum : std::uint8_t {
    SIMATK_TEXT_IDLE = 0,       // not started
    SIMATK_TEXT_OPENING = 1,    // the panel was asked for
    SIMATK_TEXT_SHOWN = 2,      // the panel is open
    SIMATK_TEXT_CLOSE_WAIT = 3, // closed by the owner while the panel opens
    SIMATK_TEXT_CLOSING = 4,    // the panel is closing
};

struct simatk_text_deleg_Instance {
    PanelApp base;
    void* owner;
    SimatkTextDelegParams params;  // the copy taken at the start
    PANEL_DEFINITION panel;        // the variant chosen at the start
    std::uint32_t timer;           // the display timer; 0 none
    std::uint8_t state;            // SIMATK_TEXT_*
    std::uint8_t reported;         // the owner has had its report
};

extern const OocClass simatk_text_deleg_Class;
// The two panel variants: with a picture above the text, and the text alone.
extern const PANEL_DEFINITION simatk_text_deleg_image_panel;
extern const PANEL_DEFINITION simatk_text_deleg_text_panel;

// A new delegate registered under `object` (0: a number of the task's) in
// the running task, reporting to `owner`; null when it cannot be created.
simatk_text_deleg_Instance* simatk_text_deleg_create(std::uint16_t object, void* owner);
// The outcome of a notification code.
std::uint8_t simatk_text_deleg_outcome(std::uint16_t code);
// Delegates alive (created and not yet deleted), for tests.
unsigned simatk_text_deleg_live();
