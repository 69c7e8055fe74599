/*
 * Runs one fuzz input through the simulated USSD network: optional set-up steps, the request
 * itself, then checks on the recorded answers and the dialogue state. The simulation is reset and
 * its answers cleared both before and after. A failed check aborts, which libFuzzer reports as a
 * crash of that input.
 */
#include "ussd_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "ss_sim_answers.h"
#include "kavo_cs_ss.h"
#include "os_mem.h"

namespace {

// An empty string still gets a one-byte block, so null means only that no memory was had, and a
// two-byte input still makes a request.
std::uint8_t* Copy(const std::uint8_t* bytes, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (p && n) std::memcpy(p, bytes, n);
    return p;
}

void Request(const std::uint8_t* bytes, std::size_t n, std::uint8_t dcs) {
    std::uint8_t* string = Copy(bytes, n);
    if (string) ussd_sim_request(0, string, static_cast<std::uint8_t>(n), dcs);
}

}  // namespace

int ussd_sim_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    ss_sim_reset();
    ss_sim_answers_clear();
    const std::uint8_t dcs = data[0];
    if (data[1] & 1) {
        std::uint8_t length = 0;
        std::uint8_t* menu = ussd_sim_pack_text("*702#", &length);
        if (menu) ussd_sim_request(0, menu, length, dcs);
    }
    if (data[1] & 2) kavo_ussd_support_toggle();
    // The length travels in one byte, so it is capped first: 300 octets would otherwise be
    // announced as 44.
    const std::size_t n = size - 2 > 255 ? 255 : size - 2;
    Request(data + 2, n, dcs);
    for (const SsNetAnswer& e : ss_sim_answers()) {
        if (e.call != SsNetCall::Ussd || !e.has_record) continue;
        // The text answers' block holds 183 bytes; the packed ones their length.
        if (e.data.size() != e.ussd.length || e.ussd.length > 183) std::abort();
    }
    if (ss_sim_state().ussd_state > 4) std::abort();
    ss_sim_answers_clear();
    ss_sim_reset();
    return 1;
}
