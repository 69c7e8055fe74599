#include "task_support.h"

#include <algorithm>
#include <cstring>

#include "cm_commgr.h"
#include "http_server.h"
#include "os_fast_trace.h"
#include "os_mem.h"

namespace tasks {

void commgr_trace(std::uint8_t, const std::uint8_t* header, const std::uint8_t* payload) {
    if (!header || !payload) return;
    const std::uint32_t n = std::min<std::uint32_t>(kmf_payload_available(payload), 2000 - KMF_HEADER_SIZE);
    const std::uint32_t bytes = static_cast<std::uint32_t>(KMF_HEADER_SIZE + n);
    if (http_msg_trace_secret(header)) {
        // Credentials go to the trace only blanked, in a copy.
        static std::uint8_t copy[2000];
        std::memcpy(copy, header, KMF_HEADER_SIZE);
        std::memcpy(copy + KMF_HEADER_SIZE, payload, n);
        http_msg_trace_blank(copy, bytes);
        fast_mon_spy_trace(bytes, HW_VEXO_MSG_UJX_CL_SPY_DATA, copy);
        return;
    }
    fast_mon_spy_trace(bytes, HW_VEXO_MSG_UJX_CL_SPY_DATA, header);
}

int timer_of_block_word(SimWord word, os_timer_id first, os_timer_id last) {
    if (word <= CM_TIMER_WORD_LAST) return -1;
    for (os_timer_id t = first; t <= last; ++t) {
        if (os_timeoutmsg_ptr(t) == word) return t;
    }
    return -1;
}

int drop_timer(std::uint16_t) { return 1; }

}  // namespace tasks
