// The start-up panels, on the common note layout (0x180): the picture or
// the text in the note's zone (111) and an "OK" soft key (zone 25). Command
// 146 hands the picture record to the picture, command 148 a text record
// (an attribute list) to the text. The soft keys and select go on to the
// next start-up item (notification 147); the end key ends the presentation
// (notification 144).
#include <cstdint>

#include "panel.h"
#include "startup_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_core.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kLayout = 0x180;
constexpr std::uint16_t kContentZone = 111;
constexpr std::uint16_t kKeyZone = 25;
constexpr std::uint16_t kKeyId = 1;
constexpr std::uint16_t kContentId = 2;
constexpr std::uint16_t kTextOk = 2765;
constexpr AttrWord kTextTag = attr_long(0x3004);

// The picture's own event: the picture record in its second argument.
constexpr std::uint16_t kSetPicture = 0x84B0;

OocWord SetPicture(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* record = reinterpret_cast<const StartupPictureRecord*>(a2);
    if (!record) return 0;
    ooc_send(o, WGT_SET_ATTRIBUTE, ATTR_ANIM_ID, record->value, 0);
    CoreWidget_SetDirty(o, 1);
    return 1;
}

const OocEvent kPictureEvents[] = {{kSetPicture, SetPicture}, {0, nullptr}};

const ucs2_char kNoText[] = {0};
const AttrWord kTextAttrs[] = {3, kTextTag, ooc_ptr(kNoText)};
const AttrWord kKeyAttrs[] = {3, kTextTag, ooc_ptr(TEXT_ID(kTextOk))};

const PANEL_CHILD_ENTRY kPictureChildren[] = {
    {kKeyId, 0, &ButtonWidget_Class.base, kKeyZone, 0, kKeyAttrs, nullptr, 0},
    {kContentId, 0, &StartupPicture_Class.base, kContentZone | PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
const PANEL_CHILD_ENTRY kTextChildren[] = {
    {kKeyId, 0, &ButtonWidget_Class.base, kKeyZone, 0, kKeyAttrs, nullptr, 0},
    {kContentId, 0, &LabelWidget_Class.base, kContentZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};

const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, STARTUP_NOTIFY_END, PA_LAST | PA_ONE), 0};
const PanelActionWord kNext[] = {pa_head(PA_NOTIFY, STARTUP_NOTIFY_NEXT, PA_LAST | PA_ONE), 0};
const PanelActionWord kPicture[] = {pa_head(kContentId, kSetPicture, PA_LAST | PA_TWO | PA_FROM_B), 0, 0};
const PanelActionWord kText[] = {pa_head(kContentId, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};

const PANEL_MAP_ENTRY kPictureMap[] = {
    {STARTUP_CMD_PICTURE, UI_KIND_COMMAND, kPicture},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kNext},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNext},
    {0xE00C | UI_KEY_PRESS, UI_KIND_EVENT, kNext},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kTextMap[] = {
    {STARTUP_CMD_TEXT, UI_KIND_COMMAND, kText},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kNext},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNext},
    {0xE00C | UI_KEY_PRESS, UI_KIND_EVENT, kNext},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

}  // namespace

// An animation widget that takes its picture from the picture record.
const WidgetClass StartupPicture_Class = {
    {&StartupPicture_Class.base, &AnimationWidget_Class.base, kPictureEvents, 1, sizeof(AnimationWidget),
     "StartupPicture"},
    AnimationWidget_Class.defaults, AnimationWidget_Class.draw, AnimationWidget_Class.flags,
    AnimationWidget_Class.style_count, AnimationWidget_Class.styles};

const PANEL_DEFINITION startup_picture_panel = {kPictureChildren, kPictureMap, kLayout};
const PANEL_DEFINITION startup_text_panel = {kTextChildren, kTextMap, kLayout};

std::uint32_t startup_panel_picture(const void* panel) {
    const void* w = panel_child_by_id(static_cast<const Panel*>(panel), kContentId);
    return w ? static_cast<std::uint32_t>(widget_attribute(const_cast<void*>(w), ATTR_ANIM_ID)) : 0;
}

const ucs2_char* startup_panel_text(const void* panel) {
    const void* w = panel_child_by_id(static_cast<const Panel*>(panel), kContentId);
    return w ? reinterpret_cast<const ucs2_char*>(widget_attribute(const_cast<void*>(w), 0x3004)) : nullptr;
}
