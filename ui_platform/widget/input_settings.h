// Services the input methods share: the writing-language settings kept in
// permanent memory with the rules that keep them consistent with the user
// interface language, the writing-language table, the font classes of
// input methods, and the three parameter fillers of the contacts item view.
#pragma once

#include <cstdint>

// ---- Writing-language settings ----

// Permanent group 110, record 0: {user interface language at the last
// write, writing language of slot 1 and 2, predictive text of slot 1 and 2}.
constexpr std::uint8_t WRITING_LANG_GROUP = 110;
constexpr std::uint16_t WRITING_LANG_RECORD = 0;
struct WRITING_LANG_RECORD_DATA {
    std::uint8_t ui_language;
    std::uint8_t language[2];
    std::uint8_t predictive[2];
};
static_assert(sizeof(WRITING_LANG_RECORD_DATA) == 5);

// Editor attributes naming the slots (2: slot 2, anything else slot 1).
constexpr std::uint16_t ATTR_WRITING_LANG_SLOT = 0xC05C;
constexpr std::uint16_t ATTR_PREDICTIVE_SLOT = 0xC05D;

// Byte 3 or 4 := value; 1 when written.
int WritingLang_SetPredictive(std::uint8_t slot, std::uint8_t value);
// Byte 1 or 2 := language, byte 0 := the user interface language; 1 when
// written.
int WritingLang_Set(std::uint8_t slot, std::uint8_t language);
// The slot's writing language, chosen and stored when none is yet; 0 when
// the language pack has no language database at all.
std::uint8_t WritingLang_Get(std::uint8_t slot);
// 1 when predictive text is on for the slot after the consistency rules.
int WritingLang_PredictiveOn(std::uint8_t slot, int allowed);

// The section of the language pack that holds the language databases (one
// chunk per language, tagged with the language code).
constexpr std::uint32_t LANGUAGE_DB_SECTION = 0x4C444200;
bool writing_lang_has_database(std::uint8_t code);
// The language codes of the pack's databases in pack order, at most `max`.
int writing_lang_database_codes(std::uint8_t* codes, int max);

struct WRITING_LANG_ROW {
    std::uint8_t code;
    std::uint8_t second;
    std::uint16_t name;  // text id of the language name
};
constexpr int WRITING_LANG_ROWS = 28;
// Ended by a zero row.
extern const WRITING_LANG_ROW writing_lang_table[WRITING_LANG_ROWS + 1];
const WRITING_LANG_ROW* writing_lang_row(std::uint8_t code);

// ---- Fonts of input methods ----

struct FONT_SELECTION {
    std::uint8_t font_class;
    const char* font;
    const char* style;
    std::uint32_t input[2];
    std::uint8_t flags;
};
// Sets font, style and flags from the record's class; other classes leave
// the record as it is.
void Font_ChooseByClass(FONT_SELECTION* selection);
// The font class of an editor type, 0 for types without one.
std::uint8_t Font_ClassForEditorType(std::uint8_t editor_type);
std::uint8_t Font_ClassForLanguage(std::uint8_t font_class);

// ---- Parameter fillers of the contacts item view ----

// The item view's panel values: commands 144 (value A, the name), 147
// (value B, the number or a substitute text), 145 (value C, the number
// type's icon) and 146 (the mark icon or 0). Texts are text ids or UCS-2
// pointers, so every value is pointer-sized.
// The one-panel variant's record, fields in order: the name, the text, the
// icon id and the flag that adds the mark icon (the contacts item view's
// start record, PbViewItem).
struct PB_VIEW_ITEM_PARAMS_11 {
    std::uintptr_t name;
    std::uintptr_t text;
    std::uint32_t icon;
    std::uint8_t icon_flag;
};
// The name-only and the text-and-icon variants.
struct PB_VIEW_ITEM_PARAMS_10 {
    std::uintptr_t name;
};
struct PB_VIEW_ITEM_PARAMS_12 {
    std::uintptr_t text;
    std::uint8_t icon_flag;
    std::uint32_t icon;
};
struct PB_VIEW_ITEM_CONTEXT {
    const PB_VIEW_ITEM_PARAMS_10* params10;
    const PB_VIEW_ITEM_PARAMS_11* params11;
    const PB_VIEW_ITEM_PARAMS_12* params12;
    std::uintptr_t value_a;
    std::uintptr_t value_b;
    std::uintptr_t value_c;
    std::uintptr_t icon;
};
// States 10, 11 and 12: each reads its parameter record of the context and
// writes the panel values it names; 0.
int pb_view_item_fill_state10(PB_VIEW_ITEM_CONTEXT* context);
int pb_view_item_fill_state11(PB_VIEW_ITEM_CONTEXT* context);
int pb_view_item_fill_state12(PB_VIEW_ITEM_CONTEXT* context);
constexpr std::uint32_t PB_VIEW_ITEM_ICON = 0x80000062;
