#include "kavo_irda_simulation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IrdaStack.h"
#include "host/fatal.h"
#include "os_mem.h"

void kavo_irda_peer_setup() {
    irda_discovery_entry& peer = irda_mm_state.log[0];
    // The slot's earlier copy of the name is replaced, not left behind.
    os_block_dealloc(peer.name);
    const std::size_t n = std::strlen(KAVO_IRDA_PEER_NAME) + 1;
    peer.name = static_cast<char*>(os_block_alloc_no_wait(static_cast<std::uint32_t>(n)));
    if (peer.name) {
        std::memcpy(peer.name, KAVO_IRDA_PEER_NAME, n);
    } else {
        std::fprintf(stderr, "irda: no phone memory for the peer's name\n");
    }
    peer.address = KAVO_IRDA_PEER_ADDRESS;
    peer.hints[0] = 0;
    peer.hints[1] = 0;
    irda_mm_state.slots[0].sap = 0;
    irda_mm_state.slots[0].hints[0] = 0x04;
    irda_mm_state.hint_buffer[4] = 0;
}

void kavo_irda_test_text() {
    static const char kText[] = "TESTI";
    char* str = static_cast<char*>(std::malloc(5));
    HOST_ASSERT(str != NULL);
    std::memcpy(str, kText, 5);
    irda_data_input(str, 5, KAVO_IRDA_TEST_CHANNEL);
}
