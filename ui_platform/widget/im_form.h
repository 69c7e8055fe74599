// InpFormIM: the input method of form fields with an input format. The
// format (the owner's attribute 0x302F) says position by position what may
// be typed and in which case, and which fixed characters stand between the
// positions; the typed text holds one character per input position and the
// form view draws it inside the mask. Keys work as in multi-tap, with the
// key table of the position under the cursor; its multi-tap engine is
// InfKEventHandler, its clear key RomanSKEH.
#pragma once

#include <cstdint>

#include "form_mask.h"
#include "im_roman.h"
#include "txl.h"

struct InpFormIM {
    AbstrIM base;
    void* key_handler;
    void* clear_handler;
    const char16_t* form;          // the format (the owner's owner's 0x302F), read on activation
    char16_t* template_units;      // form length + 2 units: the mask as the view draws it
    char16_t* kinds;               // form length + 2 units: the code of each input position
    std::int32_t phase;
    std::int32_t phase_at_activation;
    std::int32_t group;            // of the position at the cursor, 0 to 5
    std::int32_t previous_group;
    std::int32_t case_;            // 0 lower, 1 upper; 255 at construction
    std::int32_t last_kind;
    std::int32_t last_entry;
    std::int32_t last_cursor;
    std::int32_t cursor;
    std::uint8_t cursor_phase;
    std::uint8_t indicator_shown;
    std::uint8_t case_kept;        // a manual case change, or past a mask that ends with a repeat
    std::uint8_t positions;
    std::uint16_t entries;         // template entries after the leading 0
    txl_template mask_record;      // what the form view draws over
    txl_view* view;                // made at the first draw
    WIDGET_RECT view_rect;
    std::uint8_t layout_key;       // of the layout selector's first entry; 0 the default layout
    std::uint8_t view_margins[4];  // top, bottom, left, right the view was made with
};
extern const WidgetClass InpFormIM_Class;

// What the key handler learns on every refresh (0x3652).
struct FORM_STATE {
    std::int32_t phase;
    std::int32_t case_;
    std::int32_t group;
};

struct InfKEventHandler {
    EventHandler base;
    std::uint16_t row;
    std::uint16_t position;
    std::uint16_t pending;
    std::int32_t released;
    std::int32_t tap;
    std::int32_t case_;
    std::int32_t phase;            // keys are ignored while 0
    std::int32_t group;
    const KeyTextRow* table;
    std::uint16_t rows;
    std::uint32_t timer;
};
extern const OocClass InfKEventHandler_Class;

// The key tables of the positions: any character, letters and
// punctuation, digits.
extern const KeyTextRow form_keys_any[];
extern const KeyTextRow form_keys_letters[];
extern const KeyTextRow form_keys_numeric[];

constexpr std::uint16_t ATTR_FORM_FORMAT = 0x302F;
constexpr std::uint16_t FORM_SET_TABLE = 0x40E1;  // (key table)

// The input-mode indicator image of a group and case.
std::uint32_t form_indicator_image(std::int32_t group, std::int32_t upper);
