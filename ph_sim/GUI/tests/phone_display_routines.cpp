#include "phone_display_routines.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "colour_ond_app.h"
#include "ctsi.h"
#include "gdi.h"
#include "simatk_call_module.h"
#include "hw_kbd.h"
#include "kbd_server.h"
#include "simulation.h"
#include "uif.h"
#include "kavo_lcd_color.h"
#include "kavo_ports.h"
#include "kavo_start.h"
#include "panel_server.h"
#include "sim_server.h"
#include "tasks.h"

std::uint16_t TestPicture(int x, int y) {
    static const std::uint16_t kBars[8] = {0xFFF, 0xFF0, 0x0FF, 0x0F0, 0xF0F, 0xF00, 0x00F, 0x000};
    if (y < 64) return kBars[x / 16];
    const auto step = static_cast<std::uint16_t>(x / 8);
    switch ((y - 64) / 16) {
        case 0: return static_cast<std::uint16_t>(step << 8);
        case 1: return static_cast<std::uint16_t>(step << 4);
        case 2: return step;
        default: return static_cast<std::uint16_t>(step * 0x111);
    }
}

namespace {

// The test picture as 128 x 128 little-endian 12-bit pixels.
void PutTestPicture(std::uint8_t* pixels) {
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const std::uint16_t p = TestPicture(x, y);
            pixels[2 * (y * 128 + x)] = static_cast<std::uint8_t>(p & 0xFF);
            pixels[2 * (y * 128 + x) + 1] = static_cast<std::uint8_t>(p >> 8);
        }
}

}  // namespace

std::uint16_t DrawAndFlush(KavoNOS_RPCMsg*) {
    PutTestPicture(gdi_lcd_disp.pixels);
    gdi_lcd_flush_area(&gdi_lcd_disp, 0, 0, 128, 128, 0);
    return 1;
}

// Renders the test picture from a buffer of its own: the UI task may redraw
// a line of its idle screen into the graphics library's buffer at any time.
std::uint16_t DetectRenderRefresh(KavoNOS_RPCMsg*) {
    static std::uint8_t picture[128 * 128 * 2];
    PutTestPicture(picture);
    kavo_lcd_detect();
    kavo_lcd_frame_render(picture, 0, 0, 128, 128, 0, 0, 0);
    kavo_lcd_refresh(nullptr, 0);
    return 1;
}

std::uint16_t InstallKeyHandler(KavoNOS_RPCMsg*) {
    kbd_server_interrupts_install();
    hw_kbd_int_mask(0, 1);
    return 1;
}

std::uint16_t KeypadReady(KavoNOS_RPCMsg*) {
    if (kbd_keypad_down()) return 1;
    const bool masked = (simulation_reg_read16(CTSIMCUIMSR3) & CTSI_IIDR3_KEYBOARD) != 0;
    return !masked && !kbd_keypad_scan_due() ? 1 : 0;
}

std::uint16_t ScanKeys(KavoNOS_RPCMsg*) {
    if (simulation_reg_read16(UIFP0ISR) & UIF_ISR_KEYS) return 0xFFFF;
    std::uint8_t codes[25] = {};
    const std::uint8_t n = hw_kbd_scan(codes, sizeof codes);
    return n == 1 ? codes[0] : static_cast<std::uint16_t>(0x100 + n);
}

std::uint16_t Nothing(KavoNOS_RPCMsg*) { return 1; }

std::uint16_t PostIgnoredUiEvent(KavoNOS_RPCMsg*) { return static_cast<std::uint16_t>(ui_event_post(UI_EVENT_IGNORED)); }

std::uint16_t CardInformationShown(KavoNOS_RPCMsg*) {
    const SIM_Server* server = sim_srv_server();
    const colour_ondApplication* names = colour_ondApplication_get();
    std::uint16_t shown = 0;
    if (server->state == SIM_SRV_STATE_READY && server->card_identity != 0 && server->sending_enabled &&
        ReqMsgQueue_Count(server->outgoing) == 0)
        shown |= kCardInformationSent;
    if (names && names->wait == COLOUR_OND_IDLE) shown |= kOperatorNamesIdle;
    return shown;
}

unsigned long UiUpdateCycles() { return PanelServer_cycle_count(); }
unsigned long UiFlushes() { return PanelServer_flush_count(); }
std::string UiLastDrawn() {
    const PanelServerDrawSeen seen = PanelServer_last_draw();
    return std::to_string(seen.rect.x) + "," + std::to_string(seen.rect.y) + " " + std::to_string(seen.rect.width) +
           "x" + std::to_string(seen.rect.height);
}

// The test's subscriber to the call server's indications: an object of
// the RPC task (its one object number), registered at the first look.
namespace {

constexpr std::uint16_t kRpcObject = 0x134;  // KAVORPC_TASK's object number
constexpr std::size_t kHeardKept = 256;     // the last indications only

std::mutex g_heard_lock;
std::vector<std::vector<std::uint8_t>> g_heard;
ConnLayer g_subscriber{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
bool g_subscribed = false;

OocWord HeardIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_heard_lock);
        if (g_heard.size() >= kHeardKept) g_heard.erase(g_heard.begin());
        g_heard.emplace_back(p, p + kmf_payload_available(p));
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kHeardEvents[] = {{CL_MESSAGE_IN, HeardIn}, {0, nullptr}};
const OocClass kHeardClass = {&kHeardClass, &ConnLayer_Class, kHeardEvents, 1, sizeof(ConnLayer),
                              "TestCallSubscriber"};
const std::uint16_t kCallIndications[] = {0xFFFF, 0x0102, 0x0103, 0x0104, 0x0105, 0x0109, 0x010A, 0x010C,
                                          0x0153, 0x0154, 0};
const std::uint16_t* const kHeardSubscriptions[] = {kCallIndications, nullptr};

std::uint16_t Subscribe(KavoNOS_RPCMsg*) {
    g_subscriber = ConnLayer{&kHeardClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_subscriber, kRpcObject, 0) == 0) return 0;
    CM_ComMgr_SetSubscriptions(&g_subscriber, kHeardSubscriptions);
    CM_ComMgr_SetReady(&g_subscriber);
    return 1;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> InCallHeard() {
    if (!g_subscribed) g_subscribed = KavoNOS_RPC(Subscribe, 0, 0, 0) == 1;
    std::lock_guard<std::mutex> lock(g_heard_lock);
    return g_heard;
}

// The phone's call server: the GSM call server with call control by SIM.
static GSMCallServer* PhoneCallServer() {
    simatk_call_module* module = simatk_call_module_get();
    return module ? &module->base : nullptr;
}
std::uint16_t CallServerReady(KavoNOS_RPCMsg*) {
    const GSMCallServer* server = PhoneCallServer();
    return server && server->base.restriction == 0 && server->network_service ? 1 : 0;
}

bool NetworkKey(unsigned key) {
    if (key >= KAVO_FUNCTIONKEY_COUNT) return false;
    return kavo_input_port_set(FunctionKeyHandles[key], 1) && kavo_input_port_set(FunctionKeyHandles[key], 0);
}
