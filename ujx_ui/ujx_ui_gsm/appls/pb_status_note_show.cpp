// The status note table and the note of a failed phonebook request.
#include <cstdio>

#include "panel_app.h"
#include "pb_notes.h"
#include "text.h"

namespace {

#define PB_TEXT(n) \
    const text_param kText##n = text_param_make(TEXT_ID(n))
PB_TEXT(2231);
PB_TEXT(2535);
PB_TEXT(2532);
PB_TEXT(2491);
PB_TEXT(928);
PB_TEXT(1841);
PB_TEXT(2468);
PB_TEXT(2471);
PB_TEXT(2492);
PB_TEXT(1460);
PB_TEXT(2157);
#undef PB_TEXT

constexpr std::uint8_t kCallerText = 47, kCallerOnly1 = 54, kCallerOnly2 = 57;

}  // namespace

pb_status_note pb_status_note_for(std::uint8_t status) {
    switch (status) {
        case 33: return {&NOTE_NOTICE, &kText2231};
        case 34: return {&NOTE_WARNING, &kText2535};
        case 37: return {&NOTE_WARNING, &kText2532};
        case 38:
        case 39: return {&NOTE_NOTICE, &kText2491};
        case 40: return {&NOTE_WARNING, &kText928};
        case kCallerText: return {&NOTE_NOTICE, &kText1841};
        case 48: return {&NOTE_WARNING, &kText2468};
        case 51:
        case 52: return {&NOTE_WARNING, &kText2471};
        case 53: return {&NOTE_WARNING, &kText2492};
        case kCallerOnly1:
        case kCallerOnly2: return {&NOTE_WARNING, nullptr};
        case 56: return {&NOTE_WARNING, &kText2492};
        case 59: return {&NOTE_WARNING, &kText2471};
        case 62: return {&NOTE_NOTICE, &kText1460};
        case 67: return {&NOTE_WARNING, &kText2157};
        default: return {&NOTE_WARNING, &kText928};
    }
}

void pb_status_note_show(void* application, std::uint32_t status, const text_param* text) {
    const auto code = static_cast<std::uint8_t>(status);
    pb_status_note row = pb_status_note_for(code);
    if ((code == kCallerText || code == kCallerOnly1 || code == kCallerOnly2) && text) row.text = text;
    if (!row.text || !application) return;
    ooc_send(application, PANELAPP_NOTE_1, ooc_ptr(row.note), ooc_ptr(row.text), 0);
}
