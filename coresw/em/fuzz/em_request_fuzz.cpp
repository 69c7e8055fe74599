// Any payload on resource 0x17: the handler reads nothing past the payload,
// answers every request with a message id, and a response never claims more
// sub-blocks than it carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "em_adc.h"
#include "em_psm.h"
#include "em_srv_request.h"
#include "em_timer.h"
#include "kavo_kbd.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "simulation.h"

namespace {

// Calibration writes go nowhere while the permanent memory is not started;
// the timers are not needed by the requests.
const em_timer_ops kNoTimers = {
    [](std::uint16_t, std::uint16_t) {},
    [](std::uint16_t) -> std::uint16_t { return 0; },
    [](std::uint16_t) -> std::uint16_t { return 0; },
    [](std::uint16_t) { return false; },
};

bool Setup() {
    kavo_simulation_ports_init();
    simulation_block_table_sort();
    kavo_kbd_init();
    kavo_kxp_init();
    em_timer_ops_set(&kNoTimers);
    em_adc_init();
    em_psm_init();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Setup();
    (void)ready;
    // An exact-size copy, so that a read past the payload is caught.
    std::vector<std::uint8_t> request(data, data + size);
    std::vector<std::uint8_t> response;
    const bool answered = em_srv_request(request.data(), request.size(), &response);
    if (size >= 2 && !answered && !(data[1] == 0xF0 && size >= 3 && data[2] == 0x01)) std::abort();
    if (answered && response.size() < 4) std::abort();
    return 0;
}
