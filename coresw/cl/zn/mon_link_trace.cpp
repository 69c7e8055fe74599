/*
 * Passes spied link messages to the monitor trace without changing or freeing them, so the caller
 * keeps each one; a null message or a resource outside the spy set is ignored.
 */
#include "mon_link_trace.h"

#include "kmf_msg.h"
#include "mon_trace.h"

void mon_link_trace_filter(std::uint8_t* m) {
    if (!m || !mon_spy_set_has(MonSpySet::link, zn_resource(m))) return;
    if (mon_trace_data_enabled(MON_LINK_TRACE_ID)) {
        std::uint32_t length = static_cast<std::uint16_t>(zn_length(m) + 6);
        // Never past the message's own block, whatever its header claims.
        if (const std::uint32_t block = kmf_block_size(m); block != 0 && length > block) length = block;
        mon_trace_data_send(length, MON_LINK_TRACE_ID, m);
    } else if (mon_trace_enabled(MON_LINK_TRACE_ID)) {
        mon_trace_data_send(10, MON_LINK_TRACE_ID, m);
    }
}
