// KeyStateWidget.
#include "wgt_keystate.h"

#include "panel.h"
#include "panel_server.h"

namespace {

constexpr std::uint16_t kNoKey = 0xE000;

constexpr AttrWord kDefaults[] = {3, attr_short(ATTR_KEYSTATE_ENABLED, 1), attr_short(ATTR_KEYSTATE_REPORT_AT_START, 0)};

// The panel server's key state; nothing held and the switch off before the
// server exists.
struct KeyState {
    bool held;
    std::uint16_t key;
    std::uint8_t switch_on;
};
KeyState CurrentKeyState() {
    const MessageParser* s = PanelServer_get();
    if (!s) return {false, kNoKey, 0};
    return {s->key_down != 0, s->pressed_key, s->modifier_held};
}

bool Enabled(void* o) { return CoreWidget_GetAttribute(o, ATTR_KEYSTATE_ENABLED) != 0; }

OocWord Notify(void* o, std::uint16_t code, OocWord a) {
    auto* w = static_cast<CoreWidget*>(o);
    if (!w->parent) return 0;
    UI_EVENT_REC rec{code, w->id, a, 0, 0};
    return ooc_send(w->parent, PANEL_HANDLE_EVENT, ooc_ptr(&rec), 0, 0);
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto* e = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2);
    const auto* creation = reinterpret_cast<const PANEL_CREATION*>(a3);
    ooc_send_super(&KeyStateWidget_Class.base, o, OOC_CONSTRUCT, static_cast<std::uint16_t>(e->zone & ~PANEL_ZONE_LAST),
                   e->id, ooc_ptr(e->attributes));
    static_cast<CoreWidget*>(o)->parent = creation ? creation->parent : nullptr;
    if (CoreWidget_GetAttribute(o, ATTR_KEYSTATE_REPORT_AT_START) == 1) {
        ooc_send0(o, KEYSTATE_HELD_KEY);
        ooc_send0(o, KEYSTATE_SWITCH);
    }
    return ooc_ptr(o);
}

OocWord IsHeld(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    const KeyState k = CurrentKeyState();
    const bool held = k.held && k.key == static_cast<std::uint16_t>(a1);
    return Notify(o, held ? KEYSTATE_NOTE_HELD : KEYSTATE_NOTE_NOT_HELD, 0);
}

OocWord HeldKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    return Notify(o, KEYSTATE_NOTE_KEY, CurrentKeyState().key);
}

OocWord Switch(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!Enabled(o)) return 0;
    return Notify(o, KEYSTATE_NOTE_SWITCH, CurrentKeyState().switch_on);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {KEYSTATE_IS_HELD, IsHeld},
                            {KEYSTATE_HELD_KEY, HeldKey},
                            {KEYSTATE_SWITCH, Switch},
                            {0, nullptr}};

}  // namespace

const WidgetClass KeyStateWidget_Class = {
    {&KeyStateWidget_Class.base, &CoreWidget_Class.base, kEvents, 4, sizeof(CoreWidget), "KeyStateWidget"},
    kDefaults, nullptr, 0, 0, nullptr};
