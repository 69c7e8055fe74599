// Simple events to the UI task, and dialling numbers as address bytes.
#include <cstring>

#include "cm_taskloop.h"
#include "os.h"
#include "os_mem.h"
#include "tasks.h"

namespace {
constexpr os_task_id kUiTask = 28;
constexpr unsigned kMaxDigits = 20;
constexpr unsigned kMaxLooked = 21;
}  // namespace

int ui_event_post(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return 0;
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->flags = 0;
    e->word = word;
    if (word & 0xC000) e->args[0] = a1;
    if (word & 0x8000) e->args[1] = a2;
    if ((word & 0xC000) == 0xC000) e->args[2] = a3;
    if (!os_msg_send_no_wait(kUiTask, reinterpret_cast<SimWord>(e))) {
        os_block_dealloc(e);
        return 0;
    }
    return 1;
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
