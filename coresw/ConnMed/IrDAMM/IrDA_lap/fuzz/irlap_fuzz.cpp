// The IrLAP receive side under arbitrary frames: the classifier with the
// parameter walk, the discovery log, the negotiation and the TEST echo, and
// the link machine's step for the code in one of its waiting states.
#include "irlap_fuzz.h"

#include <cstring>
#include <vector>

#include "irda_hal.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "os.h"
#include "os_mem.h"

namespace {

void memory_init() {
    static const bool done = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)done;
}

// States the machine waits in with a link or a discovery going on.
constexpr std::uint16_t kStates[] = {0, 8, 9, 12, 13, 14, 15, 17, 18, 20};

}  // namespace

void irlap_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    memory_init();
    irlap_random_seed(1);
    irda_hal_tx_gate_set(0);
    irlap_link = irlap_link_record{};
    irlap_link.conn_address = static_cast<std::uint8_t>(data[0] & 0xFE);
    irlap_link.role = static_cast<std::uint8_t>(data[1] & 3);
    irlap_own_address = 0x11223344;
    irlap_vars = irlap_state{};
    irlap_vars.slots = 6;
    irlap_vars.last_slot_seen = 127;
    irlap_vars.f_timer = 96;
    irlap_vars.n2 = 6;
    irlap_vars.state = kStates[(data[1] >> 2) % (sizeof kStates / sizeof kStates[0])];

    // The frame in a block of exactly its size, so that a read past it shows.
    const std::size_t n = size - 2 > 0xFFFF ? 0xFFFF : size - 2;
    std::vector<std::uint8_t> frame(data + 2, data + 2 + n);
    const std::uint16_t length = static_cast<std::uint16_t>(n);
    const std::uint16_t code = irlap_frame_classify(frame.empty() ? nullptr : frame.data(), length);
    if (irlap_rx.info != nullptr && irlap_rx.info_length != 0) {
        volatile std::uint8_t sink = irlap_rx.info[irlap_rx.info_length - 1];
        (void)sink;
    }
    switch (code) {
        case IRLAP_C_XID_RSP:
        case IRLAP_C_XID_FINAL:
            irlap_discovery_log_store();
            irlap_discovery_log_check();
            break;
        case IRLAP_C_UA:
        case IRLAP_C_SNRM:
            irlap_params_negotiate(&irlap_rx.peer);
            irlap_params_apply();
            break;
        default:
            break;
    }
    if (code != 0) irlap_step(code);
    // Whatever the step built (a TEST echo among them) is taken and released.
    irlap_frame_free(irlap_waiting_frame_take());
    if (irlap_rx.test_info != nullptr) irlap_frame_build(IRLAP_TEST_RSP_CONN);
    irlap_frame_free(irlap_waiting_frame_take());
    irlap_txq_flush();
    irlap_discovery_log_clear();
    irlap_params_parse(frame.empty() ? nullptr : frame.data(), length);
}
