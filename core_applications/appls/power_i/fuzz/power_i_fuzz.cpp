/*
 * Replays a byte string as events on one static power_iApplication and counts the calls that reach
 * its replaced ports and panel sinks. The ports go in before the object is built, because
 * construction already registers, subscribes and creates the timer through them. A subclass
 * catches the panel open and close events, and all else runs the application's own handlers. After
 * the start event the loop cuts the input into steps, and the phone's ports are put back at the
 * end.
 */
#include "power_i_fuzz.h"

#include <algorithm>
#include <cstring>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem_ready.h"
#include "panel_app.h"
#include "power_i_app.h"

namespace {

unsigned g_operations = 0;

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
void Send(void*, std::uint8_t, std::uint8_t* m) {
    ++g_operations;
    CM_KMFMes_Free(m);
}
void Started() { ++g_operations; }
std::uint32_t TimerCreate(void*) { return 5; }
void TimerStart(std::uint32_t, std::uint16_t) { ++g_operations; }
void TimerStop(std::uint32_t) {}
const PowerIPorts kPorts = {Register, Subscribe, Send, Started, TimerCreate, TimerStart, TimerStop};

OocWord Sink(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_operations;
    return 0;
}
const OocEvent kSinks[] = {{PANELAPP_OPEN, Sink}, {PANELAPP_CLOSE, Sink}, {0, nullptr}};
const OocClass kClass = {&kClass, &power_iApplication_Class, kSinks, 2, sizeof(power_iApplication),
                         "PowerIFuzzApp"};

constexpr std::uint16_t kKeys[8] = {POWER_I_KEY_STATE_ANSWER, POWER_I_KEY_OFF_ANSWER,  POWER_I_KEY_ON_ANSWER,
                                    POWER_I_KEY_STATE_IND,    POWER_I_KEY_MENU_CHOSEN, POWER_I_KEY_MENU_REQUEST,
                                    POWER_I_KEY_MENU_CLOSED,  0x0E22};

}  // namespace

unsigned power_i_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 12) return 0;
    os_mem_ready_once();
    power_i_ports_use(&kPorts);
    g_operations = 0;
    static power_iApplication app;
    // The object is static and keeps the last run's fields; clearing it makes each input start
    // from the same state.
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    ooc_new(&kClass, &app, POWER_I_APP_OBJECT, 0);
    ooc_send0(&app, CL_START);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const unsigned pick = data[at] & 0x0F;
        // The length byte is capped by what is left: 200 with 3 bytes remaining gives 3. A single
        // trailing byte ends the loop.
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* p = data + at + 2;
        at += 2 + length;
        switch (pick) {
            // Gives codes 144 to 147; the application has no branch for 147.
            case 8: ooc_send(&app, PANELAPP_NOTIFIED, 144 + (length ? p[0] % 4 : 0), 0, 0); continue;
            case 9: ooc_send0(&app, PANELAPP_OPENED); continue;
            case 10: ooc_send0(&app, PANELAPP_CLOSED); continue;
            case 11: ooc_send(&app, CM_TIMER_EXPIRY, app.timer, POWER_I_TIMER_USER, 0); continue;
            default: break;
        }
        std::uint16_t key = 0;
        // Selectors 12 to 15 read the key from the payload, high byte first; with fewer than two
        // bytes it stays 0.
        if (pick < 8) key = kKeys[pick];
        else if (length >= 2) key = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length ? length : 1));
        if (!m) break;
        if (length) std::memcpy(m, p, length);
        else m[0] = 0;
        ooc_send(&app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    power_i_ports_use(nullptr);
    return g_operations;
}
