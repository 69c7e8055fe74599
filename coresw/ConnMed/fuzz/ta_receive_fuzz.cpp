/*
 * Drives a terminal adapter with arbitrary bytes and aborts if memory blocks remain allocated
 * afterwards. Two leading bytes choose the port settings, and the rest is a series of steps, each
 * an optional event followed by a data chunk. A sink peer and a port callback read and free what
 * the adapter delivers. The result is the number of blocks the peer received.
 */
#include "ta_receive_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "terminal_adapter.h"

namespace {

unsigned g_blocks = 0;

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

struct SinkPeer {
    OocObject object;
};

OocWord PeerAny(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (id == 0xC010) {
        auto* data = reinterpret_cast<std::uint8_t*>(a1);
        // Every byte handed over is read, so that a length past the block shows.
        volatile std::uint8_t sum = 0;
        for (OocWord i = 0; i < a2; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
        // The receiver owns the block, which starts TA_HEADER_ROOM bytes before the data.
        kmf_block_free(data - TA_HEADER_ROOM);
        ++g_blocks;
    }
    return 0;
}
const OocEvent kPeerEvents[] = {{OOC_DEFAULT, PeerAny}, {0, nullptr}};
const OocClass SinkPeer_Class = {&SinkPeer_Class, &Object_Class, kPeerEvents, 1, sizeof(SinkPeer), "SinkPeer"};
SinkPeer g_peer{{&SinkPeer_Class}};

void ToPort(SimWord, std::uint8_t* data, std::uint16_t length) {
    volatile std::uint8_t sum = 0;
    for (std::uint16_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
    kmf_block_free(data - TA_HEADER_ROOM);
}
const ta_port_callbacks kPort = {ToPort};

}  // namespace

unsigned ta_receive_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Taken before ta_create, so blocks the adapter fails to release in ta_delete count too.
    const std::uint32_t live = LiveBlocks();
    g_blocks = 0;
    TerminalAdapter* t = ta_create(&g_peer, 0);
    if (!t) std::abort();
    ta_port_init(t, &kPort, 0);
    const std::uint8_t modes = data[0], line = data[1];
    // Modes 0x36 gives the arguments 1, 2 and 5, and also sends event 0xC012.
    ta_port_flow_set(t, (modes >> 2) & 3, modes & 3, (modes & 0x10) ? 5 : 0);
    if (modes & 0x20) ooc_send0(t, 0xC012);
    if (modes & 0x40) ooc_send1(t, 0xC009, 1);
    ta_port_ind_c021(t, static_cast<std::uint8_t>(1 + (line & 3)), static_cast<std::uint8_t>(1 + ((line >> 2) & 1)), 13,
                     static_cast<std::uint8_t>(1 + ((line >> 3) & 7)));
    const SimWord expiry = OS_TIMER_MSG_BASE + 36 + 2u * t->slot + t->entry;
    std::size_t at = 2;
    while (at < size) {
        // The top three bits pick the event, the low five the chunk length: 0x85 is a timer
        // expiry, then 5 bytes.
        const std::uint8_t step = data[at++];
        switch (step >> 5) {
            case 4: ta_task_message(expiry); break;
            case 5: ooc_send0(t, 0xC014); break;
            case 6: ooc_send0(t, 0xC013); break;
            case 7: ooc_send0(t, 0xC017); break;
            default: break;
        }
        std::size_t n = step & 0x1F;
        if (n > size - at) n = size - at;
        // Sized exactly, so a read past the chunk leaves the block. The adapter takes ownership.
        std::uint8_t* block = kmf_block_alloc(static_cast<std::uint32_t>(TA_HEADER_ROOM + n), true);
        std::memcpy(block + TA_HEADER_ROOM, data + at, n);
        at += n;
        ta_port_data_ind(t, block + TA_HEADER_ROOM, static_cast<std::uint16_t>(n));
    }
    // Resumes the adapter in case the last flow event suspended it.
    ooc_send0(t, 0xC013);
    ta_delete(t);
    if (LiveBlocks() != live) {
        std::fprintf(stderr, "terminal adapter fuzz: %u blocks left behind\n", LiveBlocks() - live);
        std::abort();
    }
    return g_blocks;
}
