// Stand-in for the state-control task (the core device servers come later).
#include "MtcCtrlTask.h"

#include "PowerOnApp.h"

#include <vector>

#include "cm_group.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"

namespace {

// The phone's own start: the UI platform's servers (group 16,
// "UI_BEFORE_SELKA"), then the power-on application. The basic group (1)
// waits for its servers: most of its members do not exist yet, and its
// activation would wait for them for ever.
const std::uint32_t kBootGroups[] = {16};
void BootDone(const int*, unsigned) { power_on_app_run(); }
MtcStandinConfig g_config{kBootGroups, 1, BootDone, nullptr};
std::uint8_t g_target_state = 1;

// The task's start message is no group answer; the rest goes to the
// configured handler.
int Foreign(SimWord w) {
    if (w == OS_START_MSG) return 1;
    return g_config.other ? g_config.other(w) : 0;
}

}  // namespace

void mtc_standin_configure(const MtcStandinConfig& config) { g_config = config; }

std::uint8_t mtc_target_state_get() { return g_target_state; }
void mtc_target_state_set(std::uint8_t state) { g_target_state = state; }

void MTC_CTRL_TASK_entry() {
    CM_Group_SetForeignHandler(Foreign);
    std::vector<int> results;
    for (unsigned i = 0; i < g_config.count; ++i) {
        CM_Group* g = CM_Group_Create(nullptr, g_config.groups[i]);
        results.push_back(g ? CM_Group_Activate(g) : -1);
    }
    if (g_config.done) g_config.done(results.data(), static_cast<unsigned>(results.size()));
    for (;;) {
        const SimWord w = os_msg_receive();
        if (Foreign(w)) continue;
        if (w > 355 && os_block_known(reinterpret_cast<void*>(w))) kmf_block_free(reinterpret_cast<void*>(w));
    }
}
