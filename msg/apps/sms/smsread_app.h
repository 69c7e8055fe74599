// The message reader's instance, its states and option bits, and what its
// reading part (smsread.cpp) and its panel part (smsread_panel.cpp) share.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "note_panels.h"
#include "panel.h"
#include "smsread.h"
#include "smsread_detail.h"
#include "wait_deleg.h"

// States.
enum : std::uint8_t {
    SMSREAD_ST_NONE = 0,
    SMSREAD_ST_PENDING_READ = 1,  // finishing once the read reply due has come
    SMSREAD_ST_FINISHING = 2,
    SMSREAD_ST_HEADER = 3,
    SMSREAD_ST_READ = 4,
    SMSREAD_ST_DATE = 5,
    SMSREAD_ST_TIME = 6,
    SMSREAD_ST_SIM = 7,
    SMSREAD_ST_NAME = 8,
    SMSREAD_ST_SHOWN = 9,
    SMSREAD_ST_READY = 11,
    SMSREAD_ST_WAIT_NOTE = 12,   // the wait note before a re-read
    SMSREAD_ST_WAIT_RETRY = 13,  // retrying the wait note
};

// Option bits.
enum : std::uint16_t {
    SMSREAD_OPT_END_KEY = 0x0001,
    SMSREAD_OPT_REREAD = 0x0002,
    SMSREAD_OPT_CLOSE = 0x0004,
    SMSREAD_OPT_GIVEN_FIRST = 0x0008,
    SMSREAD_OPT_NO_WRAP = 0x0010,
    SMSREAD_OPT_WAIT_ENDED_READ = 0x0020,
    SMSREAD_OPT_HAND_OVER = 0x0040,
    SMSREAD_OPT_SELECTION = 0x0080,
    SMSREAD_OPT_REPORT_ITEMS = 0x0100,
    SMSREAD_OPT_WAIT_ENDED = 0x0200,
};

// Timer purposes and their ticks (5 ms each).
constexpr std::uint8_t SMSREAD_TIMER_FINISH = 2;
constexpr std::uint8_t SMSREAD_TIMER_WAIT_NOTE = 12;
constexpr std::uint8_t SMSREAD_TIMER_RETRY = 13;
constexpr std::uint16_t SMSREAD_FINISH_TICKS = 2;
constexpr std::uint16_t SMSREAD_WAIT_NOTE_TICKS = 300;
constexpr std::uint16_t SMSREAD_RETRY_TICKS = 2;

// Servers and their messages.
constexpr std::uint8_t SMSREAD_CALENDAR_RESOURCE = 0x13;
constexpr std::uint8_t SMSREAD_TIME_RESOURCE = 0x19;
constexpr std::uint8_t SMSREAD_MEMORY_RESOURCE = 0x14;
constexpr std::uint8_t SMSREAD_SIM_RESOURCE = 0x09;
constexpr std::uint8_t SMSREAD_PHONEBOOK_RESOURCE = 0x03;
constexpr std::uint8_t SMSREAD_DATE_FORMAT_REQ = 0x25, SMSREAD_DATE_FORMAT_RESP = 0x26;
constexpr std::uint8_t SMSREAD_TIME_FORMAT_REQ = 0x1F, SMSREAD_TIME_FORMAT_RESP = 0x20;
constexpr std::uint8_t SMSREAD_SIM_STRING_REQ = 0x33, SMSREAD_SIM_STRING_RESP = 0x34;
constexpr std::uint8_t SMSREAD_SIM_STRING_SERVICE = 0x3E;

// The wait note's start block values.
constexpr OocWord SMSREAD_WAIT_ICON = 0x80000067;
constexpr std::uint16_t SMSREAD_REREAD_WAIT_VALUE = 50;

