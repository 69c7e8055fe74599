/*
 * Describes a note panel through constant tables: a key button and a text label as children, and a
 * map from commands and key events to actions. Command 66 sets attributes, while the four key
 * events report that the note has ended.
 */
#include "java_note.h"

#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kKeyText = 2765, kFirstCommand = 66;
constexpr AttrWord kTextTag = attr_long(0x3004);
// The number after the head tells the receiver how the note ended: 1 for event 0xE002, 2 for the
// other three keys.
const PanelActionWord kByEnd[] = {pa_head(PA_NOTIFY, JAVA_APP_NOTE_ENDED, PA_LAST | PA_ONE), 1};
const PanelActionWord kByKey[] = {pa_head(PA_NOTIFY, JAVA_APP_NOTE_ENDED, PA_LAST | PA_ONE), 2};
const PanelActionWord kSetText[] = {pa_head(2, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const ucs2_char kNoText[] = {0};
const AttrWord kTextAttrs[] = {3, kTextTag, ooc_ptr(kNoText)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {1, 0, &ButtonWidget_Class.base, JAVA_APP_NOTE_KEY_ZONE, 0, java_note_key_attrs(), nullptr, 0},
    {2, 0, &LabelWidget_Class.base, JAVA_APP_NOTE_TEXT_ZONE | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

}  // namespace

const PANEL_MAP_ENTRY java_note_map[] = {
    {kFirstCommand, UI_KIND_COMMAND, kSetText},
    {0xE002 | UI_KEY_PRESS, UI_KIND_EVENT, kByEnd},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kByKey},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kByKey},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kByKey},
    {0, 0, nullptr},
};

const AttrWord* java_note_key_attrs() {
    // Built on the first call, so it is ready even though kChildren calls this function during its
    // own initialisation.
    static const AttrWord a[] = {3, kTextTag, ooc_ptr(TEXT_ID(kKeyText))};
    return a;
}

const PANEL_DEFINITION java_note_panel = {kChildren, java_note_map, JAVA_APP_NOTE_LAYOUT};
