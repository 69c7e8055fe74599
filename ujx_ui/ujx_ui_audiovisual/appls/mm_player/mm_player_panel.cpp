// The media player's panel: the title in the strip, the media widget, the
// first line, a progress bar and the time line (the second line of the
// request until the elapsed time replaces it).
//
// Every command of the player goes to the feed widget, which applies what
// this panel shows and ignores the rest: 172 (kind, title), 152 and 153
// (0, text descriptor), 164 (kind, source) and 165 (kind, value) to the
// media widget, 166 (object) attaches an existing media object, 176 (kind,
// maximum) the progress bar's range, 160 (0) stops the media object and
// reports 188, 160 (1) starts it and reports 189 (1), 162 asks for the
// media widget's object (184), 163 ends the setup and reports 163 when the
// media widget has an object. Keys: the left soft key asks for the options
// (183), the right soft key leaves with code 1 (191), the select key
// toggles playing (189), the end key leaves with code 2 (182); the right
// and left keys leave with codes 12 and 13 (191), which keep the player
// (the owner's next and previous item).
#include <array>
#include <iterator>
#include <utility>

#include "MO_base.h"
#include "mm_player_deleg.h"
#include "panel.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_label.h"
#include "wgt_media.h"
#include "wgt_phonenum.h"
#include "wgt_progress.h"

extern const WidgetClass MmPlayerFeed_Class;

namespace {

constexpr std::uint16_t kFirstCode = 144, kLastCode = 181;
constexpr std::uint16_t kEvCommand = 0x7F70;  // + code - kFirstCode
constexpr std::uint16_t kEvKeyLeft = 0x7FA0, kEvKeyRight = 0x7FA1, kEvKeySelect = 0x7FA2, kEvKeyEnd = 0x7FA3;
constexpr std::uint16_t kEvKeyNext = 0x7FA4, kEvKeyPrevious = 0x7FA5;
constexpr std::uint32_t kAB = PA_FROM_A | PA_FROM_B;
const ucs2_char kEmpty[] = {0};

struct Feed {
    CoreWidget core;
    std::uint8_t playing;
};

Panel* Parent(void* o) { return static_cast<Panel*>(static_cast<Feed*>(o)->core.parent); }

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&MmPlayerFeed_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, 0);
    static_cast<Feed*>(o)->playing = 0;
    return ooc_ptr(o);
}

void* Media(Panel* p) { return panel_child_by_id(p, MMP_CHILD_MEDIA); }
void* MediaObjectOf(Panel* p) {
    void* w = Media(p);
    return w ? static_cast<MediaWidget*>(w)->object : nullptr;
}

void SetText(Panel* p, std::uint16_t child, OocWord text) {
    void* w = panel_child_by_id(p, child);
    if (!w) return;
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT, text ? text : ooc_ptr(kEmpty));
    CoreWidget_SetDirty(w, 1);
}

// A text descriptor {3, text attribute, text}: its attributes.
void SetAttributes(Panel* p, std::uint16_t child, OocWord descriptor) {
    void* w = panel_child_by_id(p, child);
    if (!w || !descriptor) return;
    ooc_send1(w, WGT_SET_ATTRIBUTES, descriptor);
    CoreWidget_SetDirty(w, 1);
}

void SetPlaying(void* o, Panel* p, bool play) {
    auto* f = static_cast<Feed*>(o);
    void* w = Media(p);
    if (play) {
        if (w) ooc_send0(w, MEDIA_FORWARD_1);
        f->playing = 1;
        panel_notify_owner(p, MMP_NTF_PLAY, 1, 0, 0);
    } else {
        if (w) ooc_send(w, MEDIA_FORWARD_2, 0, 0, 0);
        f->playing = 0;
        panel_notify_owner(p, MMP_NTF_STOP, 0, 0, 0);
    }
}

OocWord Command(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Panel* p = Parent(o);
    if (!p) return 0;
    const auto code = static_cast<std::uint16_t>(id - kEvCommand + kFirstCode);
    switch (code) {
    case MMP_CMD_TITLE: SetText(p, MMP_CHILD_TITLE, a2); break;
    case MMP_CMD_FIRST_LINE: SetAttributes(p, MMP_CHILD_FIRST_LINE, a2); break;
    case MMP_CMD_SECOND_LINE: SetAttributes(p, MMP_CHILD_TIME, a2); break;
    case MMP_CMD_SOURCE:
    case MMP_CMD_MEDIA_KIND:
        if (void* w = Media(p)) {
            ooc_send2(w, WGT_SET_ATTRIBUTE, a1, a2);
            CoreWidget_SetDirty(w, 1);
        }
        break;
    case MMP_CMD_OBJECT:
        if (void* w = Media(p); w && a1) {
            ooc_send1(w, MEDIA_ATTACH, a1);
            CoreWidget_SetDirty(w, 1);
        }
        break;
    case MMP_CMD_PROGRESS_MAX:
        if (void* w = panel_child_by_id(p, MMP_CHILD_PROGRESS); w && a2) {
            ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_PROGRESS_MAX, a2);
            CoreWidget_SetDirty(w, 1);
        }
        break;
    case MMP_CMD_PLAY: SetPlaying(o, p, a1 != 0); break;
    case MMP_CMD_ASK_OBJECT:
        if (void* mo = MediaObjectOf(p)) panel_notify_owner(p, MMP_NTF_OBJECT, ooc_ptr(mo), 0, 0);
        break;
    case MMP_CMD_SETUP_END:
        if (MediaObjectOf(p)) panel_notify_owner(p, MMP_CMD_SETUP_END, 0, 0, 0);
        break;
    default: break;
    }
    return 1;
}

