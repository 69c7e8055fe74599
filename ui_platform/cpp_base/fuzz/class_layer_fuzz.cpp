/*
 * Turns one byte string into a run of framework messages for a fresh application with three
 * opening panels, and counts the callbacks that result. Each message takes a selector, a length
 * and a payload from the input; the header is filled from the chosen key, and the message is sent
 * to the application's framework object. FuzzApp and FuzzPanel add to the shared g_seen, which is
 * reset at the start of each input, so inputs must run one at a time.
 */
#include "class_layer_fuzz.h"

#include <algorithm>
#include <cstring>

#include "cl_application.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "zn.h"

namespace {

unsigned g_seen = 0;

class FuzzApp : public C_PanelApp {
public:
    FuzzApp() : C_PanelApp(0, false) { PushEventTable(kTable); }
    OocWord Any(DelegRPC&) {
        ++g_seen;
        return 0;
    }
    void OnPanelNotification(C_IPCPanel*, std::uint16_t, OocWord, OocWord) override { ++g_seen; }
    static const C_EventTableEntry kTable[];
};
const C_EventTableEntry FuzzApp::kTable[] = {C_EventBind(0x4100, &FuzzApp::Any), C_EventEnd};

class FuzzPanel : public C_IPCPanel {
public:
    using C_IPCPanel::C_IPCPanel;
    void OnReply(C_EntityRef sender, std::uint8_t*) override {
        ++g_seen;
        sender.Release();
    }
};

void Once() {
    static const bool done = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)done;
}

constexpr std::uint16_t kKeys[] = {0x0E22, 0x0E2A, 0x0E2B, 0xE102, 0xE105, 0x1800, 0x3301, 0xE1F0};
const PANEL_DEFINITION kFixed = {nullptr, nullptr, 5};

}  // namespace

unsigned class_layer_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 12) return 0;
    Once();
    g_seen = 0;
    auto* app = new FuzzApp;
    FuzzPanel panels[3] = {{app, &kFixed}, {app, &kFixed}, {app, &kFixed}};
    for (FuzzPanel& p : panels) {
        app->PushPanel(&p, true);
        p.m_State = IPCPNL_STATE_OPENING;
    }
    CLProxy proxy;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        const std::uint16_t key = kKeys[selector & 7];
        const bool outside = (selector & 8) != 0 || (key >> 8) == DELEGRPC_RESOURCE;
        // The length byte is cut to what is left: with 10 bytes of input, at 4 and a length byte
        // of 200, the payload is 4 bytes.
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(std::max<std::size_t>(length, 2)));
        if (!m) break;
        std::memset(m, 0, std::max<std::size_t>(length, 2));
        std::memcpy(m, data + at + 2, length);
        // The key's low byte replaces payload byte 1, which is why at least 2 bytes are allocated
        // and cleared.
        m[1] = static_cast<std::uint8_t>(key);
        std::uint8_t* h = m - KMF_HEADER_SIZE;
        zn_resource_set(h, static_cast<std::uint8_t>(key >> 8));
        zn_media_set(h, outside ? ZN_MEDIA_YBUS : 0);
        zn_sender_set(h, zn_address_make(outside ? 0x10 : ZN_DEV_OWN, 0x21));
        CLProxy_Init(&proxy, &CLProxyAuto_Class, 0x21, zn_resource(h), zn_media(h), outside ? 0x10 : ZN_DEV_OWN);
        ooc_send(app->Framework(), CL_MESSAGE_IN, ooc_ptr(&proxy), ooc_ptr(m), kmf_message_key(h));
        at += 2 + length;
    }
    // The panels are locals that outlive the application, so it drops them before it is deleted.
    for (FuzzPanel& p : panels) app->ForgetPanel(&p);
    delete app;
    return g_seen;
}
