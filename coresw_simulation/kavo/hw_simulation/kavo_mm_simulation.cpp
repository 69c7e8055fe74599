/*
 * Turns texts written to an input port into media indications for the phone's IrDA stack. A change
 * of the port runs the interrupt function, which looks up the text's code, puts it in a heap
 * record and posts the record's address to the mailbox. The simulation task waits on that mailbox,
 * passes the code to the registered dispatcher and frees the record. A record thus belongs to the
 * interrupt function until the mailbox write succeeds, and to the task afterwards.
 */
#include "kavo_mm_simulation.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "SimOS.h"
#include "host/fatal.h"

SimHandle KavoMediaMailbox;
SimHandle PortComIrdaStateIn;
SimHandle PortComIrdaStateOut;

namespace {

// No entry is contained in another, so the order matters only for a text that holds several of
// these names.
constexpr struct {
    const char* text;
    int code;
} kIndications[] = {
    {"ZN_MEDIA_IND_CONNECTING", 0},    {"ZN_MEDIA_IND_CONNECTED", 1},    {"ZN_MEDIA_IND_CONNECTION_QUALITY", 2},
    {"ZN_MEDIA_IND_DISCONNECTING", 3}, {"ZN_MEDIA_IND_DISCONNECTED", 4}, {"ZN_MEDIA_IND_MEDIA_SPECIFIC", 5},
    {"ZN_MEDIA_IND_INACTIVE", 6},      {"KAVO_IRDA_DEACTIVATE", 200},
};
constexpr std::uint16_t kTaskPriority = 5;
constexpr std::uint32_t kTaskStack = 16384;
SimHandle g_task;

}  // namespace

int kavo_irda_indication_code(const char* text, std::uint32_t length) {
    // The view is bounded by the length, so the text needs no terminating zero. Since the name may
    // stand anywhere, "x ZN_MEDIA_IND_CONNECTED" gives 1.
    const std::string_view received(text, length);
    for (const auto& i : kIndications) {
        if (received.find(i.text) != std::string_view::npos) return i.code;
    }
    return -1;
}

void kavo_mm_simulation_interrupt(SimWord) {
    auto* Indication = static_cast<kavo_irda_indication*>(std::calloc(1, sizeof(kavo_irda_indication)));
    HOST_ASSERT(Indication != NULL);
    char text[KAVO_MM_TEXT_MAX];
    // Passed in as the room in the buffer, then used as the number of bytes read; the clamps below
    // keep the search inside the buffer whatever comes back.
    std::uint32_t length = sizeof text;
    const bool read = HWInput(PortComIrdaStateIn, &length, text) == SIM_OK;
    // Only the bytes read are searched.
    const int code = read ? kavo_irda_indication_code(text, std::min<std::uint32_t>(length, sizeof text)) : -1;
    // Code 0 is a valid indication, so only negative values mean none. A failed read also lands
    // here, but without a log line.
    if (code < 0 || !KavoMediaMailbox) {
        if (read) {
            std::fprintf(stderr, "irda: state text of %u bytes names no indication; dropped\n",
                         static_cast<unsigned>(std::min<std::uint32_t>(length, sizeof text)));
        }
        std::free(Indication);
        return;
    }
    Indication->words[0] = 0;
    Indication->words[2] = static_cast<std::uint32_t>(code);
    Indication->words[3] = 0;
    // The mailbox carries only the address. After a successful write the task may already have
    // freed the record, so it must not be touched here again.
    if (OSMboxWrite(KavoMediaMailbox, reinterpret_cast<SimWord>(Indication), sizeof *Indication, 0) != SIM_OK) {
        std::free(Indication);
    }
}

namespace {
std::atomic<kavo_irda_rpc_fn> g_irda_rpc{nullptr};
}  // namespace

void kavo_mm_irda_rpc_set(kavo_irda_rpc_fn fn) { g_irda_rpc.store(fn); }

void kavo_media_module_simulation_task(SimWord) {
    for (;;) {
        SimWord location = 0;
        if (OSMboxRead(KavoMediaMailbox, KAVO_FOREVER, &location, nullptr, nullptr, nullptr, nullptr, nullptr) !=
            SIM_OK) {
            continue;
        }
        auto* indication = reinterpret_cast<kavo_irda_indication*>(location);
        if (!indication) continue;
        // Only records whose first word is 0 are dispatched; others are just freed.
        if (indication->words[0] == 0) {
            // Loaded once, so the pointer tested is the pointer called even if another thread
            // replaces it in between.
            if (kavo_irda_rpc_fn rpc = g_irda_rpc.load()) {
                rpc(indication->words[2]);
            } else {
                std::fprintf(stderr, "irda: indication %u with no IrDA stack; dropped\n",
                             static_cast<unsigned>(indication->words[2]));
            }
        }
        std::free(indication);
    }
}

void kavo_port_write_byte(SimHandle port, std::uint8_t byte) { HWOutput(port, 1, &byte); }

void kavo_media_module_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The mailbox must exist before the port is bound to the vector and before the task
        // starts, since both the interrupt function and the task use its handle.
        HOST_ASSERT(SIM_OK == OSMboxCreate("KavoMediaMailbox", MBOX_TYPE_FIFO, &KavoMediaMailbox));
        HOST_ASSERT(SIM_OK == HWCreate("PORT_COM_IRDA_STATE_IN", "IRDA", KAVO_HW_DIRECTION_INPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, 5, 0, nullptr, &PortComIrdaStateIn));
        HOST_ASSERT(SIM_OK == HWCreate("PORT_COM_IRDA_STATE_OUT", "IRDA", KAVO_HW_DIRECTION_INPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr,
                                       &PortComIrdaStateOut));
        // The vector's creation and binding results are not checked.
        IntVectorCreate(KAVO_MM_INTERRUPT_NUMBER);
        IntVectorSetClearType(KAVO_MM_INTERRUPT_NUMBER, KAVO_INT_CLEAR_AUTOMATICALLY);
        IntVectorAttach(KAVO_MM_INTERRUPT_NUMBER, kavo_mm_simulation_interrupt);
        IntVectorEnable(KAVO_MM_INTERRUPT_NUMBER);
        HWSetInterruptVector(PortComIrdaStateIn, KAVO_MM_INTERRUPT_NUMBER, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0,
                             KAVO_INT_TYPE_EDGE);
        HOST_ASSERT(SIM_OK == OSTaskCreate("KavoMediaModuleSimulationTask", kavo_media_module_simulation_task,
                                           kTaskPriority, kTaskStack, TASK_STATUS_READY, &g_task));
    });
}
