// Simple events to the UI task (and from the host to MESSAGING_TASK and
// APPL_PROT_TASK), and
// dialling numbers as address bytes.
#include <cstring>

#include "SimulationStart.h"
#include "cm_taskloop.h"
#include "os.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "tasks.h"

namespace {
constexpr os_task_id kUiTask = 28;
constexpr os_task_id kMessagingTask = 42;
constexpr os_task_id kApplProtTask = 37;
constexpr unsigned kMaxDigits = 20;
constexpr unsigned kMaxLooked = 21;

// Writes the event block: the kind, the word and the arguments its count
// asks for (bits 15..14: one when not 0, a second when bit 15 is set, a
// third when both are).
void Fill(CM_SimpleEvent* e, std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->flags = 0;
    e->word = word;
    if (word & 0xC000) e->args[0] = a1;
    if (word & 0x8000) e->args[1] = a2;
    if ((word & 0xC000) == 0xC000) e->args[2] = a3;
}

}  // namespace

int ui_event_post(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return 0;
    Fill(e, word, a1, a2, a3);
    if (!os_msg_send_no_wait(kUiTask, reinterpret_cast<SimWord>(e))) {
        os_block_dealloc(e);
        return 0;
    }
    return 1;
}

namespace {

int PostFromHost(os_task_id task, std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    // Until the phone has reported its start the request would wait for an
    // interrupt run that cannot come: the post is refused.
    if (!SimIsPhoneStarted()) return 1;
    auto* e = static_cast<CM_SimpleEvent*>(simulation_os_if_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return 1;
    Fill(e, word, a1, a2, a3);
    if (simulation_os_if_call(task, e) != 1) {
        simulation_os_if_free(e);
        return 1;
    }
    return 0;
}

}  // namespace

int ui_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    return PostFromHost(kUiTask, word, a1, a2, a3);
}

int messaging_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    return PostFromHost(kMessagingTask, word, a1, a2, a3);
}

int appl_prot_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    return PostFromHost(kApplProtTask, word, a1, a2, a3);
}

void* ui_event_block_alloc(std::size_t length) {
    return simulation_os_if_alloc(static_cast<std::uint32_t>(length ? length : 1));
}

void ui_event_block_free(void* block) {
    if (block) simulation_os_if_free(block);
}

int number_to_address(std::uint8_t* out, const char* text) {
    if (text[0] == 0) {
        out[0] = 0;
        out[1] = 0x81;
        return 2;
    }
    unsigned n = 0;
    while (n < kMaxLooked && text[n] != 0) ++n;
    const bool plus = text[0] == '+';
    if (plus) {
        --n;
        ++text;
    }
    if (n > kMaxDigits) n = kMaxDigits;
    out[0] = static_cast<std::uint8_t>(n);
    out[1] = plus ? 0x91 : 0x81;
    for (unsigned i = 0; i < n; i += 2) {
        const unsigned low = static_cast<unsigned>(text[i] - '0');
        const unsigned high = i + 1 < n ? static_cast<unsigned>(text[i + 1] - '0') : 0xF;
        out[2 + i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return static_cast<int>(2 + (n + 1) / 2);
}