// Panel commands (to the message panel) and notifications (from it).
enum : std::uint16_t {
    SMSREAD_CMD_SCROLL_DOWN_END = 0xAA,
    SMSREAD_CMD_LAYOUT = 0xAB,
    SMSREAD_CMD_STYLE = 0xAC,
    SMSREAD_CMD_TOP = 0xAD,
    SMSREAD_CMD_TEXT_SIZE = 0xAE,
    SMSREAD_CMD_SELECT = 0xAF,
    SMSREAD_CMD_LABEL_B = 0xB1,
    SMSREAD_CMD_LABEL_C = 0xB2,
    SMSREAD_CMD_LABEL_A = 0xB3,
    SMSREAD_CMD_SPARE = 0xB4,
    SMSREAD_CMD_HEADER = 0xB5,
    SMSREAD_CMD_TEXT_SELECT = 0xB6,
    SMSREAD_CMD_ITEM_TEXT = 0xB7,
    SMSREAD_CMD_SECOND_SELECT = 0xB8,
    SMSREAD_CMD_SECOND_TEXT = 0xB9,
    SMSREAD_CMD_OBJECT = 0xBA,
    SMSREAD_CMD_SCROLL_DOWN = 0xBB,
    SMSREAD_CMD_SCROLL_UP = 0xBC,
    SMSREAD_CMD_POSITION = 0xBD,
    SMSREAD_CMD_POSITIONS = 0xBE,
    SMSREAD_CMD_SCROLL_UP_END = 0xA8,
    SMSREAD_CMD_TEXT_ITEM = 0xA7,
    SMSREAD_CMD_OBJECT_TEXT = 0xA6,
    SMSREAD_CMD_OBJECT_ITEM = 0xA5,
    SMSREAD_CMD_REDRAW = 0xA9,
};
enum : std::uint16_t {
    SMSREAD_NTF_PREVIOUS_LINE = 0xA1,
    SMSREAD_NTF_NEXT_LINE = 0xA2,
    SMSREAD_NTF_END = 0xA3,
    SMSREAD_NTF_BACK = 0xA4,
    SMSREAD_NTF_BACK_2 = 0x126,
    SMSREAD_NTF_SELECT = 0xBF,
    SMSREAD_NTF_A = 0xC0,
    SMSREAD_NTF_B = 0xC1,
    SMSREAD_NTF_C = 0xC2,
    SMSREAD_NTF_PREVIOUS = 0xC3,
    SMSREAD_NTF_NEXT = 0xC4,
    SMSREAD_NTF_POSITIONS = 0xC5,
};

// The panel's record of a non-text item (command 0xBA).
struct SmsreadObjectRecord {
    OocWord value;
    std::uint32_t field;
    std::uint8_t first;
    std::uint8_t second;
};

struct smsreadApplication {
    GenApp g;
    SM_StateStackN<4> stack;
    void* wait;                   // the wait note, or null
    SmsMessage* message;          // the message shown (the starter's list in mode 4: none)
    SmsreadDetail detail;         // its items, e-mail fields, header and number
    const ItemList* list;         // the items shown: the detail's or the starter's
    ucs2_char pb_name[SMSREAD_NAME_UNITS + 1];
    ucs2_char sim_string[SMSREAD_SIM_UNITS + 1];
    SmsreadObjectRecord* object;  // the non-text item shown, or null
    text_param header_record;
    text_param spare_record;
    OocWord label_a, label_b, label_c, given_name;
    OocWord item_text, second_text;
    WaitNoteStart wait_block;
    OocWord text_style, text_size_value, layout_value;
    std::uint16_t options;
    std::uint16_t location;
    std::uint16_t text_size;
    std::uint8_t memory;
    std::uint8_t date_format;
    std::uint8_t time_format;
    std::uint8_t layout;
    std::uint8_t item_index;
    std::uint8_t position_count;
    std::uint8_t display_kind;  // 1 text, 2 object, 3 object and text
    std::uint8_t mode;          // 2 (0x8841), 1 (0x8842), 4 (0x8843), 3 (0x8844)
    std::uint8_t finish_point;  // the return point of the finishing delay
};

extern const OocClass smsreadApplication_Class;
extern const PANEL_DEFINITION smsread_message_panel;
extern const PANEL_DEFINITION smsread_waiting_panel;

// Panel owner states.
constexpr std::uint8_t SMSREAD_PANEL_MESSAGE = SMSREAD_ST_SHOWN;
constexpr std::uint8_t SMSREAD_PANEL_WAITING = SMSREAD_ST_READY;

// ---- Shared by the two parts ----
// Leaves with `answer` (the result event by the return point).
void smsread_exit(smsreadApplication* r, std::uint8_t answer);
// Sets up the current item and asks for the message panel.
void smsread_item_setup(smsreadApplication* r);
// Fills the panel for its owner state.
void smsread_panel_fill(smsreadApplication* r, std::uint8_t owner_state);
// Empties the message panel's texts (the message they point into is going).
void smsread_panel_blank(smsreadApplication* r);
// A notification of the message panel.
void smsread_panel_notified(smsreadApplication* r, std::uint16_t code, OocWord a, OocWord b);
// A panel command, seen by the observer of the tests first.
void smsread_command(smsreadApplication* r, std::uint16_t code, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);

// Tests: every panel command the reader sends (in the UI task).
using SmsreadCommandObserver = void (*)(std::uint16_t code, OocWord a1, OocWord a2, OocWord a3);
void smsread_observe_commands(SmsreadCommandObserver observer);
// Readers alive.
unsigned smsread_live();
// The reader alive (there is at most one), or null (in the UI task).
smsreadApplication* smsread_instance();
