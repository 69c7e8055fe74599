/*
 * Drives a card reader delegate through a script of operations read from the input, playing both
 * its client and the card reader. Each step is an operation byte, a length byte and that many
 * bytes; the low three bits choose the action. Heard checks the events the delegate sends back and
 * clears g_deleg when it reports itself closed, which also ends the loop. At the end the delegate
 * must be closed and the block count the same as before its creation.
 */
#include "wim_card_double.h"
#include "wim_simdeleg_fuzz_entry.h"

#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "wim_pemba.h"
#include "wim_simdeleg.h"

namespace {

void* g_deleg = nullptr;
int g_bad = 0;

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

OocWord Heard(void* , std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Once the closed event has cleared g_deleg, a further event from the old delegate no longer
    // matches and is counted as bad.
    if (reinterpret_cast<void*>(a1) != g_deleg) ++g_bad;
    switch (id) {
        case WIM_SIM_DELEG_DATA:
            // The low 16 bits of a2 tell how to read a3: nonzero, it is a buffer to free here;
            // zero, it is a plain code that must be 1 to 3.
            if ((a2 & 0xFFFF) != 0)
                wim_pemba_free(reinterpret_cast<void*>(a3));
            else if (a3 < 1 || a3 > 3)
                ++g_bad;
            break;
        case WIM_SIM_DELEG_CHANNEL:
            if (a2 != 3 && a2 != 4) ++g_bad;
            break;
        case WIM_SIM_DELEG_CLOSED:
            g_deleg = nullptr;
            break;
        default:
            break;
    }
    return 0;
}

const OocEvent kEvents[] = {{WIM_SIM_DELEG_CLOSED, Heard}, {WIM_SIM_DELEG_CHANNEL, Heard},
                            {WIM_SIM_DELEG_DATA, Heard},   {WIM_SIM_DELEG_LOST, Heard},
                            {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &Object_Class, kEvents, 4, sizeof(OocObject), "FuzzCardClient"};
OocObject g_client{&kClientClass};

void Message(std::uint16_t key, const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return;
    if (n) std::memcpy(m, bytes, n);
    ooc_send(g_deleg, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
}

}  // namespace

int wim_simdeleg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    wimi_card_double_reset();
    g_bad = 0;
    const std::uint32_t before = LiveBlocks();
    g_deleg = wim_sim_deleg_create(&g_client, 0);
    if (!g_deleg) return 1;
    std::size_t at = 0;
    while (at < size && g_deleg) {
        const std::uint8_t op = data[at++];
        const std::size_t n = at < size ? data[at++] : 0;
        // A length beyond the input is cut to what remains, so the last step may carry fewer bytes
        // than it announces.
        const std::size_t take = n < size - at ? n : size - at;
        const std::uint8_t* bytes = data + at;
        at += take;
        switch (op & 7) {
            case 0: ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN); break;
            case 1: ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE); break;
            case 2: {
                // One byte more than needed, so that an empty request still asks for a block of
                // nonzero size.
                auto* apdu = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(take + 1)));
                if (take) std::memcpy(apdu, bytes, take);
                // The upper half carries op >> 3, the lower the length: op 0x1A with 5 bytes gives
                // 0x30005.
                ooc_send(g_deleg, WIM_SIM_DELEG_SEND, 0, static_cast<OocWord>(op >> 3) << 16 | take, ooc_ptr(apdu));
                break;
            }
            case 3: Message(WIM_CARDREAD_ANSWER_KEY, bytes, take); break;
            case 4: Message(WIM_CARDREAD_USABLE_KEY, bytes, take); break;
            case 5: Message(WIM_CARDREAD_GONE_KEY, bytes, take); break;
            case 6: Message(static_cast<std::uint16_t>(0x4C00 | op), bytes, take); break;
            default: {
                WimiCardAnswers a;
                a.eventsLeft = op >> 3;
                wimi_card_double_set(a);
                break;
            }
        }
    }
    // Drops any event limit the script has set, so that the closing steps run with the default
    // answers.
    wimi_card_double_set(WimiCardAnswers{});
    // The end: a close, and the reader's answer that a close in flight waits
    // for.
    static const std::uint8_t kAnswer[] = {0, 0xBF, 0x4F, 0x41};
    if (g_deleg) ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE);
    if (g_deleg) Message(WIM_CARDREAD_ANSWER_KEY, kAnswer, sizeof kAnswer);
    if (g_deleg) {
        // Still open: close again (a close lost while out of event records).
        ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE);
        if (g_deleg) Message(WIM_CARDREAD_ANSWER_KEY, kAnswer, sizeof kAnswer);
    }
    if (g_deleg) return 1;
    return g_bad == 0 && LiveBlocks() == before ? 0 : 1;
}
