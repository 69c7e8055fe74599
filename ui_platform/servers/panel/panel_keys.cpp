// Key events: keyboard and accessory indications and injected keys become
// key event records for the root panel (or a panel that routes the key).
#include "panel.h"
#include "panel_server.h"
#include "panel_server_internal.h"

namespace {

// One key information record, and the zero second record, per source.
struct KeySource {
    PS_KEY_INFO info;
    PS_KEY_INFO second;
};
KeySource g_keyboard{}, g_accessory{}, g_injected{};

constexpr std::uint16_t kAlwaysKey = 0xE001;

// A character typed on the PC keyboard (0xA000 plus the character) is typed,
// not held: it never becomes the key held down, and a key held meanwhile
// does not make it another key's event. A peer that sends the press alone
// leaves no key down behind it, and the characters typed while a phone key
// is held still reach the field.
bool PcCharacter(std::uint16_t key) { return key >= 0xA020 && key <= 0xA07E; }

void Post(MessageParser* s, KeySource& src, std::uint16_t code, std::uint16_t kind, OocWord value, unsigned count = 1) {
    for (unsigned i = 0; i < count && s->root; ++i)
        panel_post(s->root, code, kind, ooc_ptr(&src.info), ooc_ptr(&src.second), value);
}

}  // namespace

void ps_keyboard_key(MessageParser* s, const std::uint8_t* p, std::uint32_t length) {
    if (length < 6 || p[3] == 0) return;
    const std::uint8_t* sub = p + 4;
    std::uint16_t key = 0;
    std::uint16_t code = 0;
    std::uint16_t kind = UI_KIND_KEY;
    OocWord value = 0;
    unsigned count = 1;
    if (sub[0] == 1) {
        if (length < 9) return;
        key = ps_get16(sub + 2);
        const std::uint8_t event = sub[4];
        if (key >= 0xE011 && key <= 0xE046) return;
        g_keyboard.info = PS_KEY_INFO{0, key, 0, 0};
        if (key == 0xE010 || key == 0xE002) {
            if (event == 0) {
                code = key | UI_KEY_RELEASE, value = 6, s->modifier_held = 0;
            } else if (event == 1) {
                code = key | UI_KEY_PRESS, value = 3, s->modifier_held = 1;
            } else {
                return;
            }
        } else {
            std::uint16_t k = key;
            const bool typed = PcCharacter(key);
            const auto other = [&] {
                if (key != kAlwaysKey && !typed) k |= UI_KEY_OTHER;
            };
            switch (event) {
                case 0:
                    value = 6;
                    if (!typed && key == s->pressed_key) {
                        s->key_down = 0;
                    } else {
                        other();
                    }
                    code = k | UI_KEY_RELEASE;
                    break;
                case 1:
                    value = 3;
                    if (!typed && !s->key_down) {
                        s->pressed_key = key;
                        s->key_down = 1;
                    } else {
                        other();
                    }
                    code = k | UI_KEY_PRESS;
                    break;
                case 2:
                    kind = UI_KIND_KEY_LONG, value = 4;
                    if (key != s->pressed_key) other();
                    code = k | UI_KEY_PRESS;
                    break;
                case 3:
                    kind = UI_KIND_KEY_LONG, value = 5;
                    if (key != s->pressed_key) other();
                    code = k | UI_KEY_RELEASE;
                    break;
                default: return;
            }
            g_keyboard.info.key = k;
        }
    } else if (sub[0] == 0) {
        if (length < 8) return;
        g_keyboard.info.flag = 0;
        key = sub[2] == 1 ? 0xE007 : 0xE008;
        code = key | UI_KEY_PRESS;
        value = 3;
        count = sub[3];
    } else {
        return;
    }
    if (s->keys_enabled || key == kAlwaysKey) Post(s, g_keyboard, code, kind, value, count);
}

void ps_accessory_key(MessageParser* s, const std::uint8_t* p, std::uint32_t length) {
    if (length < 3) return;
    g_accessory.info = PS_KEY_INFO{0, 0xE086, 0, 0};
    const std::uint8_t flags = p[2];
    if (flags & 1) {
        Post(s, g_accessory, 0xF086, UI_KIND_KEY, 3);
    } else if (flags & 2) {
        Post(s, g_accessory, 0xF086, UI_KIND_KEY_LONG, 4);
        Post(s, g_accessory, 0xE886, UI_KIND_KEY, 6);
    } else {
        Post(s, g_accessory, 0xE886, UI_KIND_KEY, 6);
    }
}

void ps_inject_key(MessageParser* s, std::uint16_t key, OocWord count, std::uint16_t flags) {
    if (!s->keys_enabled && key != kAlwaysKey) return;
    g_injected.info = PS_KEY_INFO{0, key, 0, 0};
    const std::uint16_t code = key | flags;
    void* target = s->root;
    for (unsigned i = 0; i < s->route_count; ++i) {
        if (s->routes[i].code == code) {
            target = s->routes[i].panel;
            break;
        }
    }
    if (target) panel_post(target, code, UI_KIND_EVENT, ooc_ptr(&g_injected.info), ooc_ptr(&g_injected.second), count);
}
