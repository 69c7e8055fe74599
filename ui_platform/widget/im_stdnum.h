// "Standard Numeric Mode": numbers, phone numbers and prices. Digits go in
// at once; '*' and '#' step through short character sequences as in
// multi-tap, with a key table per sub-mode; it also knows an overwrite mode
// that drops the first character, a one-separator rule, a signed-number
// rule and a cursor that hides itself after 30 s in sub-mode 15.
#pragma once

#include <cstdint>

#include "im_numeric.h"

struct StandNumericIM {
    AbstrIM base;
    void* key_handler;
    void* clear_handler;
    void* reserved;
    std::int32_t phase;  // 1 empty, 3 text, 4 a multi-tap character is pending
    std::uint8_t indicators_shown;
    std::uint8_t cursor_phase;
    std::uint8_t separator_present;
    std::uint8_t lines_normal;
    std::uint8_t lines_small;
    std::uint8_t fitted;       // the view was fitted to the text at the start of editing
    struct txl_view* view;     // the multi-line view over the editor's text, made at the first draw
    WIDGET_RECT view_rect;     // the text area the view was made for
};
extern const WidgetClass StandNumericIM_Class;

struct StandNumericKeyHandler {
    EventHandler base;
    std::uint8_t row;
    std::uint8_t position;
    std::uint16_t last_key;
    std::uint8_t hash_held;  // the key time-out runs
    std::uint8_t single;
    const KeyTextRow* table;
    std::int32_t key_mode;   // 1 to 3 idle, 4 a multi-tap character pending
    std::uint32_t timer;
    std::uint8_t rows;
};
extern const OocClass StandNumericKeyHandler_Class;
extern const OocClass StandNumericSKEH_Class;

// The key table of a sub-mode.
const KeyTextRow* stdnum_table(std::uint32_t sub_mode);

constexpr std::uint16_t STDNUM_PHASE_QUERY = 0x87C1;
constexpr std::uint16_t STDNUM_FIRST_CHAR = 0x8770;
constexpr std::uint16_t STDNUM_NEXT_CHAR = 0x8771;
constexpr std::uint16_t STDNUM_TIMER_CURSOR = 11;
