// Writing-language settings, font classes and the contacts item view's
// parameter fillers.
#include "input_settings.h"

#include <algorithm>
#include <cstring>

#include "language_pack.h"
#include "pmm.h"
#include "text.h"

namespace {

// Reads the record; a missing one is created as five zero bytes.
bool ReadRecord(WRITING_LANG_RECORD_DATA* r) {
    // Cleared before the read because WritingLang_Get ignores the result, and without this it
    // could test uninitialised bytes after a failed read.
    std::memset(r, 0, sizeof *r);
    const std::uint8_t st = pmm_record_read(WRITING_LANG_GROUP, WRITING_LANG_RECORD, 0, sizeof *r, r);
    if (st == PMM_OK) return true;
    // Statuses other than missing fail without a write, so a record that exists but could not be
    // read is not replaced by zeros.
    if (st != PMM_MISSING) return false;
    std::memset(r, 0, sizeof *r);
    return pmm_record_write(WRITING_LANG_GROUP, WRITING_LANG_RECORD, r, sizeof *r) == PMM_OK;
}

bool WriteRecord(WRITING_LANG_RECORD_DATA* r) {
    return pmm_record_write(WRITING_LANG_GROUP, WRITING_LANG_RECORD, r, sizeof *r) == PMM_OK;
}

// Slot 0 or 3 also maps to index 0, so no slot value can index past the two-element arrays.
int Index(std::uint8_t slot) { return slot == 2 ? 1 : 0; }

bool OneOf(std::uint8_t v, std::initializer_list<std::uint8_t> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

}  // namespace

// Rows are unsorted, and names repeat: codes 1 and 35 share 0x6E, 3 and 38 share 0x70. Only the
// code identifies a row.
const WRITING_LANG_ROW writing_lang_table[WRITING_LANG_ROWS + 1] = {
    {1, 9, 0x6E},   {10, 11, 0x7E}, {2, 7, 0x6D},   {8, 6, 0x6C},   {3, 12, 0x70},  {4, 16, 0x75},
    {5, 10, 0x6F},  {6, 22, 0x7A},  {9, 29, 0x7F},  {14, 20, 0x78}, {7, 19, 0x77},  {11, 8, 0x71},
    {21, 5, 0x6B},  {28, 21, 0x79}, {13, 31, 0x80}, {16, 1, 0x69},  {25, 13, 0x72}, {12, 14, 0x73},
    {15, 25, 0x7C}, {31, 27, 0x7D}, {17, 33, 0x74}, {18, 62, 0x76}, {19, 2, 0x6A},  {29, 24, 0x7B},
    {35, 9, 0x6E},  {38, 12, 0x70}, {36, 10, 0x6F}, {37, 22, 0x7A}, {0, 0, 0},
};

const WRITING_LANG_ROW* writing_lang_row(std::uint8_t code) {
    // The zero row ends the walk, so code 0 yields null like an unknown code.
    for (const WRITING_LANG_ROW* r = writing_lang_table; r->code; ++r)
        if (r->code == code) return r;
    return nullptr;
}

int writing_lang_database_codes(std::uint8_t* codes, int max) {
    PPM_CURSOR cursor;
    const std::uint8_t* section = nullptr;
    int n = 0;
    // Each chunk found is passed back as the point to continue from. The count is tested first, so
    // a full buffer, or a max of 0, ends the loop before another search.
    for (const std::uint8_t* chunk = nullptr;
         n < max && (chunk = ppm_find_chunk(&cursor, &section, LANGUAGE_DB_SECTION, chunk, PPM_ID_NEXT,
                                            PPM_NEXT_SECTION)) != nullptr;) {
        const std::uint32_t tag = ppm_chunk_tag(chunk);
        // A wider tag would be cut to a wrong code: 0x123 would become 0x23, which is 35.
        if (tag != 0 && tag <= 0xFF) codes[n++] = static_cast<std::uint8_t>(tag);
    }
    return n;
}

bool writing_lang_has_database(std::uint8_t code) {
    if (code == 0) return false;
    PPM_CURSOR cursor;
    const std::uint8_t* section = nullptr;
    return ppm_find_chunk(&cursor, &section, LANGUAGE_DB_SECTION, nullptr, code, PPM_NEXT_SECTION) != nullptr;
}

int WritingLang_SetPredictive(std::uint8_t slot, std::uint8_t value) {
    WRITING_LANG_RECORD_DATA r;
    if (!ReadRecord(&r)) return 0;
    // Stored unchecked, but WritingLang_PredictiveOn counts only 1 as on.
    r.predictive[Index(slot)] = value;
    return WriteRecord(&r) ? 1 : 0;
}

int WritingLang_Set(std::uint8_t slot, std::uint8_t language) {
    WRITING_LANG_RECORD_DATA r;
    if (!ReadRecord(&r)) return 0;
    r.language[Index(slot)] = language;
    // Storing the current interface language keeps the interface-change rule in
    // WritingLang_PredictiveOn from discarding this choice on its next call.
    r.ui_language = text_current_language;
    return WriteRecord(&r) ? 1 : 0;
}

std::uint8_t WritingLang_Get(std::uint8_t slot) {
    WRITING_LANG_RECORD_DATA r;
    ReadRecord(&r);
    if (r.language[Index(slot)]) return r.language[Index(slot)];
    // Candidates are tried in order: the interface language if it has a table row, then 1, then
    // 35. Interface language 40 has no row, so it starts at 1. If none has a database, 0 is
    // returned and nothing is stored.
    std::uint8_t w = writing_lang_row(text_current_language) ? text_current_language : 1;
    if (!writing_lang_has_database(w)) {
        w = 1;
        if (!writing_lang_has_database(w)) {
            w = 35;
            if (!writing_lang_has_database(w)) return 0;
        }
    }
    // The write's result is ignored: the caller still gets the language, and a later call chooses
    // again if it was not stored.
    WritingLang_Set(slot, w);
    return w;
}

int WritingLang_PredictiveOn(std::uint8_t slot, int allowed) {
    WRITING_LANG_RECORD_DATA r;
    if (!ReadRecord(&r)) return 0;
    const std::uint8_t u = text_current_language;
    const int i = Index(slot);
    const std::uint8_t w = r.language[i];
    // Languages 25 and 16 survive only under the same interface language, and 25 and 15 never when
    // not allowed. Changing the interface from 1 to 22 also resets, but just once, since the new
    // value is stored below.
    const bool reset = (u != 25 && w == 25) || (u != 16 && w == 16) ||
                       (OneOf(u, {16, 22, 23, 25, 33, 34, 40, 43}) && u != r.ui_language) ||
                       (!allowed && (u == 25 || u == 15) && w == 0) || (!allowed && (w == 25 || w == 15));
    if (reset) {
        r.predictive[0] = r.predictive[1] = 0;
        // Both slots are reset though one was examined. A 0 lets WritingLang_Get choose anew; 35
        // matches none of the language conditions above.
        r.language[0] = r.language[1] = allowed ? 0 : 35;
    }
    r.ui_language = u;
    // The record is written on every call, changed or not, and a failed write reports predictive
    // text as off.
    return WriteRecord(&r) && r.predictive[i] == 1 ? 1 : 0;
}

// ---- Fonts ----

void Font_ChooseByClass(FONT_SELECTION* s) {
    // Class 0 from Font_ClassForEditorType matches no case, so the caller's earlier font, style
    // and flags remain.
    switch (s->font_class) {
    case 1: s->font = "pallo4_09b_a12_c12"; s->style = "pallo4"; s->flags = 2; break;
    case 2: case 3: case 4: case 5: case 9: s->font = "velto_16"; s->style = "norm"; s->flags = 1; break;
    case 6: s->font = "velto_23"; s->style = "bold"; s->flags = 1; break;
    case 7: case 8: s->font = "velto_12"; s->style = "light"; s->flags = 1; break;
    default: break;
    }
}

std::uint8_t Font_ClassForEditorType(std::uint8_t t) {
    if (OneOf(t, {2, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 28, 31, 34, 36, 37, 38})) return 5;
    if (t == 9 || t == 39) return 7;
    if (t == 21) return 6;
    if (t >= 22 && t <= 27) return 4;
    if (t == 33) return 2;
    return 0;
}

// Through Font_ChooseByClass, class 1 thus leads to velto_12 and every other class, 0 included, to
// velto_16.
std::uint8_t Font_ClassForLanguage(std::uint8_t font_class) { return font_class == 1 ? 8 : 9; }

// ---- Contacts item view ----

namespace {
std::uint32_t Icon(std::uint8_t flag) { return flag ? PB_VIEW_ITEM_ICON : 0; }
}  // namespace

int pb_view_item_fill_state10(PB_VIEW_ITEM_CONTEXT* c) {
    if (c && c->params10) c->value_a = c->params10->name;
    return 0;
}

int pb_view_item_fill_state11(PB_VIEW_ITEM_CONTEXT* c) {
    // Without a record all four values keep what they held before.
    if (!c || !c->params11) return 0;
    c->value_a = c->params11->name;
    c->value_b = c->params11->text;
    c->value_c = c->params11->icon;
    c->icon = Icon(c->params11->icon_flag);
    return 0;
}

int pb_view_item_fill_state12(PB_VIEW_ITEM_CONTEXT* c) {
    if (!c || !c->params12) return 0;
    // The name in value_a is not touched here, so an earlier one stays.
    c->value_b = c->params12->text;
    c->value_c = c->params12->icon;
    c->icon = Icon(c->params12->icon_flag);
    return 0;
}