OocWord KeyEv(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Panel* p = Parent(o);
    if (!p) return 0;
    switch (id) {
    case kEvKeyLeft: panel_notify_owner(p, MMP_NTF_OPTIONS, 0, 0, 0); break;
    case kEvKeyRight: panel_notify_owner(p, MMP_NTF_EXIT_2, 0, 1, 0); break;
    case kEvKeySelect: SetPlaying(o, p, !static_cast<Feed*>(o)->playing); break;
    case kEvKeyEnd: panel_notify_owner(p, MMP_NTF_EXIT, 0, 2, 0); break;
    case kEvKeyNext: panel_notify_owner(p, MMP_NTF_EXIT_2, 0, 12, 0); break;
    case kEvKeyPrevious: panel_notify_owner(p, MMP_NTF_EXIT_2, 0, 13, 0); break;
    default: break;
    }
    return 1;
}

template <std::size_t... I>
constexpr auto CommandEvents(std::index_sequence<I...>) {
    return std::array<OocEvent, sizeof...(I) + 8>{
        OocEvent{OOC_CONSTRUCT, Construct}, OocEvent{static_cast<std::uint16_t>(kEvCommand + I), Command}...,
        OocEvent{kEvKeyLeft, KeyEv},        OocEvent{kEvKeyRight, KeyEv},
        OocEvent{kEvKeySelect, KeyEv},      OocEvent{kEvKeyEnd, KeyEv},
        OocEvent{kEvKeyNext, KeyEv},        OocEvent{kEvKeyPrevious, KeyEv},
        OocEvent{0, nullptr}};
}
constexpr std::size_t kCodes = kLastCode - kFirstCode + 1;
const auto kFeedEvents = CommandEvents(std::make_index_sequence<kCodes>{});

}  // namespace

const WidgetClass MmPlayerFeed_Class = {
    {&MmPlayerFeed_Class.base, &CoreWidget_Class.base, kFeedEvents.data(),
     static_cast<std::uint16_t>(kFeedEvents.size() - 1), sizeof(Feed), "MmPlayerFeed"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {

template <std::size_t... I>
constexpr auto CommandActions(std::index_sequence<I...>) {
    return std::array<std::array<PanelActionWord, 3>, sizeof...(I)>{std::array<PanelActionWord, 3>{
        pa_head(MMP_CHILD_FEED, static_cast<std::uint16_t>(kEvCommand + I), PA_LAST | PA_TWO | kAB), 0, 0}...};
}
const auto kActions = CommandActions(std::make_index_sequence<kCodes>{});

#define TO_FEED(name, event) const PanelActionWord name[] = {pa_head(MMP_CHILD_FEED, event, PA_LAST | PA_NONE)};
TO_FEED(kLeftKey, kEvKeyLeft)
TO_FEED(kRightKey, kEvKeyRight)
TO_FEED(kSelectKey, kEvKeySelect)
TO_FEED(kEndKey, kEvKeyEnd)
TO_FEED(kNextKey, kEvKeyNext)
TO_FEED(kPreviousKey, kEvKeyPrevious)
#undef TO_FEED

template <std::size_t... I>
constexpr auto Map(std::index_sequence<I...>) {
    return std::array<PANEL_MAP_ENTRY, sizeof...(I) + 7>{
        PANEL_MAP_ENTRY{static_cast<std::uint16_t>(kFirstCode + I), UI_KIND_COMMAND, kActions[I].data()}...,
        PANEL_MAP_ENTRY{0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kLeftKey},
        PANEL_MAP_ENTRY{0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kRightKey},
        PANEL_MAP_ENTRY{0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kSelectKey},
        PANEL_MAP_ENTRY{0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kEndKey},
        PANEL_MAP_ENTRY{0xE00E | UI_KEY_PRESS, UI_KIND_EVENT, kNextKey},
        PANEL_MAP_ENTRY{0xE00D | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kPreviousKey},
        PANEL_MAP_ENTRY{0, 0, nullptr}};
}
const auto kMap = Map(std::make_index_sequence<kCodes>{});

const FontSpec kTitleFont = {"velto_9", "light"};
const AttrWord kTitleAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_long(ATTR_TEXT_FONTSPEC),
                                ooc_ptr(&kTitleFont), attr_short(ATTR_TEXT_ALIGN, 4)};
const AttrWord kLineAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_TEXT_ALIGN, 4)};
const AttrWord kBarAttrs[] = {3, attr_short(ATTR_PROGRESS_MAX, 100), attr_short(ATTR_PROGRESS_FRAME, 1)};

const PANEL_CHILD_ENTRY kChildren[] = {
    {MMP_CHILD_TITLE, 0, &LabelWidget_Class.base, 0x01, 0, kTitleAttrs, nullptr, 0},
    {MMP_CHILD_MEDIA, 0, &MediaWidget_Class.base, 0x02, 0, nullptr, nullptr, 0},
    {MMP_CHILD_FIRST_LINE, 0, &LabelWidget_Class.base, 0x03, 0, kLineAttrs, nullptr, 0},
    {MMP_CHILD_PROGRESS, 0, &ProgressbarWidget_Class.base, 0x04, 0, kBarAttrs, nullptr, 0},
    {MMP_CHILD_TIME, 0, &LabelWidget_Class.base, 0x05, 0, kLineAttrs, nullptr, 0},
    {MMP_CHILD_FEED, 0, &MmPlayerFeed_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION mm_player_panel = {kChildren, kMap.data(), MMP_LAYOUT};
