// "New Nalvo Numeric Mode": the plain numeric method. Every key inserts one
// character at once, without cycling or time-out; '*' opens the symbol
// table unless the sub-mode gives it a character, and a held '#' goes to
// the next input mode.
#pragma once

#include <cstdint>

#include "im_multitap.h"

struct NalvoNumericIM {
    AbstrIM base;
    void* key_handler;
    void* clear_handler;
    void* reserved;
    std::uint8_t* options;   // 22 bytes
    std::int32_t phase;      // 1 not yet shown, 2 empty, 3 text, 4 a key was typed
    std::uint8_t cursor_phase;
    std::uint8_t indicators_shown;
    struct txl_view* view;   // the view over the editor's text, made at the first draw
    WIDGET_RECT view_rect;   // the text area the view was made for
};
extern const WidgetClass NalvoNumericIM_Class;

struct PlainNumericKeyHandler {
    EventHandler base;
    const KeyTextRow* table;
    std::int32_t phase;
    std::uint32_t timer;
    std::uint16_t row;
    std::uint16_t last_key;
    std::uint8_t hash_held;
    std::uint8_t rows;
};
extern const OocClass PlainNumericKeyHandler_Class;

struct PlainNumericSKEH {
    EventHandler base;
    std::int32_t state;
    std::uint8_t clear_held;
    std::uint8_t shown;
};
extern const OocClass PlainNumericSKEH_Class;
// The clear soft key of the numeric methods leaves the panel (with the
// notifications and the end of a held clear key) or comes into it.
void plain_numeric_clear_key_remove(PlainNumericSKEH* c);
void plain_numeric_clear_key_show(PlainNumericSKEH* c);

extern const KeyTextRow numeric_digits[];
extern const KeyTextRow numeric_phone[];
extern const KeyTextRow numeric_star_hash[];

constexpr std::uint16_t NUM_PHASE_QUERY = 0x87C9;
constexpr std::uint16_t NUM_KEY_CHAR = 0x87D0;
