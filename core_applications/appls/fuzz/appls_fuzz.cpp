/*
 * Feeds a byte string, cut into steps, to two application objects whose requests and panel traffic
 * end in stubs that count them. Each run installs the stub ports, zeroes and constructs both
 * objects, starts them, and then delivers one allocated message per step. The ports go in before
 * construction, so that the objects already find the stubs when they start, and a null table
 * replaces them at the end. The two classes put a table of panel sinks in front of the real
 * application classes. Ports and sinks share one counter, reset at the start of a run and returned
 * at its end.
 */
#include "appls_fuzz.h"

#include <algorithm>
#include <cstring>

#include "cm_connlayer.h"
#include "colour_ond_app.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "panel_app.h"
#include "rssi_gprs_app.h"

namespace {

unsigned g_operations = 0;

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
void Send(std::uint8_t, void*, std::uint8_t* m) {
    ++g_operations;
    // The stub stands where the receiver would, so it gives the message block back here; without
    // this each request would use up a block.
    CM_KMFMes_Free(m);
}
std::uint8_t Language() { return 22; }
void Command(void*, std::uint16_t, OocWord, OocWord, OocWord) { ++g_operations; }
const ColourOndPorts kColourPorts = {Register, Subscribe, Send, Language};
const RssiGprsPorts kRssiPorts = {Register, Subscribe, Command};

OocWord Sink(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_operations;
    return 0;
}
const OocEvent kSinks[] = {{PANELAPP_OPEN, Sink},       {PANELAPP_CLOSE, Sink},       {PANELAPP_COMMAND, Sink},
                           {PANELAPP_SOFT_IND_1, Sink}, {PANELAPP_SOFT_IND_3, Sink}, {PANELAPP_NOTE_1, Sink},
                           {0, nullptr}};
const OocClass kColourClass = {&kColourClass, &colour_ondApplication_Class, kSinks, 6,
                               sizeof(colour_ondApplication), "ColourOndFuzzApp"};
const OocClass kRssiClass = {&kRssiClass, &rssi_gprsApplication_Class, kSinks, 6, sizeof(rssi_gprsApplication),
                             "RssiGprsFuzzApp"};

// Keys 0 to 14 of the selector.
constexpr std::uint16_t kColourKeys[15] = {0x091A, 0x0914, 0x0922, 0x09EF, 0x0A01, 0x0A02, 0x0E54,
                                         0x1800, 0x4306, 0x4308, 0x430A, 0x7A01, 0x0E22, 0x0E2B, 0x0A01};
constexpr std::uint16_t kRssiKeys[15] = {0x0A1E, 0x0A35, 0x1B06, 0x0E54, 0x0A37, 0x1B03, 0x0E22,
                                       0x0E2B, 0x0A1E, 0x0A35, 0x1B06, 0x0E54, 0x0A1E, 0x0A35, 0x1B06};

void Once() { os_mem_ready_once(); }

// Frees the four name buffers after a run. The next run zeroes the object with memset, which would
// lose these pointers.
void Forget(colour_ondApplication& a) {
    for (std::uint16_t** name : {&a.long_name, &a.short_name, &a.extra_name, &a.provider}) {
        if (*name) os_block_dealloc(*name);
        *name = nullptr;
    }
}

}  // namespace

unsigned appls_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 12) return 0;
    Once();
    colour_ond_ports_use(&kColourPorts);
    rssi_gprs_ports_use(&kRssiPorts);
    g_operations = 0;
    static colour_ondApplication colour;
    static rssi_gprsApplication rssi;
    std::memset(static_cast<void*>(&colour), 0, sizeof colour);
    std::memset(static_cast<void*>(&rssi), 0, sizeof rssi);
    ooc_new(&kColourClass, &colour, COLOUR_OND_APP_OBJECT, 0);
    ooc_new(&kRssiClass, &rssi, RSSI_GPRS_APP_OBJECT, 0);
    ooc_send0(&colour, CL_START);
    ooc_send0(&rssi, CL_START);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        // A length byte that reaches past the input is cut to what is left: with 5 bytes in all
        // and a length byte of 10 at the first step, the payload is 3 bytes.
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* p = data + at + 2;
        at += 2 + length;
        const bool to_rssi = (selector & 0x80) != 0;
        const unsigned pick = selector & 0x0F;
        std::uint16_t key = 0;
        if (pick == 15) key = length >= 2 ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : 0;
        else key = to_rssi ? kRssiKeys[pick] : kColourKeys[pick];
        // An empty payload still gets a one-byte block, set to 0 below.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length ? length : 1));
        if (!m) break;
        if (length) std::memcpy(m, p, length);
        else m[0] = 0;
        void* to = to_rssi ? static_cast<void*>(&rssi) : static_cast<void*>(&colour);
        ooc_send(to, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    Forget(colour);
    colour_ond_ports_use(nullptr);
    rssi_gprs_ports_use(nullptr);
    return g_operations;
}
