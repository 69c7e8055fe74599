// The entry field of the code and number entry panels: it holds what was
// typed, shows it (masked on the code entry), keeps the soft keys' labels in
// step and reports to the panel's owner. Both panels send it their commands
// and keys; what differs between them is the field's kind.
#pragma once

#include <cstdint>

#include "query_code_panel.h"
#include "text.h"
#include "wgt_label.h"

// Events of the field.
constexpr std::uint16_t QUERY_FIELD_KEY = 0x73D0;      // (key code)
constexpr std::uint16_t QUERY_FIELD_COMMAND = 0x73D1;  // (command code, value)

// The field's kinds.
enum : std::uint8_t {
    QUERY_FIELD_CODE = 0,    // masked, reports 0x118 and 0x107
    QUERY_FIELD_NUMBER = 1,  // shown as typed, reports 0xFF
};

// The keys the panels give the field beyond the digits, '*' and '#'.
constexpr std::uint16_t QUERY_KEY_END = 0xE002;
constexpr std::uint16_t QUERY_KEY_LEFT = 0xE003;
constexpr std::uint16_t QUERY_KEY_RIGHT = 0xE004;
constexpr std::uint16_t QUERY_KEY_SEND = 0xE005;
constexpr std::uint16_t QUERY_KEY_CLEAR = 0xE006;

struct QueryEntryField {
    LabelWidget base;
    ucs2_char typed[QUERY_CODE_CAPACITY + 1];  // zero past the typed digits
    ucs2_char shown[QUERY_CODE_CAPACITY + 1];
    const ucs2_char* left_text;                // the left soft key's label
    std::uint8_t kind;
    std::uint8_t count;
    std::uint8_t maximum;      // 1 to QUERY_CODE_CAPACITY
    std::uint8_t code_length;  // the last length given other than 0
    std::uint8_t send_key;     // the send key reports; '*' and '#' type
    std::uint8_t tones;        // a number entry of DTMF tones: '*' and '#' type
    std::uint8_t no_back;
    std::uint8_t no_leave;
    std::uint8_t left_shown;
    std::uint8_t right_shown;
};

extern const WidgetClass QueryCodeField_Class;
extern const WidgetClass QueryNumberField_Class;

// Test seam: called with the field as its panel closes, after the wipe and
// before the memory is freed; null by default.
extern void (*query_entry_field_closing_for_test)(const QueryEntryField* field);

// A text command's value: a text id (below the language's id count) as
// its text, any other value as a text reference.
const ucs2_char* query_field_text(OocWord value);
