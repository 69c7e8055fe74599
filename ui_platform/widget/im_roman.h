// RomanIM: the multi-tap method for Latin letters, the default letter mode
// of the editors. Beside multi-tap it knows letter case: upper, lower,
// sentence and word case, the last two decided by a case formatter
// (RCaseFormatter); it also types the characters of the PC keyboard. Its
// multi-tap engine is RKEventHandler, its clear key RomanSKEH.
#pragma once

#include <cstdint>

#include "im_multitap.h"

struct RomanIM {
    AbstrIM base;              // companion: the case formatter, or null
    const void* font;
    void* key_handler;
    void* clear_handler;
    std::uint8_t* options;     // 22 bytes
    std::int32_t phase;
    std::int32_t phase_at_activation;
    std::int32_t case_mode;    // 0 lower, 1 upper, 2 sentence, 3 word
    std::int32_t last_edit;
    std::int32_t cursor;
    std::uint8_t writing_language;
    std::uint8_t case_from_formatter;
    std::uint8_t indicator_shown;
    std::uint8_t cursor_phase;
    struct txl_view* view;     // the editing view over the editor's text, made at the first draw
    WIDGET_RECT view_rect;     // the text area the view was made for
};
extern const WidgetClass RomanIM_Class;

// What the key handler learns on every refresh (0x3652).
struct ROMAN_STATE {
    std::int32_t phase;
    std::int32_t case_mode;
};

struct RKEventHandler {
    EventHandler base;
    const KeyTextRow* letters;
    std::uint16_t pending;
    std::int32_t released;
    std::int32_t tap;
    std::int32_t case_mode;
    std::int32_t phase;
    std::uint32_t timer;
    std::uint16_t row;
    std::uint8_t position;
    std::uint8_t letter_rows;
    std::uint8_t last_command;
    std::uint8_t writing_language;
    std::uint8_t hash_pressed;
    std::uint8_t hash_long;
};
extern const OocClass RKEventHandler_Class;

struct RomanSKEH {
    EventHandler base;
    std::int32_t state;        // the last phase reported
    std::uint16_t key_state;   // 3 pressed, 6 released
    std::uint8_t running;      // the clear-key timer runs
    std::uint8_t shown;        // the clear soft key is in the panel
};
extern const OocClass RomanSKEH_Class;

struct RCaseFormatter {
    const OocClass* cls;
    AbstrIM* owner;
    void* editor;
    std::uint8_t kind;         // 1 sentence rule, 0 word rule
    std::uint8_t next;         // 0 upper, 1 lower, 2 no opinion
    std::uint8_t composing;
    std::uint8_t active;
};
extern const OocClass RCaseFormatter_Class;
// The creation record of the formatter.
struct RCASE_CREATION {
    AbstrIM* owner;
    void* editor;
    std::uint8_t kind;
};

// Events.
constexpr std::uint16_t ROMAN_CLEAR_KEY = 0x3602;    // (key code, key event type)
constexpr std::uint16_t ROMAN_SET_CASE_MODE = 0x3607;
constexpr std::uint16_t RCF_INSERT = 0x8791;         // (character, operation, result pointer)
constexpr std::uint16_t RCF_DELETE = 0x8792;         // (operation, character)
constexpr std::uint16_t RCF_ACTIVE = 0x8793;         // (flag)
constexpr std::uint16_t RCF_RECOMPUTE = 0x8794;
constexpr std::uint16_t RCF_NEXT_CASE = 0x8795;
constexpr std::uint16_t RCF_COMPOSING = 0x8796;      // (flag)
constexpr std::uint16_t RCF_KIND = 0x8797;           // (kind)

// Notifications of RomanIM's input panel.
enum : std::uint16_t {
    ROMAN_KEY_TIMER_STOP = 170,
    ROMAN_KEY_TIMER_START = 171,
    ROMAN_HASH_TIMER_START = 226,
    ROMAN_HASH_TIMER_STOP = 227,
    ROMAN_TIMERS_STOP = 163,
};
constexpr std::uint16_t ATTR_ROMAN_WRAP = 0xC058;

// The first and last PC keyboard codes (the character is the code less
// 0xA000).
constexpr std::uint16_t PC_KEY_FIRST = 0xA020;
constexpr std::uint16_t PC_KEY_LAST = 0xA07E;

// The input-mode indicator image of a language and case (case 1 from the
// formatter or set).
std::uint32_t roman_indicator_image(std::uint8_t language, int upper, int from_formatter);
