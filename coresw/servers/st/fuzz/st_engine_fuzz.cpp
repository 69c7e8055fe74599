// Any payload on resource 0x35, as a tester on another device may send it,
// dispatched by message id as the self-test server object does: the engine
// reads nothing past the payload, answers with the request's transaction id
// and goes back to idle once a waiting test has its answer or time-out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "st_engine.h"

namespace {

int Passes(std::uint8_t* r) {
    *r = 0;
    return 0;
}
int Waits(std::uint8_t* r) {
    if (!st_answer_get() && !st_timeout_result_get()) return ST_TEST_WAITS;
    *r = 0;
    return 0;
}
const StTestRecord kTable[] = {{Passes, "passes", 0, 1, 1, 3}, {Waits, "waits", 0, 2, 3, 4}};

void check(std::uint8_t* reply, std::uint8_t tid) {
    if (!reply) return;
    if (reply[0] != tid) std::abort();
    CM_KMFMes_Free(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    if (size < 1) return 0;
    // The first byte picks the plugged table or the product's empty one.
    st_test_table_use(data[0] & 1 ? kTable : nullptr, 2);
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size - 1));
    if (size > 1) std::memcpy(m, data + 1, size - 1);
    const std::uint8_t tid = size > 1 ? data[1] : 0;
    const std::uint8_t id = size > 2 ? data[2] : 0xFF;
    std::uint8_t* answer = CM_KMFMes_Alloc(2);
    answer[0] = 0;
    answer[1] = 0x40;
    switch (id) {
        case 0x00:
        case 0x08: {
            auto run = id == 0 ? st_run_request : st_detailed_results_request;
            std::uint8_t* reply = run(m, ST_REASON_NEW);
            // Each waiting test of the selection gets its answer or time-out.
            for (int i = 0; !reply && i < 300; ++i) {
                st_answer_set(data[0] & 2 ? answer : nullptr);
                reply = run(m, data[0] & 2 ? ST_REASON_ANSWER : ST_REASON_TIMEOUT);
                st_answer_set(nullptr);
            }
            if (!reply || st_state_get() != ST_IDLE) std::abort();
            check(reply, tid);
            break;
        }
        case 0x02: check(st_results_request(m), tid); break;
        case 0x04: check(st_id_list_request(m), tid); break;
        case 0x06: check(st_names_request(m), tid); break;
        default: check(st_not_identified_response(m), tid); break;
    }
    CM_KMFMes_Free(answer);
    CM_KMFMes_Free(m);
    return 0;
}
