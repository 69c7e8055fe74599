#include "task_support.h"

#include "mon_trace.h"
#include "cm_commgr.h"
#include "os_mem.h"

namespace tasks {

void commgr_trace(std::uint8_t code, const std::uint8_t* header, const std::uint8_t* payload) {
    mon_msg_spy(code, header, payload);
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
