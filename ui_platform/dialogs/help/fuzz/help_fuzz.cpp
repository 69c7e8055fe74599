/*
 * Drives one static helpApplication through its event handlers with steps cut from the input, and
 * counts the answers its requester receives. The ports table replaces the environment, a subclass
 * swallows the panel operations, and g_peer stands for both the sender of messages and the menu
 * server. The failure flags and the setting are globals shared between the step loop and the
 * ports. Each run zeroes the instance, constructs and starts it, feeds the steps, then frees what
 * is left before the phone's ports return.
 */
#include "help_fuzz.h"

#include <algorithm>
#include <cstring>

#include "cm_timer.h"
#include "help_app.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "panel_app.h"
#include "text.h"

namespace {

unsigned g_answers = 0;
std::uint8_t g_setting = 1;
bool g_read_fails = false;
bool g_write_fails = false;

// The requester's proxy and the menu server's: duplicates are itself,
// answers are read and freed.
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(o); }
OocWord Release(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// Takes over the message and must free it. Messages to the menu server arrive here too, so only
// the two response ids are counted.
OocWord Take(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* m = reinterpret_cast<std::uint8_t*>(a3);
    if (m) {
        g_answers += m[1] == HELP_INDEX_RESP || m[1] == HELP_TEXT_RESP ? 1 : 0;
        CM_KMFMes_Free(m);
    }
    return 0;
}
const OocEvent kProxyEvents[] = {
    {CL_DUPLICATE, Duplicate}, {CL_RELEASE, Release}, {CL_SEND_WITH_RESOURCE, Take}, {0, nullptr}};
const OocClass kProxyClass = {&kProxyClass, &Object_Class, kProxyEvents, 3, sizeof(OocObject), "HelpFuzzPeer"};
OocObject g_peer{&kProxyClass};

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
// Frees the message as its receiver would and reports success, so a request stays in the call
// state until a later step brings the answer.
int Send(std::uint8_t, void*, std::uint8_t* m) {
    CM_KMFMes_Free(m);
    return 0;
}
void* Find(std::uint8_t) { return &g_peer; }
std::uint32_t TimerCreate(void*) { return 1; }
void TimerStart(std::uint32_t, std::uint16_t) {}
void TimerStop(std::uint32_t) {}
std::uint8_t Read(std::uint8_t* value) {
    // The flag clears itself on use: one read fails and the next succeeds again.
    if (g_read_fails) {
        g_read_fails = false;
        *value = 0;
        return 1;
    }
    *value = g_setting;
    return 0;
}
std::uint8_t Write(std::uint8_t value) {
    if (g_write_fails) {
        g_write_fails = false;
        return 1;
    }
    g_setting = value;
    return 0;
}
std::uint32_t Now() { return 0; }
const HelpPorts kPorts = {Register, Subscribe, Send, Find, TimerCreate, TimerStart, TimerStop, Read, Write, Now};

// The panel operations go nowhere.
OocWord Sink(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// Only these operations are overridden; other events reach the handlers of helpApplication_Class
// through the superclass.
const OocEvent kAppEvents[] = {{PANELAPP_OPEN, Sink},    {PANELAPP_CLOSE, Sink}, {PANELAPP_COMMAND, Sink},
                               {PANELAPP_NOTE_1, Sink},  {0, nullptr}};
const OocClass kAppClass = {&kAppClass, &helpApplication_Class, kAppEvents, 4, sizeof(helpApplication),
                            "HelpFuzzApp"};

void Once() { os_mem_ready_once(); }

// Fifteen entries serve the picks 0 to 14; pick 15 is handled before the lookup, and entry 11 is a
// placeholder for a key from the payload.
constexpr std::uint16_t kKeys[] = {0x2C01, 0x2C02, 0x0121, 0x1800, 0x1801, 0x1802, 0x4309,
                                   0x0E22, 0x0E2A, 0x0E2B, 0x2C03, 0x0000, 0x2C01, 0x2C02, 0x0121};

// What the application still holds when the input ends.
void Discard(helpApplication* a) {
    // Only a text request owns help_text. For an index request it refers to the help table and
    // must not be freed.
    if (a->request_kind == 1 && a->help_text) os_block_dealloc(const_cast<std::uint16_t*>(a->help_text));
    a->help_text = nullptr;
    SM_FreeAndClear(reinterpret_cast<void**>(&a->text_request));
    SM_FreeAndClear(reinterpret_cast<void**>(&a->index_request));
}

}  // namespace

unsigned help_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 12) return 0;
    Once();
    help_ports_use(&kPorts);
    g_answers = 0;
    g_setting = 1;
    g_read_fails = g_write_fails = false;
    static helpApplication app;
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    ooc_new(&kAppClass, &app, HELP_APP_OBJECT, 0);
    ooc_send0(&app, CL_START);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        // Clipped to what is left: a length byte of 200 with 5 bytes remaining gives 5, so at
        // never passes size.
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* p = data + at + 2;
        at += 2 + length;
        // Both flags are set anew for each step, so a failure nobody used up does not carry over.
        g_read_fails = (selector & 0x10) != 0;
        g_write_fails = (selector & 0x20) != 0;
        const unsigned pick = selector & 0x0F;
        if (pick == 15) {
            ooc_send(&app, CM_TIMER_EXPIRY, app.timer, 1, 0);
            continue;
        }
        std::uint16_t key = kKeys[pick];
        if (pick == 11) key = length >= 2 ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : 0;
        // An empty payload still gets one zeroed byte, which MessageIn finds too short to route.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length ? length : 1));
        if (!m) break;
        if (length) std::memcpy(m, p, length);
        else m[0] = 0;
        ooc_send(&app, CL_MESSAGE_IN, ooc_ptr(&g_peer), ooc_ptr(m), key);
    }
    Discard(&app);
    help_ports_use(nullptr);
    help_log_clear();
    return g_answers;
}
