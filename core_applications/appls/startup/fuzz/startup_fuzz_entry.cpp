/*
 * Runs the start-up application on stub ports and replays one byte string as messages, timer
 * expiries and panel events. Each call clears and rebuilds the same static object, starts it,
 * feeds it the steps and frees what is left. The stubs answer no request themselves, so the
 * sequence moves on only when a step of the input brings what it waits for. The ports must be in
 * place before the object is built, because its constructor already calls them.
 */
#include "startup_fuzz_entry.h"

#include <cstring>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "startup_app.h"

namespace {

unsigned g_operations = 0;
std::uint8_t g_mode = 0;
constexpr std::uint32_t kTimer = 5;

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
// The port takes the message over, so the stub has to free it.
void Send(std::uint8_t, void*, std::uint8_t* m) {
    ++g_operations;
    CM_KMFMes_Free(m);
}
void Command(void*, std::uint16_t code, OocWord a1, OocWord a2, OocWord) {
    ++g_operations;
    // What a panel reads of the records.
    if (code == STARTUP_CMD_TEXT && a1) {
        const auto* r = reinterpret_cast<const StartupTextRecord*>(a1);
        // Reads the text up to its terminator as a panel would, so the buffer must still be
        // allocated and terminated at this point.
        for (const auto* t = reinterpret_cast<const ucs2_char*>(r->text); t && *t; ++t) g_operations += *t & 1;
    } else if (code == STARTUP_CMD_PICTURE && a2) {
        g_operations += reinterpret_cast<const StartupPictureRecord*>(a2)->value & 1;
    }
}
void Ack(void*, int) { ++g_operations; }
std::uint32_t TimerCreate(void*) { return kTimer; }
void TimerStart(std::uint32_t, std::uint16_t) { ++g_operations; }
void TimerStop(std::uint32_t) { ++g_operations; }
std::uint8_t Mode() { return g_mode; }
std::uint8_t Reason() { return 0; }
const StartupPorts kPorts = {Register, Subscribe, Send, Command, Ack, TimerCreate, TimerStart, TimerStop, Mode, Reason};

OocWord Sink(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_operations;
    return 0;
}
// Panel open and close requests end in Sink; the remaining events reach the handlers of the parent
// class.
const OocEvent kSinks[] = {{PANELAPP_OPEN, Sink}, {PANELAPP_CLOSE, Sink}, {0, nullptr}};
const OocClass kClass = {&kClass, &startupApplication_Class, kSinks, 2, sizeof(startupApplication),
                         "StartupFuzzApp"};

constexpr std::uint16_t kKeys[6] = {STARTUP_KEY_SEC_EVENT, STARTUP_KEY_SEC_STATE, STARTUP_KEY_INFO,
                                    STARTUP_KEY_ACCESSORY, STARTUP_KEY_SELF_TEST, STARTUP_KEY_ITEM};

void Forget(startupApplication& a) {
    for (void** block : {reinterpret_cast<void**>(&a.text), reinterpret_cast<void**>(&a.picture_record),
                         reinterpret_cast<void**>(&a.text_1_record), reinterpret_cast<void**>(&a.text_2_record)}) {
        if (*block) os_block_dealloc(*block);
        *block = nullptr;
    }
}

}  // namespace

unsigned startup_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 12) return 0;
    g_operations = 0;
    // The first byte serves twice: 8 sets the quiet mode and is also a step with selector 0.
    g_mode = size > 0 && (data[0] & 8) ? STARTUP_MODE_QUIET : 0;
    static startupApplication app;
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    startup_ports_use(&kPorts);
    ooc_new(&kClass, &app, STARTUP_APP_OBJECT, 0);
    ooc_send0(&app, CL_START);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        std::size_t length = data[at + 1];
        at += 2;
        // A length beyond the input is cut: with 5 bytes and a first step {0, 200}, the payload is
        // the 3 bytes left.
        if (length > size - at) length = size - at;
        const std::uint8_t* payload = data + at;
        at += length;
        const unsigned which = selector & 7;
        if (which < 6) {
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
            if (!m) break;
            if (length) std::memcpy(m, payload, length);
            ooc_send(&app, CL_MESSAGE_IN, 0, ooc_ptr(m), kKeys[which]);
        } else if (which == 6) {
            ooc_send(&app, CM_TIMER_EXPIRY, length ? payload[0] : kTimer, 1, 0);
        } else {
            const std::uint8_t code = length ? payload[0] : 0;
            if (code == 0) ooc_send0(&app, PANELAPP_OPENED);
            else if (code == 1) ooc_send0(&app, PANELAPP_CLOSED);
            else ooc_send(&app, PANELAPP_NOTIFIED, code + 142u, 0, 0);
        }
    }
    // The input can stop while a step still holds its record or text, and the next call's memset
    // would lose those pointers.
    Forget(app);
    startup_ports_use(nullptr);
    return g_operations;
}
