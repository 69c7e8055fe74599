#include "key_fuzz.h"

#include <vector>

#include "panel.h"
#include "panel_server.h"
#include "panel_server_internal.h"

namespace {

// Reads the posted record as a panel would: its key information record.
unsigned g_seen = 0;
OocWord Sink(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = reinterpret_cast<const UI_EVENT_REC*>(a1);
    const auto* info = reinterpret_cast<const PS_KEY_INFO*>(r->a);
    g_seen += r->code + info->key;
    return 0;
}
const OocEvent kSinkEvents[] = {{PANEL_HANDLE_EVENT, Sink}, {0, nullptr}};
const OocClass kSinkClass = {&kSinkClass, &Object_Class, kSinkEvents, 1, sizeof(OocObject), "KeySink"};

}  // namespace

void panel_key_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    static OocObject sink{&kSinkClass};
    MessageParser server{};
    server.root = &sink;
    server.pressed_key = 0xE000;
    server.keys_enabled = data[0] & 2 ? 1 : 0;
    // The payload in a buffer of its own size, as a message block holds it.
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    const auto length = static_cast<std::uint32_t>(payload.size());
    if (data[0] & 1) {
        ps_accessory_key(&server, payload.data(), length);
    } else {
        ps_keyboard_key(&server, payload.data(), length);
    }
}
