/*
 * Fakes a discovered OBEX device by filling entry 0 of both the discovery log and the manager's
 * device table, which the discovery result reads by the same index, and separately feeds a fixed
 * text to the data input.
 */
#include "kavo_irda_simulation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "irda_mm.h"
#include "host/fatal.h"
#include "irda_mgr.h"
#include "irlap_codec.h"
#include "os_mem.h"

void kavo_irda_peer_setup() {
    irlap_discovery_entry& peer = irlap_discovery_log[0];
    // The entry's earlier copy of the name is replaced, not left behind.
    if (peer.nickname) os_block_dealloc(peer.nickname);
    const std::size_t n = std::strlen(KAVO_IRDA_PEER_NAME) + 1;
    peer.nickname = static_cast<char*>(os_block_alloc_no_wait(static_cast<std::uint32_t>(n)));
    if (peer.nickname) {
        std::memcpy(peer.nickname, KAVO_IRDA_PEER_NAME, n);
    } else {
        std::fprintf(stderr, "irda: no phone memory for the peer's name\n");
    }
    peer.address = KAVO_IRDA_PEER_ADDRESS;
    peer.hints = 0;
    irda_mgr_device& d = irda_mgr_devices[0];
    d.key = 0;
    d.found = IRDA_FOUND_OBEX;
    d.obex_lsap = 0;
}

void kavo_irda_test_text() {
    static const char kText[] = "TESTI";
    // Five bytes hold the letters without a terminator, so the length must travel with the
    // pointer.
    char* str = static_cast<char*>(std::malloc(5));
    HOST_ASSERT(str != NULL);
    std::memcpy(str, kText, 5);
    irda_data_input(str, 5, KAVO_IRDA_TEST_CHANNEL);
}
