#include "MonitorMessageSpy.h"

#include <algorithm>
#include <cstring>

#include "http_server.h"
#include "kmf_msg.h"
#include "os_fast_trace.h"

void mon_msg_spy(std::uint8_t, const std::uint8_t* header, const std::uint8_t* payload) {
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
