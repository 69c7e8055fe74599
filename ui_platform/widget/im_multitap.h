// MULTILIM, the multi-tap letter method of the language-specific letter
// modes: each digit key carries a sequence of characters, repeated presses
// step through it, and the character under composition is committed by the
// key time-out, another key or a cursor move; a long press types the digit.
// Its key work is done by two handlers: the multi-tap engine
// (MultilingualAlphaKEH) and the clear key (ASKEventHandler).
#pragma once

#include <cstdint>

#include "im_abstr.h"

// A row of a key text table: the key code, the upper- and lower-case
// sequences (UCS-2 strings or text ids); ended by key code 0.
struct KeyTextRow {
    std::uint16_t key;
    const std::uint16_t* text1;
    const std::uint16_t* text2;
};

struct MULTILIM {
    AbstrIM base;
    void* key_handler;
    void* clear_handler;
    std::uint8_t options[22];
    std::int32_t last_edit;
    std::int32_t case_mode;
    std::int32_t phase;
    std::uint16_t last_released;
    std::uint8_t indicator_shown;
    std::uint8_t cursor_phase;
    std::uint8_t second_indicator_shown;
    struct txl_view* view;     // the editing view over the editor's text, made at the first draw
    WIDGET_RECT view_rect;
};
extern const WidgetClass MULTILIM_Class;

// Whether a multi-tap sub-mode writes right to left (for the interface
// language given).
bool multitap_right_to_left(std::uint32_t sub_mode, std::uint8_t ui_language);

// The creation record of the key handler (second construct argument; the
// letter table is the third).
struct MULTITAP_CREATION {
    AbstrIM* owner;
    void* editor;
    const KeyTextRow* digits;
    std::uint32_t sub_mode;
};

struct MultilingualAlphaKEH {
    EventHandler base;
    std::uint16_t pending;
    std::int32_t released;
    std::int32_t tap;
    void* editor;
    const KeyTextRow* letters;
    const KeyTextRow* digits;
    std::uint16_t current;
    std::uint16_t previous;
    std::uint16_t row;
    std::uint16_t position;
    std::uint16_t letter_rows;
    std::uint16_t digit_rows;
    std::uint32_t timer;
    std::uint8_t hash_deferred;
    std::uint8_t digits_only;
    std::uint8_t long_done;
    std::uint8_t star_long;
    std::int32_t phase;
    std::int32_t sub_mode;
    std::int32_t case_mode;
};
extern const OocClass MultilingualAlphaKEH_Class;

struct ASKEventHandler {
    EventHandler base;
    std::int32_t state;    // the last phase reported
    std::uint8_t shown;    // the clear soft key is in the panel
};
extern const OocClass ASKEventHandler_Class;

// The tables.
extern const KeyTextRow multitap_digits[];
extern const KeyTextRow multitap_arabic_digits[];
extern const KeyTextRow multitap_letters28[];
extern const KeyTextRow multitap_letters29[];
extern const KeyTextRow multitap_letters36[];
extern const KeyTextRow multitap_letters33[];
extern const KeyTextRow roman_letters_common[];

// The sequence of `key` in the table: text 1 when `upper`, else text 2,
// resolved in the user interface language and cut to `room` - 1 units.
// Empty for a key without a row or without text.
int key_sequence(const KeyTextRow* table, std::uint16_t key, bool upper, std::uint16_t* out, int room,
                 std::uint8_t language);

// Key codes.
constexpr std::uint16_t KEY_CLEAR = 0xE004;
constexpr std::uint16_t KEY_UP = 0xE007;
constexpr std::uint16_t KEY_DOWN = 0xE008;
constexpr std::uint16_t KEY_SELECT = 0xE009;
constexpr std::uint16_t KEY_LEFT = 0xE00D;
constexpr std::uint16_t KEY_RIGHT = 0xE00E;
constexpr std::uint16_t KEY_NONE = 0xE000;
constexpr std::uint16_t KEY_EVENT_OTHER = 0x0400;

// Events of the letter methods.
constexpr std::uint16_t MT_CLEAR_KEY = 0x9020;   // (key code, key event type)
constexpr std::uint16_t MT_SOFT_KEY_STATE = 0x9021;
constexpr std::uint16_t MT_CASE_UPDATE = 0x9022;
constexpr std::uint16_t MT_FONT = 0x3606;
constexpr std::uint16_t MT_OPTION = 0x3608;
constexpr std::uint16_t MT_PREDICTIVE_ON = 0x360A;

// Notifications of the letter methods.
enum : std::uint16_t {
    MT_KEY_TIMER_START = 144,
    MT_KEY_TIMER_STOP = 145,
    MT_CLEAR_TIMER_START = 146,
    MT_CLEAR_TIMER_STOP = 147,
    MT_SOFT_KEY_SHOWN = 151,
    MT_SOFT_KEY_REMOVED = 152,
    MT_REPEAT_START = 192,
    MT_REPEAT_STOP = 193,
    MT_OPTION_REQUEST = 194,
    MT_BLINK_START = 228,
    MT_ACCEL_START = 241,
    MT_ACCEL_STOP = 242,
    MT_HISTORY_QUERY = 261,
    MT_NEXT_MODE = 98,
    MT_PREVIOUS_MODE = 100,
    MT_HISTORY_RETURN = 191,
};
// Timer widgets of the input panels (their ids are the command codes).
enum : std::uint16_t {
    MT_TIMER_KEY = 9,
    MT_TIMER_CLEAR = 10,
    MT_TIMER_HASH = 20,
    MT_TIMER_BLINK = 21,
    MT_TIMER_REPEAT = 22,
    MT_TIMER_ACCEL = 27,
};
constexpr std::uint16_t MT_CLEAR_SOFT_KEY_ID = 4;
constexpr std::uint16_t MT_EMPTY_CHILD_ID = 31;

// Help requests go to the help server (resource 0x2C) as message 1 with the
// help text number of the user interface language; none for other
// languages.
constexpr std::uint8_t HELP_SERVER_RESOURCE = 0x2C;
void im_help_request(void* sender);

// The delete commands of the clear key (10, 22 and 27) shared by the letter
// methods, deleting with edit operation `delete_op`; the acceleration count
// is the method's last subclass byte.
void im_clear_command(AbstrIM* im, OocWord command, std::uint8_t delete_op);
// The timer commands every method shares: the cursor blink flips
// `cursor_phase` and redraws; the rest go to im_clear_command.
void im_common_command(AbstrIM* im, std::uint8_t* cursor_phase, OocWord command, std::uint8_t delete_op);
// The clear soft key that follows the phase (clear handler 0x3652).
void im_clear_soft_key(ASKEventHandler* handler, std::int32_t phase);
