// Feeds every WDP unpack routine: the first byte picks the routine, the rest
// is the received payload. Reads must stay inside it; what a routine
// allocates is freed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "wdp_messages.h"

namespace {

// For routines whose record holds nothing to free. Rec is deduced from the routine's signature,
// and the result is ignored because refusing the input is a valid outcome.
template <class Rec>
void Run(wdp_pos (*unpack)(const std::uint8_t*, std::size_t, Rec*), const std::uint8_t* p, std::size_t n) {
    Rec r;
    unpack(p, n, &r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // A heap copy without the selector byte lets a sanitizer notice a read past the last received
    // byte.
    const std::vector<std::uint8_t> payload(data + 1, data + size);  // exactly the received bytes
    // With no payload the routine gets null, so any read at all faults.
    const std::uint8_t* p = payload.empty() ? nullptr : payload.data();
    const std::size_t n = payload.size();
    // Gives 0 to 18, one value for each routine: a first byte of 20 picks case 1, and 18 falls to
    // default.
    switch (data[0] % 19) {
        case 0: {
            WDP_HandleReqRecord r;
            // The record is not initialised, so its pointers mean something only after a
            // successful unpack.
            if (wdp_handle_req_unpack(p, n, &r)) wdp_handle_req_free(&r);
            break;
        }
        case 1: Run(wdp_handle_resp_unpack, p, n); break;
        case 2: Run(wdp_handle_fail_resp_unpack, p, n); break;
        case 3: Run(wdp_handle_release_req_unpack, p, n); break;
        case 4: Run(wdp_handle_release_resp_unpack, p, n); break;
        case 5: {
            WDP_SendRecord r;
            // The inline form copies its data into a block of its own; success is tested before
            // r.data is looked at.
            if (wdp_unitdata_inline_req_unpack(p, n, &r) && r.data) os_block_dealloc(r.data);
            break;
        }
        case 6: Run(wdp_unitdata_req_unpack, p, n); break;
        case 7: Run(wdp_unitdata_ok_resp_unpack, p, n); break;
        case 8: Run(wdp_unitdata_fail_resp_unpack, p, n); break;
        case 9: Run(wdp_unitdata_sent_ind_unpack, p, n); break;
        case 10: Run(wdp_unitdata_error_ind_unpack, p, n); break;
        case 11: {
            WDP_UnitdataRecord r;
            if (wdp_unitdata_inline_ind_unpack(p, n, &r) && r.data) os_block_dealloc(r.data);
            break;
        }
        case 12: Run(wdp_unitdata_ind_unpack, p, n); break;
        case 13: Run(wdp_handle_mark_req_unpack, p, n); break;
        case 14: Run(wdp_handle_mark_resp_unpack, p, n); break;
        case 15: Run(wdp_handle_unmark_req_unpack, p, n); break;
        case 16: Run(wdp_handle_unmark_resp_unpack, p, n); break;
        case 17: Run(wdp_handle_address_req_unpack, p, n); break;
        default: Run(wdp_handle_address_resp_unpack, p, n); break;
    }
    return 0;
}
