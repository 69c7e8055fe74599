// "Outgoing call" (object 0xB8 of the UI task): the screen of an outgoing
// call from CALL_CREATE_INITIATED_IND until the call makes progress,
// connects, is released or fails. The number under an animated calling
// text, after 1.5 s the name with its number-type graphic when the call has
// one, a panel of its own for an emergency call; the end key releases the
// call, DTMF keys go to the call server. When the screen ends the dialled
// call is written into the phonebook's call register with the time
// server's date and time.
#pragma once

#include <cstdint>

#include "call_screens.h"
#include "indicator_app.h"
#include "panel_app.h"
#include "ucs2.h"

struct PANEL_DEFINITION;
struct PANEL_CHILD_ENTRY;

enum : std::uint8_t {
    OUTGOING_IDLE = 0,
    OUTGOING_NUMBER_SHOWN = 1,
    OUTGOING_NAME_SHOWN = 2,
    OUTGOING_WAIT_STATUS = 3,
    OUTGOING_WAIT_STATUS_EMERGENCY = 4,
    OUTGOING_EMERGENCY_SHOWN = 5,
    OUTGOING_WAIT_TIME = 7,
};

// The shown call; each text a copy of its own (memory blocks) or null.
struct OutgoingCallInfo {
    ucs2_char* number;      // null: none or hidden
    ucs2_char* calling;     // text 1992 and 0 to 3 dots
    ucs2_char* post_dial;
    ucs2_char* prefix;      // "*31#" or "#31#" of the dialler, or null
    ucs2_char* name;
    const ucs2_char* status;  // TEXT_ID(2741) or TEXT_ID(2724)
    std::uint8_t call_kind;
    std::uint8_t name_type;   // 1 without a name sub-block
};

struct OutgoingCallApp {
    PanelApp base;
    std::uint8_t state;       // OUTGOING_*
    OutgoingCallInfo* info;   // null when idle
    std::uint32_t timer;      // the name timer, 0 none
    std::uint8_t call_id;
};

extern const OocClass OutgoingCall_Class;

// The three panels and their items: 144 the number or name, 150 the
// number-type graphic, 151 the calling text, 158 the status text (the soft
// key); commands are (item, property, value). Notifications: 147 end key,
// 152 animation step, 344 DTMF key pressed (the character), 343 released.
extern const PANEL_DEFINITION outgoing_number_panel;
extern const PANEL_DEFINITION outgoing_name_panel;
extern const PANEL_DEFINITION outgoing_emergency_panel;
constexpr std::uint16_t OUTGOING_ITEM_NUMBER = 144;
constexpr std::uint16_t OUTGOING_ITEM_GRAPHIC = 150;
constexpr std::uint16_t OUTGOING_ITEM_CALLING = 151;
constexpr std::uint16_t OUTGOING_ITEM_STATUS = 158;
constexpr std::uint16_t OUTGOING_NTF_END = 147;
constexpr std::uint16_t OUTGOING_NTF_ANIMATE = 152;
constexpr std::uint16_t OUTGOING_NTF_DTMF_STOP = 343;
constexpr std::uint16_t OUTGOING_NTF_DTMF_START = 344;
constexpr std::uint16_t OUTGOING_CALLING_TEXT = 1992;
constexpr std::uint16_t OUTGOING_STATUS_TEXT = 2741;
constexpr std::uint16_t OUTGOING_STATUS_TEXT_DATA = 2724;
constexpr std::uint32_t OUTGOING_NAME_TICKS = 300;  // 1.5 s of the number before the name
// The call register's number: prefix, number and post-dial string cut to
// this many characters.
constexpr unsigned OUTGOING_REGISTER_NUMBER_MAX = 48;

// While the screen is up it shows the indicator indicator_ss_progress()
// (indicator_app.h).

// The name's graphic by name type, else by call kind.
std::uint32_t outgoing_name_graphic(std::uint8_t name_type, std::uint8_t call_kind);

// The date and time that the call register takes from the time server's
// answer 0x0B (`n` bytes, status and validity 1): from its first time
// sub-block {1, length, kind, format, year (16 bits), month, day, hour,
// minute, second}, year, month and day only for a date and time (format
// 3), else zeros. False when the answer holds none.
struct OutgoingDateTime {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second;
};
bool outgoing_time_answer_read(const std::uint8_t* p, std::uint32_t n, OutgoingDateTime* out);

// The instance once created, else null.
OutgoingCallApp* outgoing_call_instance();
