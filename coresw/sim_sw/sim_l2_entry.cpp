// The entry of the link layer's task: the card's bytes are taken by the
// character driver, and the link layer starts once the card simulator has
// registered its link.
#include "os.h"
#include "os_mem.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_msg.h"
#include "sim_simulator_if.h"

namespace {

// How long the task waits between two looks at the start flag.
constexpr std::uint16_t kStartPollTicks = 2;

}  // namespace

void SIM_L2_TASK_entry() {
    sim_simulator_receiver_set(sim_drv_receive);
    for (;;) {
        const std::uint8_t flag = sim_simulator_start_flag();
        if (flag == 1) sim_l2_task();
        if (flag != 0) {
            for (;;) os_task_suspend(SIM_L2_TASK);
        }
        // Only the retry timer's expiry can come while the card is not
        // there: the upper layer's requests wait in the normal queue, and the
        // driver has asked the card for nothing yet.
        os_timer_start(SIM_TIMER, kStartPollTicks);
        os_fastmsg_select();
        const SimWord word = os_msg_receive();
        if (os_block_known(reinterpret_cast<void*>(word))) os_block_dealloc(reinterpret_cast<void*>(word));
    }
}
